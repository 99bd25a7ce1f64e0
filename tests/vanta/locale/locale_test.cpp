/*
 * Checks the language catalogue, the parser for key=value text, and the Locale state that selects
 * a language and looks up its texts. That state is static, so the fixture resets it before and
 * after a test and points the package path at a temporary folder. Texts enter directly through
 * Set, or through Load from text files and Localizable assets, and GetText reads the table in use.
 * Two listeners append markers to one shared list; tests drain it after a step to see which events
 * that step raised and in what order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/core/exceptions.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/resources.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"
#include "vanta/locale/language.h"
#include "vanta/locale/locale.h"
#include "vanta/locale/localizable.h"

using namespace vanta;
namespace fs = std::filesystem;

namespace {

class LocaleTest : public ::testing::Test {
protected:
    // m_Root has to be set before Reset runs, because Reset builds both application paths from it.
    void SetUp() override {
        std::random_device rd;
        m_Root = fs::temp_directory_path() / ("vanta-locale-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_Root / "package" / "Resources");
        Reset();
        // The two listeners write different markers into one list, so the list's order is the
        // order in which the events were raised.
        Locale::onInternalLocalized.Add([this] { events.push_back("internal"); });
        Locale::onLocalized = [this] { events.push_back("script"); };
    }
    void TearDown() override {
        Reset();
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    // The paths are set after RunAll, so the values a test runs with are the ones given here.
    void Reset() {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Application::set_persistentDataPath((m_Root / "persistent").string());
        engine::Application::set_packagePath((m_Root / "package").string());
    }
    // Puts a file where Locale::Load looks for package resources. Binary mode keeps "\r\n" as
    // written, which the line-ending checks rely on, and the temporary stream closes at the end of
    // its statement, so the content is on disk on return.
    void Resource(const std::string& rel, std::string_view content) {
        fs::path p = m_Root / "package" / "Resources" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    // Hands over the markers and leaves the list empty, so an expectation sees just what was
    // raised since the previous call.
    std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

    fs::path m_Root;
    std::vector<std::string> events;
};

const std::vector<std::string> kBoth = {"internal", "script"};

}  // namespace

TEST(Language, CatalogueHoldsEveryCodeOnce) {
    auto all = Language::all();
    EXPECT_EQ(all.size(), 91u);
    std::set<std::string_view> names, codes;
    for (auto& e : all) {
        names.insert(e.name);
        codes.insert(e.code);
    }
    // A set drops duplicates, so a size equal to the catalogue's means that no name and no code
    // occurs twice.
    EXPECT_EQ(names.size(), 91u);
    EXPECT_EQ(codes.size(), 91u);
    struct Case {
        std::string_view constant;
        const char* code;
    };
    // The ones that differ from what a reader would guess, and the ends of the list.
    const Case cases[] = {
        {Language::Punjabi, "ma"},  {Language::Hebrew, "iw"},
        {Language::Javanese, "jw"}, {Language::Filipino, "tl"},
        {Language::ChineseSimplified, "zh-CN"}, {Language::ChineseTraditional, "zh-TW"},
        {Language::Cebuano, "ceb"}, {Language::Hmong, "hmn"},
        {Language::Afrikaans, "af"}, {Language::Zulu, "zu"},
    };
    for (auto& c : cases) EXPECT_EQ(c.constant, c.code);
    EXPECT_EQ(all.front().name, "Afrikaans");
    EXPECT_EQ(all.back().name, "Zulu");
}

TEST(LocaleParse, LinesKeysAndValues) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // The texts are C++ literals: "\\n" is a backslash and an n, which the parser turns into a
    // line feed. In "a=back\\\\n" the text holds two backslashes and an n; the first backslash
    // stays and the second joins the n, giving "back", one backslash and a line feed.
    const Case cases[] = {
        {"a=1\nb=2", {{"a", "1"}, {"b", "2"}}},
        {"a=line\\nbreak", {{"a", "line\nbreak"}}},
        {"a=x=y", {{"a", "x=y"}}},                  // the first "=" splits
        {"=empty key", {{"", "empty key"}}},
        {"a=\n\n\nb=", {{"a", ""}, {"b", ""}}},   // empty lines skipped
        {"no equals\na=1", {{"a", "1"}}},
        {"a=1\r\nb=2\r\n", {{"a", "1\r"}, {"b", "2\r"}}},  // LF only ends a line
        {"a=1\na=2", {{"a", "2"}}},                 // later replaces earlier
        {" spaced key = v ", {{" spaced key ", " v "}}},
        {"a=back\\\\n", {{"a", "back\\\n"}}},       // the pair after a backslash
        {"a=end\\", {{"a", "end\\"}}},
        {"a=\\n\\n", {{"a", "\n\n"}}},
        {"a=\xE4\xB8\xAD\xE6\x96\x87", {{"a", "\xE4\xB8\xAD\xE6\x96\x87"}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // ParseText fills the table it is given, so a fresh one keeps the entries of one case out
        // of the next.
        Locale::Table table;
        Locale::ParseText(c.text, table);
        Locale::Table expected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(table, expected) << c.text;
    }
}

TEST_F(LocaleTest, GetTextBeforeAnyTableIsTheKey) {
    EXPECT_EQ(Locale::language(), std::nullopt);
    EXPECT_EQ(Locale::GetText("menu.start"), "menu.start");
    // Unformatted even when arguments are given.
    EXPECT_EQ(Locale::GetText("{0} {1}", 1), "{0} {1}");
}

TEST_F(LocaleTest, GetTextFormatsOnlyWithArguments) {
    // With arguments, {1:D3} pads 7 to 007 and a doubled brace becomes a single one. Without
    // arguments the stored text comes back with its braces as they are.
    Locale::Set("en", {{"coins", "{0} has {1:D3} coins"}, {"braces", "{{not a slot}} {0}"}, {"plain", "{0}%"}});
    Locale::set_language("en");
    TakeEvents();
    struct Case {
        const char* key;
        std::vector<FormatArg> args;
        const char* expected;
    };
    const Case cases[] = {
        {"coins", {"Ann", 7}, "Ann has 007 coins"},
        {"coins", {}, "{0} has {1:D3} coins"},  // stored text, braces untouched
        {"braces", {"x"}, "{not a slot} x"},
        {"plain", {2.5}, "2.5%"},
        {"missing {0}", {"x"}, "missing {0}"},
    };
    for (const Case& c : cases) EXPECT_EQ(Locale::GetText(c.key, c.args), c.expected) << c.key;
    EXPECT_EQ(Locale::GetText("coins", "Bo", 12), "Bo has 012 coins");
    // The text has a slot {1} but gets one argument, so formatting throws instead of leaving the
    // slot in the result.
    EXPECT_THROW(Locale::GetText("coins", "only one"), FormatException);
}

TEST_F(LocaleTest, LanguageChangesAndLoadsRaiseBothEventsFrameworkFirst) {
    // No language is selected yet, so this stores the table for later and raises nothing.
    Locale::Set("en", {{"hi", "Hello"}});
    EXPECT_TRUE(TakeEvents().empty());  // not the current language
    Locale::set_language("en");
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "Hello");

    // A code without a table keeps the previous texts but still announces itself.
    Locale::set_language("fr");
    EXPECT_EQ(*Locale::language(), "fr");
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "Hello");
    Resource("Lang/fr.txt", "hi=Bonjour");
    // "fr" is already current, so the loaded table takes effect at once, with no second
    // set_language call.
    Locale::Load("fr", {"Lang/fr.txt"});
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "Bonjour");

    // The same code again does nothing; switching back uses the stored table.
    Locale::set_language("fr");
    EXPECT_TRUE(TakeEvents().empty());
    Locale::set_language(Language::English);
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "Hello");

    // Replacing the current table switches at once.
    Locale::Set("en", {{"hi", "Hi"}});
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "Hi");
    // An empty table is a table: every key reads as itself.
    Locale::Set("en");
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(Locale::GetText("hi"), "hi");
}

TEST_F(LocaleTest, ClearingTheLanguageIsRefusedAndChangesNothing) {
    // Setting the value that is already held returns quietly, even when that value is nullopt; the
    // refusal below applies once a language is set.
    Locale::set_language(std::nullopt);  // already none
    EXPECT_TRUE(TakeEvents().empty());
    Locale::Set("en", {{"hi", "Hello"}});
    Locale::set_language("en");
    TakeEvents();
    EXPECT_THROW(Locale::set_language(std::nullopt), ArgumentNullException);
    EXPECT_EQ(*Locale::language(), "en");
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(Locale::GetText("hi"), "Hello");
}

TEST_F(LocaleTest, LoadMergesFilesInOrder) {
    // The asset is registered without the ".asset" ending that the path given to Load carries.
    engine::Resources::Add("Lang/ui.lang",
                           Localizable::Create("ui.lang", {{"a", "asset a"}, {"b", "asset b"}, {"a", "asset a2"}}));
    Resource("Lang/ui.txt", "b=text b\nc=text c");
    Resource("Lang/extra.bytes", "d=bytes d\r\n");
    Locale::set_language("en");
    TakeEvents();
    // Five paths merge into one table and raise one pair of events. Key "b" starts as "asset b"
    // and ends as "text b", since ui.txt comes later; the two missing files are passed over. The
    // "Art/Resources/" prefix is dropped, so the last text file is found as Lang/extra.bytes.
    Locale::Load("en", {"Lang/ui.lang.asset", "Lang/missing.txt", "Lang/ui.txt", "Art/Resources/Lang/extra.bytes",
                        "Lang/missing.lang.asset"});
    EXPECT_EQ(TakeEvents(), kBoth);
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"a", "asset a2"},  // later entry of the asset
        {"b", "text b"},    // the later file wins
        {"c", "text c"},
        {"d", "bytes d\r"},
    };
    for (const Case& c : cases) EXPECT_EQ(Locale::GetText(c.key), c.expected) << c.key;

    // A ".lang.asset" path never reads a text file, and a text path never a Localizable.
    Resource("Lang/fake.lang.txt", "a=wrong kind");
    engine::Resources::Add("Lang/only", Localizable::Create("only", {{"a", "wrong kind"}}));
    Locale::Load("de", {"Lang/fake.lang.asset", "Lang/only.txt"});
    // Neither path finds content of its own kind, yet Load still stores a table for "de". It is
    // empty, so "a" reads as its key below.
    ASSERT_TRUE(Locale::HasTable("de"));
    Locale::set_language("de");
    EXPECT_EQ(Locale::GetText("a"), "a");
}

// A path that would leave the Resources folder is a missing file with an error
// logged (the loader returns null for it); the other files still load.
TEST_F(LocaleTest, LoadSkipsABadPathWithAnError) {
    Resource("Lang/en.txt", "hi=Hello");
    std::vector<std::string> errors;
    // The handler is a named object because RemoveHandler needs the same one that was added.
    engine::Log::Handler keep([&](engine::LogType t, const std::string& m, const std::string&) {
        if (t == engine::LogType::Error) errors.push_back(m);
    });
    engine::Log::AddHandler(keep);
    Locale::set_language("en");
    TakeEvents();
    EXPECT_NO_THROW(Locale::Load("en", {"Lang/en.txt", "../outside.txt"}));
    // Removed ahead of the ASSERT, which can leave the test early while the handler still refers
    // to the local errors.
    engine::Log::RemoveHandler(keep);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("../outside.txt"), std::string::npos) << errors[0];
    EXPECT_TRUE(Locale::HasTable("en"));
    EXPECT_EQ(Locale::GetText("hi"), "Hello");
}

TEST_F(LocaleTest, HandlersMayChangeTheirEventsWhileRaised) {
    int late = 0;
    // The inner handler joins onLocalized while onInternalLocalized is being raised. onLocalized
    // comes second, so it already includes the addition and late reaches 1. The new handler writes
    // no marker, so the recorded events still equal kBoth.
    Locale::onInternalLocalized.Add([&] { Locale::onLocalized.Add([&] { ++late; }); });
    Locale::set_language("en");
    EXPECT_EQ(TakeEvents(), kBoth);
    EXPECT_EQ(late, 1);  // added by the framework listener, raised in the same change
}
