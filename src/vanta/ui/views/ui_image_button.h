// UIImageButton: a button whose normal and pressed images are sprites picked
// from an atlas by name. Names written before the button started take effect at
// start (the atlas may not be set yet), afterwards at once.
#pragma once

#include <string>

#include "platform/ui/controls/button.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta::game {

class UIImageButton : public ui::Button {
public:
    UIImageButton() = default;

    UIAtlas* atlas() const { return m_Atlas.get(); }
    void set_atlas(UIAtlas* a) { m_Atlas = a; }
    bool isStarted() const noexcept { return m_IsStarted; }

    // A different name is stored, then that sprite looked up at once when
    // started, else at start.
    const std::string& normalSpriteName() const noexcept { return m_NormalSpriteName; }
    void set_normalSpriteName(std::string name);
    const std::string& pressedSpriteName() const noexcept { return m_PressedSpriteName; }
    void set_pressedSpriteName(std::string name);

    void Reset() {}

    static void BindType(engine::ComponentTypeBuilder<UIImageButton>& b);

protected:
    // The image on the same object becomes the target graphic, shown by sprite swap.
    void Awake() override;
    void Start() override;

private:
    // With an atlas and an image target: the image's sprite (none for an empty name).
    void UpdateNormalSprite();
    // With an atlas: the sprite-swap state's pressed sprite, the other sprites kept.
    void UpdatePressedSprite();
    engine::Sprite* Lookup(const std::string& name) const;

    engine::ObjRef<UIAtlas> m_Atlas;
    std::string m_NormalSpriteName;
    std::string m_PressedSpriteName;
    bool m_IsStarted = false;
    bool m_SpriteDirty = false;
};

}  // namespace vanta::game
