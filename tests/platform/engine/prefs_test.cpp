/*
 * Exercises the Prefs store against a real temporary folder, checking both the values it returns
 * and the bytes it leaves in prefs.txt. SetUp makes a fresh folder per test and points the
 * application's persistent path at it. Restart drops what is held in memory and sets the same
 * folder again, so a value read after it must have come from disk. Messages are checked by
 * counting warnings and errors in the fixture's log list.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/prefs.h"

namespace vanta::engine::test {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public EngineTest {
protected:
    fs::path dir;
    void SetUp() override {
        EngineTest::SetUp();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and dir
        // may be set from the string only after the call has succeeded.
        std::string tmpl = (fs::temp_directory_path() / "vanta-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        Application::set_persistentDataPath(dir.string());
    }
    void TearDown() override {
        EngineTest::TearDown();
        fs::remove_all(dir);
    }
    // A fresh start: the cache is dropped and the file read again on next use.
    void Restart() {
        // The path is set after the reset, so the first read that follows looks in this test's
        // folder whatever the reset does to application settings.
        Engine::ResetForTests();
        Application::set_persistentDataPath(dir.string());
    }
    fs::path file() const { return dir / "prefs.txt"; }
    static std::string Read(const fs::path& p) {
        // Binary mode on both reading and writing keeps line endings as they are, so file contents
        // can be compared byte for byte.
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void Write(const fs::path& p, const std::string& text) {
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
};

TEST_F(PrefsTest, ValuesSurviveSaveAndReload) {
    // Tab and newline are the separators of the file format and backslash is its escape character,
    // so this text breaks the file if any of them is written unescaped. It serves as a value and
    // as a key below.
    const std::string tricky = "tab\there\nnew line \\ back\rslash \xE4\xB8\xAD";
    // The lowest 32-bit int, written as a subtraction because 2147483648 does not fit in an int
    // literal.
    Prefs::SetInt("int", -2147483647 - 1);
    Prefs::SetFloat("float", 0.1f);
    // Below the smallest normal float, about 1.18e-38, so the text form must keep enough digits
    // for a denormal. The check after the restart is exact equality, not a tolerance.
    Prefs::SetFloat("tiny", 1e-38f);
    Prefs::SetString("str", tricky);
    Prefs::SetString(tricky, "key is tricky");
    Prefs::SetString("empty", "");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_FALSE(fs::exists(dir / "prefs.txt.tmp"));
    // rfind with position 0 can match only at the start, so a result of 0 means the file begins
    // with this header.
    EXPECT_EQ(Read(file()).rfind("VANTA-PREFS 1\n", 0), 0u);

    Restart();
    EXPECT_EQ(Prefs::GetInt("int"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetFloat("float"), 0.1f);
    EXPECT_EQ(Prefs::GetFloat("tiny"), 1e-38f);
    EXPECT_EQ(Prefs::GetString("str"), tricky);
    EXPECT_EQ(Prefs::GetString(tricky), "key is tricky");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // A stored empty string counts as present, so the default is not used.
    EXPECT_EQ(Prefs::GetString("empty", "dflt"), "");
    EXPECT_EQ(CountLogs(LogType::Warning), 0);
}

TEST_F(PrefsTest, TypesAndDefaults) {
    Prefs::SetString("k", "text");
    EXPECT_EQ(Prefs::GetInt("k", 7), 7);  // another type reads as the default
    EXPECT_EQ(Prefs::GetFloat("k", 1.5f), 1.5f);
    EXPECT_EQ(Prefs::GetString("missing", "d"), "d");
    Prefs::SetInt("k", 3);  // replaces the type
    EXPECT_EQ(Prefs::GetInt("k"), 3);
    EXPECT_EQ(Prefs::GetString("k", "none"), "none");
    Prefs::DeleteKey("k");
    EXPECT_FALSE(Prefs::HasKey("k"));
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    // Puts a and b on disk first; otherwise their absence after the restart would not show that
    // DeleteAll followed by Save rewrites the file.
    ASSERT_TRUE(Prefs::Save());
    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Save());
    Restart();
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_FALSE(Prefs::HasKey("b"));
}

TEST_F(PrefsTest, CorruptFilesAreReportedAndTreatedAsEmpty) {
    // One bad line discards the whole file, not just itself: in "blank line" a good entry for a
    // follows the blank one, yet a must read as absent. 99999999999 is all digits but exceeds the
    // int range of 2147483647, so it is refused rather than wrapped.
    const std::pair<const char*, std::string> cases[] = {
        {"garbage", "\x01\x02 not prefs at all"},
        {"empty file", ""},
        {"wrong header", "VANTA-PREFS 2\ni\ta\t1\n"},
        {"bad integer", "VANTA-PREFS 1\ni\ta\t12x\n"},
        {"integer overflow", "VANTA-PREFS 1\ni\ta\t99999999999\n"},
        {"bad float", "VANTA-PREFS 1\nf\ta\tone\n"},
        {"unknown type", "VANTA-PREFS 1\nq\ta\t1\n"},
        {"missing field", "VANTA-PREFS 1\ni\ta\n"},
        {"extra field", "VANTA-PREFS 1\ns\ta\tb\tc\n"},
        {"bad escape", "VANTA-PREFS 1\ns\ta\tx\\q\n"},
        {"dangling escape", "VANTA-PREFS 1\ns\ta\tx\\\n"},
        {"blank line", "VANTA-PREFS 1\n\ni\ta\t1\n"},
    };
    for (const auto& [name, text] : cases) {
        Restart();
        // A copy left by the previous case could otherwise satisfy the comparison further down.
        fs::remove(dir / "prefs.txt.corrupt");
        Write(file(), text);
        logs.clear();
        // This first use triggers the load and its warning. The GetInt after it must not report
        // again, hence exactly one warning.
        EXPECT_FALSE(Prefs::HasKey("a")) << name;
        EXPECT_EQ(Prefs::GetInt("a", -1), -1) << name;
        EXPECT_EQ(CountLogs(LogType::Warning), 1) << name;
        // The next save keeps the unreadable file aside and writes a good one.
        Prefs::SetInt("fresh", 1);
        ASSERT_TRUE(Prefs::Save()) << name;
        EXPECT_EQ(Read(dir / "prefs.txt.corrupt"), text) << name;
        Restart();
        EXPECT_EQ(Prefs::GetInt("fresh"), 1) << name;
    }
}

TEST_F(PrefsTest, AFailedSaveLeavesTheOldFileIntact) {
    Prefs::SetInt("a", 1);
    ASSERT_TRUE(Prefs::Save());
    std::string before = Read(file());
    fs::create_directory(dir / "prefs.txt.tmp");  // the temporary file cannot be written
    Prefs::SetInt("a", 2);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(CountLogs(LogType::Error), 1);
    EXPECT_EQ(Read(file()), before);
    EXPECT_EQ(Prefs::GetInt("a"), 2) << "the value stays in memory";
    fs::remove(dir / "prefs.txt.tmp");
    EXPECT_TRUE(Prefs::Save()) << "still dirty, so the retry writes";
    Restart();
    EXPECT_EQ(Prefs::GetInt("a"), 2);
}

TEST_F(PrefsTest, LoadsLazilyAndSavesOnQuit) {
    Write(file(), "VANTA-PREFS 1\ni\tlaunches\t4\n");
    EXPECT_EQ(Prefs::GetInt("launches"), 4);
    Write(file(), "VANTA-PREFS 1\ni\tlaunches\t9\n");
    EXPECT_EQ(Prefs::GetInt("launches"), 4) << "read once, at first use";
    Prefs::SetInt("launches", 5);
    // Nothing calls Save here, so the 5 can reach the disk only through the quit, where it
    // replaces the 9 written by hand.
    Application::HostQuit();
    Restart();
    EXPECT_EQ(Prefs::GetInt("launches"), 5);
    EXPECT_EQ(Prefs::filePath(), file().string());
}

TEST_F(PrefsTest, ParseTextReadsEntriesWithoutTouchingTheStore) {
    Prefs::SetInt("kept", 5);
    std::vector<Prefs::Entry> entries;
    std::string why;
    // Four lines give three entries: the two for a collapse into one, and the result comes back as
    // a, b, c although b stands first in the text. Values stay text, with escapes already
    // resolved, so backslash-t becomes a real tab.
    ASSERT_TRUE(Prefs::ParseText("VANTA-PREFS 1\ns\tb\tx\\ty\ni\ta\t1\ni\ta\t2\nf\tc\t0.5\n", entries, why)) << why;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, 'i');
    EXPECT_EQ(entries[0].key, "a");
    EXPECT_EQ(entries[0].value, "2") << "the later line wins";
    EXPECT_EQ(entries[1].value, "x\ty");
    EXPECT_EQ(entries[2].value, "0.5");
    EXPECT_EQ(Prefs::FormatText(entries), "VANTA-PREFS 1\ni\ta\t2\ns\tb\tx\\ty\nf\tc\t0.5\n") << "the inverse, escapes and all";
    EXPECT_FALSE(Prefs::ParseText("VANTA-PREFS 1\ni\ta\tone\n", entries, why));
    EXPECT_EQ(why, "line 2: bad integer");
    EXPECT_EQ(Prefs::GetInt("kept"), 5);
    EXPECT_FALSE(Prefs::HasKey("a"));
}

// With no folder the store still works in memory; saving is what fails, with one logged error.
TEST_F(PrefsTest, WithoutAPersistentFolderSaveFails) {
    Application::set_persistentDataPath("");
    Engine::ResetForTests();
    Prefs::SetInt("a", 1);
    EXPECT_EQ(Prefs::GetInt("a"), 1);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_EQ(CountLogs(LogType::Error), 1);
}

TEST_F(PrefsTest, SaveCreatesMissingFolders) {
    // Neither a nor b exists yet, so Save has two levels of folder to create.
    fs::path nested = dir / "a" / "b";
    Application::set_persistentDataPath(nested.string());
    Engine::ResetForTests();
    Application::set_persistentDataPath(nested.string());
    Prefs::SetString("x", "y");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_TRUE(fs::exists(nested / "prefs.txt"));
}

}  // namespace
}  // namespace vanta::engine::test
