// Background scene loads (SceneManager::LoadSceneAsync).
#pragma once

#include <string>

#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/scene/scene.h"

namespace vanta::engine {

class SceneAsset;

class SceneLoadOperation final : public AsyncOperation {
public:
    // The loaded scene once done (null when loading failed).
    Scene* scene() const noexcept { return m_Scene.get(); }
    // Why the load failed ("" while it goes on and after success).
    const std::string& error() const noexcept { return m_Error; }

private:
    friend class SceneManager;
    void Step() override;

    ObjRef<SceneAsset> m_Asset;
    std::string m_Name;
    LoadSceneMode m_Mode = LoadSceneMode::Single;
    int m_Frames = 0;
    ObjRef<Scene> m_Scene;
    std::string m_Error;
};

}  // namespace vanta::engine
