/*
 * Checks the core text conversions, callbacks and object references. The UTF tests send byte
 * strings to UTF-16 and back and demand the same bytes even for invalid input, while the replacing
 * forms give that up and put U+FFFD for what is malformed. The delegate and event tests rest on
 * equality: a copy equals its source, and an event finds the handler to remove by that equality.
 * The last test follows references through an object's destruction.
 */
#include <gtest/gtest.h>

#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/utf.h"
#include "platform/engine/objects/object.h"

using namespace vanta;

TEST(Utf, ConvertsLosslessly) {
    struct Case {
        std::string in;
        std::u16string utf16;
        // Lossless is not the same as valid: a lone surrogate in three-byte form decodes to itself
        // and converts back, yet this is false for it.
        bool valid;
    };
    const Case cases[] = {
        {"abc", u"abc", true},
        {"\xC3\xA9", u"\u00E9", true},
        {"\xE4\xB8\xAD", u"\u4E2D", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"\xEF\xBF\xBD", u"\uFFFD", true},
        // Bad bytes stand as U+DC80..U+DCFF.
        {"\xC3", u"\xDCC3", false},                          // truncated
        {"\xC0\x80", u"\xDCC0\xDC80", false},                // overlong
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80", false},  // beyond U+10FFFF
        {"a\xFF" "b", u"a\xDCFF" u"b", false},
        // Lone surrogates in the three-byte form are read as themselves...
        {"\xED\xA0\x80", std::u16string(1, char16_t(0xD800)), false},
        {"\xED\xB0\x80", std::u16string(1, char16_t(0xDC00)), false},
        {"\xED\xA0\x80\xED\xA0\x81x", u"\xD800\xD801x", false},
        // ...unless that would pair them, or they stand for a byte: then as bytes.
        {"\xED\xA0\x80\xED\xB0\x80", u"\xDCED\xDCA0\xDC80\xDC00", false},
        {"\xED\xA0\x80\x80", u"\xDCED\xDCA0\xDC80\xDC80", false},
        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(utf::Utf8ToUtf16(c.in), c.utf16);
        EXPECT_EQ(utf::IsValidUtf8(c.in), c.valid);
        // The length is in UTF-16 units, so the four bytes of U+1F600 count 2, while the four bad
        // bytes F4 90 80 80 count 4.
        EXPECT_EQ(utf::Utf16Length(c.in), c.utf16.size());
        EXPECT_EQ(utf::Utf16ToUtf8(c.utf16), c.in);  // byte for byte, valid or not
    }
    // From UTF-16: a lone U+DC80..U+DCFF is its byte; other lone surrogates take
    // the three-byte form; pairs join.
    EXPECT_EQ(utf::Utf16ToUtf8(u"\xDC80"), "\x80");
    EXPECT_EQ(utf::Utf16ToUtf8(u"\xD800" u"a\xDFFF"), "\xED\xA0\x80" "a\xED\xBF\xBF");
    // Here U+DC80 follows a high surrogate, so it joins as U+10080 instead of becoming byte 80.
    EXPECT_EQ(utf::Utf16ToUtf8(u"\xD800\xDC80"), "\xF0\x90\x82\x80");
}

