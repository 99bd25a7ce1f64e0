// The engine core list: the engine's own classes as scripts see them.
#include <string>

#include "platform/core/math.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/prefs.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/services/time.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_routine.h"
#include "vanta/script/render_bind.h"
#include "vanta/script/audio_bind.h"
#include "vanta/script/script_binders.h"
#include "vanta/script/script_internal.h"

namespace vanta::script {

namespace {

using namespace vanta::engine;
using lua::LuaState;

// Static facades have no instances; their class tables carry static members only.
struct TimeFacade {};
// These stay separate types because each one is the template argument that identifies its own
// class table.
struct ScreenFacade {};
struct ApplicationFacade {};
struct DebugFacade {};
struct ResourcesFacade {};
struct PrefsFacade {};

// Formats three numbers to two decimals behind a prefix, so an empty name with 1, 2.5 and 0 gives
// "(1.00, 2.50, 0.00)". Very large floats can need more than the 95 characters that fit; snprintf
// then cuts the text short but still terminates it.
std::string Text3(const char* name, float a, float b, float c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s(%.2f, %.2f, %.2f)", name, a, b, c);
    return buf;
}

void BindVector2(LuaState& s) {
    // Multiplication is registered for both operand orders, so v * 2 and 2 * v give the same
    // vector, while division only takes the number on the right. Equality compares the components
    // exactly, but the text shows two decimals: x values of 1.001 and 1.002 both print as 1.00 and
    // are still unequal.
    lua::ValueClass<Vector2>(s, "Vector2")
        .Ctor<>()
        .Ctor<float, float>().Args("x", "y")
        .Field("x", &Vector2::x)
        .Field("y", &Vector2::y)
        .Property("magnitude", &Vector2::magnitude)
        .Property("sqrMagnitude", &Vector2::sqrMagnitude)
        .Property("normalized", &Vector2::normalized)
        .StaticProperty("zero", [] { return Vector2::zero(); })
        .StaticProperty("one", [] { return Vector2(1, 1); })
        .StaticMethod("Dot", &Vector2::Dot).Args("a", "b")
        .StaticMethod("Distance", &Vector2::Distance).Args("a", "b")
        .Meta("__add", [](const Vector2& a, const Vector2& b) { return a + b; })
        .Meta("__sub", [](const Vector2& a, const Vector2& b) { return a - b; })
        .Meta("__unm", [](const Vector2& a) { return -a; })
        .Meta("__mul", [](const Vector2& a, float k) { return a * k; }, [](float k, const Vector2& a) { return a * k; })
        .Meta("__div", [](const Vector2& a, float k) { return a / k; })
        .Meta("__eq", [](const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; })
        .ToString([](const Vector2& v) {
            char buf[64];
            // The size passed here bounds the write, so a component with dozens of digits shortens
            // the text and does not overrun the buffer.
            std::snprintf(buf, sizeof buf, "(%.2f, %.2f)", v.x, v.y);
            return std::string(buf);
        });
}

void BindVector3(LuaState& s) {
    // The third component may be left out, so Vector3(1, 2) gives (1, 2, 0). A factory is used
    // because it can fill in the missing argument, which the fixed constructor form used for
    // Vector2 has no place for.
    lua::ValueClass<Vector3>(s, "Vector3")
        .Ctor<>()
        .Factory([](float x, float y, std::optional<float> z) { return Vector3(x, y, z.value_or(0.0f)); }).Args("x", "y", "z")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Property("magnitude", &Vector3::magnitude)
        .Property("sqrMagnitude", &Vector3::sqrMagnitude)
        .Property("normalized", &Vector3::normalized)
        .StaticProperty("zero", [] { return Vector3::zero(); })
        .StaticProperty("one", [] { return Vector3::one(); })
        .StaticProperty("up", [] { return Vector3::up(); })
        .StaticProperty("right", [] { return Vector3::right(); })
        .StaticProperty("forward", [] { return Vector3::forward(); })
        .StaticMethod("Dot", &Vector3::Dot).Args("a", "b")
        .StaticMethod("Distance", &Vector3::Distance).Args("a", "b")
        .Meta("__add", [](const Vector3& a, const Vector3& b) { return a + b; })
        .Meta("__sub", [](const Vector3& a, const Vector3& b) { return a - b; })
        .Meta("__unm", [](const Vector3& a) { return -a; })
        .Meta("__mul", [](const Vector3& a, float k) { return a * k; }, [](float k, const Vector3& a) { return a * k; })
        .Meta("__div", [](const Vector3& a, float k) { return a / k; })
        .Meta("__eq", [](const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; })
        .ToString([](const Vector3& v) { return Text3("", v.x, v.y, v.z); });
}

void BindQuaternion(LuaState& s) {
    // Euler takes either three numbers or one Vector3, registered under the same name with
    // separate argument lists. The product also has two forms: with a quaternion on the right it
    // combines rotations, and with a Vector3 there it rotates the vector. The quaternion must be
    // on the left in both, as no form with the vector first is registered.
    lua::ValueClass<Quaternion>(s, "Quaternion")
        .Ctor<>()
        .Ctor<float, float, float, float>().Args("x", "y", "z", "w")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Property("eulerAngles", [](const Quaternion& q) { return q.eulerAngles(); })
        .StaticProperty("identity", [] { return Quaternion::identity(); })
        .StaticMethod("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); }).Args("x", "y", "z")
        .StaticMethod("Euler", [](Vector3 e) { return Quaternion::Euler(e); }).Args("euler")
        .StaticMethod("AngleAxis", &Quaternion::AngleAxis).Args("angle", "axis")
        .StaticMethod("Inverse", &Quaternion::Inverse).Args("rotation")
        .Meta("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; },
              [](const Quaternion& a, const Vector3& v) { return a * v; });
}

void BindColor(LuaState& s) {
    // Alpha defaults to 1, so Color(1, 0, 0) is opaque red. Black and clear share zero colour
    // channels and differ only in alpha, which the equality below compares too, so they are not
    // equal.
    lua::ValueClass<Color>(s, "Color")
        .Ctor<>()
        .Factory([](float r, float g, float b, std::optional<float> a) { return Color(r, g, b, a.value_or(1.0f)); })
        .Args("r", "g", "b", "a")
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .StaticProperty("white", [] { return Color::white(); })
        .StaticProperty("black", [] { return Color(0, 0, 0, 1); })
        .StaticProperty("clear", [] { return Color(0, 0, 0, 0); })
        .Meta("__eq", [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; })
        .ToString([](const Color& c) {
            char buf[96];
            // Three decimals are shown here against two for the vectors; opaque red reads
            // "RGBA(1.000, 0.000, 0.000, 1.000)". Scripts that match on this text depend on the
            // exact format.
            std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
            return std::string(buf);
        });
}

void BindObject(LuaState& s) {
    // The destroying and keeping calls are static and take the object as an argument, forwarding
    // to Engine even when it is null. Only Instantiate checks its argument first.
    lua::Class<Object>(s, "Object")
        .Property("name", [](const Object& o) { return o.name(); }, [](Object& o, std::string n) { o.set_name(std::move(n)); })
        .Method("GetInstanceID", &Object::GetInstanceID)
        .StaticMethod("Destroy", [](Object* o) { Engine::Destroy(o); }).Args("obj")
        .StaticMethod("DestroyImmediate", [](Object* o) { Engine::DestroyImmediate(o); }).Args("obj")
        .StaticMethod("DontDestroyOnLoad", [](Object* o) { Engine::DontDestroyOnLoad(o); }).Args("target")
        .StaticMethod("Instantiate", [](SceneObject* original) {
            // Checked before the engine is called, so the script gets an error that names the
            // argument. The form with a parent repeats the check because each lambda is a separate
            // overload.
            if (!original) throw ArgumentNullException("original", "The object you want to instantiate is null.");
            return Engine::Instantiate(original);
        }, [](SceneObject* original, Transform* parent) {
            if (!original) throw ArgumentNullException("original", "The object you want to instantiate is null.");
            // Only the original is checked; a null parent is passed on for the engine to
            // interpret.
            return Engine::Instantiate(original, parent);
        }).Args("original", "parent");
}

void BindSceneObject(LuaState& s) {
    // An omitted name calls Create without arguments, leaving the default name to the engine;
    // passing an empty string is a different call. Properties registered with one accessor, such
    // as activeSelf, can only be read, so scripts change that state through SetActive.
    lua::Class<SceneObject>(s, "SceneObject")
        .Base<Object>()
        .Factory([](std::optional<std::string> name) { return name ? SceneObject::Create(std::move(*name)) : SceneObject::Create(); })
        .Args("name")
        .Property("transform", &SceneObject::transform)
        .Property("activeSelf", &SceneObject::activeSelf)
        .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
        .Property("layer", &SceneObject::layer, &SceneObject::set_layer)
        .Property("tag", [](const SceneObject& o) { return o.tag(); }, [](SceneObject& o, std::string t) { o.set_tag(std::move(t)); })
        .Property("componentCount", &SceneObject::componentCount)
        .Method("SetActive", &SceneObject::SetActive).Args("value")
        .Method("CompareTag", &SceneObject::CompareTag).Args("tag")
        .Method("GetComponentAt", &SceneObject::GetComponentAt).Args("index");
}

void BindComponent(LuaState& s) {
    // The tag has no setter here, unlike on SceneObject, so a script changes it through the
    // component's sceneObject.
    lua::Class<Component>(s, "Component")
        .Base<Object>()
        .Property("sceneObject", &Component::sceneObject)
        .Property("transform", &Component::transform)
        .Property("tag", [](const Component& c) { return c.tag(); })
        .Method("CompareTag", &Component::CompareTag).Args("tag");
}

void BindTransform(LuaState& s) {
    // The parent can be changed in two ways: assigning the property goes through set_parent, while
    // the SetParent method can also carry the worldPositionStays flag. World and local forms of
    // position and rotation are both writable, but lossyScale has only a getter, so scale is set
    // through localScale. Translate and Rotate are wrapped in lambdas that fix the single-vector
    // form.
    lua::Class<Transform>(s, "Transform")
        .Base<Component>()
        .Property("position", &Transform::position, &Transform::set_position)
        .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
        .Property("rotation", &Transform::rotation, &Transform::set_rotation)
        .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
        .Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles)
        .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles)
        .Property("localScale", &Transform::localScale, &Transform::set_localScale)
        .Property("lossyScale", &Transform::lossyScale)
        .Property("parent", &Transform::parent, [](Transform& t, Transform* p) { t.set_parent(p); })
        .Property("root", &Transform::root)
        .Property("childCount", &Transform::childCount)
        .Method("GetChild", &Transform::GetChild).Args("index")
        .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
        // SetParent(p, nil) keeps nil's false: two forms, not an optional flag.
        .Method("SetParent", [](Transform& t, Transform* p) { t.SetParent(p); },
                [](Transform& t, Transform* p, bool stays) { t.SetParent(p, stays); })
        .Args("parent", "worldPositionStays")
        .Method("Translate", [](Transform& t, Vector3 d) { t.Translate(d); }).Args("translation")
        .Method("Rotate", [](Transform& t, Vector3 e) { t.Rotate(e); }).Args("eulers")
        .Method("TransformPoint", &Transform::TransformPoint).Args("position")
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint).Args("position");
}

