// Fonts and the text enumerations as scripts see them.
#include "vanta/script/ui_text_bind.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/utf.h"
#include "platform/engine/assets/font.h"
#include "platform/lua/lua_binding.h"
#include "platform/ui/text/glyph_atlas.h"
#include "platform/ui/text/text_generator.h"
#include "platform/ui/text/text_settings.h"
#include "platform/ui/text_graphic.h"

namespace vanta::script {

using engine::Font;
using ui::FontStyle;
using ui::GlyphAtlas;

// Scripts look these enumerators up by the quoted names, so a changed string breaks scripts while
// the C++ still compiles. String and enumerator must be edited together.
void BindTextEnums(lua::LuaState& s) {
    lua::Enum<FontStyle>(s, "FontStyle")
        .Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldAndItalic);
    lua::Enum<ui::TextAnchor>(s, "TextAnchor")
        .Value("UpperLeft", ui::TextAnchor::UpperLeft)
        .Value("UpperCenter", ui::TextAnchor::UpperCenter)
        .Value("UpperRight", ui::TextAnchor::UpperRight)
        .Value("MiddleLeft", ui::TextAnchor::MiddleLeft)
        .Value("MiddleCenter", ui::TextAnchor::MiddleCenter)
        .Value("MiddleRight", ui::TextAnchor::MiddleRight)
        .Value("LowerLeft", ui::TextAnchor::LowerLeft)
        .Value("LowerCenter", ui::TextAnchor::LowerCenter)
        .Value("LowerRight", ui::TextAnchor::LowerRight);
    // Overflow exists in both wrap enumerations, but as separate types: the horizontal one goes
    // with Text's horizontalOverflow, the vertical one with verticalOverflow.
    lua::Enum<ui::HorizontalWrapMode>(s, "HorizontalWrapMode")
        .Value("Wrap", ui::HorizontalWrapMode::Wrap)
        .Value("Overflow", ui::HorizontalWrapMode::Overflow);
    lua::Enum<ui::VerticalWrapMode>(s, "VerticalWrapMode")
        .Value("Truncate", ui::VerticalWrapMode::Truncate)
        .Value("Overflow", ui::VerticalWrapMode::Overflow);
}

// The dynamic property has no stored state behind it: it answers true for every font. Both
// instance methods work through the glyph atlas that belongs to the font, not through the Font
// object itself.
void BindFont(lua::LuaState& s) {
    lua::Class<Font>(s, "Font")
        .Base<engine::Object>()
        .Property("dynamic", [](const Font&) { return true; })
        // True when a face of the font's chain has a glyph for the first character.
        .Method("HasCharacter", [](Font& f, std::string_view ch) {
            GlyphAtlas* a = GlyphAtlas::ForFont(&f);
            // A font without an atlas and an empty string both answer false; the emptiness check
            // must also come before the decoding below, which reads from index 0.
            if (!a || ch.empty()) return false;
            std::size_t i = 0;
            // Only the first code point counts, so "AB" asks about A alone. Decoding is by UTF-8
            // sequence, so a multi-byte character is looked up whole.
            const char32_t cp = utf::DecodeUtf8(ch, i);
            int face = 0;
            std::uint32_t glyph = 0;
            a->FindGlyph(cp, face, glyph);
            // FindGlyph reports through its reference arguments. Glyph index 0 is the font's
            // missing-glyph entry, so a nonzero index means a real glyph; the face it came from is
            // not needed here.
            return glyph != 0;
        }).Args("character")
        .Method("RequestCharactersInTexture",
                [](Font& f, std::string_view characters, std::optional<int> size, std::optional<FontStyle> style) {
                    // Without an atlas the request is dropped silently. An omitted size becomes 14
                    // and an omitted style Normal, whereas an explicit 0 is passed on as 0.
                    if (GlyphAtlas* a = GlyphAtlas::ForFont(&f))
                        a->RequestCharacters(characters, size.value_or(14), style.value_or(FontStyle::Normal));
                }).Args("characters", "size", "style")
        .StaticMethod("GetDefault", [] { return GlyphAtlas::DefaultFont(); })
        .StaticEvent("textureRebuilt", GlyphAtlas::textureRebuilt);
}

void BindTextGraphic(lua::LuaState& s) {
    using ui::Text;
    // The last properties have a getter only. The best-fit size and line count come from the
    // cached generator, so they describe its latest layout and not necessarily text changed since.
    lua::Class<Text>(s, "Text")
        .Property("font", &Text::font, &Text::set_font)
        .Property("fontStyle", &Text::fontStyle, &Text::set_fontStyle)
        .Property("alignByGeometry", &Text::alignByGeometry, &Text::set_alignByGeometry)
        .Property("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow)
        .Property("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow)
        .Property("resizeTextForBestFit", &Text::resizeTextForBestFit, &Text::set_resizeTextForBestFit)
        .Property("resizeTextMinSize", &Text::resizeTextMinSize, &Text::set_resizeTextMinSize)
        .Property("resizeTextMaxSize", &Text::resizeTextMaxSize, &Text::set_resizeTextMaxSize)
        .Property("preferredWidth", [](const Text& t) { return t.preferredWidth(); })
        .Property("preferredHeight", [](const Text& t) { return t.preferredHeight(); })
        // What the last build laid out: the generator itself stays on the C++ side.
        .Property("fontSizeUsedForBestFit", [](Text& t) { return t.cachedTextGenerator().fontSizeUsedForBestFit(); })
        .Property("lineCount", [](Text& t) { return t.cachedTextGenerator().lineCount(); });
}

void BindUIText(lua::LuaState& s) {
    // The enumerations go first because the members registered after them carry their values:
    // RequestCharactersInTexture takes a FontStyle, and Text has style and overflow properties.
    BindTextEnums(s);
    BindFont(s);
    BindTextGraphic(s);
}

}  // namespace vanta::script
