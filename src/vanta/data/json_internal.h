// Representation of JsonValue containers and strings, shared by the value, the
// decoder and the encoder. Internal to vanta_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "vanta/data/json_value.h"

namespace vanta {

namespace json_detail {

// Small blocks come from per-thread free lists carved out of large chunks, so a
// tree is built and dropped without a trip to malloc per node. Chunks are kept
// for reuse; blocks freed on another thread join that thread's lists.
void* PoolAlloc(std::size_t n);
void PoolFree(void* p, std::size_t n) noexcept;

inline constexpr std::uint8_t kHeapString = 0xFF;
inline constexpr std::size_t kInlineMax = 14;
// Objects up to this size are searched linearly; larger ones carry a hash index.
inline constexpr std::uint32_t kLinearMax = 8;

struct ArrayRep {
    std::uint32_t size;
    std::uint32_t cap;
    std::uint64_t pad;
    JsonValue* items() { return reinterpret_cast<JsonValue*>(this + 1); }
    static std::size_t Bytes(std::uint32_t cap) { return sizeof(ArrayRep) + std::size_t(cap) * sizeof(JsonValue); }
};

struct ObjectRep {
    std::uint32_t size;
    std::uint32_t cap;
    std::uint32_t slots;  // hash index slots (a power of two), 0 = none
    std::uint32_t pad;
    JsonMember* members() { return reinterpret_cast<JsonMember*>(this + 1); }
    std::uint32_t* index() { return reinterpret_cast<std::uint32_t*>(members() + cap); }
    static std::size_t Bytes(std::uint32_t cap, std::uint32_t slots) {
        return sizeof(ObjectRep) + std::size_t(cap) * sizeof(JsonMember) + std::size_t(slots) * 4;
    }
};

inline std::uint32_t HashKey(const char* p, std::size_t n) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h);
}

inline std::uint32_t SlotsFor(std::uint32_t cap) {
    if (cap <= kLinearMax) return 0;
    std::uint32_t s = 16;
    while (s < cap * 2) s <<= 1;
    return s;
}

}  // namespace json_detail

// Privileged access for the codec: building values from raw parts.
struct JsonAccess {
    static std::uint8_t Aux(const JsonValue& v) { return v.m_Aux; }
    static const unsigned char* Raw(const JsonValue& v) { return v.m_Raw; }
    static json_detail::ArrayRep* Arr(const JsonValue& v) { return v.Scalar<json_detail::ArrayRep*>(); }
    static json_detail::ObjectRep* Obj(const JsonValue& v) { return v.Scalar<json_detail::ObjectRep*>(); }
    static std::string_view Str(const JsonValue& v) {
        if (v.m_Aux != json_detail::kHeapString) return {reinterpret_cast<const char*>(v.m_Raw), v.m_Aux};
        std::uint32_t n;
        std::memcpy(&n, v.m_Raw + 8, 4);
        return {v.Scalar<const char*>(), n};
    }
    static bool SameKey(const JsonValue& a, const JsonValue& b) {
        if (a.m_Aux != b.m_Aux) return false;
        if (a.m_Aux != json_detail::kHeapString) return std::memcmp(a.m_Raw, b.m_Raw, json_detail::kInlineMax) == 0;
        return Str(a) == Str(b);
    }
    // A string value whose bytes the caller fills (n bytes at the returned pointer).
    static char* MakeString(JsonValue& v, std::size_t n);
    // Raw bit moves: the source gives up ownership without being destroyed.
    static void MoveBits(JsonValue* dst, const JsonValue* src, std::size_t n) {
        if (n <= 4) {
            // Small containers are the common case; skip the library call.
            for (std::size_t i = 0; i < n; ++i) std::memcpy(static_cast<void*>(dst + i), src + i, sizeof(JsonValue));
            return;
        }
        std::memcpy(static_cast<void*>(dst), src, n * sizeof(JsonValue));
    }
    static void Forget(JsonValue& v) { v.Forget(); }
    // Containers adopting `n` values (or members) moved bitwise from `src`.
    // The storage to set as an array's (or object's) payload; nullptr when empty.
    static void* AdoptArray(JsonValue* src, std::uint32_t n);
    // Repeated keys: the later value replaces the earlier one in its place.
    static void* AdoptObject(JsonMember* src, std::uint32_t n);
    template <class T>
    static T Get(const JsonValue& v) {
        return v.Scalar<T>();
    }
    // Sets a scalar into a value that holds nothing.
    template <class T>
    static void SetScalar(JsonValue& out, JsonKind k, T v) {
        out.SetScalar(k, v);
    }
    static JsonValue UndefinedValue() { return JsonValue(JsonValue::UndefinedTag{}); }
};

}  // namespace vanta
