// The framework list: the framework classes scripts see, in registration order.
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
#include "vanta/script/script_binders.h"
#include "vanta/script/script_internal.h"

namespace vanta::script {

namespace {

using lua::LuaState;

struct FileHelperFacade {};
struct LanguageFacade {};
struct LocaleFacade {};
struct VantaHelperFacade {};
struct TimeHelperFacade {};

void BindFileHelper(LuaState& s) {
    lua::Class<FileHelperFacade>(s, "Vanta.FileHelper")
        .StaticMethod("ReadBytes", &FileHelper::ReadBytes)
        .StaticMethod("ReadString", &FileHelper::ReadString)
        .StaticMethod("WriteBytes", [](const std::string& path, const std::optional<Bytes>& data) {
            FileHelper::WriteBytes(path, data ? &*data : nullptr);
        })
        .StaticMethod("WriteString", [](const std::string& path, std::string_view content) { FileHelper::WriteString(path, content); })
        .StaticMethod("AppendText", [](const std::string& path, std::string_view content) { FileHelper::AppendText(path, content); })
        // A Lua string names a file; a table of byte values is a buffer.
        .StaticMethod("GetMD5Hash", [](const std::string& path) { return FileHelper::GetMD5Hash(path); },
                      [](const std::vector<std::uint8_t>& data) { return FileHelper::GetMD5Hash(&data); });
}

void BindLanguage(LuaState& s) {
    lua::Class<LanguageFacade> c(s, "Vanta.Language");
    for (const Language::Entry& e : Language::all()) c.Constant(e.name, std::string(e.code));
}

void BindLocale(LuaState& s) {
    lua::Class<LocaleFacade>(s, "Vanta.Locale")
        .StaticProperty("language", [] { return Locale::language(); },
                        [](std::optional<std::string> code) {
                            Locale::set_language(code ? std::optional<std::string_view>(*code) : std::nullopt);
                        })
        .StaticMethod("Load", [](std::string_view language, const std::vector<std::string>& files) { Locale::Load(language, files); })
        .StaticMethod("Set", [](std::string_view language, const std::optional<std::unordered_map<std::string, std::string>>& data) {
            Locale::Table t;
            if (data)
                for (const auto& [k, v] : *data) t[k] = v;
            Locale::Set(language, std::move(t));
        })
        .RawStaticMethod("GetText", &LocaleGetText)
        .StaticEvent("onLocalized", Locale::onLocalized);
}

void BindDisposable(LuaState& s) { lua::Class<Disposable>(s, "Vanta.Disposable").Method("Dispose", [](Disposable& d) { d.Dispose(); }); }

void BindScheduler(LuaState& s) {
    lua::Class<Scheduler>(s, "Vanta.Scheduler")
        .StaticMethod("Update", [](Action a) { return Scheduler::Update(std::move(a)); },
                      [](Action a, std::int32_t repeat) { return Scheduler::Update(std::move(a), repeat); })
        .StaticMethod("Timeout", [](Action a) { return Scheduler::Timeout(std::move(a)); },
                      [](Action a, float delay) { return Scheduler::Timeout(std::move(a), delay); },
                      [](Action a, float delay, bool real) { return Scheduler::Timeout(std::move(a), delay, real); })
        .StaticMethod("Interval", [](Action a, float i) { return Scheduler::Interval(std::move(a), i); },
                      [](Action a, float i, bool real) { return Scheduler::Interval(std::move(a), i, real); },
                      [](Action a, float i, std::int32_t repeat) { return Scheduler::Interval(std::move(a), i, repeat); },
                      [](Action a, float i, std::int32_t repeat, bool real) {
                          return Scheduler::Interval(std::move(a), i, repeat, real);
                      },
                      [](Action a, float i, std::int32_t repeat, float delay) {
                          return Scheduler::Interval(std::move(a), i, repeat, delay);
                      },
                      [](Action a, float i, std::int32_t repeat, float delay, bool real) {
                          return Scheduler::Interval(std::move(a), i, repeat, delay, real);
                      })
        // A script cannot have its id variable cleared; it gets the result only.
        .StaticMethod("Remove", [](std::int32_t id) { return Scheduler::Remove(id); },
                      [](const Action& a) { return Scheduler::Remove(a); })
        .StaticMethod("RemoveAll", &Scheduler::RemoveAll);
}

void BindSchedulerProxy(LuaState& s) {
    using P = Scheduler::Proxy;
    lua::Class<P>(s, "Vanta.Scheduler.Proxy")
        .StaticMethod("Get", &P::Get)
        .StaticMethod("Release", [](std::shared_ptr<P> p) {
            if (!p) throw ArgumentNullException("proxy", "Value cannot be null.");
            P::Release(std::move(p));
        })
        .Method("Update", [](P& p, Action a) { return p.Update(std::move(a)); },
                [](P& p, Action a, std::int32_t repeat) { return p.Update(std::move(a), repeat); })
        .Method("Timeout", [](P& p, Action a) { return p.Timeout(std::move(a)); },
                [](P& p, Action a, float delay) { return p.Timeout(std::move(a), delay); },
                [](P& p, Action a, float delay, bool real) { return p.Timeout(std::move(a), delay, real); })
        .Method("Interval", [](P& p, Action a, float i) { return p.Interval(std::move(a), i); },
                [](P& p, Action a, float i, bool real) { return p.Interval(std::move(a), i, real); },
                [](P& p, Action a, float i, std::int32_t repeat) { return p.Interval(std::move(a), i, repeat); },
                [](P& p, Action a, float i, std::int32_t repeat, bool real) { return p.Interval(std::move(a), i, repeat, real); },
                [](P& p, Action a, float i, std::int32_t repeat, float delay) { return p.Interval(std::move(a), i, repeat, delay); },
                [](P& p, Action a, float i, std::int32_t repeat, float delay, bool real) {
                    return p.Interval(std::move(a), i, repeat, delay, real);
                })
        .Method("Remove", [](P& p, std::int32_t id) { return p.Remove(id); }, [](P& p, const Action& a) { return p.Remove(a); })
        .Method("RemoveAll", &P::RemoveAll);
}

void BindVantaHelper(LuaState& s) {
    using game::VantaHelper;
    lua::Class<VantaHelperFacade>(s, "VantaHelper")
        .StaticMethod("Reload", &VantaHelper::Reload)
        .StaticMethod("SetLayer", &VantaHelper::SetLayer)
        .StaticMethod("SetGray", &VantaHelper::SetGray)
        .StaticMethod("StartRoutine", &VantaHelper::StartRoutine)
        .StaticMethod("StopRoutine", &VantaHelper::StopRoutine)
        .Constant("version", std::string(VantaHelper::version))
        .Constant("VantaAssetExtension", std::string(VantaHelper::VantaAssetExtension))
        .Constant("VantaAssetIndexName", std::string(VantaHelper::VantaAssetIndexName))
        .Constant("VantaKilnShadersName", std::string(VantaHelper::VantaKilnShadersName))
        .StaticProperty("persistentDataPath", &VantaHelper::persistentDataPath)
        .StaticProperty("dataPath", &VantaHelper::dataPath)
        .StaticProperty("assetsPath", &VantaHelper::assetsPath)
        .StaticProperty("staticAssetsPath", &VantaHelper::staticAssetsPath)
        .StaticProperty("staticAssetsIndexPath", &VantaHelper::staticAssetsIndexPath)
        .StaticEvent("onScreenSizeChanged", VantaHelper::onScreenSizeChanged)
        .StaticEvent("onReload", VantaHelper::onReload)
        .StaticEvent("onAppQuit", VantaHelper::onAppQuit)
        .StaticEvent("onAppPause", VantaHelper::onAppPause)
        .StaticEvent("onAppFocus", VantaHelper::onAppFocus)
        .StaticEvent("onBackButtonPressed", VantaHelper::onBackButtonPressed);
}

void BindTimeHelper(LuaState& s) {
    lua::Class<TimeHelperFacade>(s, "Vanta.TimeHelper")
        .StaticMethod("Sync", &TimeHelper::Sync)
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
    return {kFrameworkListOrder,
            "framework (BindCustom)",
            {&BindFileHelper, &BindLanguage, &BindLocale, &BindAssets, &BindResourceLocation, &BindDisposable,
             &BindSceneObjectPool, &BindSceneHelper, &BindScheduler, &BindSchedulerProxy, &BindVantaHelper, &BindTimeHelper,
             &BindVantaSDK, &BindVantaSDKUtil, &game::BindListInt, &game::BindDictIntStr, &game::BindString}};
}

std::vector<std::string> FrameworkClassNames() {
    // The binders say what they register: run them.
    lua::LuaServer server;
    server.RegisterAll(BinderLists());
    std::vector<std::string> names;
    for (const lua::BinderRecord& r : server.records())
        if (r.order == kFrameworkListOrder)
            for (std::string& n : r.OwnNames()) names.push_back(std::move(n));
    return names;
}

std::vector<lua::BinderList> BinderLists() { return {EngineCoreList(), FrameworkList()}; }

void Install() { game::VantaLua::SetBinderListProvider(&BinderLists); }

}  // namespace vanta::script
