// A screen authored as a template: packed by vanta-pack against the registered
// types, loaded from its bundle, then tapped and typed into.
#include <filesystem>
#include <fstream>
#include <random>

#include "../../platform/ui/ui_fixture.h"
#include "pack.h"
#include "platform/engine/assets/bundle.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/input_field.h"
#include "platform/engine/services/input.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/event_trigger.h"

namespace vanta::ui::test {
namespace {

namespace fs = std::filesystem;

// Takes a JSON template the whole way: Source writes it, PackAndLoad packs it into a bundle and
// loads it back as a scene object. Source has to come first, because it creates the folder that
// PackAndLoad writes its manifest into.
class ScreenTemplate : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Packing checks templates against the registered types, so they have to be registered
        // before a test packs anything.
        RegisterControlTypes();
        std::random_device rd;
        // Two random numbers in the name keep test runs going on at the same time out of each
        // other's files.
        m_Root = fs::temp_directory_path() / ("vanta-controls-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    }
    void TearDown() override {
        UiTest::TearDown();
        // With an error code remove_all reports a failure instead of throwing, so leftover files
        // do not break the teardown.
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    void Source(const std::string& rel, std::string_view text) {
        const fs::path p = m_Root / "src" / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the packer reads it.
        std::ofstream(p, std::ios::binary) << text;
    }
    // Returns null if the bundle cannot be loaded; a template the packer refuses comes out as a
    // pack::PackError instead.
    engine::SceneObject* PackAndLoad(const std::string& rel) {
        // The path is pasted into the JSON as it stands, so it must hold no quotes or backslashes.
        // The manifest is written anew on each call and lists this one file, so templates packed
        // earlier in the test play no part.
        std::ofstream(m_Root / "manifest.json", std::ios::binary)
            << R"({"bundles": [{"name": "ui.awb", "files": [")" << rel << R"("]}]})";
        pack::Options o;
        o.source = (m_Root / "src").string();
        o.manifest = (m_Root / "manifest.json").string();
        o.out = (m_Root / "out").string();
        pack::Pack(o);
        engine::AssetBundle* b = engine::AssetBundle::LoadFromFile((m_Root / "out" / "ui.awb").string());
        if (!b) return nullptr;
        // The asset is named by its path without ".json": "UI/Login.template.json" is loaded as
        // "UI/Login.template". The path therefore has to end in that suffix.
        std::string name = rel.substr(0, rel.size() - std::string(".json").size());
        return b->LoadAsset<engine::SceneObject>(name);
    }
    fs::path m_Root;
};

TEST_F(ScreenTemplate, AuthoredControlsWork) {
    // Field values are given as plain numbers, including the enums: transition 0 is read back as
    // None, and content type 4 shows its effect in the typed text at the end. OK covers x 10..60
    // and Name 80..180, so the taps at 20 and 100 hit one each.
    Source("UI/Login.template.json", R"({
      "name": "Login",
      "children": [
        {"name": "EventSystem", "components": [{"type": "EventSystem", "fields": {"m_DragThreshold": 12}}, {"type": "InputModule"}]},
        {"name": "Canvas", "transform": {"type": "RectTransform"},
         "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
         "children": [
           {"name": "OK", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
              "pivot": [0, 0], "sizeDelta": [50, 30], "anchoredPosition": [10, 10]}},
            "components": [{"type": "Image"}, {"type": "Button", "fields": {"m_Transition": 0}}]},
           {"name": "Name", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
              "pivot": [0, 0], "sizeDelta": [100, 30], "anchoredPosition": [80, 10]}},
            "components": [{"type": "Image"}, {"type": "InputField", "fields": {"m_CharacterLimit": 4, "m_ContentType": 4}}]}
         ]}
      ]
    })");
    engine::SceneObject* tmpl = PackAndLoad("UI/Login.template.json");
    ASSERT_NE(tmpl, nullptr);
    // The test works on a copy; the loaded object serves as the template.
    engine::SceneObject* screen = engine::Engine::Instantiate(tmpl);
    auto* es = screen->GetComponentInChildren<EventSystem>();
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->pixelDragThreshold(), 12);
    auto* ok = screen->GetComponentInChildren<Button>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->transition(), Selectable::Transition::None);
    int clicks = 0;
    ok->onClick.Add([&clicks] { ++clicks; });
    auto* field = screen->GetComponentInChildren<InputField>();
    ASSERT_NE(field, nullptr);
    Frame();
    auto& src = engine::Input::source();
    src.TouchDown(0, {20, 20});
    Frame();
    src.TouchUp(0, {20, 20});
    Frame();
    EXPECT_EQ(clicks, 1);
    src.TouchDown(0, {100, 20});
    Frame();
    src.TouchUp(0, {100, 20});
    Frame();
    // The minus is refused without using up a unit, so "a", "b", "1" and "c" fill the limit of
    // four and "2" finds no room.
    src.Text("a-b1c2");
    Frame();
    EXPECT_EQ(field->text(), "ab1c");  // alphanumeric, four units at most
}

