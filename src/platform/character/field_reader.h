// A little-endian reader for the character formats that names the field it is
// reading in every error ("character model 'hero': meshes[2].indices[7]: 41 is
// not below the vertex count 40"). Nothing is read past the end of the data.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"

namespace vanta::character {

// Where a value sits: "<scope>.<leaf>[<index>]", spelled out only for an error.
struct Where {
    std::string_view scope;  // "meshes[2]", or empty at the top level
    const char* leaf;
    long index = -1;

    std::string str() const {
        std::string s(scope);
        if (!s.empty()) s += '.';
        s += leaf;
        if (index >= 0) s += "[" + std::to_string(index) + "]";
        return s;
    }
};

inline std::string Scope(std::string_view list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

class FieldReader {
public:
    FieldReader(std::span<const std::uint8_t> data, std::string what) : m_Data(data), m_What(std::move(what)) {}

    std::uint8_t U8(const Where& w) { return Get<std::uint8_t>(w); }
    std::uint16_t U16(const Where& w) { return Get<std::uint16_t>(w); }
    std::uint32_t U32(const Where& w) { return Get<std::uint32_t>(w); }
    std::int32_t I32(const Where& w) { return Get<std::int32_t>(w); }
    // A finite float.
    float F32(const Where& w) {
        float v = Get<float>(w);
        if (!std::isfinite(v)) Fail(w, "not a finite number");
        return v;
    }
    // A u8 length (at least 1), then that many bytes.
    std::string Name(const Where& w) {
        std::uint8_t n = U8(w);
        if (n == 0) Fail(w, "an empty name");
        Need(w, n);
        std::string s(reinterpret_cast<const char*>(m_Data.data() + m_Pos), n);
        m_Pos += n;
        return s;
    }
    void Magic(const char (&magic)[5]) {
        Where w{{}, "magic"};
        Need(w, 4);
        if (std::memcmp(m_Data.data() + m_Pos, magic, 4) != 0)
            Fail(w, std::string("not \"") + magic + "\" (not a file of this kind, or another version)");
        m_Pos += 4;
    }
    void End() {
        if (m_Pos != m_Data.size())
            Fail(Where{{}, "end"}, std::to_string(m_Data.size() - m_Pos) + " bytes after the last field");
    }
    // Fails unless `count` items of `itemBytes` each can still follow: a count
    // read from the file never makes the loader reserve more than the file holds.
    void NeedItems(const Where& w, std::size_t count, std::size_t itemBytes) const {
        if (itemBytes != 0 && count > remaining() / itemBytes)
            Fail(w, std::to_string(count) + " items do not fit in the " + std::to_string(remaining()) +
                        " bytes left (truncated or damaged file)");
    }
    std::size_t remaining() const noexcept { return m_Data.size() - m_Pos; }

    [[noreturn]] void Fail(const Where& w, std::string_view why) const {
        throw FormatException(m_What + ": " + w.str() + ": " + std::string(why));
    }

private:
    template <class T>
    T Get(const Where& w) {
        Need(w, sizeof(T));
        T v;
        std::memcpy(&v, m_Data.data() + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return v;
    }
    void Need(const Where& w, std::size_t n) const {
        if (remaining() < n) Fail(w, "the data ends early (truncated file)");
    }

    std::span<const std::uint8_t> m_Data;
    std::size_t m_Pos = 0;
    std::string m_What;
};

}  // namespace vanta::character
