// The controls' authored fields: registered by name, and copied with a template.
#include "../ui_events/events_fixture.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/dropdown.h"
#include "platform/ui/controls/input_field.h"
#include "platform/ui/controls/scroll_view.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui::test {
namespace {

// Checks the controls from the side of authored data. The first test looks each component type up
// by name, as a scene loader would have to, and asks for one of its fields; the second sets values
// on a small hierarchy, instantiates it and reads the values back from the copy.
TEST(ControlTypes, AreFoundByNameWithTheirFields) {
    RegisterControlTypes();
    // A null field name means that only the type itself is checked, not a field.
    const std::pair<const char*, const char*> types[] = {
        {"EventSystem", "m_DragThreshold"}, {"InputModule", "m_RepeatDelay"}, {"EventTrigger", nullptr},
        {"GraphicRaycaster", "m_IgnoreReversedGraphics"}, {"PhysicsRaycaster", "m_EventMask"},
        {"Selectable", "m_Interactable"}, {"Button", "m_TargetGraphic"}, {"Toggle", "m_IsOn"},
        {"ToggleGroup", "m_AllowSwitchOff"}, {"Slider", "m_MaxValue"}, {"Scrollbar", "m_Size"},
        {"ScrollView", "m_Content"}, {"Dropdown", "m_Template"}, {"InputField", "m_CharacterLimit"},
    };
    for (auto [name, field] : types) {
        const engine::ComponentType* t = engine::ComponentTypes::Find(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_TRUE(t->creatable()) << name;
        if (field) {
            EXPECT_NE(t->FindField(field), nullptr) << name << "." << field;
        }
    }
}

class ControlCopies : public EventsTest {};

TEST_F(ControlCopies, KeepWhatWasAuthored) {
    SceneObject* go = SceneObject::Create("Controls");
    auto* b = go->AddComponent<Button>();
    b->set_interactable(false);
    SceneObject* sgo = SceneObject::Create("Slider");
    // Makes the slider's object a child, so the copy has to carry the hierarchy as well as the
    // root's own components.
    sgo->transform()->SetParent(go->transform(), false);
    auto* s = sgo->AddComponent<Slider>();
    // The maximum comes first, so that 4 is already within the range when it is assigned.
    s->set_maxValue(10);
    s->set_value(4);
    auto* f = sgo->AddComponent<InputField>();
    // The limit precedes the text: "abcdef" is cut to its first three characters, and the copy
    // must hold "abc" along with the limit.
    f->set_characterLimit(3);
    f->set_text("abcdef");
    SceneObject* copy = Engine::Instantiate(go);
    EXPECT_FALSE(copy->GetComponent<Button>()->interactable());
    auto* cs = copy->GetComponentInChildren<Slider>();
    EXPECT_EQ(cs->maxValue(), 10.0f);
    EXPECT_EQ(cs->value(), 4.0f);
    auto* cf = copy->GetComponentInChildren<InputField>();
    EXPECT_EQ(cf->characterLimit(), 3);
    EXPECT_EQ(cf->text(), "abc");
}

}  // namespace
}  // namespace vanta::ui::test
