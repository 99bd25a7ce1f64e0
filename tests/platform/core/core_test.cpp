#include <gtest/gtest.h>

#include <unordered_map>

#include "platform/core/delegate.h"
#include "platform/core/utf.h"
#include "platform/engine/objects/object.h"

using namespace vanta;

TEST(Utf, RoundTripsAndReplacesBadInput) {
    struct Case {
        std::string in;
        std::u16string utf16;
        bool valid;
    };
    const Case cases[] = {
        {"abc", u"abc", true},
        {"\xC3\xA9", u"\u00E9", true},
        {"\xE4\xB8\xAD", u"\u4E2D", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"\xEF\xBF\xBD", u"\uFFFD", true},
        {"\xC3", u"\uFFFD", false},                   // truncated
        {"\xC0\x80", u"\uFFFD\uFFFD", false},         // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},  // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf::Utf8ToUtf16(c.in), c.utf16) << c.in;
        EXPECT_EQ(utf::IsValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(utf::Utf16Length(c.in), c.utf16.size()) << c.in;
        if (c.valid) {
            EXPECT_EQ(utf::Utf16ToUtf8(c.utf16), c.in);
        }
    }
    EXPECT_EQ(utf::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Delegate, CopiesAreEqualAndHashAlike) {
    int n = 0;
    Action a = [&] { ++n; };
    Action b = a;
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
    self = [&] { ++runs; e.Remove(self); };
    e.Add(self);
    e.Add([&] { ++runs; });
    e();
    e();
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
    t->Kill();
    EXPECT_FALSE(r);
    EXPECT_TRUE(r == nullptr);
    EXPECT_THROW(r->GetInstanceID(), NullReferenceException);
    t.reset();
    EXPECT_FALSE(base);
}
