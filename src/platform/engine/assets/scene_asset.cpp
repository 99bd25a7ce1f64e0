/*
 * Builds scene assets from a path and a stored tree, deriving the scene name from the path when
 * none is given.
 */
#include "platform/engine/assets/scene_asset.h"

namespace vanta::engine {

std::string SceneAsset::NameFromPath(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

SceneAsset* SceneAsset::Create(std::string path, StoredTree tree, std::string sceneName) {
    if (sceneName.empty()) sceneName = NameFromPath(path);
    // Reached for a path such as "Scenes/", whose file part is empty. A file named ".kiln" keeps
    // its full name, since its only dot is at the front.
    if (sceneName.empty()) throw ArgumentException("A scene needs a name.", "path");
    std::unique_ptr<SceneAsset> s(new SceneAsset());
    s->m_SceneName = std::move(sceneName);
    s->m_Path = std::move(path);
    s->m_Tree = std::move(tree);
    // Reads m_Path because the path parameter has already been moved from.
    s->set_name(s->m_Path);
    return Adopt(std::move(s));
}

}  // namespace vanta::engine
