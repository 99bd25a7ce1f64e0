/*
 * Covers the engine services that keep process-wide state: the clock, the screen, application
 * settings, the log, materials with their shaders, and the resource table. The tests set values
 * through static calls, step frames where a change is deferred, and read the results back.
 * Engine::ResetForTests restores the clock and the application settings. The log test puts its
 * trace settings back itself, and handlers or loaders that capture locals are removed before the
 * test ends.
 */
#include <limits>
#include <stdexcept>

#include "engine_fixture.h"
#include "platform/engine/services/application.h"
#include "ui_components.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/services/screen.h"

namespace vanta::engine::test {
namespace {

class Services : public EngineTest {};

TEST_F(Services, TimeScaleScalesTheGameClockOnly) {
    // One step's input and the totals expected after it. Time and unscaled add up over the rows,
    // so the order of the rows matters.
    struct Frame {
        float scale, dt;
        float time, unscaled, delta;
    };
    // With scale 0 the game time stays at 0.5 while the unscaled time reaches 1.0. With scale 2 a
    // step of 0.25 adds 0.5 to the one (0.5 to 1.0) and 0.25 to the other (1.0 to 1.25). The last
    // row shows that a step of length zero still counts as a frame.
    const Frame frames[] = {
        {1, 0.5f, 0.5f, 0.5f, 0.5f},
        {0, 0.5f, 0.5f, 1.0f, 0.0f},
        {2, 0.25f, 1.0f, 1.25f, 0.5f},
        {1, 0, 1.0f, 1.25f, 0},
    };
    int n = 0;
    for (const auto& f : frames) {
        Time::set_timeScale(f.scale);
        Engine::Step(f.dt);
        ++n;
        EXPECT_FLOAT_EQ(Time::time(), f.time) << n;
        EXPECT_FLOAT_EQ(Time::unscaledTime(), f.unscaled) << n;
        EXPECT_FLOAT_EQ(Time::deltaTime(), f.delta) << n;
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), f.dt) << n;
        EXPECT_EQ(Time::frameCount(), n);
    }
    EXPECT_THROW(Time::set_timeScale(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(Time::set_timeScale(std::numeric_limits<float>::infinity()), ArgumentOutOfRangeException);
    EXPECT_GE(Time::realtimeSinceStartup(), 0.0f);
    Engine::ResetForTests();
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::time(), 0);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(Services, SetResolutionTakesEffectNextFrame) {
    // The size before the request, needed to show that the call alone changes nothing.
    int w = Screen::width(), h = Screen::height();
    EXPECT_FALSE(Screen::lastResolutionRequest().has_value());
    // Moves to frame 1, so the frame stored with the request cannot be mistaken for a zero
    // default.
    Steps(1);
    Screen::SetResolution(1280, 720, false, 30);
    EXPECT_EQ(Screen::width(), w);
    EXPECT_EQ(Screen::height(), h);
    ASSERT_TRUE(Screen::lastResolutionRequest().has_value());
    const ResolutionRequest& r = *Screen::lastResolutionRequest();
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 720);
    EXPECT_FALSE(r.fullScreen);
    EXPECT_EQ(r.refreshRate, 30);
    EXPECT_EQ(r.frame, 1);
    Steps(1);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_EQ(Screen::height(), 720);
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(Screen::resolutionRequestCount(), 1);
    // A bad size throws before it is counted, so the count below is still 1.
    EXPECT_THROW(Screen::SetResolution(0, 720, true), ArgumentOutOfRangeException);
    EXPECT_THROW(Screen::SetResolution(100, -1, true), ArgumentOutOfRangeException);
    EXPECT_EQ(Screen::resolutionRequestCount(), 1);
    // The host's own size change applies at once, without waiting for a frame.
    Screen::HostSetSize(800, 600);
    EXPECT_EQ(Screen::width(), 800);
    EXPECT_EQ(Screen::currentResolution().height, 600);
}

TEST_F(Services, ApplicationSettingsAndQuitRequest) {
    Application::set_version("3.3.1");
    Application::set_persistentDataPath("data");
    Application::set_packagePath("pkg");
    Application::set_platform(RuntimePlatform::Android);
    EXPECT_EQ(Application::version(), "3.3.1");
    EXPECT_EQ(Application::persistentDataPath(), "data");
    EXPECT_EQ(Application::packagePath(), "pkg");
    EXPECT_TRUE(Application::isMobilePlatform());
    EXPECT_STREQ(RuntimePlatformName(Application::platform()), "Android");
    EXPECT_EQ(Application::deviceUniqueIdentifier().size(), 32u);
    EXPECT_FALSE(Application::deviceModel().empty());
    EXPECT_FALSE(Application::quitRequested());
    // Records the wish and the exit code for the host to read; the quitting event is raised by
    // HostQuit.
    Application::Quit(3);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 3);
    int quitting = 0;
    // Kept in a variable because Remove must be given the same action that was added.
    vanta::Action onQuit = [&] { ++quitting; };
    Application::quitting.Add(onQuit);
    Application::HostQuit();
    Application::HostQuit();  // once only
    Application::quitting.Remove(onQuit);
    EXPECT_EQ(quitting, 1);
    std::string id = Application::deviceUniqueIdentifier();
    Engine::ResetForTests();
    EXPECT_EQ(Application::version(), "1.0");
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_EQ(Application::deviceUniqueIdentifier(), id) << "stable for the device";
}

