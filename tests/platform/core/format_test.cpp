/*
 * Checks number and text formatting at two levels: one value with a specifier, and a composite
 * string whose numbered placeholders pick arguments and may add a width and a specifier. Tables
 * pair inputs with exact output, and malformed input must raise FormatException. The last test
 * pins the precision limit from both sides, with 1000 refused and 999 giving its full length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

using vanta::FormatArg;
using vanta::FormatComposite;
using vanta::FormatValue;

TEST(Format, StandardAndCustomSpecifiers) {
    struct Case {
        FormatArg value;
        const char* spec;
        const char* expected;
    };
    // The argument's own type matters: -1 gives eight hex digits as int and sixteen as int64. With
    // no specifier, a float turns to exponent form by 1E+07, while a double still prints
    // 123456789012345 in full. G3 turns 123456 into 1.23E+05 because three significant digits
    // cannot cover its six integer digits.
    const Case cases[] = {
        {42, "", "42"},
        {-7, "D4", "-0007"},
        {255, "X", "FF"},
        {255, "x4", "00ff"},
        {-1, "X", "FFFFFFFF"},
        {std::int64_t(-1), "X", "FFFFFFFFFFFFFFFF"},
        {1234567, "N", "1,234,567.00"},
        {1234.5678, "N2", "1,234.57"},
        {0.125, "F2", "0.13"},  // ties round away from zero
        {-0.125, "F2", "-0.13"},
        {2.5, "F0", "3"},
        {1.0 / 3, "F4", "0.3333"},
        {5, "F", "5.00"},
        {1234.5, "E", "1.234500E+003"},
        {0.00012, "e2", "1.20e-004"},
        {0.1234, "P", "12.34 %"},
        {0.5, "P0", "50 %"},
        {1234.5, "C", "\xC2\xA4" "1,234.50"},
        {0.1, "", "0.1"},
        {1e15, "", "1E+15"},
        {123456789012345.0, "", "123456789012345"},
        {0.0001, "", "0.0001"},
        {0.00001, "", "1E-05"},
        {1.5f, "", "1.5"},
        {0.1f, "", "0.1"},
        {1e7f, "", "1E+07"},
        {123.456, "G4", "123.5"},
        {123456.0, "G3", "1.23E+05"},
        {3.14159, "0.00", "3.14"},
        {3.0, "0.##", "3"},
        {1234567.891, "#,##0.0", "1,234,567.9"},
        {0.5, "#.##", ".5"},
        {7, "000", "007"},
        {0.256, "0.0%", "25.6%"},
        {true, "", "True"},
        {FormatArg(), "", ""},
        {"text", "F2", "text"},
        {std::numeric_limits<double>::quiet_NaN(), "F2", "NaN"},
        {-std::numeric_limits<double>::infinity(), "", "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatValue(c.value, c.spec), c.expected) << c.spec;
}

TEST(Format, CompositePlaceholdersAlignmentAndBraces) {
    std::vector<FormatArg> args{"Ann", 3, 2.5};
    struct Case {
        const char* format;
        const char* expected;
    };
    // A positive width pads on the left and a negative one on the right, so Ann in width 5 gets
    // two spaces on either side. Doubled braces print as single ones, and an argument may be used
    // more than once.
    const Case cases[] = {
        {"{0} has {1} coins", "Ann has 3 coins"},
        {"[{0,5}]", "[  Ann]"},
        {"[{0,-5}]", "[Ann  ]"},
        {"{2:F1}|{1:D3}", "2.5|003"},
        {"{{literal}} {0}", "{literal} Ann"},
        {"{1}{1}", "33"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatComposite(c.format, args), c.expected) << c.format;
    // Width counts UTF-16 units, not bytes.
    std::vector<FormatArg> wide{"\xE4\xB8\xAD"};
    // The character is three bytes but one unit, so two spaces are added; counting bytes would add
    // none.
    EXPECT_EQ(FormatComposite("[{0,3}]", wide), "[  \xE4\xB8\xAD]");
}

TEST(Format, MalformedFormatsRaise) {
    std::vector<FormatArg> args{1};
    const char* bad[] = {"{", "}", "{0", "{x}", "{0,}", "{0:F2", "a } b", "{-1}"};
    for (const char* f : bad) EXPECT_THROW(FormatComposite(f, args), vanta::FormatException) << f;
    try {
        // With one argument, only index 0 exists. The placeholder is well formed, so this error
        // comes from the argument count and has its own message.
        FormatComposite("{1}", args);
        FAIL();
    } catch (const vanta::FormatException& e) {
        EXPECT_STREQ(e.what(),
                     "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
    }
    // D takes integers only, so a fractional value raises, as does the unknown letter Q.
    EXPECT_THROW(FormatValue(1.5, "D2"), vanta::FormatException);
    EXPECT_THROW(FormatValue(1.5, "Q"), vanta::FormatException);
}

// A precision builds a text of that many digits, and formats arrive with
// downloaded language files: past 999 the item is refused, by name.
TEST(Format, PrecisionAbove999IsRefused) {
    struct Case {
        FormatArg value;
        const char* format;
    };
    // Covers upper and lower case letters, integer and floating values, and a placeholder with a
    // width. Leading zeros do not hide the size, as 0001000 is still 1000, and 99999999999 is too
    // large for 32 bits, so it must not wrap into an accepted number.
    const Case refused[] = {
        {1.5, "k={0:F999999999}"}, {1.5, "{0:N1000}"},   {1.5, "{0:E1000}"},         {7, "{0:D1000}"},
        {1.5, "{0:c1000}"},        {1.5, "{0:P1000}"},   {7, "{0:X1000}"},           {1.5, "{0:G1000}"},
        {7, "{0,5:F0001000}"},     {1.5, "{0:R1000}"},   {1.5, "{0:F99999999999}"},  {std::int64_t(3), "a {0:n5000} b"},
    };
    std::vector<FormatArg> args(1);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.format);
        args[0] = c.value;
        try {
            FormatComposite(c.format, args);
            ADD_FAILURE() << "no exception";
        } catch (const vanta::FormatException& e) {
            std::string item(c.format);
            // Cuts out the placeholder with its braces, since the message quotes that and not the
            // text around it: 'a {0:n5000} b' gives '{0:n5000}'.
            item = item.substr(item.find('{'), item.find('}') - item.find('{') + 1);
            EXPECT_EQ(std::string(e.what()), "Format item '" + item + "' has a precision above 999.");
        }
    }
    // FormatValue names the specifier.
    try {
        FormatValue(2.0, "F1000");
        ADD_FAILURE() << "no exception";
    } catch (const vanta::FormatException& e) {
        EXPECT_STREQ(e.what(), "Format item 'F1000' has a precision above 999.");
    }
    // 999 is still honoured, and the number of digits is what it asks for.
    const struct {
        FormatArg value;
        const char* format;
        // F999 of 1.5 is one digit, the point and 999 decimals, 1001 in all. E999 adds five more
        // for the exponent, as in E+000.
        std::size_t length;
    } kept[] = {
        {1.5, "{0:F999}", 1 + 1 + 999},
        {7, "{0:D999}", 999},
        {1.5, "{0:E999}", 1 + 1 + 999 + 5},
        {7, "{0:X999}", 999},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.format);
        args[0] = c.value;
        EXPECT_EQ(FormatComposite(c.format, args).size(), c.length);
    }
    // Strings take no precision.
    args[0] = FormatArg("text");
    EXPECT_EQ(FormatComposite("{0:F1000}", args), "text");
}
