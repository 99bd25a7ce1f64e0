/*
 * Answers sprite requests by name. A request first follows the replacement chain to its last
 * atlas, and only that atlas's maps, directory and paths are consulted, so a replaced atlas is no
 * fallback for names its replacement lacks. The maps are derived from the lists, which is why
 * Awake and both list setters end in RebuildMaps.
 */
#include "vanta/ui/controls/ui_atlas.h"

#include <filesystem>
#include <unordered_set>

#include "platform/core/exceptions.h"
#include "vanta/assets/assets.h"

namespace vanta {

const UIAtlas* UIAtlas::Resolve() const {
    // A cycle would otherwise never end: stop before the first atlas seen twice.
    std::unordered_set<const UIAtlas*> seen{this};
    const UIAtlas* a = this;
    while (UIAtlas* next = a->m_Replacement.get()) {
        // With A -> B -> A, B is inserted and becomes the candidate; inserting A then fails, so B
        // is returned. An atlas that replaces itself returns itself.
        if (!seen.insert(next).second) break;
        a = next;
    }
    return a;
}

engine::Sprite* UIAtlas::GetSprite(std::string_view name) const { return Resolve()->Lookup(name); }

engine::Sprite* UIAtlas::Lookup(std::string_view name) const {
    const std::string key(name);
    // A held name ends the search here even if its reference is null; no path is tried for it.
    if (auto it = m_SpriteDict.find(key); it != m_SpriteDict.end()) return it->second.get();
    std::string path;
    // A directory takes the place of the listed paths, which are then not searched. Directory
    // "ui/icons", name "ok" and extension ".png" give "ui/icons/ok.png"; the extension must bring
    // its own dot.
    if (m_DirectoryName.empty()) {
        if (auto it = m_SpritePathDict.find(key); it != m_SpritePathDict.end()) path = it->second;
    } else {
        path = m_DirectoryName + "/" + key + m_ExtensionName;
    }
    // Without a directory, an unlisted name leaves the path empty, and the loader is not called.
    if (path.empty()) return nullptr;
    return Assets::LoadAsset<engine::Sprite>(path);
}

void UIAtlas::SetSprites(std::vector<std::string> names, std::vector<engine::Sprite*> sprites) {
    if (names.size() != sprites.size())
        throw InvalidDataException("there are " + std::to_string(names.size()) + " keys and " + std::to_string(sprites.size()) +
                                   " values after deserialization. Make sure that both key and value types are serializable.");
    m_SpriteNames = std::move(names);
    m_Sprites.assign(sprites.begin(), sprites.end());
    RebuildMaps();
}

void UIAtlas::SetSpritePaths(std::vector<std::string> paths) {
    m_SpritePaths = std::move(paths);
    RebuildMaps();
}

void UIAtlas::RebuildMaps() {
    m_SpriteDict.clear();
    m_SpritePathDict.clear();
    // Awake comes here without the check in SetSprites, so the lengths are compared again. The
    // maps are already cleared, so a throw leaves them empty.
    if (m_SpriteNames.size() != m_Sprites.size())
        throw InvalidDataException("there are " + std::to_string(m_SpriteNames.size()) + " keys and " +
                                   std::to_string(m_Sprites.size()) +
                                   " values after deserialization. Make sure that both key and value types are serializable.");
    // From the last down, so that of two equal names the first one stays.
    for (std::size_t i = m_Sprites.size(); i-- > 0;) m_SpriteDict[m_SpriteNames[i]] = m_Sprites[i];
    // The key is the file name without its directory and last extension: "ui/a/ok.png" and
    // "ui/b/ok.png" both become "ok".
    for (const std::string& p : m_SpritePaths) m_SpritePathDict[std::filesystem::path(p).stem().string()] = p;
}

void UIAtlas::BindType(engine::ComponentTypeBuilder<UIAtlas>& b) {
    b.Name("UIAtlas")
        .Base<engine::Behaviour>()
        .Field("replacement", &UIAtlas::m_Replacement)
        .Field("m_Sprites", &UIAtlas::m_Sprites)
        .Field("m_SpriteNames", &UIAtlas::m_SpriteNames)
        .Field("m_DirectoryName", &UIAtlas::m_DirectoryName)
        .Field("m_ExtensionName", &UIAtlas::m_ExtensionName)
        .Field("m_SpritePaths", &UIAtlas::m_SpritePaths);
}

void SpriteCollection::BindType(engine::ComponentTypeBuilder<SpriteCollection>& b) {
    b.Name("SpriteCollection")
        .Base<UIAtlas>()
        .Field("idleFrames", &SpriteCollection::idleFrames)
        .Field("moveFrames", &SpriteCollection::moveFrames)
        .Field("deadFrames", &SpriteCollection::deadFrames)
        .Field("attackFrames", &SpriteCollection::attackFrames)
        .Field("attackIdleFrames", &SpriteCollection::attackIdleFrames);
}

void UIFont::BindType(engine::ComponentTypeBuilder<UIFont>& b) {
    b.Name("UIFont").Base<engine::Behaviour>().Field("replacement", &UIFont::m_Replacement);
}

}  // namespace vanta
