// The text graphic: a string laid out by the text generator (ui/text) in the
// rectangle, drawn with its font's glyph atlas. Every UTF-16 unit of the text and
// one terminal character own four vertices in order (top-left, top-right,
// bottom-right, bottom-left), so mesh effects can index them by character.
// When the font's atlas is rebuilt every enabled text of that font rebuilds
// before the canvases draw (not the one whose own build caused it).
#pragma once

#include <string>

#include "platform/engine/assets/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text/text_generator.h"

namespace vanta::ui {

class Text : public MaskableGraphic {
public:
    Text() = default;

    const std::string& text() const noexcept { return m_Text; }
    virtual void set_text(std::string t);
    // The font asset; null draws with the default font (DejaVu Sans, then Droid Sans Fallback).
    engine::Font* font() const noexcept { return m_Font.get(); }
    void set_font(engine::Font* f);
    // The authored family name (kept for templates; the font asset decides).
    const std::string& fontName() const noexcept { return m_FontName; }
    void set_fontName(std::string f);
    int fontSize() const noexcept { return m_FontSize; }
    void set_fontSize(int s);
    FontStyle fontStyle() const noexcept { return m_FontStyle; }
    void set_fontStyle(FontStyle s);
    // 3x3 anchor code (0 upper left ... 8 lower right).
    int alignment() const noexcept { return m_Alignment; }
    void set_alignment(int a);
    bool alignByGeometry() const noexcept { return m_AlignByGeometry; }
    void set_alignByGeometry(bool v);
    bool supportRichText() const noexcept { return m_RichText; }
    void set_supportRichText(bool v);
    float lineSpacing() const noexcept { return m_LineSpacing; }
    void set_lineSpacing(float v);
    HorizontalWrapMode horizontalOverflow() const noexcept { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const noexcept { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalWrapMode m);
    bool resizeTextForBestFit() const noexcept { return m_BestFit; }
    void set_resizeTextForBestFit(bool v);
    int resizeTextMinSize() const noexcept { return m_MinSize; }
    void set_resizeTextMinSize(int s);
    int resizeTextMaxSize() const noexcept { return m_MaxSize; }
    void set_resizeTextMaxSize(int s);

    // The generator of the last mesh build (its character and line lists).
    TextGenerator& cachedTextGenerator() noexcept { return m_Generator; }
    // The one that measures preferred sizes.
    TextGenerator& cachedTextGeneratorForLayout() noexcept { return m_LayoutGenerator; }
    // The settings the mesh is built with, for a box of `extents` pixels.
    TextSettings GetGenerationSettings(Vector2 extents) const;
    // The font's atlas (null without any usable face).
    GlyphAtlas* atlas() const;

    // Layout element: the text's own width on one line (wrapped only at line
    // breaks), and its height wrapped at the rectangle's width.
    float preferredWidth() const override;
    float preferredHeight() const override;

    // The font's material unless one is assigned; its texture is the atlas.
    engine::Material* defaultMaterial() const override;
    engine::Texture* mainTexture() const override;

    // A geometry maker that replaces the generator (null: the generator's mesh).
    static inline void (*populate)(Text& text, VertexHelper& vh) = nullptr;

    static void BindType(engine::ComponentTypeBuilder<Text>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnPopulateMesh(VertexHelper& vh) override;

    std::string m_Text;
    engine::ObjRef<engine::Font> m_Font;
    std::string m_FontName = "Arial";
    int m_FontSize = 14;
    FontStyle m_FontStyle = FontStyle::Normal;
    int m_Alignment = 0;
    bool m_AlignByGeometry = false;
    bool m_RichText = true;
    float m_LineSpacing = 1;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    bool m_BestFit = false;
    int m_MinSize = 10;
    int m_MaxSize = 40;

private:
    friend struct TextTracking;

    engine::Font* resolvedFont() const;
    void Changed(bool layout);

    TextGenerator m_Generator;
    mutable TextGenerator m_LayoutGenerator;
    bool m_Populating = false;
};

}  // namespace vanta::ui
