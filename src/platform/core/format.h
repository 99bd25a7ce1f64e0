// Composite formatting of texts with placeholders, as scripts and locale files write
// them: "{0}", "{1,-8}", "{2:F2}", "{{" and "}}" for literal braces. Numbers follow
// the invariant culture (standard specifiers C D E F G N P R X and custom digit
// patterns such as "0.00" or "#,##0").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace vanta {

// One argument of a composite format.
class FormatArg {
public:
    FormatArg() = default;  // null: formats as ""
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : m_Value(v) {}
    FormatArg(int v) : m_Value(std::int32_t(v)) {}
    FormatArg(std::int64_t v) : m_Value(v) {}
    FormatArg(std::uint32_t v) : m_Value(std::int64_t(v)) {}
    FormatArg(float v) : m_Value(v) {}
    FormatArg(double v) : m_Value(v) {}
    FormatArg(const char* v) : m_Value(std::string(v ? v : "")) {}
    FormatArg(std::string v) : m_Value(std::move(v)) {}
    FormatArg(std::string_view v) : m_Value(std::string(v)) {}

    using Value = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string>;
    const Value& value() const noexcept { return m_Value; }

private:
    Value m_Value;
};

// Throws FormatException ("Input string was not in a correct format." for a
// malformed format, "Index (zero based) must be greater than or equal to zero and
// less than the size of the argument list." for an index with no argument,
// "Format specifier was invalid." for an unknown numeric specifier).
std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);

// Formats one value with a format string ("F2", "X8", "0.00"; empty = default text).
std::string FormatValue(const FormatArg& value, std::string_view spec);

// Default text of numbers: shortest text that reads back to the same value.
std::string FormatDouble(double v);
std::string FormatFloat(float v);

}  // namespace vanta
