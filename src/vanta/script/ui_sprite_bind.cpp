/*
 * Registers the sprite, atlas, font and image components with Lua. Sprites, fonts and materials
 * cross over as engine::Object pointers: getters widen them, and setters send them through As,
 * which narrows them to the wanted type or throws before the component is touched. Sprite names
 * travel as std::string values. SpriteCollection builds on UIAtlas, so it shares the atlas
 * members.
 */
#include "vanta/script/ui_sprite_bind.h"

#include <string>

#include "platform/lua/lua_binding.h"
#include "vanta/ui/controls/combined_sprite_renderer.h"
#include "vanta/ui/controls/ui_atlas.h"
#include "vanta/ui/controls/ui_controls_types.h"
#include "vanta/ui/views/ui_image.h"
#include "vanta/ui/views/ui_rect.h"
#include "vanta/ui/views/ui_renderer_sprite.h"
#include "vanta/ui/views/ui_views_types.h"

namespace vanta::script {

// Sprites, fonts and materials reach scripts as engine objects: their own
// classes belong to the engine lists.
namespace {

// Narrows an engine object to T for the setters below. A null object comes back as null without an
// exception, so the setter receives null. A wrong type throws: a Font assigned to sprite fails
// with "The value is not a Sprite."
template <class T>
T* As(engine::Object* o, const char* what) {
    if (!o) return nullptr;
    T* t = dynamic_cast<T*>(o);
    if (!t) throw ArgumentException(std::string("The value is not a ") + what + ".", what);
    return t;
}

}  // namespace

void BindCombinedSpriteRenderer(lua::LuaState& s) {
    // Templates loaded from here on may name these components.
    RegisterUIControlTypes();
    RegisterUIViewTypes();
    using R = CombinedSpriteRenderer;
    // The sprite and material getters spell out engine::Object* because a deduced return type
    // would be whatever the C++ getter returns.
    lua::Class<R>(s, "Vanta.CombinedSpriteRenderer")
        .Base<engine::Behaviour>()
        .Property("atlas", &R::atlas, &R::set_atlas)
        .Property("spriteName", [](const R& r) { return r.spriteName(); }, [](R& r, std::string n) { r.set_spriteName(std::move(n)); })
        .Property("sprite", [](const R& r) -> engine::Object* { return r.sprite(); },
                  [](R& r, engine::Object* o) { r.set_sprite(As<engine::Sprite>(o, "Sprite")); })
        .Property("color", &R::color, &R::set_color)
        .Property("flipX", &R::flipX, &R::set_flipX)
        .Property("flipY", &R::flipY, &R::set_flipY)
        .Property("material", [](const R& r) -> engine::Object* { return r.material(); },
                  [](R& r, engine::Object* o) { r.set_material(As<engine::Material>(o, "Material")); })
        .Property("preferredWidth", &R::preferredWidth)
        .Property("preferredHeight", &R::preferredHeight);
}

// replacement goes straight to the C++ accessors here, while the one on UIFont is an engine object
// that has to pass As first.
void BindUIAtlas(lua::LuaState& s) {
    lua::Class<UIAtlas>(s, "Vanta.UIAtlas")
        .Base<engine::Behaviour>()
        .Method("GetSprite", [](const UIAtlas& a, const std::string& name) -> engine::Object* { return a.GetSprite(name); })
        .Args("name")
        .Property("spriteCount", &UIAtlas::spriteCount)
        .Property("replacement", &UIAtlas::replacement, &UIAtlas::set_replacement);
}

void BindUIFont(lua::LuaState& s) {
    lua::Class<UIFont>(s, "Vanta.UIFont")
        .Base<engine::Behaviour>()
        .Property("replacement", [](const UIFont& f) -> engine::Object* { return f.replacement(); },
                  [](UIFont& f, engine::Object* o) { f.set_replacement(As<engine::Font>(o, "Font")); });
}

// The frame counts are plain int members, so assigning one stores the number as given and runs no
// other code.
void BindSpriteCollection(lua::LuaState& s) {
    using C = SpriteCollection;
    lua::Class<C>(s, "SpriteCollection")
        .Base<UIAtlas>()
        .Property("idleFrames", [](const C& c) { return c.idleFrames; }, [](C& c, int v) { c.idleFrames = v; })
        .Property("moveFrames", [](const C& c) { return c.moveFrames; }, [](C& c, int v) { c.moveFrames = v; })
        .Property("deadFrames", [](const C& c) { return c.deadFrames; }, [](C& c, int v) { c.deadFrames = v; })
        .Property("attackFrames", [](const C& c) { return c.attackFrames; }, [](C& c, int v) { c.attackFrames = v; })
        .Property("attackIdleFrames", [](const C& c) { return c.attackIdleFrames; }, [](C& c, int v) { c.attackIdleFrames = v; });
}

void BindUIRendererSprite(lua::LuaState& s) {
    lua::Class<UIRendererSprite>(s, "UIRendererSprite")
        .Base<engine::Behaviour>()
        .Property("spriteName", [](const UIRendererSprite& u) { return u.spriteName(); },
                  [](UIRendererSprite& u, std::string n) { u.set_spriteName(std::move(n)); });
}

void BindUIImage(lua::LuaState& s) {
    lua::Class<UIImage>(s, "Vanta.UIImage")
        .Base<ui::Image>()
        .Property("atlas", &UIImage::atlas, &UIImage::set_atlas)
        .Property("spriteName", [](const UIImage& i) { return i.spriteName(); }, [](UIImage& i, std::string n) { i.set_spriteName(std::move(n)); })
        .Method("UpdateSprite", [](UIImage& i) { i.UpdateSprite(); });
}

// Adds no members of its own to MaskableGraphic.
void BindUIRect(lua::LuaState& s) { lua::Class<UIRect>(s, "Vanta.UIRect").Base<ui::MaskableGraphic>(); }

}  // namespace vanta::script
