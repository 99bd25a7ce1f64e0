// Fonts and the text enumerations from Lua: the engine core classes first, then
// the text binders, in a bare Lua state.
#include "platform/lua/lua_state.h"
#include "platform/lua/lua_server.h"
#include "text_fixture.h"
#include "vanta/script/script_binders.h"
#include "vanta/script/ui_text_bind.h"

namespace vanta::ui::test {
namespace {

// Runs Lua scripts that check the text enumerations and the Font class, with the checks written as
// asserts inside the scripts. SetUp binds the core classes, then the enumerations, then Font, and
// binds nothing if the base fixture has skipped. Every test gets a new state, so script globals do
// not carry over.
class TextBindTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        if (IsSkipped()) return;
        for (const lua::Binder& b : script::EngineCoreList().binders) b(state);
        script::BindTextEnums(state);
        script::BindFont(state);
    }
    lua::LuaState state;
};

TEST_F(TextBindTest, EnumerationsHaveTheirCodes) {
    state.DoString(R"(
        assert(FontStyle.Normal == 0 and FontStyle.Bold == 1 and FontStyle.Italic == 2 and FontStyle.BoldAndItalic == 3)
        assert(TextAnchor.UpperLeft == 0 and TextAnchor.MiddleCenter == 4 and TextAnchor.LowerRight == 8)
        assert(HorizontalWrapMode.Wrap == 0 and HorizontalWrapMode.Overflow == 1)
        assert(VerticalWrapMode.Truncate == 0 and VerticalWrapMode.Overflow == 1)
    )", "enums");
}

// "中" must be found although the font is named DejaVu Sans, so the query covers the fallback faces
// too. The callback is a named local because removing it needs the same function value that was
// added.
TEST_F(TextBindTest, FontsAnswerForTheirChainAndAnnounceRebuilds) {
    state.DoString(R"(
        local f = Font.GetDefault()
        assert(f ~= nil and f.name == "DejaVu Sans" and f.dynamic)
        assert(f:HasCharacter("A") and f:HasCharacter("中"))
        assert(not f:HasCharacter("\u{10FFFD}") and not f:HasCharacter(""))
        rebuilt = 0
        local function onRebuilt(font) rebuilt = rebuilt + 1; last = font end
        Font.add_textureRebuilt(onRebuilt)
        f:RequestCharactersInTexture("的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生", 64, FontStyle.Bold)
        assert(rebuilt == 1, "rebuilt " .. rebuilt)
        assert(last == f)
        Font.remove_textureRebuilt(onRebuilt)
        f:RequestCharactersInTexture("a")
    )", "fonts");
    // The callback list is static and outlives this Lua state, so an entry left behind would refer
    // to a closed state.
    EXPECT_TRUE(GlyphAtlas::textureRebuilt.empty());
}

}  // namespace
}  // namespace vanta::ui::test
