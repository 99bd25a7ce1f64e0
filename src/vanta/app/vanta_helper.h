// Application services: the persistent host object "__VANTA__" that carries the
// framework's per-frame components, the well-known folders, the application
// events (reload, quit, pause, focus, back key, screen size) and two scene
// utilities (render layer, grey-out).
//
// The static initialiser runs on first use of an operation or path (in practice
// the launch sequence touches it first). Event fields are plain statics, so
// assigning a handler does not create the host object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"

namespace vanta::engine {
class Material;
}  // namespace vanta::engine

namespace vanta::game {

// Forwards engine callbacks of the host object to VantaHelper's events.
class VantaBehaviour final : public engine::Behaviour {
public:
    static void BindType(engine::ComponentTypeBuilder<VantaBehaviour>& b);

protected:
    void Update() override;
    void OnApplicationQuit() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    // Screen size seen in the previous frame; -1 until the first frame.
    int m_LastWidth = -1;
    int m_LastHeight = -1;
};

// Makes its own scene object survive scene loads.
class DontDestroyOnLoadScript final : public engine::Behaviour {
public:
    static void BindType(engine::ComponentTypeBuilder<DontDestroyOnLoadScript>& b);

protected:
    void Awake() override;
};

// The material a graphic had before SetGray greyed it.
class MaterialStorage final : public engine::Component {
public:
    engine::ObjRef<engine::Material> material;
    // The graphic had no material of its own (it drew the default one); ungreying
    // gives it none again instead of pinning the default.
    bool usedDefault = false;

    static void BindType(engine::ComponentTypeBuilder<MaterialStorage>& b);
};

class VantaHelper {
public:
    static constexpr std::string_view version = "3.3.1";
    static constexpr std::string_view VantaAssetExtension = ".awb";
    static constexpr std::string_view VantaAssetIndexName = "VantaAssetIndex.awb";
    static constexpr std::string_view VantaKilnShadersName = "VantaKilnShaders.awb";
    static constexpr std::string_view HostObjectName = "__VANTA__";

    // Computed on every read from the folders the host sets on Application.
    static std::string persistentDataPath();
    static std::string dataPath();
    static std::string assetsPath();
    static std::string staticAssetsPath();
    static std::string staticAssetsIndexPath();

    static inline vanta::Event<std::int32_t, std::int32_t> onScreenSizeChanged;
    // Framework-internal resets, run before onReload (not visible to scripts).
    static inline vanta::Event<> onInternalReload;
    static inline vanta::Event<> onReload;
    static inline vanta::Event<> onAppQuit;
    static inline vanta::Event<bool> onAppPause;
    static inline vanta::Event<bool> onAppFocus;
    static inline vanta::Event<bool> onBackButtonPressed;

    // Where the view system answers the back key (UIViewRoot.OnBackButtonPressed):
    // it installs its handler here when it starts; true means a view handled the
    // key. Unset means "not handled". Asked before onBackButtonPressed is raised,
    // also when no script handler is set.
    static inline vanta::Delegate<bool()> backButtonHandler;

    // Adds a component of type T to the host object; null once the host is gone.
    template <class T>
    static T* CreateModule() {
        engine::SceneObject* host = vantaObject();
        return host ? host->AddComponent<T>() : nullptr;
    }

    // Raises onInternalReload then onReload in the next frame step; several calls
    // before that step reload once.
    static void Reload();
    // Sets the render layer of go and of every descendant, inactive ones included.
    static void SetLayer(engine::SceneObject* go, std::int32_t layer);
    // Greys (or restores) every UI graphic under root, inactive ones included.
    static void SetGray(engine::SceneObject* root, bool gray);
    // On the host component; null (nothing started) once it no longer exists.
    static engine::RoutineHandle StartRoutine(engine::Routine routine);
    static void StopRoutine(const engine::RoutineHandle& routine);

    // The host object and its forwarding component (null once destroyed).
    static engine::SceneObject* vantaObject();
    static VantaBehaviour* vantaBehaviour();
    static void EnsureInitialised();

    // Test support: destroys the host object, clears every event, the back-key
    // handler and the cached materials; the next use initialises again.
    static void ResetForTests();

private:
    static void Initialise();
};

}  // namespace vanta::game
