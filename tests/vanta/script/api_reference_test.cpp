// The generated API reference: the annotation file the build writes (vanta api)
// is what the registration writes now, it is Lua, and it names what scripts see.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/lua/lua_binding.h"
#include "platform/engine/services/input.h"
#include "vanta/assets/assets.h"
#include "vanta/script/api_reference.h"
#include "vanta/sdk/vanta_sdk.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;

// Compares the API reference files in the build directory with what WriteApiReference returns now,
// runs the annotation file as Lua, and looks up expected tags in it. The fixture reads the file
// and generates the reference once, and the tests only read these shared copies. Blocks turns the
// annotation text into a map from each described line to its tags for the last test. The files
// must have been written before the tests start, as nothing here creates them.
const fs::path kApiDir = fs::path(VANTA_BINARY_DIR) / "api";

std::string ReadText(const fs::path& p) {
    // Binary mode keeps line endings as stored, which the exact comparison with generated text
    // needs. A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The annotation blocks of a file: "---@..." lines gathered up to the line
// they describe ("function X.Y(...) end" or "X = {}"), keyed by that line.
std::map<std::string, std::vector<std::string>> Blocks(const std::string& text) {
    std::map<std::string, std::vector<std::string>> blocks;
    std::vector<std::string> pending;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A search from the end limited to position 0 matches only at the start of the line.
        if (line.rfind("---@", 0) == 0) {
            pending.push_back(line.substr(4));
        } else if (line.rfind("function ", 0) == 0 || line.find(" = {") != std::string::npos) {
            // The word "function" and its space take 9 characters, so the name runs from there to
            // the bracket: "function Transform:SetParent(parent) end" gives "Transform:SetParent",
            // while "KeyCode = {" gives "KeyCode".
            std::string key = line.rfind("function ", 0) == 0 ? line.substr(9, line.find('(') - 9) : line.substr(0, line.find(" = "));
            // A later block with the same key replaces the earlier one. The moved-from vector has
            // no promised content, hence the clear that follows.
            blocks[key] = std::move(pending);
            pending.clear();
        } else if (line.rfind("---", 0) != 0) {
            // Any other line, a blank one included, ends the block, so its tags cannot attach to a
            // later declaration. Plain "---" text lines do not come here and leave the gathered
            // tags alone.
            pending.clear();
        }
    }
    return blocks;
}

class GeneratedReference : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the reference is generated a single time. A missing file
    // is no error at this point; it leaves an empty string that the first test reports.
    static void SetUpTestSuite() {
        annotations = new std::string(ReadText(kApiDir / "vanta.lua"));
        fresh = new script::ApiReference(script::WriteApiReference());
    }
    static void TearDownTestSuite() {
        delete annotations;
        delete fresh;
    }
    static inline std::string* annotations = nullptr;
    static inline script::ApiReference* fresh = nullptr;
};

TEST_F(GeneratedReference, TheBuildsFilesAreWhatTheRegistrationWritesNow) {
    // Stops here when the file is missing or empty, since the comparison below would then only
    // print the whole reference as a difference.
    ASSERT_FALSE(annotations->empty()) << "the build writes " << (kApiDir / "vanta.lua") << " (target vanta_api)";
    EXPECT_EQ(*annotations, fresh->luaAnnotations) << "build/api is stale: rebuild";
    for (const auto& [name, page] : fresh->markdown) {
        std::string written = ReadText(kApiDir / "reference" / name);
        // The page has to occur somewhere in the written file, so that file may hold more text
        // around it. A missing file reads as empty and fails for its page.
        EXPECT_NE(written.find(page), std::string::npos) << name;
    }
    // The loop above would pass on an empty map; these two names make sure that pages were
    // generated.
    EXPECT_TRUE(fresh->markdown.count("index.md"));
    EXPECT_TRUE(fresh->markdown.count("Vanta.Scheduler.Proxy.md"));
}

TEST_F(GeneratedReference, TheAnnotationFileIsLuaThatBuildsTheSurface) {
    lua::LuaState s;
    // The lookups below need the globals this chunk defines, so a load error ends the test. The
    // leading "=" makes Lua show the name as it stands in messages.
    ASSERT_NO_THROW(s.DoString(*annotations, "=vanta.lua"));
    // The enumerations carry the values the C++ side has.
    struct Value {
        const char* path;
        lua_Integer value;
    };
    // Expected numbers come from the C++ enumerators themselves, so renumbering one needs no edit
    // here, but the annotation file has to follow.
    const Value values[] = {
        {"KeyCode.Escape", static_cast<lua_Integer>(engine::KeyCode::Escape)},
        {"Vanta.Assets.ResourceLocation.Local", static_cast<lua_Integer>(Assets::ResourceLocation::Local)},
        {"Vanta.Assets.ResourceLocation.HotUpdate", static_cast<lua_Integer>(Assets::ResourceLocation::HotUpdate)},
        {"Vanta.Assets.ResourceLocation.PkgUpdate", static_cast<lua_Integer>(Assets::ResourceLocation::PkgUpdate)},
        {"Vanta.External.VantaSDK.GamePhase.CreateRole", static_cast<lua_Integer>(external::VantaSDK::GamePhase::CreateRole)},
    };
    for (const Value& v : values) EXPECT_EQ(s.GetGlobal(v.path).As<lua_Integer>(), v.value) << v.path;
    // The functions are only looked up, never called. Methods are reached with a dot too, because
    // a colon definition stores its function in the same table field.
    for (const char* fn : {"Vanta.Scheduler.Interval", "Vanta.Scheduler.Proxy.Interval", "String.Split", "Transform.SetParent",
                           "VantaHelper.add_onReload", "Vanta.Locale.GetText", "ListInt.New"})
        EXPECT_EQ(s.GetGlobal(fn).typeName(), "function") << fn;
}

