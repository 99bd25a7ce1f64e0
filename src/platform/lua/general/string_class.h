// String: immutable text with the platform string's rules ("String" in
// scripts). Positions and lengths count UTF-16 code units, as the platform's
// strings do; text enters and leaves as UTF-8.
//
// Comparison kinds are the platform's StringComparison values: 0 CurrentCulture,
// 1 CurrentCultureIgnoreCase, 2 InvariantCulture, 3 InvariantCultureIgnoreCase,
// 4 Ordinal, 5 OrdinalIgnoreCase. Culture comparisons use the Unicode root
// collation (there is one culture here); culture searches (IndexOf,
// StartsWith, ...) match code units, case-folded for the IgnoreCase kinds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanta::game {

class String {
public:
    using Units = std::u16string;
    using View = std::u16string_view;

    String() = default;
    explicit String(Units units) : m_Units(std::move(units)) {}
    static String FromUtf8(std::string_view s);

    const Units& units() const noexcept { return m_Units; }
    std::string ToUtf8() const;
    int Length() const noexcept { return static_cast<int>(m_Units.size()); }
    // IndexOutOfRangeException outside 0..Length-1.
    char16_t At(int index) const;
    friend bool operator==(const String& a, const String& b) noexcept { return a.m_Units == b.m_Units; }

    // TypeCode.String.
    static constexpr int kTypeCode = 18;

    // --- operations (s is the instance) ---
    static Units Make(char16_t c, int count);
    static Units Make(const std::vector<char16_t>& chars, int startIndex, int length);
    static std::vector<char16_t> ToCharArray(View s, int startIndex, int length);
    static Units Substring(View s, int startIndex);
    static Units Substring(View s, int startIndex, int length);
    static Units Trim(View s, const std::vector<char16_t>* chars);  // null: white space
    static Units TrimStart(View s, const std::vector<char16_t>* chars);
    static Units TrimEnd(View s, const std::vector<char16_t>* chars);
    static int CompareTo(View s, const std::optional<Units>& other);
    // options: 0 None, 1 RemoveEmptyEntries, 2 TrimEntries (combinable).
    static std::vector<Units> SplitChars(View s, const std::vector<char16_t>& separators, int count, int options);
    static std::vector<Units> SplitStrings(View s, const std::vector<Units>& separators, int count, int options);
    static bool StartsWith(View s, View value, int comparison);
    static bool EndsWith(View s, View value, int comparison);
    static int IndexOf(View s, char16_t c, int startIndex, int count);
    static int IndexOf(View s, View value, int startIndex, int count, int comparison);
    static int IndexOfAny(View s, const std::vector<char16_t>& chars, int startIndex, int count);
    static int LastIndexOf(View s, char16_t c, int startIndex, int count);
    static int LastIndexOf(View s, View value, int startIndex, int count, int comparison);
    static int LastIndexOfAny(View s, const std::vector<char16_t>& chars, int startIndex, int count);
    static bool Contains(View s, View value, int comparison);
    // forms: 1 FormC, 2 FormD, 5 FormKC, 6 FormKD.
    static Units Normalize(View s, int form);
    static bool IsNormalized(View s, int form);
    static Units Remove(View s, int startIndex);
    static Units Remove(View s, int startIndex, int count);
    static Units PadLeft(View s, int totalWidth, char16_t pad);
    static Units PadRight(View s, int totalWidth, char16_t pad);
    static Units Replace(View s, char16_t oldChar, char16_t newChar);
    static Units Replace(View s, View oldValue, const std::optional<Units>& newValue);
    static Units Insert(View s, int startIndex, View value);
    // Simple (length-keeping) case mapping, as the platform's ToUpper/ToLower.
    static Units ToUpper(View s);
    static Units ToLower(View s);

    // Static comparisons; null sorts before any string.
    static int Compare(const std::optional<Units>& a, const std::optional<Units>& b, int comparison);
    static int Compare(const std::optional<Units>& a, int indexA, const std::optional<Units>& b, int indexB, int length,
                       int comparison);
    static int CompareOrdinal(const std::optional<Units>& a, const std::optional<Units>& b);
    static int CompareOrdinal(const std::optional<Units>& a, int indexA, const std::optional<Units>& b, int indexB,
                              int length);
    static bool IsWhiteSpace(char16_t c) noexcept;

    // Composite formatting ("{0}", "{1,-8}", "{0:F2}", "{{" and "}}"). Arguments
    // come already converted: numbers keep their kind for the format specifiers.
    struct FormatArg {
        enum class Kind { Null, Integer, Number, Text } kind = Kind::Null;
        long long integer = 0;
        double number = 0;
        Units text;
    };
    static Units Format(View format, const std::vector<FormatArg>& args);

private:
    Units m_Units;
};

}  // namespace vanta::game
