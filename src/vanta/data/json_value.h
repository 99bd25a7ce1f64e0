// JsonValue: the value tree of the JSON codec.
//
// Kinds: null, undefined (the sentinel a replacer returns to drop a value),
// boolean, 32/64-bit signed and unsigned integers, single and double floats,
// decimal (kept as its decimal text), a single UTF-16 character, UTF-8 string,
// array and object. Objects are hash maps from string to value; they keep their
// members in insertion order, and a repeated key replaces the value in place.
//
// A JsonValue owns its children. A parsed tree lives in one arena per parse,
// dropped as a whole; containers and long strings built otherwise come from a
// pooled allocator, so building and dropping large trees is cheap. Copies are
// deep; moves are constant time (a value moved out of a parsed tree keeps that
// tree's arena alive).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vanta/data/protected_number.h"

namespace vanta {

enum class JsonKind : std::uint8_t {
    Null,
    Undefined,
    Boolean,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    Decimal,
    Char,
    String,
    Array,
    Object,
};

class JsonValue;
struct JsonMember;
struct JsonAccess;

namespace json_detail {
template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                  !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t> &&
                  !std::is_same_v<T, char8_t>;
}  // namespace json_detail

class JsonValue {
public:
    // --- construction
    JsonValue() noexcept {
        m_Aux = 0;
        m_Kind = JsonKind::Null;
    }
    JsonValue(std::nullptr_t) noexcept : JsonValue() {}
    JsonValue(bool b) noexcept { SetScalar(JsonKind::Boolean, b); }
    template <json_detail::Integer T>
    JsonValue(T v) noexcept {
        if constexpr (std::is_signed_v<T>) {
            if constexpr (sizeof(T) <= 4) SetScalar(JsonKind::Int32, std::int32_t(v));
            else SetScalar(JsonKind::Int64, std::int64_t(v));
        } else {
            if constexpr (sizeof(T) <= 4) SetScalar(JsonKind::UInt32, std::uint32_t(v));
            else SetScalar(JsonKind::UInt64, std::uint64_t(v));
        }
    }
    JsonValue(float v) noexcept { SetScalar(JsonKind::Single, v); }
    JsonValue(double v) noexcept { SetScalar(JsonKind::Double, v); }
    // A single character is kept as one UTF-16 unit and written as a one-character string.
    JsonValue(char c) noexcept { SetScalar(JsonKind::Char, char16_t(static_cast<unsigned char>(c))); }
    JsonValue(char16_t c) noexcept { SetScalar(JsonKind::Char, c); }
    JsonValue(const char* s) : JsonValue(std::string_view(s)) {}
    JsonValue(std::string_view s) { InitString(JsonKind::String, s); }
    JsonValue(const std::string& s) : JsonValue(std::string_view(s)) {}
    // Protected numbers are read (and checked) when they are put into a tree.
    template <class T>
    JsonValue(const Protected<T>& p) : JsonValue(p.value()) {}
    JsonValue(Fixed32 v) noexcept : JsonValue(v.ToDouble()) {}
    JsonValue(Fixed64 v) noexcept : JsonValue(v.ToDouble()) {}
    // Any object that can describe itself as a value tree (its fields by name).
    template <class T>
        requires requires(const T& t) {
            { t.ToJson() } -> std::convertible_to<JsonValue>;
        }
    JsonValue(const T& object) : JsonValue(object.ToJson()) {}

    // Decimal numbers from their text ("-12.50"); raises FormatException when the
    // text is not a plain decimal (sign, digits, optional fraction).
    static JsonValue Decimal(std::string_view text);
    static JsonValue Array();
    static JsonValue Array(std::initializer_list<JsonValue> items);
    static JsonValue Object();
    static JsonValue Object(std::initializer_list<std::pair<std::string_view, JsonValue>> members);
    // Sequences (other than strings) become arrays, string-keyed maps objects.
    template <class R>
        requires(!json_detail::StringLike<R> && requires(const R& r) {
            std::begin(r);
            std::end(r);
            JsonValue(*std::begin(r));
        })
    static JsonValue FromRange(const R& range) {
        JsonValue a = Array();
        for (const auto& v : range) a.Add(JsonValue(v));
        return a;
    }
    template <class M>
        requires requires(const M& m) {
            std::string_view(std::begin(m)->first);
            JsonValue(std::begin(m)->second);
        }
    static JsonValue FromMap(const M& map) {
        JsonValue o = Object();
        for (const auto& [k, v] : map) o.Set(std::string_view(k), JsonValue(v));
        return o;
    }

    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept {
        CopyBits(other);
        other.Forget();
        if (m_Aux == kArenaNodeMark) Hold();
    }
    JsonValue& operator=(const JsonValue& other);
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue() {
        if (Owns()) Release();
    }

