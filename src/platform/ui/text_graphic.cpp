#include "platform/ui/text_graphic.h"

#include <algorithm>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

// The enabled texts, for the atlas's rebuilt event. Texts rebuilt while the
// graphic queue runs cannot queue again; they rebuild just before canvases draw.
struct TextTracking {
    std::vector<engine::ObjRef<Text>> texts;
    std::vector<engine::ObjRef<Text>> pending;
    vanta::Delegate<void(engine::Font*)> onRebuilt{[](engine::Font* f) { Get().FontRebuilt(f); }};
    vanta::Delegate<void()> beforeDraw{[] { Get().RebuildPending(); }};

    static TextTracking& Get() {
        static TextTracking t;
        return t;
    }

    template <class E, class H>
    static void Subscribe(E& event, const H& handler) {
        for (const auto& h : event.handlers())
            if (h == handler) return;
        event.Add(handler);
    }

    void Add(Text* t) {
        std::erase_if(texts, [t](const engine::ObjRef<Text>& r) { return !r || r.get() == t; });
        texts.emplace_back(t);
        Subscribe(GlyphAtlas::textureRebuilt, onRebuilt);
        Subscribe(Canvas::willRenderCanvases, beforeDraw);
    }
    void Remove(Text* t) {
        std::erase_if(texts, [t](const engine::ObjRef<Text>& r) { return !r || r.get() == t; });
    }

    void FontRebuilt(engine::Font* f) {
        const auto snapshot = texts;
        for (const auto& r : snapshot) {
            Text* t = r.get();
            if (!t || !t->isActiveAndEnabled() || t->m_Populating || t->resolvedFont() != f) continue;
            t->SetVerticesDirty();
            if (CanvasUpdateRegistry::IsRebuildingGraphics()) pending.emplace_back(t);
        }
    }

    void RebuildPending() {
        // A rebuild may grow the atlas again; each round doubles it, so few rounds come.
        for (int round = 0; round < 8 && !pending.empty(); ++round) {
            auto now = std::move(pending);
            pending.clear();
            for (const auto& r : now)
                if (Text* t = r.get()) t->Rebuild(CanvasUpdate::PreRender);
        }
        pending.clear();
    }
};

void Text::Changed(bool layout) {
    SetVerticesDirty();
    if (layout) SetLayoutDirty();
}

void Text::set_text(std::string t) {
    if (m_Text == t) return;
    m_Text = std::move(t);
    Changed(true);
}
void Text::set_font(engine::Font* f) {
    if (m_Font.get() == f) return;
    m_Font = f;
    SetAllDirty();
}
void Text::set_fontName(std::string f) {
    if (m_FontName == f) return;
    m_FontName = std::move(f);
    SetAllDirty();
}
void Text::set_fontSize(int s) {
    if (m_FontSize == s) return;
    m_FontSize = s;
    Changed(true);
}
void Text::set_fontStyle(FontStyle s) {
    if (m_FontStyle == s) return;
    m_FontStyle = s;
    Changed(true);
}
void Text::set_alignment(int a) {
    if (m_Alignment == a) return;
    m_Alignment = a;
    Changed(false);
}
void Text::set_alignByGeometry(bool v) {
    if (m_AlignByGeometry == v) return;
    m_AlignByGeometry = v;
    Changed(false);
}
void Text::set_supportRichText(bool v) {
    if (m_RichText == v) return;
    m_RichText = v;
    Changed(true);
}
void Text::set_lineSpacing(float v) {
    if (m_LineSpacing == v) return;
    m_LineSpacing = v;
    Changed(true);
}
void Text::set_horizontalOverflow(HorizontalWrapMode m) {
    if (m_HorizontalOverflow == m) return;
    m_HorizontalOverflow = m;
    Changed(true);
}
void Text::set_verticalOverflow(VerticalWrapMode m) {
    if (m_VerticalOverflow == m) return;
    m_VerticalOverflow = m;
    Changed(true);
}
void Text::set_resizeTextForBestFit(bool v) {
    if (m_BestFit == v) return;
    m_BestFit = v;
    Changed(true);
}
void Text::set_resizeTextMinSize(int s) {
    if (m_MinSize == s) return;
    m_MinSize = s;
    Changed(true);
}
void Text::set_resizeTextMaxSize(int s) {
    if (m_MaxSize == s) return;
    m_MaxSize = s;
    Changed(true);
}

