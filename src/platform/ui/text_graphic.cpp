/*
 * Setters for a text graphic that ignore an unchanged value and otherwise mark only what the
 * change touches: the vertices, the layout too for string and size, everything for the font.
 */
#include "platform/ui/text_graphic.h"

namespace vanta::ui {

void Text::set_text(std::string t) {
    if (m_Text == t) return;
    m_Text = std::move(t);
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::set_fontName(std::string f) {
    if (m_FontName == f) return;
    m_FontName = std::move(f);
    SetAllDirty();
}
void Text::set_fontSize(int s) {
    if (m_FontSize == s) return;
    m_FontSize = s;
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::set_alignment(int a) {
    if (m_Alignment == a) return;
    m_Alignment = a;
    SetVerticesDirty();
}
void Text::set_supportRichText(bool v) {
    if (m_RichText == v) return;
    m_RichText = v;
    SetVerticesDirty();
}
void Text::set_lineSpacing(float v) {
    if (m_LineSpacing == v) return;
    m_LineSpacing = v;
    SetVerticesDirty();
}

// Clears first, so with no generator installed the graphic ends up empty instead of keeping its
// previous vertices.
void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (populate) populate(*this, vh);
}

// Binds the fields themselves, so a value written through these bindings skips the setters and
// their dirty marks.
void Text::BindType(engine::ComponentTypeBuilder<Text>& b) {
    b.Name("Text")
        .Base<MaskableGraphic>()
        .Field("text", &Text::m_Text)
        .Field("fontName", &Text::m_FontName)
        .Field("fontSize", &Text::m_FontSize)
        .Field("alignment", &Text::m_Alignment)
        .Field("supportRichText", &Text::m_RichText)
        .Field("lineSpacing", &Text::m_LineSpacing);
}

}  // namespace vanta::ui
