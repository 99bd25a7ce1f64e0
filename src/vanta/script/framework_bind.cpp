// The framework list: the framework classes scripts see, in registration order.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/objects/scene_object.h"
#include "platform/lua/general/general_bind.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_routine.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/time_helper.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/pool/disposable.h"
#include "vanta/data/file_helper.h"
#include "vanta/locale/language.h"
#include "vanta/locale/locale.h"
#include "vanta/script/assets_bind.h"
#include "vanta/script/audio_bind.h"
#include "vanta/script/script_binders.h"
#include "vanta/script/script_internal.h"
#include "vanta/script/ui_sprite_bind.h"
#include "vanta/script/tween_bind.h"
#include "vanta/script/ui_events_bind.h"
#include "vanta/script/ui_bind.h"

namespace vanta::script {

namespace {

using lua::LuaState;

// Binds the framework's classes to Lua and assembles the complete set of binder lists. Each Bind
// function opens a lua::Class under its script name and chains members onto it; FrameworkList puts
// these functions in registration order, BinderLists joins them with the engine and extension
// lists, and Install hands that function to VantaLua. The empty facade structs serve only as
// distinct C++ types for script classes that have nothing but static members. The scheduler and
// its proxy share one set of wrappers, which differ only in whether a self argument comes first.
struct FileHelperFacade {};
struct LanguageFacade {};
struct LocaleFacade {};
struct VantaHelperFacade {};
struct TimeHelperFacade {};

void BindFileHelper(LuaState& s) {
    lua::Class<FileHelperFacade>(s, "Vanta.FileHelper")
        .StaticMethod("ReadBytes", &FileHelper::ReadBytes).Args("path")
        .StaticMethod("ReadString", &FileHelper::ReadString).Args("path")
        .StaticMethod("WriteBytes", [](const std::string& path, const std::optional<Bytes>& data) {
            // A nil from the script arrives as an empty optional and is passed on as a null
            // pointer. Otherwise the pointer leads into this call's own argument, so it is good
            // only until the lambda returns.
            FileHelper::WriteBytes(path, data ? &*data : nullptr);
        }).Args("path", "data")
        .StaticMethod("WriteString", [](const std::string& path, std::string_view content) { FileHelper::WriteString(path, content); })
        .Args("path", "content")
        .StaticMethod("AppendText", [](const std::string& path, std::string_view content) { FileHelper::AppendText(path, content); })
        .Args("path", "content")
        // A Lua string names a file; a table of byte values is a buffer.
        .StaticMethod("GetMD5Hash", [](const std::string& path) { return FileHelper::GetMD5Hash(path); }).Args("path")
        .StaticMethod("GetMD5Hash", [](const std::vector<std::uint8_t>& data) { return FileHelper::GetMD5Hash(&data); }).Args("buffer: integer[]");
}

void BindLanguage(LuaState& s) {
    lua::Class<LanguageFacade> c(s, "Vanta.Language");
    // One constant per entry, named after the language and holding its code as a string of its
    // own. An entry added to Language::all() shows up in scripts without a change here.
    for (const Language::Entry& e : Language::all()) c.Constant(e.name, std::string(e.code));
}

void BindLocale(LuaState& s) {
    // GetText is bound as a raw function because it takes a variable number of arguments after the
    // key; its parameter and result text is therefore written out by hand.
    lua::Class<LocaleFacade>(s, "Vanta.Locale")
        .StaticProperty("language", [] { return Locale::language(); },
                        [](std::optional<std::string> code) {
                            // Assigning nil to Locale.language reaches set_language as nullopt,
                            // which keeps it distinct from an empty string. The view points into
                            // code, which lives until the call returns.
                            Locale::set_language(code ? std::optional<std::string_view>(*code) : std::nullopt);
                        })
        .StaticMethod("Load", [](std::string_view language, const std::vector<std::string>& files) { Locale::Load(language, files); })
        .Args("language", "files")
        .StaticMethod("Set", [](std::string_view language, const std::optional<std::unordered_map<std::string, std::string>>& data) {
            // With nil for data the table stays empty, and Set still runs with it for the given
            // language.
            Locale::Table t;
            if (data)
                for (const auto& [k, v] : *data) t[k] = v;
            Locale::Set(language, std::move(t));
        }).Args("language", "data")
        .RawStaticMethod("GetText", &LocaleGetText).Args("key: string", "...: any").Returns("string")
        .StaticEvent("onLocalized", Locale::onLocalized);
}

void BindDisposable(LuaState& s) { lua::Class<Disposable>(s, "Vanta.Disposable").Method("Dispose", [](Disposable& d) { d.Dispose(); }); }

// Vanta.Scheduler's static calls through an object, so that one overload set
// (Scheduling below) serves it and every Scheduler.Proxy.
struct GlobalScheduler {
    // The arguments are forwarded as they come, so overloads are resolved by Scheduler itself and
    // moved actions stay moves.
    template <class... A>
    std::int32_t Update(A&&... a) { return Scheduler::Update(std::forward<A>(a)...); }
    template <class... A>
    std::int32_t Timeout(A&&... a) { return Scheduler::Timeout(std::forward<A>(a)...); }
    template <class... A>
    std::int32_t Interval(A&&... a) { return Scheduler::Interval(std::forward<A>(a)...); }
    // The forwarding reference keeps whether the argument is an lvalue and const, which decides
    // the overload: RemoveId hands over a modifiable int32 lvalue, RemoveAction a const Action.
    // Taking the parameter by value or by const reference could select another one.
    template <class A>
    bool Remove(A&& a) { return Scheduler::Remove(std::forward<A>(a)); }
    void RemoveAll() { Scheduler::RemoveAll(); }
};
// Chosen when the Self pack is empty, since On(self...) then expands to On(). The object has no
// fields, so sharing one instance among all calls costs nothing and carries no state.
GlobalScheduler& On() {
    static GlobalScheduler global;
    return global;
}
// Chosen when the pack holds a proxy: the call goes to that very proxy, not to a copy.
Scheduler::Proxy& On(Scheduler::Proxy& p) { return p; }

// The scheduling calls: static functions for Vanta.Scheduler (no Self), methods
// for Scheduler.Proxy (Self = Proxy). Left-out values are the scheduler's
// defaults (repeat 0 = without end, no delay, scaled time).
template <class... Self>
struct Scheduling {
    // For Vanta.Scheduler the pack is empty and the signature starts with the action; for the
    // proxy it starts with Proxy&. An absent repeat becomes 0, so Update(f) runs without end.
    static std::int32_t Update(Self&... self, Action action, std::optional<std::int32_t> repeat) {
        return On(self...).Update(std::move(action), repeat.value_or(0));
    }
    // Timeout(f) becomes Timeout(f, 0, false), and Timeout(f, 2, true) waits two seconds of
    // unscaled time.
    static std::int32_t Timeout(Self&... self, Action action, std::optional<float> delay, std::optional<bool> ignoreTimeScale) {
        return On(self...).Timeout(std::move(action), delay.value_or(0.0f), ignoreTimeScale.value_or(false));
    }
    // The interval is the one number a script must give. Interval(f, 0.5, nil, 2) becomes
    // Interval(f, 0.5, 0, 2, false): without end, first delayed by 2, in scaled time.
    static std::int32_t Interval(Self&... self, Action action, float interval, std::optional<std::int32_t> repeat,
                                 std::optional<float> delay, std::optional<bool> ignoreTimeScale) {
        return On(self...).Interval(std::move(action), interval, repeat.value_or(0), delay.value_or(0.0f), ignoreTimeScale.value_or(false));
    }
    // A flag where the repeat count or the delay would go: Interval(f, 1, true), Interval(f, 1, 3, true).
    static std::int32_t IntervalFlag(Self&... self, Action action, float interval, bool ignoreTimeScale) {
        // The skipped values are filled in by hand: Interval(f, 1, true) becomes Interval(f, 1, 0,
        // 0, true), which repeats without end and has no delay.
        return On(self...).Interval(std::move(action), interval, 0, 0.0f, ignoreTimeScale);
    }
    static std::int32_t IntervalRepeatFlag(Self&... self, Action action, float interval, std::int32_t repeat, bool ignoreTimeScale) {
        // Only the delay is filled in: Interval(f, 1, 3, true) becomes Interval(f, 1, 3, 0, true).
        return On(self...).Interval(std::move(action), interval, repeat, 0.0f, ignoreTimeScale);
    }
    // A script cannot have its id variable cleared; it gets the result only.
    static bool RemoveId(Self&... self, std::int32_t taskId) { return On(self...).Remove(taskId); }
    // nil (an id or callable already cleared) removes nothing
    static bool RemoveAction(Self&... self, const std::optional<Action>& action) {
        // The optional is tested first, so it is dereferenced only when it holds an action; nil
        // gives false without reaching the scheduler.
        return action && On(self...).Remove(*action);
    }
    static void RemoveAll(Self&... self) { On(self...).RemoveAll(); }
};

// Self is given by the caller and C is deduced from the argument: BindScheduling<>(c) binds static
// functions, BindScheduling<P>(c) binds methods on P. A call added here appears on both script
// classes.
template <class... Self, class C>
void BindScheduling(C& cls) {
    using S = Scheduling<Self...>;
    // The choice is made at compile time, so only the matching kind of registration is
    // instantiated. Returning the class itself lets Args follow each add and describe the member
    // just added.
    auto add = [&cls](std::string_view name, auto fn) -> C& {
        if constexpr (sizeof...(Self) == 0)
            return cls.StaticMethod(name, fn);
        else
            return cls.Method(name, fn);
    };
    add("Update", &S::Update).Args("action", "repeat");
    add("Timeout", &S::Timeout).Args("action", "delay", "ignoreTimeScale");
    // Three signatures share this name. The full one has a number in third and fourth place,
    // repeat and delay, and takes the flag only in fifth; the two after it accept a boolean in
    // third or fourth place.
    add("Interval", &S::Interval).Args("action", "interval", "repeat", "delay", "ignoreTimeScale");
    add("Interval", &S::IntervalFlag).Args("action", "interval", "ignoreTimeScale");
    add("Interval", &S::IntervalRepeatFlag).Args("action", "interval", "repeat", "ignoreTimeScale");
    // Remove is also bound twice, for the id that the scheduling calls return and for the function
    // that was scheduled.
    add("Remove", &S::RemoveId).Args("taskId");
    add("Remove", &S::RemoveAction).Args("action");
    // On Vanta.Scheduler this reaches the static Scheduler::RemoveAll, on a proxy that proxy's own
    // RemoveAll.
    add("RemoveAll", &S::RemoveAll);
}

void BindScheduler(LuaState& s) {
    // A named object rather than a chained temporary, because BindScheduling takes the class by
    // non-const reference.
    lua::Class<Scheduler> c(s, "Vanta.Scheduler");
    BindScheduling<>(c);
}

void BindSchedulerProxy(LuaState& s) {
    using P = Scheduler::Proxy;
    lua::Class<P> c(s, "Vanta.Scheduler.Proxy");
    c.StaticMethod("Get", &P::Get)
        .StaticMethod("Release", [](std::shared_ptr<P> p) {
            // A nil proxy is refused here with an exception that names the argument, before
            // Release is called.
            if (!p) throw ArgumentNullException("proxy", "Value cannot be null.");
            P::Release(std::move(p));
        })
        .Args("proxy");
    // Adds the same scheduling calls as on Vanta.Scheduler, here as methods, so scripts write
    // proxy:Timeout(f, 1) with a colon.
    BindScheduling<P>(c);
}

void BindVantaHelper(LuaState& s) {
    using game::VantaHelper;
    // Bound under a plain global name, without the "Vanta." prefix of the other classes in this
    // file. The constants are copied once, at registration, while the paths are given as getter
    // functions and have no setter. The names after an event describe the arguments its handlers
    // receive.
    lua::Class<VantaHelperFacade>(s, "VantaHelper")
        .StaticMethod("Reload", &VantaHelper::Reload)
        .StaticMethod("SetLayer", &VantaHelper::SetLayer).Args("go", "layer")
        .StaticMethod("SetGray", &VantaHelper::SetGray).Args("root", "gray")
        .StaticMethod("StartRoutine", &VantaHelper::StartRoutine).Args("routine")
        .StaticMethod("StopRoutine", &VantaHelper::StopRoutine).Args("routine")
        .Constant("version", std::string(VantaHelper::version))
        .Constant("VantaAssetExtension", std::string(VantaHelper::VantaAssetExtension))
        .Constant("VantaAssetIndexName", std::string(VantaHelper::VantaAssetIndexName))
        .Constant("VantaKilnShadersName", std::string(VantaHelper::VantaKilnShadersName))
        .StaticProperty("persistentDataPath", &VantaHelper::persistentDataPath)
        .StaticProperty("dataPath", &VantaHelper::dataPath)
        .StaticProperty("assetsPath", &VantaHelper::assetsPath)
        .StaticProperty("staticAssetsPath", &VantaHelper::staticAssetsPath)
        .StaticProperty("staticAssetsIndexPath", &VantaHelper::staticAssetsIndexPath)
        .StaticEvent("onScreenSizeChanged", VantaHelper::onScreenSizeChanged).Args("width", "height")
        .StaticEvent("onReload", VantaHelper::onReload)
        .StaticEvent("onAppQuit", VantaHelper::onAppQuit)
        .StaticEvent("onAppPause", VantaHelper::onAppPause).Args("isPaused")
        .StaticEvent("onAppFocus", VantaHelper::onAppFocus).Args("isFocused")
        .StaticEvent("onBackButtonPressed", VantaHelper::onBackButtonPressed).Args("handled");
}

void BindTimeHelper(LuaState& s) {
    // now and totalSeconds are two names for one getter, so a change to either binding should keep
    // them together. No property here has a setter; Sync is the one member that takes a time from
    // the script.
    lua::Class<TimeHelperFacade>(s, "Vanta.TimeHelper")
        .StaticMethod("Sync", &TimeHelper::Sync).Args("timestamp")
        // Scripts get `now` as seconds since 1970-01-01 UTC (with fraction), the
        // form os.date and the server use.
        .StaticProperty("now", &TimeHelper::totalSeconds)
        .StaticProperty("timestamp", &TimeHelper::timestamp)
        .StaticProperty("totalSeconds", &TimeHelper::totalSeconds)
        .StaticProperty("totalMinutes", &TimeHelper::totalMinutes)
        .StaticProperty("totalHours", &TimeHelper::totalHours)
        .StaticProperty("totalMilliseconds", &TimeHelper::totalMilliseconds)
        .StaticProperty("hours", &TimeHelper::hours)
        .StaticProperty("minutes", &TimeHelper::minutes)
        .StaticProperty("seconds", &TimeHelper::seconds)
        .StaticProperty("milliseconds", &TimeHelper::milliseconds);
}

}  // namespace

// Framework classes that exist in this build, in the framework list's order.
lua::BinderList FrameworkList() {
    // The order number does double duty: FrameworkClassNames picks out this list's records by
    // comparing with the same constant, so the two uses must stay equal.
    return {kFrameworkListOrder,
            "framework (BindCustom)",
            {&BindFileHelper, &BindLanguage, &BindLocale,
             &BindTweenEase, &BindVantaTween, &BindTweenUpdateType, &BindTweenLoopType, &BindTween, &BindTweener,
             &BindSequence, &BindTweenRotateMode, &BindTweenPathType, &BindTweenPathMode,
             &BindCombinedSpriteRenderer, &BindUIImage, &BindUIRect, &BindUIToggleButton,
             &BindUIAtlas, &BindUIFont,
             &BindAssets, &BindResourceLocation, &BindDisposable,
             &BindSceneObjectPool, &BindSceneHelper, &BindScheduler, &BindSchedulerProxy, &BindVantaHelper, &BindTimeHelper,
             &BindEventTriggerListener, &BindVantaSDK, &BindVantaSDKUtil,
             &BindUIButton, &BindUIImageButton, &BindUIRendererSprite, &BindAudioManager,
             &BindSpriteCollection,
             &game::BindListInt, &game::BindDictIntStr, &game::BindString}};
}

std::vector<std::string> FrameworkClassNames() {
    // The binders say what they register: run them.
    lua::LuaServer server;
    // Runs all four lists on a server local to this call, which makes each call as costly as a
    // full registration; keep the result rather than asking repeatedly.
    server.RegisterAll(BinderLists());
    std::vector<std::string> names;
    // Records of the engine and extension lists are passed over. Names are gathered in the order
    // of the records, neither sorted nor stripped of duplicates.
    for (const lua::BinderRecord& r : server.records())
        if (r.order == kFrameworkListOrder)
            for (std::string& n : r.OwnNames()) names.push_back(std::move(n));
    return names;
}

// The extension list comes last because its patches need the class tables the lists before it
// create. Every call builds the lists anew.
std::vector<lua::BinderList> BinderLists() { return {EngineCoreList(), EngineUIList(), FrameworkList(), ExtensionList()}; }

// Passes the function, not its result, so the lists are built when the provider is called and not
// during Install.
void Install() { game::VantaLua::SetBinderListProvider(&BinderLists); }

}  // namespace vanta::script