TEST_F(GeneratedReference, TheAnnotationFileNamesWhatScriptsSee) {
    const auto blocks = Blocks(*annotations);
    struct Known {
        const char* line;  // the described line: "Cls" or "Cls.F" / "Cls:F"
        std::vector<std::string> tags;
    };
    // Each tag must equal a whole annotation line without its "---@". Order does not matter, and
    // further tags on the same block are allowed. A question mark after a parameter name marks an
    // argument that may be left out, while one after the type, as in "Transform?", belongs to the
    // type. Keys with a colon are methods called on an object, those with a dot plain functions.
    const Known known[] = {
        // classes with their bases and fields
        {"Vanta.Scheduler", {"class Vanta.Scheduler"}},
        {"Vanta.SceneObjectPool", {"class Vanta.SceneObjectPool: Vanta.Disposable"}},
        {"Transform", {"class Transform: Component", "field rotation Quaternion", "field childCount integer read-only"}},
        {"Vector3",
         {"class Vector3", "overload fun(x: number, y: number, z?: number): Vector3", "field x number",
          "field zero Vector3 static, read-only", "operator add(Vector3): Vector3", "operator mul(number): Vector3"}},
        {"ListInt", {"class ListInt", "overload fun(capacity: integer): ListInt", "field Count integer read-only", "field [integer] integer"}},
        // events with their argument types
        {"VantaHelper",
         {"class VantaHelper", "field onScreenSizeChanged fun(width: integer, height: integer) static, event: assign to replace the "
                               "handlers, add_onScreenSizeChanged/remove_onScreenSizeChanged for one",
          "field version string static, read-only"}},
        {"Vanta.External.VantaSDK",
         {"field onLoginSuccess fun(pxsso: string, pxperson: string, userName: string, userId: string) static, event: assign to "
          "replace the handlers, add_onLoginSuccess/remove_onLoginSuccess for one"}},
        // methods: parameters with names and optionality, results, other overloads
        {"Vanta.Scheduler.Interval",
         {"param action fun()", "param interval number", "param repeat_? integer", "param delay? number",
          "param ignoreTimeScale? boolean", "return integer",
          "overload fun(action: fun(), interval: number, ignoreTimeScale: boolean): integer",
          "overload fun(action: fun(), interval: number, repeat_: integer, ignoreTimeScale: boolean): integer"}},
        {"Vanta.Scheduler.Proxy:Interval",
         {"param action fun()", "param interval number", "param repeat_? integer", "param delay? number",
          "param ignoreTimeScale? boolean", "return integer"}},
        {"Vanta.Scheduler.Proxy.Get", {"return Vanta.Scheduler.Proxy"}},
        {"Prefs.GetInt", {"param key string", "param defaultValue? integer", "return integer"}},
        {"String:Substring", {"param startIndex integer", "param length? integer", "return string"}},
        {"String.Format", {"param format? string|String", "param ... any", "return string"}},
        {"Vanta.Locale.GetText", {"param key string", "param ... any", "return string"}},
        {"Vanta.Assets.LoadAsset", {"param path string", "param type table|string|nil"}},
        {"Transform:SetParent", {"param parent Transform?", "param worldPositionStays boolean", "overload fun(parent: Transform?)"}},
        {"VantaHelper.add_onScreenSizeChanged", {"param handler fun(width: integer, height: integer)"}},
        {"Behaviour:StartRoutine", {"param routine function|thread", "return RoutineHandle"}},
        // the extension list's accessors: plain numbers in and out
        {"Transform:GetPosition", {"return number", "return number", "return number"}},
        {"Transform:SetPosition", {"param x number", "param y number", "param z number"}},
        {"Transform:GetLocalEulerAngles", {"return number", "return number", "return number"}},
        {"Transform:SetLocalScale", {"param x number", "param y number", "param z number"}},
        {"Input.GetTouchPosition", {"param index integer", "return number", "return number"}},
        // enumerations
        {"Vanta.Assets.ResourceLocation", {"enum Vanta.Assets.ResourceLocation"}},
        {"KeyCode", {"enum KeyCode"}},
    };
    // The properties the accessors replace are gone from the class.
    ASSERT_TRUE(blocks.count("Transform"));
    // The assertion before this keeps at() from throwing. The trailing space in each prefix ends
    // the property name, so a longer name that merely begins the same way is not taken for it.
    for (const std::string& tag : blocks.at("Transform"))
        for (const char* gone : {"field position ", "field localPosition ", "field eulerAngles ", "field localEulerAngles ",
                                 "field localScale "})
            EXPECT_NE(tag.rfind(gone, 0), 0u) << "Transform still has ---@" << tag;
    for (const Known& k : known) {
        auto it = blocks.find(k.line);
        // Ends the test at the first line without a block, because the tag search below
        // dereferences the iterator.
        ASSERT_NE(it, blocks.end()) << k.line << " is not annotated";
        for (const std::string& tag : k.tags)
            EXPECT_NE(std::find(it->second.begin(), it->second.end(), tag), it->second.end()) << k.line << ": no ---@" << tag;
    }
}

}  // namespace
}  // namespace vanta::test
