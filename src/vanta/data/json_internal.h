// Representation of JsonValue containers and strings, shared by the value, the
// decoder and the encoder. Internal to vanta_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <string_view>

#include "vanta/data/json_value.h"

namespace vanta {

namespace json_detail {

// Small blocks come from per-thread free lists carved out of large chunks, so a
// tree is built and dropped without a trip to malloc per node. Chunks are kept
// for reuse; blocks freed on another thread join that thread's lists.
void* PoolAlloc(std::size_t n);
void PoolFree(void* p, std::size_t n) noexcept;

// m_Aux of a value: up to kInlineMax is an inline string's length (0 for every
// other kind); the markers below say where a container's or long string's
// storage lives.
inline constexpr std::size_t kInlineMax = 14;
inline constexpr std::uint8_t kHeapString = 0xFF;  // long string from the pool, owned
inline constexpr std::uint8_t kArenaNode = 0xFE;   // in a parse arena, part of a parsed tree
inline constexpr std::uint8_t kArenaHolder = 0xFD; // in a parse arena, holds a reference to it
// Objects up to this size are searched linearly; larger ones carry a hash index.
inline constexpr std::uint32_t kLinearMax = 8;

// The memory of one parsed tree: its containers and long strings are bumped out
// of large blocks, and dropping the tree frees the blocks without visiting a
// node. The values that refer to the arena from outside the tree (the root and
// whatever is moved out of it) each hold a reference. Once a node has been
// reached for writing (it may now hold values from elsewhere), dropping a
// node visits its children again, so nothing it was given is lost.
class Arena {
public:
    // `hint`: the text size, which bounds what the first block needs.
    static Arena* Create(std::size_t hint);
    void Retain() noexcept { m_Refs.fetch_add(1, std::memory_order_relaxed); }
    void Drop() noexcept {
        if (m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Destroy();
    }
    bool touched() const noexcept { return m_Touched.load(std::memory_order_relaxed); }
    void Touch() noexcept { m_Touched.store(true, std::memory_order_relaxed); }

    // 8-aligned storage for the parser (one thread, no lock).
    void* Alloc(std::size_t n) {
        n = (n + 7) & ~std::size_t(7);
        if (std::size_t(m_End - m_Bump) < n) return Grow(n);
        void* p = m_Bump;
        m_Bump += n;
        return p;
    }
    // The same for a tree being changed after the parse: the values moved out of a
    // tree may be changed on different threads.
    void* AllocShared(std::size_t n);

private:
    Arena() = default;
    void* Grow(std::size_t n);
    void Destroy() noexcept;

    struct Block;
    std::atomic<std::uint32_t> m_Refs{1};
    std::atomic<bool> m_Touched{false};
    std::atomic_flag m_Lock = ATOMIC_FLAG_INIT;
    Block* m_Blocks = nullptr;
    char* m_Bump = nullptr;
    char* m_End = nullptr;
};

struct ArrayRep {
    std::uint32_t size;
    std::uint32_t cap;
    Arena* arena;  // nullptr: from the pool
    JsonValue* items() { return reinterpret_cast<JsonValue*>(this + 1); }
    static std::size_t Bytes(std::uint32_t cap) { return sizeof(ArrayRep) + std::size_t(cap) * sizeof(JsonValue); }
};

struct ObjectRep {
    std::uint32_t size;
    std::uint32_t cap;
    std::uint32_t slots;  // hash index slots (a power of two), 0 = none
    std::uint32_t pad;
    Arena* arena;  // nullptr: from the pool
    JsonMember* members() { return reinterpret_cast<JsonMember*>(this + 1); }
    std::uint32_t* index() { return reinterpret_cast<std::uint32_t*>(members() + cap); }
    static std::size_t Bytes(std::uint32_t cap, std::uint32_t slots) {
        return sizeof(ObjectRep) + std::size_t(cap) * sizeof(JsonMember) + std::size_t(slots) * 4;
    }
};

// An arena string's bytes follow the arena pointer.
inline Arena* StringArena(const char* bytes) {
    Arena* a;
    std::memcpy(&a, bytes - sizeof(Arena*), sizeof a);
    return a;
}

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
        if (v.m_Aux <= json_detail::kInlineMax) return {reinterpret_cast<const char*>(v.m_Raw), v.m_Aux};
        std::uint32_t n;
        std::memcpy(&n, v.m_Raw + 8, 4);
        return {v.Scalar<const char*>(), n};
    }
    static bool SameKey(const JsonValue& a, const JsonValue& b) {
        const bool ai = a.m_Aux <= json_detail::kInlineMax, bi = b.m_Aux <= json_detail::kInlineMax;
        if (ai && bi) return a.m_Aux == b.m_Aux && std::memcmp(a.m_Raw, b.m_Raw, json_detail::kInlineMax) == 0;
        return ai == bi && Str(a) == Str(b);
    }
    // A string value whose bytes the caller fills (n bytes at the returned pointer),
    // in `arena` when given (the value is then a node of its tree).
    static char* MakeString(JsonValue& v, std::size_t n, json_detail::Arena* arena = nullptr);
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
    // Containers in `arena` adopting `n` values (or members) moved bitwise from
    // `src`, set into `out` as a node of the arena's tree (empty ones take no storage).
    static void AdoptArray(JsonValue& out, JsonValue* src, std::uint32_t n, json_detail::Arena* arena);
    // Repeated keys: the later value replaces the earlier one in its place.
    static void AdoptObject(JsonValue& out, JsonMember* src, std::uint32_t n, json_detail::Arena* arena);
    // A node of an arena's tree that the caller keeps from now on (the parse's
    // root): it takes a reference to the arena.
    static void Hold(JsonValue& v) {
        if (v.m_Aux == json_detail::kArenaNode) v.Hold();
    }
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