engine::Font* Text::resolvedFont() const {
    engine::Font* f = m_Font.get();
    return f ? f : GlyphAtlas::DefaultFont();
}

GlyphAtlas* Text::atlas() const { return GlyphAtlas::ForFont(m_Font.get()); }

TextSettings Text::GetGenerationSettings(Vector2 extents) const {
    TextSettings s;
    s.font = m_Font.get();
    s.color = m_Color;
    s.fontSize = m_FontSize;
    s.fontStyle = m_FontStyle;
    s.lineSpacing = m_LineSpacing;
    s.richText = m_RichText;
    s.textAnchor = static_cast<TextAnchor>(std::clamp(m_Alignment, 0, 8));
    s.alignByGeometry = m_AlignByGeometry;
    s.resizeTextForBestFit = m_BestFit;
    s.resizeTextMinSize = m_MinSize;
    s.resizeTextMaxSize = m_MaxSize;
    s.horizontalOverflow = m_HorizontalOverflow;
    s.verticalOverflow = m_VerticalOverflow;
    s.generationExtents = extents;
    if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    if (Canvas* c = canvas()) s.scaleFactor = c->scaleFactor() > 0 ? c->scaleFactor() : 1.0f;
    return s;
}

float Text::preferredWidth() const {
    if (m_Text.empty()) return 0;
    TextSettings s = GetGenerationSettings({0, 0});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.resizeTextForBestFit = false;
    return m_LayoutGenerator.GetPreferredWidth(m_Text, s);
}

float Text::preferredHeight() const {
    if (m_Text.empty()) return 0;
    RectTransform* rt = rectTransform();
    TextSettings s = GetGenerationSettings({rt ? rt->rect().width : 0.0f, 0});
    s.verticalOverflow = VerticalWrapMode::Overflow;
    s.resizeTextForBestFit = false;
    return m_LayoutGenerator.GetPreferredHeight(m_Text, s);
}

engine::Material* Text::defaultMaterial() const {
    if (GlyphAtlas* a = atlas()) return a->material();
    return Graphic::defaultMaterial();
}

engine::Texture* Text::mainTexture() const {
    if (GlyphAtlas* a = atlas()) return a->texture();
    return Graphic::mainTexture();
}

void Text::OnEnable() {
    MaskableGraphic::OnEnable();
    TextTracking::Get().Add(this);
}

void Text::OnDisable() {
    TextTracking::Get().Remove(this);
    MaskableGraphic::OnDisable();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    if (populate) {
        populate(*this, vh);
        return;
    }
    if (m_Text.empty()) return;
    RectTransform* rt = rectTransform();
    const Vector2 extents = rt ? rt->rect().size() : Vector2{};
    m_Populating = true;
    const bool ok = m_Generator.Populate(m_Text, GetGenerationSettings(extents));
    m_Populating = false;
    if (!ok) return;
    UIVertex v;
    for (const TextVertex& t : m_Generator.verts()) {
        v.position = t.position;
        v.color = t.color;
        v.uv0 = t.uv0;
        vh.AddVert(v);
    }
    for (int c = 0; c < m_Generator.characterCount(); ++c) {
        vh.AddTriangle(4 * c, 4 * c + 1, 4 * c + 2);
        vh.AddTriangle(4 * c + 2, 4 * c + 3, 4 * c);
    }
}

void Text::BindType(engine::ComponentTypeBuilder<Text>& b) {
    b.Name("Text")
        .Base<MaskableGraphic>()
        .Field("text", &Text::m_Text)
        .Field("font", &Text::m_Font)
        .Field("fontName", &Text::m_FontName)
        .Field("fontSize", &Text::m_FontSize)
        .Field("fontStyle", &Text::m_FontStyle)
        .Field("alignment", &Text::m_Alignment)
        .Field("alignByGeometry", &Text::m_AlignByGeometry)
        .Field("supportRichText", &Text::m_RichText)
        .Field("lineSpacing", &Text::m_LineSpacing)
        .Field("horizontalOverflow", &Text::m_HorizontalOverflow)
        .Field("verticalOverflow", &Text::m_VerticalOverflow)
        .Field("resizeTextForBestFit", &Text::m_BestFit)
        .Field("resizeTextMinSize", &Text::m_MinSize)
        .Field("resizeTextMaxSize", &Text::m_MaxSize);
}

}  // namespace vanta::ui
