/*
 * Setters compare the new value with the stored one and return early when equal, so repeating an
 * assignment each frame causes no rebuild. A real change is stored first and then raises only the
 * dirty flags it affects: vertices, material or layout. The flags stay up until ClearDirty. The
 * BindType functions list the fields the type registry knows, which Instantiate copies.
 */
#include "platform/engine/objects/graphic.h"

#include <algorithm>

#include "platform/engine/objects/engine_internal.h"

namespace vanta::engine {

using internal::State;

// Built on first use and kept in the engine state, so graphics without their own material share
// one instance. The shader is looked up by name first and created only when the lookup finds none.
Material* Graphic::defaultGraphicMaterial() {
    auto& st = State();
    if (!st.defaultUIMaterial) {
        Shader* s = Shader::Find("UI/Default");
        if (!s) s = Shader::Create("UI/Default");
        Material* m = Material::Create(s);
        m->set_name("Default UI Material");
        st.defaultUIMaterial = m;
    }
    return st.defaultUIMaterial.get();
}

Material* Graphic::material() const {
    Material* m = m_Material.get();
    return m ? m : defaultMaterial();
}

void Graphic::set_material(Material* m) {
    // Compares the assigned material, not the effective one: assigning the default material
    // explicitly over null still counts as a change.
    if (m_Material.get() == m) return;
    m_Material = m;
    SetMaterialDirty();
}

void Graphic::set_color(Color c) {
    if (m_Color == c) return;
    m_Color = c;
    SetVerticesDirty();
}

Texture* Graphic::mainTexture() const {
    // Goes through the virtual material(), so an unassigned graphic reports the default material's
    // texture.
    Material* m = material();
    return m ? m->mainTexture() : nullptr;
}

// Calls the virtual setters instead of writing the flags, so a subclass that overrides one of them
// is still notified.
void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}
void Graphic::SetVerticesDirty() { m_VerticesDirty = true; }
void Graphic::SetMaterialDirty() { m_MaterialDirty = true; }
void Graphic::SetLayoutDirty() { m_LayoutDirty = true; }

void Graphic::BindType(ComponentTypeBuilder<Graphic>& b) {
    b.Name("Graphic")
        .Base<Behaviour>()
        .Field("material", &Graphic::m_Material)
        .Field("color", &Graphic::m_Color)
        .Field("raycastTarget", &Graphic::m_RaycastTarget);
}

void Image::set_sprite(Asset* s) {
    if (m_Sprite.get() == s) return;
    m_Sprite = s;
    SetAllDirty();
}
void Image::set_type(Type t) {
    if (m_Type == t) return;
    m_Type = t;
    SetVerticesDirty();
}
void Image::set_preserveAspect(bool v) {
    if (m_PreserveAspect == v) return;
    m_PreserveAspect = v;
    SetVerticesDirty();
}
void Image::set_fillAmount(float v) {
    // Clamping comes before the comparison: setting 1.5 on a full image gives 1, equals the stored
    // value and marks nothing dirty.
    v = std::clamp(v, 0.0f, 1.0f);
    if (m_FillAmount == v) return;
    m_FillAmount = v;
    SetVerticesDirty();
}

void Image::BindType(ComponentTypeBuilder<Image>& b) {
    b.Name("Image")
        .Base<Graphic>()
        .Field("sprite", &Image::m_Sprite)
        .Field("type", &Image::m_Type)
        .Field("preserveAspect", &Image::m_PreserveAspect)
        .Field("fillAmount", &Image::m_FillAmount);
}

void Text::set_text(std::string t) {
    if (m_Text == t) return;
    m_Text = std::move(t);
    SetVerticesDirty();
    SetLayoutDirty();
}
void Text::set_fontName(std::string f) {
    if (m_FontName == f) return;
    m_FontName = std::move(f);
    // Unlike a size change, a new font also marks the material dirty.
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

void Text::BindType(ComponentTypeBuilder<Text>& b) {
    b.Name("Text")
        .Base<Graphic>()
        .Field("text", &Text::m_Text)
        .Field("fontName", &Text::m_FontName)
        .Field("fontSize", &Text::m_FontSize)
        .Field("alignment", &Text::m_Alignment)
        .Field("supportRichText", &Text::m_RichText)
        .Field("lineSpacing", &Text::m_LineSpacing);
}

}  // namespace vanta::engine
