/*
 * Checks how JSON values are turned into text and how text is turned into JSON values, first with
 * tables of inputs and expected results, then by comparing against RapidJSON as an independent
 * reader. In the comparison tests a text, read from a shared file or built by a seeded generator,
 * goes through JSON::Parse and through RapidTree, and SameTree demands equal trees. The parsed
 * value is then written with JSON::Stringify, parsed again and compared by Near, which allows for
 * the digits that writing rounds away. The last tests take number rounding alone and use strtod
 * and snprintf as the reference.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include "shared_data.h"
#include "test_util.h"
#include "vanta/data/json.h"

namespace vanta {
namespace {

using K = JsonKind;

// --- Stringify

TEST(JsonStringify, IndentedLayout) {
    // One value goes through three call forms: a count of spaces, no spacing at all, and a string
    // used as the indent unit. The array inside the object shows that the unit is repeated once
    // per nesting level.
    const JsonValue v = JsonValue::Object({{"a", 1}, {"b", JsonValue::Array({true, nullptr})}});
    EXPECT_EQ(JSON::Stringify(v, 2), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");
    EXPECT_EQ(JSON::Stringify(v), "{\"a\":1,\"b\":[true,null]}");
    EXPECT_EQ(JSON::Stringify(v, "\t"), "{\n\t\"a\": 1,\n\t\"b\": [\n\t\ttrue,\n\t\tnull\n\t]\n}");
}

// The indent unit is limited to ten places. Zero, a negative count and an empty string all select
// the compact form with no line breaks, while 25 is cut down to ten spaces.
TEST(JsonStringify, SpaceIsClampedAndCut) {
    const JsonValue v = JsonValue::Array({1});
    // The call is stored as a function because the spacing argument is a number in some rows and a
    // string in others, and the overload has to be picked where the row is written.
    struct Case {
        std::function<std::string()> call;
        std::string expected;
    };
    // The last character of each indented line is the array element 1, not part of the indent. In
    // the emoji row nine digits are kept, since a tenth and eleventh unit would pass the limit, so
    // "1234567891" is the indent 123456789 followed by the element.
    const Case cases[] = {
        {[&] { return JSON::Stringify(v, 0); }, "[1]"},
        {[&] { return JSON::Stringify(v, -4); }, "[1]"},
        {[&] { return JSON::Stringify(v, 3); }, "[\n   1\n]"},
        {[&] { return JSON::Stringify(v, 25); }, "[\n" + std::string(10, ' ') + "1\n]"},
        {[&] { return JSON::Stringify(v, ""); }, "[1]"},
        {[&] { return JSON::Stringify(v, "abcdefghijkl"); }, "[\nabcdefghij1\n]"},
        // Ten UTF-16 units: the 2-unit emoji at the end does not fit.
        {[&] { return JSON::Stringify(v, "123456789\xF0\x9F\x98\x80"); }, "[\n1234567891\n]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call(), c.expected);
}

TEST(JsonStringify, StringsEscapeUtf16Units) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    const Case cases[] = {
        {"\xC3\xA9", "\"\\u00e9\""},
        {"\t", "\"\\t\""},
        {"/", "\"/\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
        {"\x01\x1F\x7F", "\"\\u0001\\u001f\x7F\""},                // other control characters as \u00XX
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},                  // two units outside the basic plane
        {"\xE4\xB8\xAD", "\"\\u4e2d\""},
        {"\xFF", "\"\\udcff\""},                                     // invalid UTF-8: the byte's lone surrogate
        {"\xED\xA0\x80", "\"\\ud800\""},                            // generalized UTF-8: the lone surrogate
        {JsonValue(u'\u00e9'), "\"\\u00e9\""},                       // a single character
        {JsonValue('q'), "\"q\""},
        {JsonValue('\x1b'), "\"\\u001b\""},
        {JsonValue(u'\xd800'), "\"\\ud800\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(JSON::Stringify(c.value), c.text);
}

// Singles are written with 7 significant digits and doubles with 15. Exponent form starts when the
// value has more integer digits than that, so 1234567 stays plain while 16777216 becomes
// 1.677722E+07, and likewise 1e14 stays plain while 1e15 does not. At the small end 0.0001 is
// plain and 1e-5 is not.
TEST(JsonStringify, NumbersInTheGeneralFormat) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    // Rounding comes before the layout is settled: 9.999999999999999e22 carries over to 1E+23. NaN
    // and the infinities have no JSON number form and become null, and negative zero loses its
    // sign. Decimal texts keep their trailing zeros but drop a plus sign and leading zeros.
    const Case cases[] = {
        {0, "0"},
        {-2147483647 - 1, "-2147483648"},
        {4294967295u, "4294967295"},
        {std::int64_t(INT64_MIN), "-9223372036854775808"},
        {std::uint64_t(UINT64_MAX), "18446744073709551615"},
        {std::int8_t(-5), "-5"},
        {std::uint16_t(65535), "65535"},
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {16777216.0f, "1.677722E+07"},
        {1234567.0f, "1234567"},
        {1e-5f, "1E-05"},
        {0.0001f, "0.0001"},
        {0.00012345f, "0.00012345"},
        {3.4028235e38f, "3.402823E+38"},
        {-0.0f, "0"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {100.0, "100"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {123456789012345678.0, "1.23456789012346E+17"},
        {1e300, "1E+300"},
        {1e-300, "1E-300"},
        {-2.5e-7, "-2.5E-07"},
        {9.999999999999999e22, "1E+23"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
        {JsonValue::Decimal("1.10"), "1.10"},
        {JsonValue::Decimal("+007.5"), "7.5"},
        {JsonValue::Decimal("-0.00"), "0.00"},
        {JsonValue::Decimal(".5"), "0.5"},
        {true, "true"},
        {false, "false"},
        {nullptr, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(JSON::Stringify(c.value), c.text);
    // Decimal takes plain digits with an optional sign and point. An exponent or an empty text is
    // refused by an exception when the value is built, not later when it is written.
    EXPECT_THROW(JsonValue::Decimal("1e5"), FormatException);
    EXPECT_THROW(JsonValue::Decimal(""), FormatException);
}

// Each wrapper must be written as the plain number it was built from. The UINT64_MAX element would
// show a detour through a double, which could not produce all twenty digits.
TEST(JsonStringify, ProtectedNumbersWriteTheirValues) {
    const JsonValue v = JsonValue::Array({ProtectedInt32(-7), ProtectedUInt64(UINT64_MAX), ProtectedNumber(0.25),
                                          ProtectedFixed32(Fixed32::FromDouble(1.5)), ProtectedUInt8(200)});
    EXPECT_EQ(JSON::Stringify(v), "[-7,18446744073709551615,0.25,1.5,200]");
}

// Undefined has a different effect by position: an object member disappears, an array element
// becomes null so that later indexes do not shift, and a root value gives the text null.
TEST(JsonStringify, ReplacerAndUndefined) {
    const JsonValue v = JsonValue::Object({{"x", 1}, {"y", JsonValue::Array({1, 2, 3})}});
    std::vector<std::string> keys;
    // The key is recorded before the decision to drop, so "x" appears in the list although its
    // member is left out. The key "1" is an array index passed as text.
    const JSON::Replacer drop = [&](const std::string& key, const JsonValue& value) -> JsonValue {
        keys.push_back(key);
        if (key == "x" || key == "1") return JSON::undefined;
        return value;
    };
    EXPECT_EQ(JSON::Stringify(v, drop), "{\"y\":[1,null,3]}");
    // The replacer runs from the top down: the root comes first with an empty key, and a container
    // is offered before its children. A replacer can therefore swap a whole container before
    // anything inside it is visited.
    EXPECT_EQ(keys, (std::vector<std::string>{"", "x", "y", "0", "1", "2"}));

    const JSON::Replacer top = [](const std::string&, const JsonValue&) { return JSON::undefined; };
    EXPECT_EQ(JSON::Stringify(v, top), "null");
    EXPECT_EQ(JSON::Stringify(JSON::undefined), "null");
    EXPECT_EQ(JSON::undefined.ToString(), "undefined");

    // Undefined values in the tree itself.
    const JsonValue u = JsonValue::Object({{"a", JSON::undefined}, {"b", JsonValue::Array({JSON::undefined})}});
    EXPECT_EQ(JSON::Stringify(u), "{\"b\":[null]}");
    const JsonValue allGone = JsonValue::Object({{"a", JSON::undefined}});
    // With its one member dropped the object must look empty even when indenting is on. The line
    // break after the opening brace can thus depend only on members that are really written, not
    // on the stored count.
    EXPECT_EQ(JSON::Stringify(allGone, 2), "{}");

    // A replacer can change values and types.
    const JSON::Replacer twice = [](const std::string&, const JsonValue& value) -> JsonValue {
        if (value.kind() == K::Int32) return value.AsInt32() * 2;
        return value;
    };
    EXPECT_EQ(JSON::Stringify(v, twice, 1), "{\n \"x\": 2,\n \"y\": [\n  2,\n  4,\n  6\n ]\n}");
}

// The filter is a list of member names that applies to objects at any depth and also sets their
// output order, so "c" comes before "a" here. Array elements are kept, but objects inside arrays
// are filtered. Names that an object lacks are skipped.
TEST(JsonStringify, MemberFilter) {
    const JsonValue v = JsonValue::Object(
        {{"a", 1}, {"b", JsonValue::Object({{"a", 2}, {"c", 3}})}, {"c", JsonValue::Array({JsonValue::Object({{"b", 4}, {"a", 5}})})}});
    EXPECT_EQ(JSON::Stringify(v, JSON::Filter{"c", "a", "missing"}), "{\"c\":[{\"a\":5}],\"a\":1}");
    // Member "b" is kept, but neither of its own members is called "b", so it is written as an
    // empty object instead of being removed.
    EXPECT_EQ(JSON::Stringify(v, JSON::Filter{"b"}, "  "), "{\n  \"b\": {}\n}");
    EXPECT_EQ(JSON::Stringify(v, JSON::Filter{}), "{}");
}

TEST(JsonStringify, EmptyContainersAndConversions) {
    EXPECT_EQ(JSON::Stringify(JsonValue::Array(), 2), "[]");
    EXPECT_EQ(JSON::Stringify(JsonValue::Object(), 2), "{}");
    EXPECT_EQ(JSON::Stringify(JsonValue::FromRange(std::vector<int>{1, 2})), "[1,2]");
    std::vector<std::pair<std::string, double>> pairs{{"k", 0.5}, {"j", 2.0}};
    // The pairs come out in the order of the vector, "k" before "j", so the conversion does not
    // sort by key.
    EXPECT_EQ(JSON::Stringify(JsonValue::FromMap(pairs)), "{\"k\":0.5,\"j\":2}");
    // A type needs no more than a const ToJson member that returns a JsonValue to be accepted by
    // the JsonValue constructor.
    struct Point {
        int x, y;
        JsonValue ToJson() const { return JsonValue::Object({{"x", x}, {"y", y}}); }
    };
    EXPECT_EQ(JSON::Stringify(JsonValue(Point{1, 2})), "{\"x\":1,\"y\":2}");
}

// --- Parse

struct ParseCase {
    const char* text;
    // Failed parses are expected as a null value, so a row of this type cannot tell a syntax error
    // from a literal null. The tests for error texts and exceptions cover that difference.
    JsonValue expected;
};

// Digits without a fraction or exponent take the first of Int32, Int64 and UInt64 that holds them:
// 2147483647 is Int32 and 2147483648 is Int64. A fraction or exponent makes a Single, or a Double
// once the magnitude exceeds the largest single. A leading 0 ends the integer part, so 0123 and
// 0e5 both give the Int32 zero and the rest is ignored.
TEST(JsonParse, NumberTyping) {
    const ParseCase cases[] = {
        {"1.5", 1.5f},
        {"1e300", 1e300},
        {"-5", -5},
        {"4294967296", std::int64_t(4294967296LL)},
        {"18446744073709551615", std::uint64_t(UINT64_MAX)},
        {"0123", 0},
        {"0", 0},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::int64_t(2147483648LL)},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", std::int64_t(-2147483649LL)},
        {"9223372036854775807", std::int64_t(INT64_MAX)},
        {"9223372036854775808", std::uint64_t(9223372036854775808ull)},
        {"-9223372036854775808", std::int64_t(INT64_MIN)},
        {"00000000000000000000001", 0},
        {"3.4028234663852886e38", 3.4028234663852886e38f},
        {"3.5e38", 3.5e38},
        {"-3.5e38", -3.5e38},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"1e-400", 0.0f},
        {".5", 0.5f},
        {"-.5", -0.5f},
        {"1.", 1.0f},
        {"1E2", 100.0f},
        {"1e+2", 100.0f},
        {"25e-1", 2.5f},
        {"0.1", 0.1f},
        {"12.5x", 12.5f},
        {"1.2.3", 1.2f},
        {"0e5", 0},
        {"123456789012345678901234567890.0", 1.2345678901234568e29f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = JSON::Parse(c.text);
        // The kind is compared on its own so that "1E2" has to be a Single and not an Int32 of the
        // same value, whatever equality makes of mixed kinds.
        EXPECT_EQ(v.kind(), c.expected.kind());
        EXPECT_EQ(v, c.expected);
    }
}

TEST(JsonParse, NumberFormatAndOverflowErrorsRaise) {
    struct Case {
        const char* text;
        const char* kind;
    };
    const Case cases[] = {
        {"-", "FormatException"},          {"-x", "FormatException"},
        {"1e", "FormatException"},         {"1e+", "FormatException"},
        {".", "FormatException"},          {"-.", "FormatException"},
        {"[1, -]", "FormatException"},     {"{\"a\": 2e}", "FormatException"},
        {"\"\\u12G4\"", "FormatException"}, {"\"\\u12\xC3\xA9\"", "FormatException"},
        {"18446744073709551616", "OverflowException"},
        {"-9223372036854775809", "OverflowException"},
        {"99999999999999999999999", "OverflowException"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The exception is caught through the base class and its kind() text compared, because the
        // expected type comes from the table and EXPECT_THROW needs it at compile time.
        try {
            JSON::Parse(c.text);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.kind(), c.kind);
        }
    }
}

// Extra or missing commas are tolerated, and text after the first complete value is ignored. Any
// other error inside a container makes the whole result null, not just the damaged element. When a
// member name is repeated the last value wins.
TEST(JsonParse, LenientSyntax) {
    const JsonValue n;
    const ParseCase cases[] = {
        {"[1,,2]", JsonValue::Array({1, 2})},
        {"[,]", JsonValue::Array()},
        {"{\"a\":1 \"b\":2}", JsonValue::Object({{"a", 1}, {"b", 2}})},
        {"{,\"a\":1,}", JsonValue::Object({{"a", 1}})},
        {"{\"a\" 1}", n},
        {"\"abc", n},
        {"[1,2", n},
        {"{\"a\":1", n},
        {"{\"a\":[1,x]}", n},
        {"{\"a\":{\"b\":tru}}", n},
        {"{1:2}", n},
        {"tru", n},
        {"nul", n},
        {"", n},
        {"   ", n},
        {"x", n},
        {"[1] trailing", JsonValue::Array({1})},
        {"true false", true},
        {"nullx", n},
        {"\"a\" \"b\"", "a"},
        {"{\"a\":1,\"a\":2}", JsonValue::Object({{"a", 2}})},
        {"\"\\u12\"", n},
        {"\"\\u1\"", n},
        {"\"\\", n},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const JsonValue v = JSON::Parse(c.text);
        EXPECT_EQ(v, c.expected) << JSON::Stringify(v);
    }
}

TEST(JsonParse, StringEscapes) {
    // Some literals are split in two because a hex escape would otherwise swallow a following
    // letter such as A or b. The NUL row needs a string_view with a length, since a C string would
    // end before its first character.
    const ParseCase cases[] = {
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"\\u00e9\\u00E9\"", "\xC3\xA9\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83dx\"", "\xED\xA0\xBDx"},                     // unpaired high surrogate, kept
        {"\"\\ude00\"", "\xED\xB8\x80"},                       // unpaired low surrogate, kept
        {"\"\\ud83d\\u0041\"", "\xED\xA0\xBD" "A"},
        {"\"\\udc80\\udcff\"", "\x80\xFF"},                    // lone U+DC80..U+DCFF stand for bytes
        {"\"a\\qb\"", "ab"},                                   // unknown escape drops both
        {"\"a\\\xC3\xA9z\"", "az"},
        {"\"a\\\xF0\x9F\x98\x80z\"", "a\xED\xB8\x80z"},        // only the first unit of the pair goes
        {"\"\xE4\xB8\xAD\xE6\x96\x87\"", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\"a\xFF" "b\"", "a\xFF" "b"},                              // bytes that are not UTF-8 are kept
        {"\"tab\there\"", "tab\there"},                        // raw control characters are kept
        {"\"\\u0000\"", std::string_view("\0", 1)},
        {"\"long string that does not fit inline, with an escape \\n at the end\"",
         "long string that does not fit inline, with an escape \n at the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JSON::Parse(c.text), c.expected);
    }
}

// Text that only passes through comes out byte for byte: lone surrogate escapes
// and bytes that are not UTF-8 are kept, and written back as they were read.
TEST(JsonParse, StringsRoundTripByteForByte) {
    // Escaped texts that are written back exactly.
    for (const char* text : {"\"\\udc80\"", "\"\\ud800\"", "\"a\\ud800b\"", "\"\\ud800\\ud800\"", "\"\\udc00\\udfff\"",
                             "\"\\udcff\\udc80x\\ud83d\\ude00\"", "\"\\ud800\\ud83d\\ude00\""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(JSON::Stringify(JSON::Parse(text)), text);
    }
    // Raw bytes of every kind: the parsed string holds them, and so does the
    // string read back from what Stringify wrote.
    const std::string raw[] = {
        "\x80",  "\xFF\xFE",         "\xC3",           "\xC0\x80",  "\xED\xA0\x80",  "\xED\xB2\x80",  // bad, generalized
        "\xED\xA0\x80\xED\xB0\x80",   // an encoded pair: kept as bytes, not joined
        "\xED\xA0\x80\x80",           // a lone high before a bad byte
        "\xED\xA0\x80\xED\xA0\x80\xED\xB0\x80",
        "a\xF0\x9F\x98\x80\xED\xB0\x80z",
    };
    for (const std::string& bytes : raw) {
        // The bytes are printed in escaped form because most of these strings are not valid UTF-8
        // and could garble the test log.
        SCOPED_TRACE(::testing::PrintToString(bytes));
        const JsonValue v = JSON::Parse("\"" + bytes + "\"");
        EXPECT_EQ(v.AsString(), bytes);
        const std::string text = JSON::Stringify(v);
        // The cast matters where plain char is signed: bytes from 0x80 up would be negative there
        // and pass the comparison.
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
        EXPECT_EQ(JSON::Parse(text).AsString(), bytes);
    }
}

// The accepted set is wider than the four characters of the JSON standard and includes the
// no-break space, several Unicode spaces and the byte order mark.
TEST(JsonParse, WhiteSpaceSet) {
    const char* listed[] = {"\t", "\n", "\v", "\f", "\r", " ", "\xC2\xA0", "\xE1\x9A\x80", "\xE1\xA0\x8E", "\xE2\x80\x80",
                            "\xE2\x80\x85", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};
    for (const char* ws : listed) {
        SCOPED_TRACE(ws);
        // The candidate is placed in every gap between tokens, since white space is skipped at
        // several points of the parser and a gap in one of them would otherwise go unseen.
        const std::string s = std::string(ws) + "[" + ws + "1" + ws + "," + ws + "{" + ws + "\"k\"" + ws + ":" + ws + "2" + ws + "}" + ws + "]";
        EXPECT_EQ(JSON::Parse(s), JsonValue::Array({1, JsonValue::Object({{"k", 2}})}));
    }
    // Not in the set: line separator, zero-width space, NUL.
    for (const char* ws : {"\xE2\x80\xA8", "\xE2\x80\x8B", "\xC2\x85"}) {
        // A character outside the set is taken as the start of a value, which fails, so the 1
        // behind it is not reached and the result is null.
        EXPECT_TRUE(JSON::Parse(std::string(ws) + "1").IsNull());
    }
    // The explicit length keeps the leading NUL in the input; as a C string this would be empty
    // text and the test would prove nothing.
    EXPECT_TRUE(JSON::Parse(std::string_view("\0 1", 3)).IsNull());
}

// The message reports the first complaint even when parsing recovers: 0123 still yields 0 and
// "a\qb" still yields "ab", yet both leave a text. The offending character is quoted whole, so é
// appears with both its bytes, and the end of the input shows as an empty quote.
TEST(JsonParse, SyntaxErrorTexts) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"x", "Expecting '{', '[', '\"', 'true', 'false', 'null', 'number', got 'x'"},
        {"[1, \xC3\xA9]", "Expecting '{', '[', '\"', 'true', 'false', 'null', 'number', got '\xC3\xA9'"},
        {"\"a\\qb\"", "Expecting '\"', '\\', '/', 'b', 'f', 'n', 'r', 't', got 'q'"},
        {"0123", "Expecting '.' or 'bound char', got '1'"},
        {"1.x", "Expecting 'digit', got 'x'"},
        {"[1,2", "Expecting ']', got ''"},
        {"{\"a\" 1}", "Expecting ':', got '1'"},
        {"[true]", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from a non-empty string proves that a clean parse clears the output, as the
        // last row expects.
        std::string error = "stale";
        JSON::Parse(c.text, &error);
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The message has to be stored before the exception leaves the parser, so a caller who catches
    // it can still read the reason.
    EXPECT_THROW(JSON::Parse("-x", &error), FormatException);
    EXPECT_EQ(error, "Expecting '.' or 'digit', got 'x'");
    EXPECT_THROW(JSON::Parse("1e]", &error), FormatException);
    EXPECT_EQ(error, "Expecting 'digit', got ']'");
}

// The reviver runs in the opposite order to the replacer: children first, then their container,
// and the root last with an empty key. Array elements get their index as text.
TEST(JsonParse, ReviverSeesEveryValueBottomUp) {
    std::vector<std::string> keys;
    const JSON::Reviver record = [&](const std::string& key, const JsonValue& value) -> JsonValue {
        keys.push_back(key);
        if (value.kind() == K::Int32) return value.AsInt32() + 100;
        return value;
    };
    const JsonValue v = JSON::Parse("[10, {\"k\": 1, \"m\": [2]}, 3]", record);
    // The second "0" is the element 2 inside "m", so it comes before "m" itself. The "1" that
    // follows is the object that holds both, being the second element of the outer array.
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "k", "0", "m", "1", "2", ""}));
    EXPECT_EQ(v, JSON::Parse("[110, {\"k\": 101, \"m\": [102]}, 103]"));

    const JSON::Reviver root = [](const std::string& key, const JsonValue& value) -> JsonValue {
        // An empty key marks the root here because the document has no member with an empty name;
        // the result replaces the whole tree, whatever its kind was.
        return key.empty() ? JsonValue("root") : value;
    };
    EXPECT_EQ(JSON::Parse("{\"a\":1}", root), "root");
}

// Exactly kMaxDepth levels are accepted and one more raises, for arrays and objects alike, which
// bounds how deeply nested input can drive the parser.
TEST(JsonParse, NestingIsBounded) {
    std::string ok(JSON::kMaxDepth, '['), deep(JSON::kMaxDepth + 1, '[');
    ok += std::string(JSON::kMaxDepth, ']');
    EXPECT_TRUE(JSON::Parse(ok).IsArray());
    // The text has no closing brackets, but unclosed input alone would give null and not an
    // exception. The throw therefore has to come from the depth check.
    EXPECT_THROW(JSON::Parse(deep), FormatException);
    std::string objects;
    for (int i = 0; i <= JSON::kMaxDepth; ++i) objects += "{\"a\":";
    EXPECT_THROW(JSON::Parse(objects), FormatException);
}

// Duplicates, removal and insertion are tried on an object large enough to use its hash index,
// where stored positions must stay in step with the member list.
TEST(JsonValue, ObjectsAreHashMapsWithStableOrder) {
    // Past the linear-search size the object carries a hash index.
    std::string text = "{";
    for (int i = 0; i < 40; ++i) text += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"key7\":700,\"a-rather-long-key-name-beyond-inline\":1,\"a-rather-long-key-name-beyond-inline\":2}";
    JsonValue v = JSON::Parse(text);
    ASSERT_TRUE(v.IsObject());
    // Forty numbered keys plus one long name make 41; the second "key7" and the second long name
    // overwrite instead of adding.
    EXPECT_EQ(v.size(), 41u);
    EXPECT_EQ(v["key7"], 700);
    // Overwriting keeps the member at its first position, so "key7" is still at index 7 although
    // its new value came last in the text.
    EXPECT_EQ(v.members()[7].name(), "key7");
    EXPECT_EQ(v["a-rather-long-key-name-beyond-inline"], 2);
    EXPECT_TRUE(v["missing"].IsNull());
    // Find tells a missing member from one that holds null by returning a null pointer, while the
    // subscript above gives a null value in the missing case.
    EXPECT_EQ(v.Find("missing"), nullptr);
    EXPECT_TRUE(v.Remove("key0"));
    EXPECT_FALSE(v.Remove("key0"));
    // Removal closes the gap and keeps the order, so the positions of all later members move down
    // by one. The lookup of "key39" that follows fails if the index is not adjusted.
    EXPECT_EQ(v.members()[0].name(), "key1");
    EXPECT_EQ(v["key39"], 39);
    v.Set("key39", "changed");
    v.Set("new", JsonValue::Array({1}));
    EXPECT_EQ(v["key39"], "changed");
    EXPECT_EQ(v.members().back().name(), "new");
    EXPECT_EQ(v.size(), 41u);

    JsonValue copy = v;
    EXPECT_EQ(copy, v);
    // Changing the copy must leave the source as it was, so a copy may not share members that can
    // be changed.
    copy.Set("key1", 0);
    EXPECT_NE(copy, v);
    EXPECT_EQ(v["key1"], 1);

    // Equality ignores member order.
    EXPECT_EQ(JSON::Parse("{\"a\":1,\"b\":2}"), JSON::Parse("{\"b\":2,\"a\":1}"));
    EXPECT_NE(JSON::Parse("{\"a\":1}"), JSON::Parse("{\"a\":1,\"b\":2}"));
}

// Numeric accessors convert between number kinds: 2.5 read as an integer is cut to 2, and 2^63
// fits UInt64 but overflows Int64. Strings are not converted to numbers nor numbers to strings,
// and size() of a scalar is 0 instead of an error.
TEST(JsonValue, TypedAccess) {
    const JsonValue v = JSON::Parse("{\"i\":5,\"big\":9223372036854775808,\"f\":2.5,\"s\":\"x\",\"a\":[1,2]}");
    EXPECT_EQ(v["i"].AsInt32(), 5);
    EXPECT_EQ(v["i"].AsDouble(), 5.0);
    EXPECT_EQ(v["f"].AsInt64(), 2);
    EXPECT_EQ(v["big"].AsUInt64(), 9223372036854775808ull);
    EXPECT_THROW(v["big"].AsInt64(), OverflowException);
    EXPECT_THROW(v["s"].AsInt32(), InvalidOperationException);
    EXPECT_THROW(v["i"].AsString(), InvalidOperationException);
    EXPECT_EQ(v["s"].AsString(), "x");
    EXPECT_EQ(v["a"][1], 2);
    EXPECT_THROW(v["a"][2], IndexOutOfRangeException);
    EXPECT_THROW(v["a"].members(), InvalidOperationException);
    EXPECT_EQ(v["a"].size(), 2u);
    EXPECT_EQ(v["i"].size(), 0u);
    JsonValue a = v["a"];
    a.Add("three");
    a.RemoveAt(0);
    EXPECT_EQ(JSON::Stringify(a), "[2,\"three\"]");
    // Assigning a child over its parent is safe.
    JsonValue tree = JSON::Parse("{\"inner\":{\"x\":[1,2,3]}}");
    // The source is owned by the very tree being replaced. The child has to be taken out before
    // the old contents are released, or the assignment would read freed memory.
    tree = std::move(*tree.Find("inner"));
    EXPECT_EQ(JSON::Stringify(tree), "{\"x\":[1,2,3]}");
}

// A parsed tree lives in one arena; values taken out of it, put into it or
// changed in it must behave as in any other tree (run under a leak checker, the
// pool values put into the tree must be freed too).
TEST(JsonValue, ParsedTreesOutliveTheirRootAndTakeAnyValue) {
    const std::string text =
        "{\"list\":[1,\"a string longer than fourteen bytes\",{\"k\":[true]}],\"name\":\"another long string value\"}";
    // These live outside the block so that they are still in use after the root they came from has
    // been destroyed.
    JsonValue moved, copied, str;
    {
        JsonValue root = JSON::Parse(text);
        moved = std::move(root.Find("list")->items()[2]);
        // This copy is made after the third element was moved out, so it holds null in that place.
        // The order of these two statements decides the expected text further down.
        copied = root["list"];
        str = std::move(*root.Find("name"));
        EXPECT_EQ(JSON::Stringify(root), "{\"list\":[1,\"a string longer than fourteen bytes\",null],\"name\":null}");
    }
    EXPECT_EQ(JSON::Stringify(moved), "{\"k\":[true]}");
    EXPECT_EQ(JSON::Stringify(copied), "[1,\"a string longer than fourteen bytes\",null]");
    EXPECT_EQ(str, "another long string value");
    // The moved-out part can still grow, and take values built elsewhere.
    for (int i = 0; i < 20; ++i) moved.Find("k")->Add(JsonValue::Array({"a pooled string, long enough", i}));
    moved.Set("more", JsonValue::Object({{"x", "yet another long string"}}));
    EXPECT_EQ(moved["k"].size(), 21u);
    // "k" starts with one element and gains twenty, so index 20 holds the last one added, whose
    // second entry is the loop value 19.
    EXPECT_EQ(moved["k"][std::size_t(20)][std::size_t(1)], 19);

    JsonValue tree = JSON::Parse(text);
    // Swapping inside one tree, replacing parts, nesting a tree into another.
    std::swap(tree.Find("list")->items()[0], tree.Find("list")->items()[1]);
    // The casts mark the subscript as an index. A bare 0 is also a null pointer constant and could
    // match a subscript that takes a name.
    EXPECT_EQ(tree["list"][std::size_t(0)], "a string longer than fourteen bytes");
    // After the swap the list is the string, 1 and the object. The object is replaced by a new
    // array and the string is removed, which leaves 1 and that array.
    tree.Find("list")->items()[2] = JsonValue::Array({"replaced by a pooled value"});
    tree.Find("list")->RemoveAt(0);
    tree.Set("name", JSON::Parse(text));
    // This changes the nested tree, so the outer "list" must keep its two elements although both
    // trees were parsed from the same text.
    tree.Find("name")->Set("list", 5);
    EXPECT_EQ(JSON::Stringify(tree),
              "{\"list\":[1,[\"replaced by a pooled value\"]],\"name\":{\"list\":5,\"name\":\"another long string value\"}}");
    // A tree moved into a pooled one, and a parsed tree dropped after changes.
    JsonValue outer = JsonValue::Array();
    outer.Add(std::move(tree));
    outer.Add(JSON::Parse(text));
    outer[1].Clear();
    EXPECT_EQ(outer.size(), 2u);
    EXPECT_TRUE(outer[1].empty());
    // The tree is taken back out before the array that held it is replaced, and it has to stay
    // usable without that array.
    tree = std::move(outer[std::size_t(0)]);
    outer = JsonValue();
    EXPECT_EQ(tree["name"]["list"], 5);

    // Trees parsed on one thread and dropped (or changed) on another.
    JsonValue fromWorker;
    std::thread([&] { fromWorker = JSON::Parse(text); }).join();
    // The string is moved out first and read at the end, after the tree it came from has been
    // handed to another thread. The join calls keep the threads from overlapping, so this tests
    // ownership across threads and not concurrent access.
    JsonValue part = std::move(fromWorker.Find("list")->items()[1]);
    std::thread([t = std::move(fromWorker)]() mutable { t.Set("x", JsonValue::Array({"a pooled string, long enough"})); }).join();
    EXPECT_EQ(part, "a string longer than fourteen bytes");
}

// --- round trips and differential tests against RapidJSON

// The tree JSON::Parse should give for a RapidJSON value, by the same typing rules.
JsonValue FromRapid(const rapidjson::Value& r) {
    switch (r.GetType()) {
    case rapidjson::kNullType: return {};
    case rapidjson::kFalseType: return false;
    case rapidjson::kTrueType: return true;
    // Passing the length keeps strings that contain a NUL character whole.
    case rapidjson::kStringType: return std::string_view(r.GetString(), r.GetStringLength());
    case rapidjson::kArrayType: {
        JsonValue a = JsonValue::Array();
        for (const auto& e : r.GetArray()) a.Add(FromRapid(e));
        return a;
    }
    case rapidjson::kObjectType: {
        JsonValue o = JsonValue::Object();
        for (const auto& m : r.GetObject()) o.Set(std::string_view(m.name.GetString(), m.name.GetStringLength()), FromRapid(m.value));
        return o;
    }
    case rapidjson::kNumberType:
        // The integer checks run from narrow to wide because RapidJSON answers yes to several of
        // them for a small value: 5 is an Int, an Int64 and a Uint64. Changing the order would
        // give the wrong kind.
        if (r.IsInt()) return r.GetInt();
        if (r.IsInt64()) return r.GetInt64();
        if (r.IsUint64()) return r.GetUint64();
        // The bound is the largest finite single and is inclusive, matching the typing rule of the
        // parser. The value is narrowed from the double, so it is rounded twice, text to double
        // and double to single.
        if (std::fabs(r.GetDouble()) <= 3.4028234663852886e38) return static_cast<float>(r.GetDouble());
        return r.GetDouble();
    }
    return {};
}

::testing::AssertionResult SameTree(const JsonValue& a, const JsonValue& b) {
    if (a == b) return ::testing::AssertionSuccess();
    // Find the first difference for the message.
    std::function<std::string(const JsonValue&, const JsonValue&, const std::string&)> diff =
        [&](const JsonValue& x, const JsonValue& y, const std::string& path) -> std::string {
        if (x.kind() != y.kind()) return path + ": kinds differ";
        if (x.IsArray()) {
            if (x.size() != y.size()) return path + ": sizes differ";
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!(x[i] == y[i])) return diff(x[i], y[i], path + "[" + std::to_string(i) + "]");
        }
        if (x.IsObject()) {
            if (x.size() != y.size()) return path + ": sizes differ";
            for (const auto& m : x.members()) {
                const JsonValue* o = y.Find(m.name());
                if (!o) return path + "." + std::string(m.name()) + ": missing";
                if (!(m.value == *o)) return diff(m.value, *o, path + "." + std::string(m.name()));
            }
        }
        // Reached when two scalars of the same kind differ, or when no child explains the
        // difference.
        return path + ": " + JSON::Stringify(x) + " vs " + JSON::Stringify(y);
    };
    return ::testing::AssertionFailure() << diff(a, b, "$");
}

JsonValue RapidTree(const std::string& text) {
    rapidjson::Document d;
    // Full precision is needed because the default number reader of RapidJSON may be off in the
    // last digits, which would fail an exact comparison.
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    // This is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a tree.
    EXPECT_FALSE(d.HasParseError()) << rapidjson::GetParseError_En(d.GetParseError()) << " at " << d.GetErrorOffset();
    return FromRapid(d);
}

// Values equal up to the precision of their text form (7 digits for singles).
bool Near(const JsonValue& a, const JsonValue& b) {
    if (a.IsNumber() && b.IsNumber()) {
        const double x = a.AsDouble(), y = b.AsDouble();
        // The tolerance is relative to the larger magnitude. Rounding to 7 digits is off by at
        // most 5e-7 of the value and rounding to 15 digits by 5e-15, so both limits leave a factor
        // of two.
        const double tol = (a.kind() == K::Single || b.kind() == K::Single) ? 1e-6 : 1e-14;
        // The equality test comes first because two equal infinities have a NaN difference, which
        // would fail the second comparison.
        return x == y || std::fabs(x - y) <= tol * std::max(std::fabs(x), std::fabs(y));
    }
    if (a.kind() != b.kind()) return false;
    if (a.IsArray()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i])) return false;
        return true;
    }
    if (a.IsObject()) {
        if (a.size() != b.size()) return false;
        for (const auto& m : a.members()) {
            // Members are looked up by name, and with the sizes already equal a different order
            // does not count as a difference.
            const JsonValue* o = b.Find(m.name());
            if (!o || !Near(m.value, *o)) return false;
        }
        return true;
    }
    return a == b;
}

class SharedDocuments : public ::testing::TestWithParam<const char*> {};

TEST_P(SharedDocuments, ParseMatchesRapidJsonAndRoundTrips) {
    const std::string file = std::string("json/") + GetParam();
    const auto read = testing_support::ReadSharedData(file);
    // The data files are optional: without them the test is reported as skipped and not as failed.
    if (!read) GTEST_SKIP() << testing_support::MissingSharedData(file);
    const std::string& text = *read;
    ASSERT_FALSE(text.empty());
    const JsonValue ours = JSON::Parse(text);
    ASSERT_TRUE(ours.IsObject() || ours.IsArray());
    // The first comparison is exact because both trees come from the same text. Those after
    // Stringify use Near, since writing has rounded the numbers.
    EXPECT_TRUE(SameTree(ours, RapidTree(text)));
    // The empty string gives the compact layout and two spaces the indented one, so both writers
    // are read back.
    for (const auto& space : {std::string(), std::string("  ")}) {
        const std::string again = JSON::Stringify(ours, space);
        // ASCII only: every unit at or above 128 is escaped.
        EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
        const JsonValue back = JSON::Parse(again);
        EXPECT_TRUE(Near(back, ours));
        // RapidJSON reads our text back to the same tree.
        EXPECT_TRUE(Near(RapidTree(again), back));
    }
}

// Every ASCII character, alone, in a run, as a key and as a single character:
// RapidJSON reads each output back to the same text.
TEST(JsonDifferential, RapidJsonReadsEveryEscape) {
    std::string all;
    for (int c = 0; c < 128; ++c) all += char(c);
    std::vector<JsonValue> values;
    for (int c = 0; c < 128; ++c) {
        // Building the string from a count and a character keeps NUL as a string of length one.
        const std::string one(1, char(c));
        values.push_back(JsonValue(one));
        values.push_back(JsonValue::Object({{one, 1}}));
        values.push_back(JsonValue(char(c)));
    }
    values.push_back(JsonValue(all));
    for (const JsonValue& v : values) {
        // The array wrapper puts strings, objects and single characters at the same place, d[0],
        // for the checks below.
        const std::string text = JSON::Stringify(JsonValue::Array({v}));
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        ASSERT_FALSE(d.HasParseError()) << text << ": " << rapidjson::GetParseError_En(d.GetParseError());
        const rapidjson::Value& r = d[0];
        // The view points into the value held by the vector, which is not changed in this loop.
        // Single characters are not strings here, so they leave it empty and are compared by their
        // code in the last branch.
        const std::string_view expected = v.IsObject() ? v.members()[0].name() : v.IsString() ? v.AsString() : std::string_view();
        if (v.IsObject()) {
            EXPECT_EQ(std::string_view(r.MemberBegin()->name.GetString(), r.MemberBegin()->name.GetStringLength()), expected);
        } else if (v.IsString()) {
            EXPECT_EQ(std::string_view(r.GetString(), r.GetStringLength()), expected);
        } else {
            ASSERT_EQ(r.GetStringLength(), 1u);
            EXPECT_EQ(char16_t(static_cast<unsigned char>(r.GetString()[0])), v.AsChar());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SharedDocuments, ::testing::Values("canada.json", "citm_catalog.json", "twitter.json"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // Test names may hold only letters, digits and underscores, so the
                             // file name is cut at its dot: twitter.json becomes twitter.
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

// Random documents written with random white space, parsed by both.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_Rng(seed) {}

    // Each call continues from the state left by the one before, so a second document from the
    // same object differs from the first.
    std::string Document() {
        std::string out;
        Value(out, 0);
        return out;
    }

private:
    // Gives a number from 0 to n - 1 and advances the generator, so adding or removing a call
    // changes the rest of the document. n must not be zero.
    std::uint64_t R(std::uint64_t n) { return m_Rng() % n; }

    void Space(std::string& out) {
        // The empty string is listed twice, which leaves out the space in one of three cases. The
        // others use white space that standard JSON allows, since RapidJSON would reject the wider
        // set our parser takes.
        static const char* kWs[] = {"", "", " ", "\n", "\t", "\r\n  "};
        out += kWs[R(6)];
    }

    void String(std::string& out) {
        out += '"';
        // One string in four has 20 to 59 pieces and the rest 0 to 9, so both short and long
        // strings appear.
        const std::size_t n = R(4) == 0 ? 20 + R(40) : R(10);
        for (std::size_t i = 0; i < n; ++i) {
            switch (R(10)) {
            case 0: out += "\\n"; break;
            case 1: out += "\\\""; break;
            case 2: out += "\\u00e9"; break;
            // Surrogates are written as complete pairs, because RapidJSON reports an error for a
            // high one without its low half.
            case 3: out += "\\ud83d\\ude00"; break;
            case 4: out += "\xE4\xB8\xAD"; break;
            case 5: out += "\\\\"; break;
            case 6: out += "\\/"; break;
            default: out += char('a' + R(26));
            }
        }
        out += '"';
    }

    void Number(std::string& out) {
        switch (R(7)) {
        // Shifting a signed 64-bit value right by 0 to 63 places spreads the results over all
        // magnitudes and both signs, so Int32 and Int64 both turn up.
        case 0: out += std::to_string(std::int64_t(m_Rng()) >> R(64)); break;
        case 1: out += std::to_string(m_Rng()); break;
        case 2: out += std::to_string(int(R(2000)) - 1000); break;
        case 3: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", (double(m_Rng()) / 1e10) * (R(2) ? 1 : -1));
            out += buf;
            // A result that prints without a point or exponent would be read as an integer, so
            // ".0" is added. The search starts where this number begins, as earlier parts of the
            // document may contain those characters.
            if (out.find_first_of(".e", out.size() - std::strlen(buf)) == std::string::npos) out += ".0";
            break;
        }
        // Exponents from -40 to 39 reach both sides of the largest single, so this case produces
        // Singles as well as Doubles.
        case 4: out += std::to_string(R(1000)) + "." + std::to_string(R(1000)) + "e" + std::to_string(int(R(80)) - 40); break;
        case 5: out += "1.5E" + std::to_string(R(2) ? 300 : -300); break;
        default: out += std::to_string(R(100000)) + "." + std::to_string(R(100));
        }
    }

    void Value(std::string& out, int depth) {
        Space(out);
        // Picks 0 and 1 open containers. Beyond depth 6 the pick is limited to 2 to 6, which
        // leaves strings, numbers and booleans, so the recursion ends.
        const std::uint64_t pick = depth > 6 ? 2 + R(5) : R(8);
        switch (pick) {
        case 0: {
            out += '[';
            const std::size_t n = R(6);
            for (std::size_t i = 0; i < n; ++i) {
                if (i) out += ',';
                Value(out, depth + 1);
            }
            Space(out);
            out += ']';
            break;
        }
        case 1: {
            out += '{';
            // One object in three gets 10 to 29 members, so that lookups in larger objects are
            // compared too.
            const std::size_t n = R(3) == 0 ? 10 + R(20) : R(6);
            for (std::size_t i = 0; i < n; ++i) {
                if (i) out += ',';
                Space(out);
                // The running number keeps the names within one object distinct, with or without
                // the long ending.
                out += "\"k" + std::to_string(i) + (R(3) == 0 ? "_with_a_longer_name" : "") + "\"";
                Space(out);
                out += ':';
                Value(out, depth + 1);
            }
            Space(out);
            out += '}';
            break;
        }
        case 2:
        case 3: String(out); break;
        case 4:
        case 5: Number(out); break;
        case 6: out += R(2) ? "true" : "false"; break;
        default: out += "null";
        }
        Space(out);
    }

    std::mt19937_64 m_Rng;
};

TEST(JsonDifferential, GeneratedDocumentsMatchRapidJson) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        // A failure prints the seed, and the text is added to the message as well, so the failing
        // document can be run alone.
        SCOPED_TRACE(seed);
        const std::string text = Generator(seed).Document();
        const JsonValue ours = JSON::Parse(text);
        ASSERT_TRUE(SameTree(ours, RapidTree(text))) << text;
        // The values are written with a one-space indent, so the round trip also passes through
        // nested line breaks.
        const JsonValue back = JSON::Parse(JSON::Stringify(ours, 1));
        ASSERT_TRUE(Near(back, ours)) << text;
    }
}

}  // namespace
}  // namespace vanta

namespace vanta {
namespace {

// Decimal texts near single-float rounding boundaries: the parsed single must be
// the rounding of the correctly rounded double, as the general parser gives it.
TEST(JsonNumbers, SinglesRoundLikeTheExactDouble) {
    std::mt19937_64 rng(99);
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) {
        // Long mantissas take the approximate path.
        const std::uint64_t m = rng() % 10000000000000000000ull;
        const int e = int(rng() % 60) - 30;
        texts.push_back(std::to_string(m) + "e" + std::to_string(e));
        // The range runs from the smallest normal single to the largest finite one. Adding one to
        // the bits then gives the next single up.
        std::uint32_t bits = std::uint32_t(rng() % 0x7F000000u) + 0x00800000u;
        float f, g;
        std::memcpy(&f, &bits, 4);
        ++bits;
        std::memcpy(&g, &bits, 4);
        // The midpoint of two neighbouring singles needs one more bit than a single has, so a
        // double holds it exactly.
        const double mid = (double(f) + double(g)) / 2;
        // The midpoint and the doubles just below and above it are the inputs where one wrong last
        // bit in the double changes which single is chosen.
        for (double d : {mid, std::nextafter(mid, 0.0), std::nextafter(mid, 1e300)}) {
            char buf[64];
            // Seventeen digits are enough to get the same double back from the text.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            std::string t = buf;
            if (t.find_first_of(".e") == std::string::npos) t += ".0";
            texts.push_back(t);
        }
    }
    // Short texts that are exactly halfway between two singles (odd integers just
    // above 2^24), and short decimals of every magnitude.
    for (int k = 0; k < 2000; ++k) {
        // From 2^24 to 2^25 singles are two apart, so an odd integer lies exactly between two of
        // them: 16777217 is halfway between 16777216 and 16777218 and goes to the even 16777216.
        // The largest value drawn is 26777215, still inside that span.
        const std::uint64_t odd = (1ull << 24) + 2 * std::uint64_t(rng() % 5000000) + 1;
        texts.push_back(std::to_string(odd) + ".0");
        // The same value with the point moved, for example 1677721.7e1, so that the tie also
        // arises from a text with an exponent.
        texts.push_back(std::to_string(odd / 10) + "." + std::to_string(odd % 10) + "e1");
        texts.push_back(std::to_string(rng() % 1000000) + "." + std::to_string(rng() % 1000) + "e" + std::to_string(int(rng() % 50) - 25));
    }
    for (const auto& t : texts) {
        const JsonValue v = JSON::Parse(t);
        const double exact = std::strtod(t.c_str(), nullptr);
        if (std::fabs(exact) > 3.4028234663852886e38) {
            ASSERT_EQ(v.kind(), K::Double) << t;
            ASSERT_EQ(v.AsDouble(), exact) << t;
        } else {
            ASSERT_EQ(v.kind(), K::Single) << t;
            // The reference is the double narrowed to a single. Rounding the text straight to a
            // single could differ near a midpoint and would fail here.
            ASSERT_EQ(v.AsSingle(), static_cast<float>(exact)) << t;
        }
    }
}

// The text of a number carries its 7 (single) or 15 (double) significant digits,
// correctly rounded.
TEST(JsonNumbers, WrittenDigitsAreCorrectlyRounded) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 50000; ++i) {
        // Random bit patterns cover the whole exponent range, including subnormal values and both
        // signs, which random decimal values would hardly reach.
        std::uint32_t fb = std::uint32_t(rng());
        float f;
        std::memcpy(&f, &fb, 4);
        // NaN and infinity are written as null and have no digits to compare. A skip here also
        // leaves out the double half of this round.
        if (!std::isfinite(f) || f == 0) continue;
        char ref[64];
        // One digit before the point and six after it make the 7 digits of a single; the 14 used
        // below make the 15 of a double.
        std::snprintf(ref, sizeof ref, "%.6e", double(f));
        const std::string ours = JSON::Stringify(JsonValue(f));
        // Both texts are turned back into numbers because their layout differs, as in 1234567
        // against 1.234567e+06, while their digits must agree.
        ASSERT_EQ(std::strtod(ours.c_str(), nullptr), std::strtod(ref, nullptr)) << ours << " vs " << ref;

        std::uint64_t db = rng();
        double d;
        std::memcpy(&d, &db, 8);
        if (!std::isfinite(d) || d == 0) continue;
        std::snprintf(ref, sizeof ref, "%.14e", d);
        const std::string ourd = JSON::Stringify(JsonValue(d));
        ASSERT_EQ(std::strtod(ourd.c_str(), nullptr), std::strtod(ref, nullptr)) << ourd << " vs " << ref;
    }
    // Exact ties of the seventh digit.
    for (float f : {1234567.5f, 1234568.5f, 0.5f, 8388607.5f}) {
        char ref[64];
        std::snprintf(ref, sizeof ref, "%.6e", double(f));
        EXPECT_EQ(std::strtod(JSON::Stringify(JsonValue(f)).c_str(), nullptr), std::strtod(ref, nullptr));
    }
}

}  // namespace
}  // namespace vanta