TEST_F(Services, LogHandlersTracesAndCounts) {
    // The counters are separate from the fixture's list, so both are cleared to make the exact
    // totals below hold.
    Log::ResetCounts();
    logs.clear();
    Log::Info("info");
    Log::Warning("warn");
    Log::Error("err");
    Log::Assert("assert");
    Log::Exception(FormatException("bad format"));
    Log::Exception(std::runtime_error("plain"));
    ASSERT_EQ(logs.size(), 6u);
    EXPECT_EQ(logs[0].type, LogType::Log);
    EXPECT_EQ(logs[4].message, "FormatException: bad format");
    EXPECT_EQ(logs[5].message, "plain");
    EXPECT_TRUE(logs[0].trace.empty()) << "no traces for plain entries by default";
    EXPECT_FALSE(logs[2].trace.empty());
    EXPECT_EQ(Log::Count(LogType::Exception), 2);
    // Error, Assert and the two exceptions make 4; the plain entry and the warning are not
    // failures.
    EXPECT_EQ(Log::failureCount(), 4);

    Log::SetStackTraceProvider([] { return std::string("script trace"); });
    // Walks the log types by number, which relies on their values running from 0 to kLogTypeCount
    // - 1 without gaps.
    for (int t = 0; t < kLogTypeCount; ++t) Log::SetStackTraceLogType(static_cast<LogType>(t), true);
    Log::Info("with trace");
    EXPECT_EQ(logs.back().trace, "script trace");
    for (int t = 0; t < kLogTypeCount; ++t) Log::SetStackTraceLogType(static_cast<LogType>(t), false);
    Log::Error("no trace");
    EXPECT_TRUE(logs.back().trace.empty());
    // Log settings are shared by the whole process, so the provider is removed and traces for
    // failures are switched on again for later tests.
    Log::SetStackTraceProvider(nullptr);
    Log::SetStackTraceLogType(LogType::Error, true);
    Log::SetStackTraceLogType(LogType::Assert, true);
    Log::SetStackTraceLogType(LogType::Exception, true);

    // A throwing handler does not stop the others; logging from a handler does not recurse.
    int second = 0;
    // Does both harmful things at once: it logs from inside a handler and then throws. It is added
    // before good, so good being called shows that the exception did not end the round.
    Log::Handler bad = [](LogType, const std::string&, const std::string&) {
        Log::Error("from handler");
        throw std::runtime_error("handler failed");
    };
    Log::Handler good = [&](LogType, const std::string&, const std::string&) { ++second; };
    Log::AddHandler(bad);
    Log::AddHandler(good);
    std::size_t before = logs.size();
    Log::Info("x");
    EXPECT_EQ(second, 1);
    // The fixture's own handler fills logs, so growth by one means it saw "x" and neither the
    // nested error nor a report of the throw.
    EXPECT_EQ(logs.size(), before + 1) << "the entry logged inside a handler reaches no handler";
    EXPECT_TRUE(Log::RemoveHandler(bad));
    EXPECT_TRUE(Log::RemoveHandler(good));
    EXPECT_FALSE(Log::RemoveHandler(good));
    Log::Info("y");
    EXPECT_EQ(second, 1);
    EXPECT_STREQ(LogTypeName(LogType::Assert), "Assert");
}