    // --- inspection
    JsonKind kind() const noexcept { return m_Kind; }
    bool IsNull() const noexcept { return m_Kind == JsonKind::Null; }
    bool IsUndefined() const noexcept { return m_Kind == JsonKind::Undefined; }
    bool IsBoolean() const noexcept { return m_Kind == JsonKind::Boolean; }
    bool IsInteger() const noexcept { return m_Kind >= JsonKind::Int32 && m_Kind <= JsonKind::UInt64; }
    bool IsNumber() const noexcept { return m_Kind >= JsonKind::Int32 && m_Kind <= JsonKind::Decimal; }
    bool IsString() const noexcept { return m_Kind == JsonKind::String; }
    bool IsArray() const noexcept { return m_Kind == JsonKind::Array; }
    bool IsObject() const noexcept { return m_Kind == JsonKind::Object; }

    // Typed reads raise InvalidOperationException for another kind; the numeric ones
    // convert between number kinds and raise OverflowException when out of range.
    bool AsBoolean() const;
    std::int32_t AsInt32() const;
    std::int64_t AsInt64() const;
    std::uint64_t AsUInt64() const;
    float AsSingle() const;
    double AsDouble() const;
    char16_t AsChar() const;
    // String, decimal text, or a character (as UTF-8).
    std::string_view AsString() const;

    // --- arrays and objects
    // Items of an array or members of an object; 0 for anything else.
    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    std::span<const JsonValue> items() const;
    std::span<JsonValue> items();
    // Raises IndexOutOfRangeException past the end (InvalidOperationException when not an array).
    const JsonValue& operator[](std::size_t index) const;
    JsonValue& operator[](std::size_t index);
    void Add(JsonValue value);
    void RemoveAt(std::size_t index);

    std::span<const JsonMember> members() const;
    // nullptr when the key is missing or this is not an object.
    const JsonValue* Find(std::string_view key) const;
    JsonValue* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // The member's value, or a null value when it is missing.
    const JsonValue& operator[](std::string_view key) const;
    const JsonValue& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    // Adds or replaces (a replaced member keeps its place).
    JsonValue& Set(std::string_view key, JsonValue value);
    bool Remove(std::string_view key);
    // Empties an array or object.
    void Clear();

    // JSON text (Stringify without options); "undefined" for the undefined sentinel.
    std::string ToString() const;

    // Deep equality; kinds must match (1 as Int32 differs from 1 as Int64), member
    // order does not matter.
    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    friend struct JsonAccess;
    struct UndefinedTag {};
    explicit JsonValue(UndefinedTag) noexcept {
        m_Aux = 0;
        m_Kind = JsonKind::Undefined;
    }
    friend class JSON;

    template <class T>
    void SetScalar(JsonKind k, T v) noexcept {
        static_assert(sizeof(T) <= 8);
        std::uint64_t bits = 0;
        __builtin_memcpy(&bits, &v, sizeof(T));
        __builtin_memcpy(m_Raw, &bits, 8);
        m_Aux = 0;
        m_Kind = k;
    }
    template <class T>
    T Scalar() const noexcept {
        T v;
        __builtin_memcpy(&v, m_Raw, sizeof(T));
        return v;
    }
    // Containers and long strings own storage (m_Aux is 0xFD..0xFF only for long
    // strings and containers; see json_internal.h).
    static constexpr std::uint8_t kArenaNodeMark = 0xFE;
    void Forget() noexcept {
        m_Aux = 0;
        m_Kind = JsonKind::Null;
    }
    bool Owns() const noexcept { return m_Kind >= JsonKind::Array || m_Aux >= 0xFD; }
    // A node of a parsed tree leaves it (moved out): it now keeps the arena alive.
    void Hold() noexcept;
    // Before a parsed tree's node is changed or handed out for writing.
    void Touch() const noexcept;
    void CopyBits(const JsonValue& o) noexcept { __builtin_memcpy(static_cast<void*>(this), &o, sizeof(JsonValue)); }
    void InitString(JsonKind k, std::string_view s);
    void Release() noexcept;
    void RequireKind(JsonKind k) const;

    // 14 payload bytes: scalars, an inline string of up to 14 bytes, or a pointer
    // (+ length for long strings). m_Aux: inline string length, or a storage marker.
    alignas(8) unsigned char m_Raw[14];
    std::uint8_t m_Aux;
    JsonKind m_Kind;
};

static_assert(sizeof(JsonValue) == 16);

struct JsonMember {
    JsonValue key;  // always a string
    JsonValue value;
    std::string_view name() const { return key.AsString(); }
};

}  // namespace vanta
