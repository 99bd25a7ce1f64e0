// The text graphic's authored side: the string, font, size, alignment and rich
// text switch. Its geometry comes from the text generator (ui/text), which
// fills OnPopulateMesh; until a generator is attached it draws nothing.
#pragma once

#include <string>

#include "platform/ui/graphic.h"

namespace vanta::ui {

class Text : public MaskableGraphic {
public:
    Text() = default;

    const std::string& text() const noexcept { return m_Text; }
    virtual void set_text(std::string t);
    const std::string& fontName() const noexcept { return m_FontName; }
    void set_fontName(std::string f);
    int fontSize() const noexcept { return m_FontSize; }
    void set_fontSize(int s);
    // 3x3 anchor code (0 upper left ... 8 lower right).
    int alignment() const noexcept { return m_Alignment; }
    void set_alignment(int a);
    bool supportRichText() const noexcept { return m_RichText; }
    void set_supportRichText(bool v);
    float lineSpacing() const noexcept { return m_LineSpacing; }
    void set_lineSpacing(float v);

    // The geometry maker: the text generator installs one (null: no geometry).
    static inline void (*populate)(Text& text, VertexHelper& vh) = nullptr;

    static void BindType(engine::ComponentTypeBuilder<Text>& b);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

    std::string m_Text;
    std::string m_FontName = "Arial";
    int m_FontSize = 14;
    int m_Alignment = 0;
    bool m_RichText = true;
    float m_LineSpacing = 1;
};

}  // namespace vanta::ui