void BindBehaviour(LuaState& s) {
    // The base is Component, so scripts also reach the members bound there, such as transform. The
    // routine calls are bound directly to member functions, which leaves converting a script's
    // routine argument to the binding layer.
    lua::Class<Behaviour>(s, "Behaviour")
        .Base<Component>()
        .Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled)
        .Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
        .Method("StartRoutine", &Behaviour::StartRoutine).Args("routine")
        .Method("StopRoutine", &Behaviour::StopRoutine).Args("routine")
        .Method("StopAllRoutines", &Behaviour::StopAllRoutines);
}

void BindRoutineHandle(LuaState& s) {
    // No constructor or factory is registered, so a script obtains a handle from a call that
    // returns one and can only query it. Stopping a routine goes through Behaviour instead.
    lua::ValueClass<RoutineHandle>(s, "RoutineHandle")
        .Property("isDone", &RoutineHandle::isDone)
        .Property("isRunning", &RoutineHandle::isRunning)
        .Property("failed", &RoutineHandle::failed);
}

void BindTextAsset(LuaState& s) {
    // Both properties have only getters, so scripts can read the content but cannot assign new
    // content to the asset.
    lua::Class<TextAsset>(s, "TextAsset")
        .Base<Object>()
        .Property("text", &TextAsset::text)
        .Property("bytes", [](const TextAsset& t) { return t.bytes(); });
}

