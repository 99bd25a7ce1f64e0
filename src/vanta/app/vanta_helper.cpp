/*
 * Keeps one host object alive for the whole run and builds it on the first call that needs it. The
 * component on that host turns engine callbacks into the static events, checking screen size and
 * the back key once per frame. All other state sits in one structure reached through S(), whose
 * object handles read null once their target is destroyed. SetGray leaves a storage component on
 * each graphic it changes, and the later restoring call depends on finding it there.
 */
#include "vanta/app/vanta_helper.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/engine/services/application.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/engine.h"
#include "platform/ui/graphic.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/objects/transform.h"
#include "vanta/app/scheduler.h"
#include "platform/core/test_resets.h"

namespace vanta::game {

using engine::Engine;
using ui::Graphic;
using engine::Material;
using engine::ObjRef;
using engine::SceneObject;

namespace {

constexpr std::string_view kGrayMaterialPath = "Materials/UIDefaultGray";
constexpr std::string_view kGrayEtc1MaterialPath = "Materials/UIDefaultGrayETC1";
constexpr std::string_view kDefaultShader = "UI/Default";
constexpr std::string_view kDefaultEtc1Shader = "UI/DefaultETC1";

struct State {
    bool initialised = false;
    ObjRef<SceneObject> m_VantaObject;
    ObjRef<VantaBehaviour> m_VantaBehaviour;
    ObjRef<Material> m_GrayMaterial;
    ObjRef<Material> m_GrayEtc1Material;
    // Shared by SetGray calls to avoid a new allocation each time; it holds nothing between calls.
    std::vector<Graphic*> s_TmpGraphics;
    // Created once, so Reload twice before the next step schedules one run.
    Action reloadAction;
};

// Built on the first call, so it is ready even for code that runs during the static initialisation
// of another source file.
State& S() {
    static State s;
    return s;
}

void CreateFolder(const std::string& path) {
    // With an error code the call reports failure instead of throwing, so start-up goes on without
    // the folder. A folder that exists already is not an error.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) engine::Log::Error("VantaHelper: cannot create folder " + path + ": " + ec.message());
}

// Empties the scratch list however SetGray leaves.
struct ScratchGuard {
    std::vector<Graphic*>& list;
    ~ScratchGuard() { list.clear(); }
};

}  // namespace

// ---- components ----

void VantaBehaviour::BindType(engine::ComponentTypeBuilder<VantaBehaviour>& b) {
    b.Name("VantaBehaviour").Base<engine::Behaviour>();
}

void VantaBehaviour::Update() {
    int w = engine::Screen::width(), h = engine::Screen::height();
    // The first frame only records the size: from -1 to 1280x720 raises nothing, while a later
    // change to 720x1280 raises the event once.
    bool resized = m_LastWidth >= 0 && (w != m_LastWidth || h != m_LastHeight);
    // Stored before the handlers run, so a handler that throws does not get the same change again
    // in the next frame.
    m_LastWidth = w;
    m_LastHeight = h;
    if (resized) {
        try {
            VantaHelper::onScreenSizeChanged(w, h);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);  // the back key below still gets its turn
        }
    }

    if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) {
        // The views come first, whether or not a script listens.
        bool handled = false;
        if (VantaHelper::backButtonHandler) handled = VantaHelper::backButtonHandler();
        // Raised even when a view has used the key, so listeners have to look at the argument
        // before acting on it.
        VantaHelper::onBackButtonPressed(handled);
    }
}

void VantaBehaviour::OnApplicationQuit() { VantaHelper::onAppQuit(); }
void VantaBehaviour::OnApplicationPause(bool paused) { VantaHelper::onAppPause(paused); }
void VantaBehaviour::OnApplicationFocus(bool focused) { VantaHelper::onAppFocus(focused); }

void DontDestroyOnLoadScript::BindType(engine::ComponentTypeBuilder<DontDestroyOnLoadScript>& b) {
    b.Name("DontDestroyOnLoadScript").Base<engine::Behaviour>();
}

void DontDestroyOnLoadScript::Awake() { Engine::DontDestroyOnLoad(sceneObject()); }

void MaterialStorage::BindType(engine::ComponentTypeBuilder<MaterialStorage>& b) {
    b.Name("MaterialStorage").Field("material", &MaterialStorage::material).Field("usedDefault", &MaterialStorage::usedDefault);
}

// ---- paths ----

std::string VantaHelper::persistentDataPath() { return engine::Application::persistentDataPath(); }
std::string VantaHelper::dataPath() { return persistentDataPath() + "/data"; }
// Has no trailing slash. Assets::LoadBytes counts on that when it matches this prefix and then
// expects a "/" right after it.
std::string VantaHelper::assetsPath() { return persistentDataPath() + "/assets"; }
std::string VantaHelper::staticAssetsPath() { return engine::Application::packagePath() + "/StaticAssets"; }
std::string VantaHelper::staticAssetsIndexPath() { return staticAssetsPath() + "/PxPkgAssets.dat"; }

// ---- initialisation ----

void VantaHelper::EnsureInitialised() {
    if (!S().initialised) Initialise();
}

void VantaHelper::Initialise() {
    State& s = S();
    // Set before the work below: CreateModule comes back through vantaObject and
    // EnsureInitialised, which would otherwise call Initialise again without end.
    s.initialised = true;

    if (engine::Application::persistentDataPath().empty()) {
        // Without a persistent folder the paths would point at the file system root.
        engine::Log::Warning("VantaHelper: no persistent data folder set; data and asset folders not created.");
    } else {
        CreateFolder(dataPath());
        CreateFolder(assetsPath());
    }

    SceneObject* host = nullptr;
    if (auto* tmpl = engine::Resources::Load<SceneObject>(HostObjectName)) {
        host = Engine::Instantiate(tmpl);
        host->set_name(std::string(HostObjectName));
    } else {
        host = SceneObject::Create(std::string(HostObjectName));  // no template: an empty host is normal
    }
    // Has to be stored before CreateModule, which fetches the host through vantaObject and would
    // get null and add no component.
    s.m_VantaObject = host;
    Engine::DontDestroyOnLoad(host);
    s.m_VantaBehaviour = CreateModule<VantaBehaviour>();
}

