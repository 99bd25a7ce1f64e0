/*
 * Exercises the helper that ties scripts to the engine through one persistent host object, created
 * on first use. The host carries modules and routines, and its frame step turns key, screen and
 * reload changes into script events, so most tests subscribe, call EnsureInitialised or another
 * entry point, and then run frames. Order matters: templates and handlers go in before the call or
 * frame that uses them. The later tests cover greying, where a component on each changed graphic
 * remembers the material to restore.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/services/application.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text_graphic.h"
#include "platform/engine/services/input.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "world.h"

using namespace vanta;
using namespace vanta::engine;
using vanta::ui::Graphic;
using vanta::ui::Image;
using vanta::ui::Text;
using vanta::game::DontDestroyOnLoadScript;
using vanta::game::MaterialStorage;
using vanta::game::VantaBehaviour;
using vanta::game::VantaHelper;

namespace {

// Adds nothing of its own; Frame(), Frames(), Reset() and m_Persistent, used throughout the tests,
// are inherited from World.
class VantaHelperTest : public vanta::test::World {};

// A component a template can carry, to see that the host comes from the template.
class TemplateMarker final : public Behaviour {};

}  // namespace

TEST_F(VantaHelperTest, ConstantsAndPaths) {
    EXPECT_EQ(VantaHelper::version, "3.3.1");
    EXPECT_EQ(VantaHelper::VantaAssetExtension, ".awb");
    EXPECT_EQ(VantaHelper::VantaAssetIndexName, "VantaAssetIndex.awb");
    EXPECT_EQ(VantaHelper::VantaKilnShadersName, "VantaKilnShaders.awb");
    Application::set_persistentDataPath("/p");
    Application::set_packagePath("/pkg");
    // Data and asset paths follow the persistent path and the static ones follow the package path,
    // so two different roots show which one each getter uses.
    EXPECT_EQ(VantaHelper::persistentDataPath(), "/p");
    EXPECT_EQ(VantaHelper::dataPath(), "/p/data");
    EXPECT_EQ(VantaHelper::assetsPath(), "/p/assets");
    EXPECT_EQ(VantaHelper::staticAssetsPath(), "/pkg/StaticAssets");
    EXPECT_EQ(VantaHelper::staticAssetsIndexPath(), "/pkg/StaticAssets/PxPkgAssets.dat");
    // Computed on every read.
    Application::set_persistentDataPath("/q");
    EXPECT_EQ(VantaHelper::dataPath(), "/q/data");
}

TEST_F(VantaHelperTest, FirstUseCreatesFoldersAndAPersistentEmptyHost) {
    // Only the data folder exists beforehand, so a single first use has to create assets and also
    // cope with a folder that is already there, file included.
    std::filesystem::create_directories(m_Persistent / "data");
    std::filesystem::path keep = m_Persistent / "data" / "keep.txt";
    { std::ofstream(keep) << "x"; }

    SceneObject* host = VantaHelper::vantaObject();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name(), "__VANTA__");
    EXPECT_TRUE(std::filesystem::is_directory(m_Persistent / "data"));
    EXPECT_TRUE(std::filesystem::is_directory(m_Persistent / "assets"));
    EXPECT_TRUE(std::filesystem::exists(keep));  // existing folders stay as they are
    EXPECT_TRUE(host->scene()->isDontDestroyOnLoad());
    EXPECT_NE(host->GetComponent<VantaBehaviour>(), nullptr);
    EXPECT_EQ(VantaHelper::vantaBehaviour(), host->GetComponent<VantaBehaviour>());
    EXPECT_EQ(VantaHelper::vantaObject(), host);  // once only

    // Modules join the same object; the scheduler adds its step there.
    Scheduler::EnsureInitialised();
    EXPECT_EQ(host->componentCount(), 3);  // transform, VantaBehaviour, scheduler step
    // The module is added after the count above, so it would be the fourth component. CreateModule
    // returns the new component itself, which lets the caller reach the host through it.
    auto* marker = VantaHelper::CreateModule<TemplateMarker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->sceneObject(), host);
}

TEST_F(VantaHelperTest, HostComesFromTheBuiltInTemplateWhenThereIsOne) {
    SceneObject* tmpl = SceneObject::CreateDetached("HostTemplate");
    tmpl->AddComponent<TemplateMarker>();
    SceneObject* child = SceneObject::CreateDetached("Child");
    child->transform()->SetParent(tmpl->transform(), false);
    // The template has to be registered before the first vantaObject() call, because the host is
    // built once and later calls return the same object.
    Resources::Add("__VANTA__", tmpl);

    SceneObject* host = VantaHelper::vantaObject();
    ASSERT_NE(host, nullptr);
    // The host is a copy, not the registered template: it has the marker and the child, but takes
    // the fixed name instead of HostTemplate and gains the VantaBehaviour that the template lacks.
    EXPECT_NE(host, tmpl);
    EXPECT_EQ(host->name(), "__VANTA__");
    EXPECT_NE(host->GetComponent<TemplateMarker>(), nullptr);
    EXPECT_EQ(host->transform()->childCount(), 1);
    EXPECT_NE(host->GetComponent<VantaBehaviour>(), nullptr);
    EXPECT_TRUE(host->scene()->isDontDestroyOnLoad());
}

TEST_F(VantaHelperTest, ReloadTwiceInOneFrameRaisesOnceOnTheNextStepInOrder) {
    std::vector<std::string> order;
    // This handler is added before the internal one below, yet it has to run second. The order
    // comes from the two events being raised one after the other, not from the order of
    // subscription.
    VantaHelper::onReload.Add([&] { order.push_back("reload"); });
    VantaHelper::Reload();
    // The scheduler subscribed its reset when it was first used (by Reload).
    VantaHelper::onInternalReload.Add([&] { order.push_back("internal"); });
    VantaHelper::Reload();
    EXPECT_TRUE(order.empty());
    // Both requests are still pending here and collapse into one raise, giving two entries in
    // total: one from each event. The three further frames add nothing, since the request is used
    // up.
    Frame();
    EXPECT_EQ(order, (std::vector<std::string>{"internal", "reload"}));
    Frames(3);
    EXPECT_EQ(order.size(), 2u);
    VantaHelper::Reload();  // handlers survive a reload
    Frame();
    EXPECT_EQ(order.size(), 4u);
}

// A handler that throws is logged at exception level; the handlers after it run.
TEST_F(VantaHelperTest, AFailingEventHandlerDoesNotSilenceTheOthers) {
    std::vector<std::string> exceptions;
    Log::AddHandler([&](LogType t, const std::string& m, const std::string&) {
        if (t == LogType::Exception) exceptions.push_back(m);
    });
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable changes, while ran is shared by
        // reference. Each handler records itself before it throws, so ran shows who was called and
        // not who succeeded.
        VantaHelper::onBackButtonPressed.Add([&ran, i](bool) {
            ran.push_back(i);
            if (i != 2) throw InvalidOperationException("handler " + std::to_string(i) + " broke");
        });
    }
    EXPECT_NO_THROW(VantaHelper::onBackButtonPressed.Invoke(false));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // Handlers 0 and 1 throw and handler 2 returns normally, hence three calls but two logged
    // exceptions.
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_NE(exceptions[0].find("handler 0 broke"), std::string::npos);
    EXPECT_NE(exceptions[1].find("handler 1 broke"), std::string::npos);

    // One handler alone is protected as well.
    exceptions.clear();
    VantaHelper::onReload = Action([] { throw InvalidOperationException("only one"); });
    EXPECT_NO_THROW(VantaHelper::onReload.Invoke());
    EXPECT_EQ(exceptions.size(), 1u);
    // These handlers hold references to locals of this test, so they are removed before those
    // locals go out of scope.
    VantaHelper::onBackButtonPressed.Clear();
    VantaHelper::onReload.Clear();
}

TEST_F(VantaHelperTest, ReloadEmptiesTheSchedulerAndIdsKeepRising) {
    int runs = 0;
    Action tick = [&] { ++runs; };
    std::int32_t before = Scheduler::Interval(tick, 0.25f);
    // A far-off timeout sits beside the interval so that the reload has two tasks to drop. With
    // both gone and one added by the handler, the live count is 1.
    Scheduler::Timeout([] {}, 100.0f);
    std::int32_t fromReload = 0;
    // The new task survives only because the scheduler resets on the internal event, which comes
    // before onReload. In the opposite order it would be wiped as well and the live count would be
    // 0.
    VantaHelper::onReload.Add([&] { fromReload = Scheduler::Update(tick); });
    VantaHelper::Reload();
    Frame();  // the reload (queue pass) clears the interval before the heaps are looked at
    EXPECT_EQ(Scheduler::liveCount(), 1u);
    // Ids continue across the reset instead of starting over, so an id held from before the reload
    // cannot match a newer task by accident.
    EXPECT_GT(fromReload, before);
    EXPECT_FALSE(Scheduler::IsScheduled(before));
    // Zeroed so that runs during the reload frame do not count; two more frames then give exactly
    // two runs.
    runs = 0;
    Frames(2);
    EXPECT_EQ(runs, 2);  // the task the scripts made after the reset
}

TEST_F(VantaHelperTest, SetLayerReachesInactiveDescendants) {
    SceneObject* root = SceneObject::Create("root");
    SceneObject* a = SceneObject::Create("a");
    SceneObject* b = SceneObject::Create("b");
    SceneObject* c = SceneObject::Create("c");
    SceneObject* outside = SceneObject::Create("outside");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(root->transform());
    // Deactivating a also makes its child b inactive in the hierarchy, so a walk that skips
    // inactive objects would miss both, while c would still be reached.
    a->SetActive(false);
    VantaHelper::SetLayer(root, 5);
    for (SceneObject* o : {root, a, b, c}) EXPECT_EQ(o->layer(), 5) << o->name();
    EXPECT_EQ(outside->layer(), 0);
    EXPECT_THROW(VantaHelper::SetLayer(nullptr, 1), ArgumentNullException);
}

namespace {

// One root with four graphics, one for each way greying can go: default shader, ETC1 shader,
// custom shader and no assigned material. Members are initialised in declaration order, so the
// shaders must stay above the materials built from them.
struct GrayScene {
    Shader* ui = Shader::Create("UI/Default");
    Shader* etc1 = Shader::Create("UI/DefaultETC1");
    Shader* custom = Shader::Create("Custom/Text");
    // The grey material and uiMat share a shader but are separate objects, so comparing pointers
    // tells a greyed graphic from an untouched one.
    Material* grey = Material::Create(ui);
    Material* greyEtc1 = Material::Create(etc1);
    Material* uiMat = Material::Create(ui);
    Material* etc1Mat = Material::Create(etc1);
    Material* customMat = Material::Create(custom);
    SceneObject* root = SceneObject::Create("root");
    Image* image = nullptr;
    Image* etc1Image = nullptr;
    Text* text = nullptr;
    Image* plain = nullptr;  // draws the default material

    // With registerGreys false the grey materials still exist but cannot be found through
    // Resources, which lets a test register them later.
    explicit GrayScene(bool registerGreys = true) {
        if (registerGreys) {
            Resources::Add("Materials/UIDefaultGray", grey);
            Resources::Add("Materials/UIDefaultGrayETC1", greyEtc1);
        }
        image = Add<Image>("image", uiMat);
        etc1Image = Add<Image>("etc1", etc1Mat);
        text = Add<Text>("text", customMat);
        plain = Add<Image>("plain", nullptr);
        etc1Image->sceneObject()->SetActive(false);  // inactive ones count too
    }
    template <class G>
    G* Add(const char* name, Material* m) {
        SceneObject* o = SceneObject::Create(name);
        o->transform()->SetParent(root->transform());
        G* g = o->AddComponent<G>();
        // A null material is not assigned at all, which leaves the graphic in its initial state
        // rather than in one set explicitly to null.
        if (m) g->set_material(m);
        return g;
    }
    // The storage component doubles as the mark of a greyed graphic: it is present from greying
    // until restoring, and absent on graphics that were left alone.
    static bool Stored(Graphic* g) { return g->sceneObject()->GetComponent<MaterialStorage>() != nullptr; }
};

}  // namespace

TEST_F(VantaHelperTest, SetGrayGreysDefaultShadersAndRestoresExactly) {
    GrayScene s;
    // The replacement is picked by shader: UI/Default gets the plain grey, UI/DefaultETC1 gets the
    // ETC1 grey, and Custom/Text is skipped without a storage component.
    VantaHelper::SetGray(s.root, true);
    EXPECT_EQ(s.image->material(), s.grey);
    EXPECT_EQ(s.etc1Image->material(), s.greyEtc1);
    EXPECT_EQ(s.text->material(), s.customMat);
    EXPECT_EQ(s.plain->material(), s.grey);
    EXPECT_TRUE(GrayScene::Stored(s.image));
    EXPECT_TRUE(GrayScene::Stored(s.etc1Image));
    EXPECT_FALSE(GrayScene::Stored(s.text));
    EXPECT_EQ(s.image->sceneObject()->GetComponent<MaterialStorage>()->material.get(), s.uiMat);

    // Greying twice is harmless: the stored material is still the original.
    VantaHelper::SetGray(s.root, true);
    // Had the second call stored the current material, the storage would now hold the grey one and
    // restoring would leave the image grey for good.
    EXPECT_EQ(s.image->sceneObject()->GetComponent<MaterialStorage>()->material.get(), s.uiMat);
    EXPECT_EQ(s.image->sceneObject()->GetComponents<MaterialStorage>().size(), 1u);

    VantaHelper::SetGray(s.root, false);
    EXPECT_EQ(s.image->material(), s.uiMat);
    EXPECT_EQ(s.etc1Image->material(), s.etc1Mat);
    EXPECT_EQ(s.text->material(), s.customMat);
    EXPECT_EQ(s.plain->assignedMaterial(), nullptr);  // back to drawing the default
    // The element type is spelled out because the list mixes Image and Text pointers, from which a
    // braced list in a range for cannot deduce a common type.
    for (Graphic* g : std::initializer_list<Graphic*>{s.image, s.etc1Image, s.text, s.plain})
        EXPECT_FALSE(GrayScene::Stored(g)) << g->sceneObject()->name();  // removed at once

    VantaHelper::SetGray(s.root, false);  // nothing left to restore
    EXPECT_EQ(s.image->material(), s.uiMat);
}

TEST_F(VantaHelperTest, SetGrayWithoutGreyMaterialsLeavesGraphicsAlone) {
    GrayScene s(false);
    // With no grey material to be found, the graphic keeps its own and gets no storage component,
    // so a later restore has nothing to undo. The failed lookup is not remembered either, as the
    // second attempt below succeeds.
    VantaHelper::SetGray(s.root, true);
    EXPECT_EQ(s.image->material(), s.uiMat);
    EXPECT_FALSE(GrayScene::Stored(s.image));
    EXPECT_GE(Log::Count(LogType::Warning), 1);
    // Registered later: loaded on the next need.
    Resources::Add("Materials/UIDefaultGray", s.grey);
    Resources::Add("Materials/UIDefaultGrayETC1", s.greyEtc1);
    VantaHelper::SetGray(s.root, true);
    EXPECT_EQ(s.image->material(), s.grey);
    EXPECT_THROW(VantaHelper::SetGray(nullptr, true), ArgumentNullException);
}

TEST_F(VantaHelperTest, BackKeyAsksTheViewsFirstThenTheScripts) {
    struct Case {
        const char* what;
        bool viewsInstalled;
        bool viewsHandle;
        bool scriptHandler;
        bool expectViewsAsked;
        std::vector<bool> expectScript;
    };
    // The script handler receives what the views answered, or false when no views are installed.
    // It is told even when the views handled the key, and the views are asked even when no script
    // listens.
    const Case cases[] = {
        {"no script handler: the views still handle it", true, true, false, true, {}},
        {"views handle it", true, true, true, true, {true}},
        {"views decline", true, false, true, true, {false}},
        {"no view system yet", false, false, true, false, {false}},
    };
    for (const auto& c : cases) {
        // Handlers from the previous case refer to that iteration's asked and script, so the world
        // is reset before anything can raise the event again.
        Reset();
        int asked = 0;
        std::vector<bool> script;
        if (c.viewsInstalled) {
            bool handle = c.viewsHandle;
            VantaHelper::backButtonHandler = [&asked, handle] {
                ++asked;
                return handle;
            };
        }
        if (c.scriptHandler) VantaHelper::onBackButtonPressed.Add([&](bool h) { script.push_back(h); });
        // The handlers alone do not start the helper. This call does, so that the following frames
        // can watch the key.
        VantaHelper::EnsureInitialised();
        Frame();
        Input::source().KeyDown(KeyCode::Escape);
        Frame();
        EXPECT_EQ(asked, 0) << c.what;  // pressing is not enough
        Input::source().KeyUp(KeyCode::Escape);
        Frame();
        // The second frame after the release checks that one key stroke is reported once and not
        // again on the next frame.
        Frame();
        EXPECT_EQ(asked, c.expectViewsAsked ? 1 : 0) << c.what;
        EXPECT_EQ(script, c.expectScript) << c.what;
    }
}

TEST_F(VantaHelperTest, ApplicationEventsReachTheScripts) {
    std::vector<std::string> got;
    VantaHelper::onAppPause.Add([&](bool p) { got.push_back(p ? "pause" : "resume"); });
    VantaHelper::onAppFocus.Add([&](bool f) { got.push_back(f ? "focus" : "blur"); });
    VantaHelper::onAppQuit.Add([&] { got.push_back("quit"); });
    VantaHelper::EnsureInitialised();
    Frame();
    // Pause and focus are interleaved with both values, so a swapped event, an inverted flag or a
    // changed order would show in the list. No frame runs before the check: these events arrive
    // directly, not through the frame step.
    Application::HostPause(true);
    Application::HostFocus(false);
    Application::HostPause(false);
    Application::HostFocus(true);
    Application::HostQuit();
    EXPECT_EQ(got, (std::vector<std::string>{"pause", "blur", "resume", "focus", "quit"}));
}

TEST_F(VantaHelperTest, ScreenSizeChangeIsRaisedFromTheFrameStep) {
    std::vector<std::pair<int, int>> sizes;
    VantaHelper::onScreenSizeChanged.Add([&](int w, int h) { sizes.emplace_back(w, h); });
    VantaHelper::EnsureInitialised();
    Frames(2);
    EXPECT_TRUE(sizes.empty());  // the first frame only records the size
    Screen::HostSetSize(800, 600);
    // Two frames follow the change but only one entry is expected, since the new size is recorded
    // when it is raised and the second frame finds no difference.
    Frames(2);
    Screen::SetResolution(1024, 768, true);  // applies at the next frame's start
    Frame();
    Frame();
    Screen::HostSetSize(1024, 768);  // same size again: nothing
    Frame();
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{800, 600}, {1024, 768}}));
}

TEST_F(VantaHelperTest, RoutinesRunOnTheHostUntilItIsGone) {
    int steps = 0;
    // The step function asks to continue while it returns true. The limit of 100 lies far beyond
    // the frames run here, so the routine ends by being stopped and not by finishing.
    auto handle = VantaHelper::StartRoutine(Routine::FromSteps([&] { return ++steps < 100; }));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle.host(), VantaHelper::vantaBehaviour());
    Frames(3);
    int seen = steps;
    // A lower bound, because the test leaves open whether a first step already runs when the
    // routine starts. The exact count is kept in seen for the comparison after the stop.
    EXPECT_GE(seen, 3);
    VantaHelper::StopRoutine(handle);
    Frames(2);
    EXPECT_EQ(steps, seen);
    EXPECT_TRUE(handle.isDone());

    // Destroying at once means the host is already gone for the next lines. It is not created
    // again: starting a routine yields an empty handle and creating a module yields null.
    Engine::DestroyImmediate(VantaHelper::vantaObject());
    EXPECT_FALSE(VantaHelper::StartRoutine(Routine::FromSteps([] { return true; })));
    VantaHelper::StopRoutine(handle);  // nothing to stop on: no error
    EXPECT_EQ(VantaHelper::CreateModule<TemplateMarker>(), nullptr);
}

TEST_F(VantaHelperTest, DontDestroyOnLoadScriptMovesItsObject) {
    SceneObject* o = SceneObject::Create("keeper");
    EXPECT_FALSE(o->scene()->isDontDestroyOnLoad());
    // No frame runs between adding the component and the check, so the move has to happen while
    // the component is being added.
    o->AddComponent<DontDestroyOnLoadScript>();
    EXPECT_TRUE(o->scene()->isDontDestroyOnLoad());
}

TEST_F(VantaHelperTest, MaterialStorageSurvivesInstantiate) {
    Shader* ui = Shader::Create("UI/Default");
    Material* m = Material::Create(ui);
    SceneObject* o = SceneObject::Create("greyed");
    o->AddComponent<MaterialStorage>()->material = m;
    SceneObject* copy = Engine::Instantiate(o);
    ASSERT_NE(copy->GetComponent<MaterialStorage>(), nullptr);
    // The copy refers to the same material object and not to a duplicate, so a graphic cloned
    // while grey can still get its original material back.
    EXPECT_EQ(copy->GetComponent<MaterialStorage>()->material.get(), m);
}