void BindTime(LuaState& s) {
    // Only timeScale has a setter; the clock values and the frame count are read-only. Since the
    // properties call the Time functions on each access, a script that wants one fixed value
    // should copy it into a local.
    lua::Class<TimeFacade>(s, "Time")
        .StaticProperty("time", &Time::time)
        .StaticProperty("deltaTime", &Time::deltaTime)
        .StaticProperty("unscaledTime", &Time::unscaledTime)
        .StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime)
        .StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale)
        .StaticProperty("frameCount", &Time::frameCount)
        .StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup);
}

void BindScreen(LuaState& s) {
    // Registered next to Screen because currentResolution hands a value of this type to scripts,
    // which need the field names to read it.
    lua::ValueClass<Resolution>(s, "Resolution")
        .Field("width", &Resolution::width)
        .Field("height", &Resolution::height)
        .Field("refreshRate", &Resolution::refreshRate);
    // Width and height have no setters: a script changes the size through SetResolution, which
    // takes both together with the full-screen flag.
    lua::Class<ScreenFacade>(s, "Screen")
        .StaticProperty("width", &Screen::width)
        .StaticProperty("height", &Screen::height)
        .StaticProperty("dpi", &Screen::dpi)
        .StaticProperty("fullScreen", &Screen::fullScreen, &Screen::set_fullScreen)
        .StaticProperty("currentResolution", &Screen::currentResolution)
        .StaticMethod("SetResolution", [](int w, int h, bool full, std::optional<int> rate) {
            // Only the refresh rate is optional, so SetResolution(1280, 720, true) forwards a rate
            // of 0.
            Screen::SetResolution(w, h, full, rate.value_or(0));
        }).Args("width", "height", "fullScreen", "preferredRefreshRate");
}