// Every short byte string survives the round trip (all of one and two bytes,
// and runs of encoded surrogates with whatever follows them).
TEST(Utf, EveryByteStringRoundTrips) {
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.push_back(std::string(1, char(a)));
        for (int b = 0; b < 256; ++b) inputs.push_back(std::string{char(a), char(b)});
    }
    const std::string high = "\xED\xA0\x80", low = "\xED\xB0\x80", mark = "\xED\xB2\x80";
    // Runs of 1, 24, 47 and 70 high surrogates meet each tail on either side. With the low
    // surrogate as tail, only the last high one may not decode as itself, since the two would then
    // join into one character and lose the six original bytes.
    for (const std::string& tail : {std::string(), std::string("x"), std::string("\x80"), low, mark, std::string("\xF0\x9F\x98\x80")})
        for (int run = 1; run <= 70; run += 23) {
            std::string s;
            for (int k = 0; k < run; ++k) s += high;
            inputs.push_back(s + tail);
            inputs.push_back(tail + s);
        }
    for (const std::string& s : inputs) {
        const std::u16string u = utf::Utf8ToUtf16(s);
        ASSERT_EQ(utf::Utf16ToUtf8(u), s) << ::testing::PrintToString(s);
        ASSERT_EQ(utf::Utf16Length(s), u.size());
        std::size_t i = 0;
        std::u16string stepped;
        while (i < s.size()) {
            const char32_t cp = utf::DecodeUtf8Lossless(s, i);
            // Stepping one code point at a time must give the same units as the whole conversion.
            // U+1F600 splits into D83D and DE00; the low half needs no subtraction because 0x10000
            // is a multiple of 0x400.
            if (cp >= 0x10000) stepped += {char16_t(0xD800 + ((cp - 0x10000) >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
            else stepped += char16_t(cp);
        }
        ASSERT_EQ(stepped, u);
    }
}

TEST(Utf, ReplacingFormsGiveWellFormedText) {
    // One U+FFFD stands for each bad byte: one for FF and three for the encoded surrogate.
    EXPECT_EQ(utf::Utf8ToUtf16Replacing("a\xFF\xED\xA0\x80"), u"a\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf::Utf16ToUtf8Replacing(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(utf::Utf16ToUtf8Replacing(u"\xDC80"), "\xEF\xBF\xBD");
    EXPECT_EQ(utf::ReplaceInvalidUtf8("a\xC3\xA9\xC3"), "a\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(utf::ReplaceInvalidUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    std::size_t i = 0;
    EXPECT_EQ(utf::DecodeUtf8("\xFFx", i), U'\uFFFD');
    // A bad byte moves the index by one, so the following x is still decoded.
    EXPECT_EQ(i, 1u);
    std::string out;
    utf::AppendUtf8(out, 0xDC80);
    EXPECT_EQ(out, "\xEF\xBF\xBD");
}

TEST(Delegate, CopiesAreEqualAndHashAlike) {
    int n = 0;
    Action a = [&] { ++n; };
    Action b = a;
    // The same body written again is a different delegate: neither equality nor the map lookup may
    // match it to the first.
    Action c = [&] { ++n; };
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    std::unordered_map<Action, int> m;
    m[a] = 1;
    EXPECT_EQ(m.count(b), 1u);
    EXPECT_EQ(m.count(c), 0u);
    b();
    EXPECT_EQ(n, 1);
    Action none;
    EXPECT_THROW(none(), NullReferenceException);
}

TEST(Event, AssignReplacesAddAppendsRemoveTakesLast) {
    std::string log;
    Event<int> e;
    ActionOf<int> x = [&](int v) { log += "x" + std::to_string(v); };
    ActionOf<int> y = [&](int v) { log += "y" + std::to_string(v); };
    e.Add(x);
    e.Add(y);
    e.Add(x);
    e(1);
    EXPECT_EQ(log, "x1y1x1");
    // Taking the last x leaves x, y. Removing the first would leave y, x and log y2x2.
    EXPECT_TRUE(e.Remove(x));
    log.clear();
    e(2);
    EXPECT_EQ(log, "x2y2");
    e = y;
    log.clear();
    e(3);
    EXPECT_EQ(log, "y3");
    EXPECT_FALSE(e.Remove(x));
}

TEST(Event, HandlerMayRemoveItselfWhileRunning) {
    Event<> e;
    int runs = 0;
    Action self;
    // The lambda captures the variable by reference, so by the time it runs the variable holds the
    // delegate that was added, and the removal finds its equal.
    self = [&] { ++runs; e.Remove(self); };
    e.Add(self);
    e.Add([&] { ++runs; });
    e();
    e();
    // The first raise runs both handlers although one removes itself midway, and the second runs
    // only the other: 2 + 1.
    EXPECT_EQ(runs, 3);
}

namespace {
struct Thing : engine::Object {
    void Kill() { MarkDestroyed(); }
};
}  // namespace

TEST(ObjRef, ReadsNullOnceDestroyed) {
    auto t = std::make_unique<Thing>();
    engine::ObjRef<Thing> r(t.get());
    engine::ObjRef<engine::Object> base = r;
    EXPECT_TRUE(r);
    EXPECT_EQ(base.get(), t.get());
    // Marks the object destroyed while the unique_ptr still owns its memory, so the references
    // must read null before anything is freed.
    t->Kill();
    EXPECT_FALSE(r);
    EXPECT_TRUE(r == nullptr);
    EXPECT_THROW(r->GetInstanceID(), NullReferenceException);
    t.reset();
    EXPECT_FALSE(base);
}