SceneObject* VantaHelper::vantaObject() {
    EnsureInitialised();
    // Null once the host is destroyed. It is not made again, because the initialised flag stays
    // set until ResetForTests.
    return S().m_VantaObject.get();
}

VantaBehaviour* VantaHelper::vantaBehaviour() {
    EnsureInitialised();
    return S().m_VantaBehaviour.get();
}

// ---- operations ----

void VantaHelper::Reload() {
    EnsureInitialised();
    State& s = S();
    if (!s.reloadAction) {
        // Captures nothing and reads the events when it runs, so handlers added between Reload and
        // the next step are called too.
        s.reloadAction = [] {
            onInternalReload();
            onReload();
        };
    }
    Scheduler::Timeout(s.reloadAction);
}

void VantaHelper::SetLayer(SceneObject* go, std::int32_t layer) {
    if (!go) throw ArgumentNullException("go");
    EnsureInitialised();
    // An explicit stack replaces recursion, so a deep hierarchy cannot exhaust the call stack. For
    // a root with children A and B the order is root, B, A, which is harmless because each object
    // gets the same layer.
    std::vector<engine::Transform*> stack{go->transform()};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        t->sceneObject()->set_layer(layer);
        for (engine::Transform* child : t->children()) stack.push_back(child);
    }
}

void VantaHelper::SetGray(SceneObject* root, bool gray) {
    if (!root) throw ArgumentNullException("root");
    EnsureInitialised();
    State& s = S();
    auto& list = s.s_TmpGraphics;
    ScratchGuard guard{list};
    root->GetComponentsInChildren<Graphic>(list, true);

    if (!gray) {
        for (Graphic* g : list) {
            auto* storage = g->sceneObject()->GetComponent<MaterialStorage>();
            // No storage means SetGray did not grey this graphic, so its material is left alone.
            if (!storage) continue;
            g->set_material(storage->usedDefault ? nullptr : storage->material.get());
            // Removed at once, so that greying again in the same frame does not take the graphic
            // for one that is still grey.
            Engine::DestroyImmediate(storage);
        }
        return;
    }

    // Loaded on first need and kept. A material that was destroyed or failed to load reads as null
    // here and is tried again on the next call.
    if (!s.m_GrayMaterial || !s.m_GrayEtc1Material) {
        if (!s.m_GrayMaterial) s.m_GrayMaterial = engine::Resources::Load<Material>(kGrayMaterialPath);
        if (!s.m_GrayEtc1Material) s.m_GrayEtc1Material = engine::Resources::Load<Material>(kGrayEtc1MaterialPath);
    }
    for (Graphic* g : list) {
        SceneObject* obj = g->sceneObject();
        if (obj->GetComponent<MaterialStorage>()) continue;  // greyed already
        Material* current = g->material();
        if (!current || !current->shader()) continue;
        // Only graphics drawn with one of the two stock shaders are greyed; one with a custom
        // shader keeps its look and gets no storage.
        const std::string& shader = current->shader()->name();
        Material* grey = nullptr;
        if (shader == kDefaultShader)
            grey = s.m_GrayMaterial.get();
        else if (shader == kDefaultEtc1Shader)
            grey = s.m_GrayEtc1Material.get();
        else
            continue;
        if (!grey) {
            // Assigning null would reset the graphic to the default material, not grey it.
            engine::Log::Warning(std::string("VantaHelper.SetGray: built-in material ") +
                                 std::string(shader == kDefaultShader ? kGrayMaterialPath : kGrayEtc1MaterialPath) +
                                 " is missing.");
            continue;
        }
        // Has to be read before set_material, after which the assigned material is the grey one.
        bool usedDefault = g->assignedMaterial() == nullptr;
        g->set_material(grey);
        auto* storage = obj->AddComponent<MaterialStorage>();
        storage->material = current;
        storage->usedDefault = usedDefault;
    }
}

engine::RoutineHandle VantaHelper::StartRoutine(engine::Routine routine) {
    VantaBehaviour* host = vantaBehaviour();
    // The routine is dropped without having started.
    if (!host) return nullptr;
    return host->StartRoutine(std::move(routine));
}

void VantaHelper::StopRoutine(const engine::RoutineHandle& routine) {
    VantaBehaviour* host = vantaBehaviour();
    if (host) host->StopRoutine(routine);
}

void VantaHelper::ResetForTests() {
    State& s = S();
    // Destroyed while the handle still exists; the assignment below forgets it and clears the
    // initialised flag, so the next use builds a new host.
    if (SceneObject* host = s.m_VantaObject.get()) Engine::DestroyImmediate(host);
    s = State{};
    onScreenSizeChanged.Clear();
    onInternalReload.Clear();
    onReload.Clear();
    onAppQuit.Clear();
    onAppPause.Clear();
    onAppFocus.Clear();
    onBackButtonPressed.Clear();
    backButtonHandler = nullptr;
}

namespace {
// The variable exists only for its initialiser, which registers the reset during static
// initialisation.
[[maybe_unused]] const bool kTestReset = TestResets::Add("VantaHelper", 300, &VantaHelper::ResetForTests);
}  // namespace

}  // namespace vanta::game