void BindApplication(LuaState& s) {
    // The platform is handed over as its name, so scripts compare it with text and not with an
    // enum value. The target frame rate is the only writable property in this table.
    lua::Class<ApplicationFacade>(s, "Application")
        .StaticProperty("version", [] { return Application::version(); })
        .StaticProperty("platform", [] { return std::string(RuntimePlatformName(Application::platform())); })
        .StaticProperty("isMobilePlatform", &Application::isMobilePlatform)
        .StaticProperty("persistentDataPath", [] { return Application::persistentDataPath(); })
        .StaticProperty("deviceModel", [] { return Application::deviceModel(); })
        .StaticProperty("deviceUniqueIdentifier", [] { return Application::deviceUniqueIdentifier(); })
        .StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::set_targetFrameRate)
        .StaticProperty("isFocused", &Application::isFocused)
        .StaticProperty("isPaused", &Application::isPaused)
        .StaticMethod("Quit", [](std::optional<int> code) { Application::Quit(code.value_or(0)); }).Args("exitCode");
}

// Named keys are listed one by one, while digits, letters and mouse buttons are generated from
// their first enumerator. The loops therefore depend on each of those runs being consecutive in
// KeyCode; a gap or reordering would silently bind names to the wrong keys.
void BindKeyCode(LuaState& s) {
    lua::Enum<KeyCode> e(s, "KeyCode");
    e.Value("None", KeyCode::None)
        .Value("Backspace", KeyCode::Backspace)
        .Value("Tab", KeyCode::Tab)
        .Value("Return", KeyCode::Return)
        .Value("Escape", KeyCode::Escape)
        .Value("Space", KeyCode::Space)
        .Value("Delete", KeyCode::Delete)
        .Value("UpArrow", KeyCode::UpArrow)
        .Value("DownArrow", KeyCode::DownArrow)
        .Value("RightArrow", KeyCode::RightArrow)
        .Value("LeftArrow", KeyCode::LeftArrow)
        .Value("Menu", KeyCode::Menu);
    // With i = 3 this registers "Alpha3" as Alpha0 + 3. The prefix is needed for scripts to use
    // dot access, since a bare digit is not a valid Lua identifier.
    for (int i = 0; i <= 9; ++i)
        e.Value("Alpha" + std::to_string(i), static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + i));
    // With i = 2 the name is 'A' + 2, which is "C", and the value is KeyCode::A + 2. The character
    // arithmetic also relies on the letters being adjacent, as they are in ASCII.
    for (int i = 0; i < 26; ++i) e.Value(std::string(1, char('A' + i)), static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i));
    // The bound is inclusive, so seven names are registered, "Mouse0" to "Mouse6".
    for (int i = 0; i <= 6; ++i)
        e.Value("Mouse" + std::to_string(i), static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + i));
}

