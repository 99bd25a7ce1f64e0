// An image whose sprite is picked by atlas and name.
#pragma once

#include <string>

#include "platform/ui/image.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta {

class UIImage : public ui::Image {
public:
    UIImage() = default;

    // A different value is stored and the sprite looked up again (UpdateSprite).
    UIAtlas* atlas() const { return m_Atlas.get(); }
    void set_atlas(UIAtlas* a);
    const std::string& spriteName() const noexcept { return m_SpriteName; }
    void set_spriteName(std::string name);
    // Whether a found sprite also sets the rectangle to the sprite's size.
    bool forceNativeSize() const noexcept { return m_ForceNativeSize; }
    void set_forceNativeSize(bool v) noexcept { m_ForceNativeSize = v; }

    // No atlas or an empty name: no sprite; else the atlas's sprite of that
    // name, and the native size when asked and one was found.
    virtual void UpdateSprite();

    void Reset() {}

    static void BindType(engine::ComponentTypeBuilder<UIImage>& b);

protected:
    // Authored with an atlas and a name but no sprite: the sprite comes from the atlas.
    void Awake() override;

private:
    engine::ObjRef<UIAtlas> m_Atlas;
    std::string m_SpriteName;
    bool m_ForceNativeSize = false;
};

}  // namespace vanta
