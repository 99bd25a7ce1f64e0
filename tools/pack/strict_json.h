// The JSON that vanta-pack reads (manifests, templates, scenes, materials, the
// component schema): strict RFC 8259 text, with the line and column of every
// value kept for messages. Refused, with "line L, column C": trailing or missing
// commas, text after the value, duplicate keys, control characters in strings,
// lone surrogate escapes, integers beyond 64 bits, nesting deeper than 512.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vanta::pack {

struct JMember;

class JNode {
public:
    enum class Type : std::uint8_t { Null, Bool, Integer, Number, String, Array, Object };
    using Member = JMember;

    Type type() const noexcept { return m_Type; }
    bool IsNull() const noexcept { return m_Type == Type::Null; }
    bool IsBoolean() const noexcept { return m_Type == Type::Bool; }
    bool IsInteger() const noexcept { return m_Type == Type::Integer; }
    bool IsNumber() const noexcept { return m_Type == Type::Integer || m_Type == Type::Number; }
    bool IsString() const noexcept { return m_Type == Type::String; }
    bool IsArray() const noexcept { return m_Type == Type::Array; }
    bool IsObject() const noexcept { return m_Type == Type::Object; }

    bool AsBoolean() const noexcept { return m_Bool; }
    std::int64_t AsInt64() const noexcept { return m_Int; }
    double AsDouble() const noexcept { return m_Type == Type::Integer ? static_cast<double>(m_Int) : m_Number; }
    std::string_view AsString() const noexcept { return m_String; }

    std::span<const JNode> items() const noexcept { return m_Items; }
    const std::vector<Member>& members() const noexcept { return m_Members; }
    std::size_t size() const noexcept;
    const JNode* Find(std::string_view key) const noexcept;
    bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }
    // A missing member or element reads as null (positioned at this value).
    const JNode& operator[](std::string_view key) const noexcept;
    const JNode& operator[](std::size_t i) const noexcept;

    // 1-based; 0 for values that were not parsed.
    std::uint32_t line() const noexcept { return m_Line; }
    std::uint32_t column() const noexcept { return m_Column; }
    // "line L, column C".
    std::string Position() const;

private:
    friend class StrictJsonParser;
    Type m_Type = Type::Null;
    bool m_Bool = false;
    std::int64_t m_Int = 0;
    double m_Number = 0;
    std::string m_String;
    std::vector<JNode> m_Items;
    std::vector<Member> m_Members;
    std::uint32_t m_Line = 0;
    std::uint32_t m_Column = 0;
};

struct JMember {
    std::string key;
    JNode value;
    std::string_view name() const noexcept { return key; }
};

inline std::size_t JNode::size() const noexcept { return IsArray() ? m_Items.size() : m_Members.size(); }

// Throws PackError "<shown>: line L, column C: <what is wrong>". A leading UTF-8
// byte order mark is skipped.
JNode ParseStrictJson(std::string_view text, const std::string& shown);

}  // namespace vanta::pack