// An authored trigger: a tap on "Open" hides a badge's image on the press, then
// shows the hidden panel and turns its toggle on with the click, through
// registered methods only.
TEST_F(ScreenTemplate, AuthoredTriggerCallsRun) {
    // The four m_Call lists belong together by index. Call 0 activates the panel on the click,
    // call 1 turns its toggle on, call 2 hides the badge's image on the press, and call 3 has no
    // target. The badge is no raycast target, which keeps it from taking the tap meant for Open.
    Source("UI/Menu.template.json", R"({
      "name": "Menu",
      "children": [
        {"name": "EventSystem", "components": [{"type": "EventSystem"}, {"type": "InputModule"}]},
        {"name": "Canvas", "transform": {"type": "RectTransform"},
         "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
         "children": [
           {"name": "Open", "transform": {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
              "pivot": [0, 0], "sizeDelta": [50, 30], "anchoredPosition": [10, 10]}},
            "components": [{"type": "Image"}, {"type": "EventTrigger", "fields": {
              "m_CallEvents": ["PointerClick", "PointerClick", "PointerDown", "PointerClick"],
              "m_CallTargets": [{"ref": "Canvas/Panel"}, {"ref": "Canvas/Panel", "component": "Toggle"}, {"ref": "Canvas/Badge", "component": "Image"}, null],
              "m_CallMethods": ["SceneObject.SetActive", "Toggle.isOn", "Behaviour.enabled", "SceneObject.SetActive"],
              "m_CallArguments": ["true", "true", "false", "true"]}}]},
           {"name": "Panel", "active": false, "transform": {"type": "RectTransform"},
            "components": [{"type": "Toggle", "fields": {"m_IsOn": false}}]},
           {"name": "Badge", "transform": {"type": "RectTransform"}, "components": [{"type": "Image", "fields": {"raycastTarget": false}}]}
         ]}
      ]
    })");
    engine::SceneObject* tmpl = PackAndLoad("UI/Menu.template.json");
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* screen = engine::Engine::Instantiate(tmpl);
    auto* trigger = screen->GetComponentInChildren<EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    // Children are reached by position: 1 is the canvas, and below it 1 is the panel and 2 the
    // badge. Reordering the template breaks these lookups.
    auto* image = screen->transform()->GetChild(1)->GetChild(2)->sceneObject()->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    engine::SceneObject* panel = screen->transform()->GetChild(1)->GetChild(1)->sceneObject();
    ASSERT_EQ(panel->name(), "Panel");
    // References have to be resolved again for the copy. If they still pointed into the template,
    // the tap would change objects that are not on this screen.
    EXPECT_EQ(trigger->authoredCalls().at(0).target, panel) << "the copy's panel, not the template's";
    Frame();
    auto& src = engine::Input::source();
    // Press and release are checked apart, to show that a call waits for its own event.
    src.TouchDown(0, {20, 20});
    Frame();
    EXPECT_FALSE(image->enabled()) << "the PointerDown call";
    EXPECT_FALSE(panel->activeSelf()) << "the click calls wait for the click";
    src.TouchUp(0, {20, 20});
    Frame();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(panel->GetComponent<Toggle>()->isOn());
    // Calls are numbered from 0, so "call 3" is the fourth one, with the null target.
    EXPECT_NE(std::find_if(errors.begin(), errors.end(), [](const std::string& e) { return e.find("call 3 has no target") != std::string::npos; }),
              errors.end())
        << "a call without a target is reported and skipped";
}

// A template may name only registered methods and event kinds.
TEST_F(ScreenTemplate, UnknownTriggerNamesArePackErrors) {
    // A pair holds the field text to insert and a part of the error it must cause. The first two
    // use names that are not registered; the third gives a bare string where a list is needed.
    const std::pair<const char*, const char*> cases[] = {
        {R"("m_CallMethods": ["SceneObject.Destroy"])", "\"SceneObject.Destroy\" is not one of the names this field takes"},
        {R"("m_CallEvents": ["Tap"])", "\"Tap\" is not one of the names this field takes"},
        {R"("m_CallMethods": "SceneObject.SetActive")", "the field is string[] and takes a list of strings"},
    };
    int n = 0;
    for (const auto& [fields, message] : cases) {
        const std::string rel = "UI/Bad" + std::to_string(++n) + ".template.json";
        // Wraps the fragment into a complete template with a single EventTrigger, so the inserted
        // field is the one thing that can be refused.
        Source(rel, std::string(R"({"components": [{"type": "EventTrigger", "fields": {)") + fields + "}}]}");
        try {
            PackAndLoad(rel);
            // Reached if packing went through without an error, which fails the case.
            ADD_FAILURE() << fields;
        } catch (const pack::PackError& e) {
            // Looks for the message anywhere in the error, which leaves the packer free to add
            // details such as the place.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << fields << " -> " << e.what();
        }
    }
}

}  // namespace
}  // namespace vanta::ui::test
