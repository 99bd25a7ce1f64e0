// SdkValue: a value handed to the native SDK where the SDK takes "any object"
// (event values, ConvertToJavaObject). It knows the kinds the native side boxes
// (16/32/64-bit integers, single and double floats, booleans) and strings; every
// other value (a list, a script table) travels as its text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vanta::external {

class SdkValue {
public:
    enum class Kind : std::uint8_t { Null, Int16, Int32, Int64, Single, Double, Boolean, String, List, Other };

    SdkValue() noexcept = default;
    SdkValue(std::nullptr_t) noexcept {}
    SdkValue(bool v) : m_V(v) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    SdkValue(T v) {
        if constexpr (sizeof(T) <= 2)
            m_V = std::int16_t(v);
        else if constexpr (sizeof(T) <= 4)
            m_V = std::int32_t(v);
        else
            m_V = std::int64_t(v);
    }
    SdkValue(float v) : m_V(v) {}
    SdkValue(double v) : m_V(v) {}
    SdkValue(const char* s) : m_V(std::string(s ? s : "")) {}
    SdkValue(std::string s) : m_V(std::move(s)) {}
    SdkValue(std::string_view s) : m_V(std::string(s)) {}
    SdkValue(std::vector<SdkValue> list) : m_V(std::move(list)) {}
    // A value of a kind the native side does not box, known by its type name and text.
    static SdkValue Other(std::string typeName, std::string text);

    Kind kind() const noexcept { return static_cast<Kind>(m_V.index()); }
    bool IsNull() const noexcept { return kind() == Kind::Null; }

    bool AsBoolean() const { return std::get<bool>(m_V); }
    std::int16_t AsInt16() const { return std::get<std::int16_t>(m_V); }
    std::int32_t AsInt32() const { return std::get<std::int32_t>(m_V); }
    std::int64_t AsInt64() const { return std::get<std::int64_t>(m_V); }
    float AsSingle() const { return std::get<float>(m_V); }
    double AsDouble() const { return std::get<double>(m_V); }
    const std::string& AsString() const { return std::get<std::string>(m_V); }
    const std::vector<SdkValue>& AsList() const { return std::get<std::vector<SdkValue>>(m_V); }

    // The value's text: "" for null, numbers in their shortest exact form,
    // "true" / "false", strings as they are, lists as "[a, b]".
    std::string ToString() const;
    // "Null", "Int16", "Int32", "Int64", "Single", "Double", "Boolean", "String",
    // "List", or the type name given to Other.
    std::string typeName() const;

    friend bool operator==(const SdkValue& a, const SdkValue& b) = default;

private:
    struct OtherValue {
        std::string typeName;
        std::string text;
        friend bool operator==(const OtherValue&, const OtherValue&) = default;
    };
    std::variant<std::monostate, std::int16_t, std::int32_t, std::int64_t, float, double, bool, std::string,
                 std::vector<SdkValue>, OtherValue>
        m_V;
};

}  // namespace vanta::external
