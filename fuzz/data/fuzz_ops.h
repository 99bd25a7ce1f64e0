// Reads fuzz input as a sequence of small operations.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "vanta/data/bytes.h"

// A cursor over fuzz bytes it does not own: each read moves p forward and shrinks n to match.
// Running out is no error, as Byte and Take then give zeros and Chunk a shorter buffer.
struct FuzzInput {
    const std::uint8_t* p;
    std::size_t n;

    bool empty() const { return n == 0; }
    std::uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    template <class T>
    T Take() {
        T v{};
        // A short tail fills only the first bytes of v; the rest stay zero.
        const std::size_t k = n < sizeof(T) ? n : sizeof(T);
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    // Small signed counts, sometimes negative or large.
    int Count() {
        // Bytes 0 to 199 give -20 to 179; from 200 up, the next four bytes are the value.
        const std::uint8_t b = Byte();
        if (b < 200) return int(b) - 20;
        return Take<std::int32_t>();
    }
    vanta::Bytes Chunk() {
        std::size_t k = Byte() % 64;
        if (k > n) k = n;
        vanta::Bytes b(p, p + k);
        p += b.size();
        n -= b.size();
        return b;
    }
    std::string Text() {
        const vanta::Bytes b = Chunk();
        return std::string(b.begin(), b.end());
    }
};

inline const char* FuzzEncoding(std::uint8_t b) {
    static const char* kNames[] = {"utf-8", "utf-16le", "utf-16be", "iso-8859-1", "us-ascii", "bogus"};
    return kNames[b % 6];
}