void BindInput(LuaState& s) {
    // Bound together with Touch, whose phase field carries one of these values; without the enum
    // table a script would have no names to compare that field with.
    lua::Enum<TouchPhase>(s, "TouchPhase")
        .Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
    // The members are bound as fields of a value, so a touch describes one moment and a script
    // fetches it again through GetTouch to see newer data.
    lua::ValueClass<Touch>(s, "Touch")
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("rawPosition", &Touch::rawPosition)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("deltaTime", &Touch::deltaTime)
        .Field("tapCount", &Touch::tapCount)
        .Field("phase", &Touch::phase);
    // Keys and mouse buttons each come as three queries: held, pressed down and released.
    // Everything here is read-only except multiTouchEnabled.
    lua::Class<InputFacade>(s, "Input")
        .StaticMethod("GetKey", &Input::GetKey).Args("key")
        .StaticMethod("GetKeyDown", &Input::GetKeyDown).Args("key")
        .StaticMethod("GetKeyUp", &Input::GetKeyUp).Args("key")
        .StaticMethod("GetMouseButton", &Input::GetMouseButton).Args("button")
        .StaticMethod("GetMouseButtonDown", &Input::GetMouseButtonDown).Args("button")
        .StaticMethod("GetMouseButtonUp", &Input::GetMouseButtonUp).Args("button")
        .StaticMethod("GetTouch", &Input::GetTouch).Args("index")
        .StaticProperty("anyKey", &Input::anyKey)
        .StaticProperty("anyKeyDown", &Input::anyKeyDown)
        .StaticProperty("mousePosition", &Input::mousePosition)
        .StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta)
        .StaticProperty("touchCount", &Input::touchCount)
        .StaticProperty("multiTouchEnabled", &Input::multiTouchEnabled, &Input::set_multiTouchEnabled);
}

void BindDebug(LuaState& s) {
    // The three log calls take one message each, so a script joins its values into a single string
    // before calling.
    lua::Class<DebugFacade>(s, "Debug")
        .StaticMethod("Log", [](std::string_view m) { Log::Info(m); }).Args("message")
        .StaticMethod("LogWarning", [](std::string_view m) { Log::Warning(m); }).Args("message")
        .StaticMethod("LogError", [](std::string_view m) { Log::Error(m); }).Args("message")
        .StaticMethod("Assert", [](bool condition, std::optional<std::string_view> m) {
            // The message is used only when the condition is false, but Lua evaluates arguments
            // before the call, so a costly message is built even when the assertion holds.
            if (!condition) Log::Assert(m.value_or("Assertion failed"));
        }).Args("condition", "message");
}

