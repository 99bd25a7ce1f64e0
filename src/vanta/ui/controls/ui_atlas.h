// Indirect references to sprites and fonts: screens name an atlas and a sprite
// name (or a font reference), and localisation swaps whole atlases and fonts by
// setting `replacement`.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/font.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta {

class UIAtlas : public engine::Behaviour {
public:
    UIAtlas() = default;

    // Follows `replacement` to the end of the chain, then looks `name` up there:
    // a held sprite, else a sprite loaded through the asset loader from
    // "<directory>/<name><extension>" (with a directory) or from the listed path
    // of that name. Loaded sprites are not kept here. Null when nothing answers.
    engine::Sprite* GetSprite(std::string_view name) const;
    // Held sprites plus listed paths.
    int spriteCount() const noexcept { return static_cast<int>(m_Sprites.size() + m_SpritePaths.size()); }

    UIAtlas* replacement() const { return m_Replacement.get(); }
    void set_replacement(UIAtlas* a) { m_Replacement = a; }
    // The last atlas of the replacement chain (this one without a replacement).
    // A chain that comes back on itself ends at the atlas before the repeat.
    const UIAtlas* Resolve() const;

    const std::string& directoryName() const noexcept { return m_DirectoryName; }
    void set_directoryName(std::string d) { m_DirectoryName = std::move(d); }
    const std::string& extensionName() const noexcept { return m_ExtensionName; }
    void set_extensionName(std::string e) { m_ExtensionName = std::move(e); }

    // The held sprites with their names (same order and length), and the paths
    // of sprites loaded on demand; each rebuilds the lookup maps. Throws
    // InvalidDataException, changing nothing, when names and sprites differ in number.
    void SetSprites(std::vector<std::string> names, std::vector<engine::Sprite*> sprites);
    void SetSpritePaths(std::vector<std::string> paths);
    const std::vector<std::string>& spriteNames() const noexcept { return m_SpriteNames; }
    const std::vector<std::string>& spritePaths() const noexcept { return m_SpritePaths; }

    // Rebuilds the name -> sprite and name -> path maps from the lists: of two
    // equal names the first held sprite wins and the later path wins.
    void RebuildMaps();

    void Reset() {}

    static void BindType(engine::ComponentTypeBuilder<UIAtlas>& b);

protected:
    void Awake() override { RebuildMaps(); }

private:
    engine::Sprite* Lookup(std::string_view name) const;

    engine::ObjRef<UIAtlas> m_Replacement;
    std::vector<engine::ObjRef<engine::Sprite>> m_Sprites;
    std::vector<std::string> m_SpriteNames;
    std::string m_DirectoryName;
    std::string m_ExtensionName;
    std::vector<std::string> m_SpritePaths;
    std::unordered_map<std::string, engine::ObjRef<engine::Sprite>> m_SpriteDict;
    std::unordered_map<std::string, std::string> m_SpritePathDict;
};

// An atlas with the frame counts of a unit's animations; scripts read and write them.
class SpriteCollection : public UIAtlas {
public:
    SpriteCollection() = default;
    int idleFrames = 0;
    int moveFrames = 0;
    int deadFrames = 0;
    int attackFrames = 0;
    int attackIdleFrames = 0;

    static void BindType(engine::ComponentTypeBuilder<SpriteCollection>& b);
};

// The font that text components read through this reference.
class UIFont : public engine::Behaviour {
public:
    UIFont() = default;
    engine::Font* replacement() const { return m_Replacement.get(); }
    void set_replacement(engine::Font* f) { m_Replacement = f; }

    static void BindType(engine::ComponentTypeBuilder<UIFont>& b);

private:
    engine::ObjRef<engine::Font> m_Replacement;
};

}  // namespace vanta
