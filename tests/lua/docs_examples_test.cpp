// The examples in docs/ are checked. Lua blocks: one marked `<!-- example: run -->`
// runs as a game's launcher in the player and must log no error, one marked
// `<!-- example: fragment -->` is left alone, any other must compile. Blocks of
// other languages are checked when marked: `<!-- example: native_sdk.json -->`
// is loaded as a game's SDK configuration (no error, no unknown key),
// `<!-- example: input -->` must parse as a player input script.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/host_world.h"
#include "input_script.h"
#include "player.h"
#include "script_watch.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;

struct DocExample {
    std::string file;  // docs/<name>.md
    int line = 0;      // of the opening fence
    std::string lang;  // the fence's language ("lua", "json", or empty)
    std::string kind;  // the marker ("run", "fragment", ...); for unmarked Lua "compile"
    std::string code;
};

// The marker names the block right after it; blank lines between are allowed.
std::vector<DocExample> ExtractExamples(std::string_view text, const std::string& file) {
    std::vector<DocExample> out;
    std::istringstream in{std::string(text)};
    std::string line, marker;
    int number = 0;
    DocExample* open = nullptr;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(' ');
        const std::string_view trimmed = first == std::string::npos ? std::string_view() : std::string_view(line).substr(first);
        if (open) {
            if (trimmed == "```") {
                open = nullptr;
            } else {
                open->code += line + "\n";
            }
            continue;
        }
        if (trimmed.rfind("```", 0) == 0) {
            std::string_view lang = trimmed.substr(3);
            lang = lang.substr(0, lang.find(' '));
            std::string kind = marker.empty() && lang == "lua" ? "compile" : marker;
            out.push_back({file, number, std::string(lang), kind, {}});
            open = &out.back();
            marker.clear();
            continue;
        }
        constexpr std::string_view kOpen = "<!-- example:", kClose = "-->";
        if (trimmed.rfind(kOpen, 0) == 0 && trimmed.size() >= kOpen.size() + kClose.size() &&
            trimmed.substr(trimmed.size() - kClose.size()) == kClose) {
            std::string_view k = trimmed.substr(kOpen.size(), trimmed.size() - kOpen.size() - kClose.size());
            while (!k.empty() && k.front() == ' ') k.remove_prefix(1);
            while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
            marker = std::string(k);
        } else if (!trimmed.empty()) {
            marker.clear();  // a marker names only the block right after it
        }
    }
    return out;
}

std::vector<DocExample> AllExamples() {
    std::vector<DocExample> out;
    std::vector<fs::path> docs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(VANTA_SOURCE_DIR) / "docs", ec))
        if (e.path().extension() == ".md") docs.push_back(e.path());
    std::sort(docs.begin(), docs.end());
    for (const fs::path& p : docs) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        for (DocExample& e : ExtractExamples(ss.str(), "docs/" + p.filename().string()))
            if (!e.kind.empty() && e.kind != "fragment") out.push_back(std::move(e));
    }
    return out;
}

TEST(DocsExamples, MarkersNameTheNextBlock) {
    const auto found = ExtractExamples(
        "text\n"
        "<!-- example: run -->\n"
        "\n"
        "```lua\n"
        "print(1)\n"
        "```\n"
        "<!-- example: fragment -->\n"
        "```lua\n"
        "local function f() ... end\n"
        "```\n"
        "<!-- example: run -->\n"
        "words in between\n"
        "```lua\n"
        "x = 1\n"
        "```\n"
        "```json\n"
        "{ \"a\": 1 }\n"
        "```\n"
        "<!-- example: runs -->\n"
        "  ```lua\n"
        "  y = 2\n"
        "  ```\n",
        "docs/t.md");
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].kind, "run");
    EXPECT_EQ(found[0].line, 4);
    EXPECT_EQ(found[0].code, "print(1)\n");
    EXPECT_EQ(found[1].kind, "fragment");
    EXPECT_EQ(found[2].kind, "compile") << "text between a marker and the block cancels the marker";
    EXPECT_EQ(found[3].lang, "json");
    EXPECT_EQ(found[3].kind, "") << "unmarked blocks of other languages are not checked";
    EXPECT_EQ(found[4].kind, "runs") << "an unknown marker is kept, so the test can refuse it";
    EXPECT_EQ(found[4].code, "  y = 2\n");
}

class DocsExample : public HostWorld, public ::testing::WithParamInterface<DocExample> {};

TEST_P(DocsExample, Works) {
    const DocExample& e = GetParam();
    SCOPED_TRACE(e.file + ":" + std::to_string(e.line));
    if (e.kind == "input") {
        EXPECT_NO_THROW(player::ParseInputScript(e.code));
        return;
    }
    const bool lua = e.lang == "lua" && (e.kind == "run" || e.kind == "compile");
    ASSERT_TRUE(lua || e.kind == "native_sdk.json") << "unknown example marker '" << e.kind << "' on a " << e.lang << " block";
    const fs::path game = m_Dir / "game";
    const fs::path launcher = game / "package/Resources/Game/Launch/Launcher.lua.bytes";
    WriteFile(game / "package/Resources/Game/Launch/Preload.lua.bytes", "");
    WriteFile(game / "package/Resources/Game/Main.lua.bytes", "");  // what a reload runs again
    if (lua) {
        WriteFile(launcher, e.code);
        const std::string error = player::CheckScript(launcher, e.file);
        ASSERT_EQ(error, "") << "the example does not compile";
        if (e.kind != "run") return;
    } else {
        // The launch itself talks to the SDK, which reads its configuration then.
        WriteFile(launcher, "");
        WriteFile(game / "native_sdk.json", e.code);
    }
    player::Options o;
    o.gameDir = game;
    o.frames = 120;  // two seconds of game time: timers and routines in examples get to run
    o.quiet = true;
    o.persistent = m_Dir / "run-persistent";
    EXPECT_EQ(player::Run(o), 0);
    for (const std::string& f : Failures()) ADD_FAILURE() << f;
    for (const LoggedEntry& l : logged)
        if (l.type == engine::LogType::Warning && l.message.find("configuration") != std::string::npos)
            ADD_FAILURE() << l.message;
}

std::string ExampleName(const ::testing::TestParamInfo<DocExample>& i) {
    std::string n = fs::path(i.param.file).stem().string() + "_line" + std::to_string(i.param.line);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocsExample, ::testing::ValuesIn(AllExamples()), ExampleName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DocsExample);

}  // namespace
}  // namespace vanta::test
