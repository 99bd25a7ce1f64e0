// Scene loading for scripts: makes sure the bundle that holds a scene is loaded
// (through the asset loader), loads the scene, and one frame later makes it the
// active scene and reports through the callback. Scenes are named by path for
// loading ("Scenes/Battle" or "Scenes/Battle.kiln") and by name (the file name
// without directory and extension) for everything else. Routines run on the
// application services' host object; errors of the engine's scene calls are
// raised to the caller, or by the routine on the frame it runs (then onComplete
// is not called).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/delegate.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/scene/scene.h"

namespace vanta {

class SceneHelper {
public:
    // The engine's scene file extension, as the asset index lists scenes.
    static constexpr std::string_view kSceneExtension = ".kiln";

    // Scene handles are the scenes' instance ids.
    static std::int32_t GetActiveScene();
    static std::int32_t CreateScene(std::string_view sceneName);
    // A loaded scene's name or path equals sceneName.
    static bool IsSceneLoaded(std::string_view sceneName);

    static void LoadScene(std::string_view scenePath, Action onComplete);
    static void LoadScene(std::string_view scenePath, bool additive, Action onComplete);
    static void LoadSceneAsync(std::string_view scenePath, Action onComplete);
    static void LoadSceneAsync(std::string_view scenePath, bool additive, Action onComplete);
    static bool UnloadScene(std::string_view sceneName);
    static void UnloadSceneAsync(std::string_view sceneName, Action onComplete);

    // Routine builders (not started).
    static engine::Routine SetActiveScene(std::string sceneName, Action onComplete);
    static engine::Routine LoadSceneAsync(std::string sceneName, engine::LoadSceneMode mode, Action onComplete);
    static engine::Routine UnloadSceneAsync(std::string sceneName, bool isActive, Action onComplete);

    // Asks the asset loader to load the bundle holding the scene at scenePath
    // (".kiln" appended unless present).
    static void CheckSceneOrLoadAsset(std::string_view scenePath, std::string_view sceneName);

    // "Scenes/Battle.kiln" -> "Battle".
    static std::string SceneNameOf(std::string_view scenePath);

private:
    static void ActivateLastLoaded();
};

}  // namespace vanta
