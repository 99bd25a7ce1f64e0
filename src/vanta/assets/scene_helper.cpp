/*
 * Turns scene paths into names and drives SceneManager with them, one class of static calls
 * without state of its own. A load reduces the path to a name, goes straight to activation when a
 * scene of that name is loaded, and otherwise asks Assets for the bundle before it asks
 * SceneManager for the scene. Both the blocking and the asynchronous load end in the
 * SetActiveScene routine, so they return before the callback has run. Unloading the active scene
 * hands that role to the last scene in SceneManager's list.
 */
#include "vanta/assets/scene_helper.h"

#include "platform/core/exceptions.h"
#include "platform/engine/scene/scene_loading.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"

namespace vanta {

using engine::LoadSceneMode;
using engine::SceneManager;

// The dot is searched only after the last separator, so "v1.2/Battle" gives "Battle" and not "v1".
// Only the last extension goes: "Scenes/Level.1.kiln" gives "Level.1".
std::string SceneHelper::SceneNameOf(std::string_view scenePath) {
    auto slash = scenePath.find_last_of("/\\");
    std::string_view file = slash == std::string_view::npos ? scenePath : scenePath.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

std::int32_t SceneHelper::GetActiveScene() {
    engine::Scene* s = SceneManager::GetActiveScene();
    // 0 stands for "no active scene".
    return s ? s->GetInstanceID() : 0;
}

std::int32_t SceneHelper::CreateScene(std::string_view sceneName) {
    if (sceneName.empty()) throw ArgumentException("A scene needs a name.", "sceneName");
    // Scenes are looked up by name throughout this class, so a second scene of the same name could
    // not be told apart from the first.
    if (SceneManager::GetSceneByName(sceneName))
        throw InvalidOperationException("A scene named '" + std::string(sceneName) + "' is loaded already.");
    return SceneManager::CreateScene(std::string(sceneName))->GetInstanceID();
}

bool SceneHelper::IsSceneLoaded(std::string_view sceneName) {
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        engine::Scene* s = SceneManager::GetSceneAt(i);
        // The empty-path test keeps an empty sceneName from matching a scene that has no path.
        if (s->name() == sceneName || (!s->path().empty() && s->path() == sceneName)) return true;
    }
    return false;
}

void SceneHelper::CheckSceneOrLoadAsset(std::string_view scenePath, std::string_view /*sceneName*/) {
    std::string path(scenePath);
    // The comparison is case-sensitive and looks at the end only: "Scenes/Battle" becomes
    // "Scenes/Battle.kiln", while "Scenes/Battle.kiln" stays as it is.
    if (!path.ends_with(kSceneExtension)) path += kSceneExtension;
    Assets::LoadScene(path);
}

void SceneHelper::LoadScene(std::string_view scenePath, Action onComplete) { LoadScene(scenePath, false, std::move(onComplete)); }

void SceneHelper::LoadScene(std::string_view scenePath, bool additive, Action onComplete) {
    std::string name = SceneNameOf(scenePath);
    // For a scene that is loaded already, `additive` has no effect: nothing is loaded or replaced,
    // and the scene is just made active.
    if (!IsSceneLoaded(name)) {
        CheckSceneOrLoadAsset(scenePath, name);
        SceneManager::LoadScene(name, additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
    }
    game::VantaHelper::StartRoutine(SetActiveScene(name, std::move(onComplete)));
}

void SceneHelper::LoadSceneAsync(std::string_view scenePath, Action onComplete) {
    LoadSceneAsync(scenePath, false, std::move(onComplete));
}

void SceneHelper::LoadSceneAsync(std::string_view scenePath, bool additive, Action onComplete) {
    std::string name = SceneNameOf(scenePath);
    // Takes the same way out as the blocking load, so the callback still comes a frame later and
    // not from inside this call.
    if (IsSceneLoaded(name)) {
        game::VantaHelper::StartRoutine(SetActiveScene(name, std::move(onComplete)));
        return;
    }
    CheckSceneOrLoadAsset(scenePath, name);
    game::VantaHelper::StartRoutine(
        LoadSceneAsync(name, additive ? LoadSceneMode::Additive : LoadSceneMode::Single, std::move(onComplete)));
}

void SceneHelper::ActivateLastLoaded() {
    int n = SceneManager::sceneCount();
    if (n > 0) SceneManager::SetActiveScene(SceneManager::GetSceneAt(n - 1));
}

bool SceneHelper::UnloadScene(std::string_view sceneName) {
    // The active scene has to be read before the unload, since afterwards it can no longer tell
    // whether this scene held the role. A failed unload leaves the active scene alone.
    engine::Scene* active = SceneManager::GetActiveScene();
    bool wasActive = active && active->name() == sceneName;
    bool ok = SceneManager::UnloadScene(sceneName);
    if (ok && wasActive) ActivateLastLoaded();
    return ok;
}

void SceneHelper::UnloadSceneAsync(std::string_view sceneName, Action onComplete) {
    engine::Scene* active = SceneManager::GetActiveScene();
    // Decided now and carried into the routine by value, because the answer may have changed by
    // the time the unload is done.
    bool isActive = active && active->name() == sceneName;
    game::VantaHelper::StartRoutine(UnloadSceneAsync(std::string(sceneName), isActive, std::move(onComplete)));
}

// Takes the name by value because the routine outlives the call that built it, and a view could
// dangle by the first resume. The lookup comes after the wait, so a scene requested in this frame
// need not be found until the next one.
engine::Routine SceneHelper::SetActiveScene(std::string sceneName, Action onComplete) {
    co_await engine::NextFrame{};
    engine::Scene* scene = SceneManager::GetSceneByName(sceneName);
    if (!scene || !SceneManager::SetActiveScene(scene))
        throw ArgumentException("SceneManager.SetActiveScene failed: scene '" + sceneName + "' is not loaded.", "sceneName");
    if (onComplete) onComplete();
}

engine::Routine SceneHelper::LoadSceneAsync(std::string sceneName, LoadSceneMode mode, Action onComplete) {
    auto op = SceneManager::LoadSceneAsync(sceneName, mode);
    co_await op;
    // Adds one more frame after the load operation has finished. The name can be moved here
    // because this is its last use.
    co_await SetActiveScene(std::move(sceneName), std::move(onComplete));
}

engine::Routine SceneHelper::UnloadSceneAsync(std::string sceneName, bool isActive, Action onComplete) {
    auto op = SceneManager::UnloadSceneAsync(sceneName);
    co_await op;
    // A new scene is activated before the callback, so that onComplete already sees it as the
    // active one.
    if (isActive) ActivateLastLoaded();
    if (onComplete) onComplete();
}

}  // namespace vanta