void BindResources(LuaState& s) {
    // Load returns whatever Resources::Load finds for the path, while LoadText asks for a
    // TextAsset and returns only its text, which spares the script the asset object.
    lua::Class<ResourcesFacade>(s, "Resources")
        .StaticMethod("Load", [](std::string_view path) { return Resources::Load(path); }).Args("path")
        .StaticMethod("LoadText", [](std::string_view path) -> std::optional<std::string> {
            auto* t = Resources::Load<TextAsset>(path);
            // A missing asset gives an empty optional, whereas an asset without text gives an
            // empty string, so the two cases stay distinct for the caller.
            if (!t) return std::nullopt;
            return t->text();
        }).Args("path");
}

void BindPrefs(LuaState& s) {
    // Each getter takes an optional default, with 0, 0.0 or an empty string standing in when it is
    // left out. A result of 0 can therefore mean a stored zero or an absent key; HasKey tells them
    // apart.
    lua::Class<PrefsFacade>(s, "Prefs")
        .StaticMethod("GetInt", [](std::string_view k, std::optional<int> d) { return Prefs::GetInt(k, d.value_or(0)); })
        .Args("key", "defaultValue")
        .StaticMethod("SetInt", &Prefs::SetInt).Args("key", "value")
        .StaticMethod("GetFloat", [](std::string_view k, std::optional<float> d) { return Prefs::GetFloat(k, d.value_or(0.0f)); })
        .Args("key", "defaultValue")
        .StaticMethod("SetFloat", &Prefs::SetFloat).Args("key", "value")
        .StaticMethod("GetString", [](std::string_view k, std::optional<std::string_view> d) {
            // The fallback is an empty view, so a script that omits the default passes empty text,
            // not a null marker.
            return Prefs::GetString(k, d.value_or(std::string_view()));
        }).Args("key", "defaultValue")
        .StaticMethod("SetString", &Prefs::SetString).Args("key", "value")
        .StaticMethod("HasKey", &Prefs::HasKey).Args("key")
        .StaticMethod("DeleteKey", &Prefs::DeleteKey).Args("key")
        .StaticMethod("Save", &Prefs::Save);
}

}  // namespace

// Collects the binders into the list that the registration runs. Those defined above have internal
// linkage, so a new one takes effect only once its address is added here. The name "engine core"
// also becomes the group title "Engine core" in the generated reference.
lua::BinderList EngineCoreList() {
    // The order puts base classes ahead of the classes that name them: Object comes before
    // SceneObject and Component, Component before Transform and Behaviour, and Behaviour before
    // the audio source and listener. Keep that when inserting a binder. AudioManager is left out
    // because it belongs to the framework list.
    return {kEngineCoreListOrder,
            "engine core",
            {&BindVector2, &BindVector3, &BindQuaternion, &BindColor, &BindObject, &BindSceneObject, &BindComponent,
             &BindTransform, &BindBehaviour, &BindRoutineHandle, &BindTextAsset, &BindAudioClip, &BindAudioSource,
             &BindAudioListener, &BindTime, &BindScreen,
             &BindApplication, &BindKeyCode, &BindInput, &BindDebug, &BindResources, &BindPrefs,
             // The renderer's classes (render_bind.cpp).
             &BindRenderValues, &BindComponentLookup, &BindTexture, &BindShader, &BindMaterial, &BindMesh, &BindSprite,
             &BindCamera, &BindRenderer, &BindLineRenderers, &BindParticleSystem, &BindAnimator, &BindPhysics}};
}

}  // namespace vanta::script
