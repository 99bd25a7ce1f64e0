// Scene assets: a stored scene (its name and object tree). Bundles hold them
// under their path with the scene file extension ".kiln"; SceneManager builds a
// loaded scene from one.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/object_tree.h"

namespace vanta::engine {

class SceneAsset final : public Asset {
public:
    static constexpr std::string_view kExtension = ".kiln";

    // `path` is the scene's path ("Scenes/Battle.kiln"); the scene name is its
    // file name without directory and extension unless given.
    static SceneAsset* Create(std::string path, StoredTree tree, std::string sceneName = {});
    // "Scenes/Battle.kiln" -> "Battle".
    static std::string NameFromPath(std::string_view path);

    const std::string& sceneName() const noexcept { return m_SceneName; }
    const std::string& path() const noexcept { return m_Path; }
    const StoredTree& tree() const noexcept { return m_Tree; }

private:
    SceneAsset() = default;
    std::string m_SceneName;
    std::string m_Path;
    StoredTree m_Tree;
};

}  // namespace vanta::engine