TEST_F(Services, MaterialsShadersAndGraphics) {
    Shader* ui = Shader::Find("UI/Default");
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(Shader::Find("UI/DefaultETC1"), nullptr);
    EXPECT_EQ(Shader::Find("Missing/Shader"), nullptr);

    Material* def = Graphic::defaultGraphicMaterial();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->shader(), ui);
    auto* img = SceneObject::Create("o")->AddComponent<Image>();
    EXPECT_EQ(img->material(), def);
    // Nothing was assigned; material() falls back to the default, whereas assignedMaterial() shows
    // the bare field.
    EXPECT_EQ(img->assignedMaterial(), nullptr);

    Shader* gray = Shader::Create("UI/DefaultGray");
    Material* m = Material::Create(gray);
    m->SetFloat("_Amount", 0.5f);
    m->SetColor("_Tint", Color::red());
    Texture* tex = Texture::Create("atlas", 64, 32);
    m->set_mainTexture(tex);
    m->EnableKeyword("GRAY_ON");
    // Copies shader, numbers, colours, texture and keywords. Changing the amount on the copy
    // afterwards must leave the source at 0.5.
    Material* clone = Material::Create(*m);
    clone->SetFloat("_Amount", 1.0f);
    EXPECT_EQ(m->GetFloat("_Amount"), 0.5f) << "the clone is independent";
    EXPECT_EQ(clone->shader(), gray);
    EXPECT_EQ(clone->GetColor("_Tint"), Color::red());
    EXPECT_EQ(clone->mainTexture(), tex);
    EXPECT_TRUE(clone->IsKeywordEnabled("GRAY_ON"));
    EXPECT_TRUE(clone->HasProperty("_Amount"));
    EXPECT_FALSE(clone->HasProperty("_Nope"));

    // Clears the flags left from creation, so the dirty flag seen next must come from
    // set_material.
    img->ClearDirty();
    img->set_material(clone);
    EXPECT_TRUE(img->materialDirty());
    EXPECT_EQ(img->material(), clone);
    // The image has no sprite, so its texture comes from the material.
    EXPECT_EQ(img->mainTexture(), tex);
    Engine::DestroyImmediate(clone);
    EXPECT_EQ(img->material(), def) << "a destroyed material falls back to the default";
    // Assigns a live material first, so that setting null has something to undo.
    img->set_material(m);
    img->set_material(nullptr);
    EXPECT_EQ(img->material(), def);
    img->ClearDirty();
    img->set_color(Color::green());
    EXPECT_TRUE(img->verticesDirty());
    // Out of range on purpose: 3 is clamped to 1.
    img->set_fillAmount(3);
    EXPECT_EQ(img->fillAmount(), 1.0f);
}

TEST_F(Services, ResourcesByPathAndType) {
    Shader* s = Shader::Create("UI/X");
    Material* mat = Material::Create(s);
    Texture* tex = Texture::Create("t", 1, 1);
    Resources::Add("Materials/UIDefaultGray", mat);
    Resources::Add("Materials/UIDefaultGray", tex);  // same path, another type
    EXPECT_EQ(Resources::Load<Material>("Materials/UIDefaultGray"), mat);
    EXPECT_EQ(Resources::Load<Texture>("Materials/UIDefaultGray"), tex);
    EXPECT_EQ(Resources::Load<Shader>("Materials/UIDefaultGray"), nullptr);
    EXPECT_EQ(Resources::Load<Material>("Materials/Other"), nullptr);

    SceneObject* live = SceneObject::Create("live");
    live->AddComponent<Rec>("L");
    // Drops what creating the component recorded, leaving just the effect of Add.
    Events().clear();
    // Registering a live object takes it out of its scene, which its component sees as OnDisable.
    Resources::Add("Templates/Live", live);
    EXPECT_EQ(live->scene(), nullptr) << "a template lives outside every scene";
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"L.OnDisable"}));

    int asked = 0;
    // Asked when a path has no registered entry. It registers what it creates, so the second load
    // of the same path is answered from the table and asked stays at 1.
    Resources::SetLoader([&](std::string_view path) -> Object* {
        ++asked;
        if (path != "Packaged/Mat") return nullptr;
        Material* loaded = Material::Create(s);
        Resources::Add(path, loaded);
        return loaded;
    });
    Material* packaged = Resources::Load<Material>("Packaged/Mat");
    ASSERT_NE(packaged, nullptr);
    EXPECT_EQ(Resources::Load<Material>("Packaged/Mat"), packaged);
    EXPECT_EQ(asked, 1) << "registered after the first load";
    EXPECT_EQ(Resources::Load<Material>("Packaged/None"), nullptr);
    // The loader captures asked and s by reference, so it must not outlive this test.
    Resources::SetLoader(nullptr);

    auto req = Resources::LoadAsync<Material>("Materials/UIDefaultGray");
    EXPECT_FALSE(req->isDone());
    Steps(1);
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(req->asset(), mat);

    Engine::DestroyImmediate(mat);
    // A destroyed asset is no longer returned although nobody removed its entry. The texture under
    // the same path is unaffected, so removing it works once and returns false the second time.
    EXPECT_EQ(Resources::Load<Material>("Materials/UIDefaultGray"), nullptr);
    EXPECT_TRUE(Resources::Remove("Materials/UIDefaultGray", tex));
    EXPECT_FALSE(Resources::Remove("Materials/UIDefaultGray", tex));
}

}  // namespace
}  // namespace vanta::engine::test
