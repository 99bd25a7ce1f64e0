// The event system and the controls as scripts see them.
#include "vanta/script/ui_events_bind.h"

#include <optional>
#include <string>

#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/dropdown.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/input_field.h"
#include "platform/ui/controls/scroll_view.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/event_trigger.h"
#include "platform/ui/events/events.h"
#include "platform/ui/events/input_module.h"
#include "platform/ui/events/physics_raycaster.h"
#include "vanta/script/script_binders.h"
#include "vanta/ui/views/event_trigger_listener.h"
#include "vanta/ui/views/ui_button.h"
#include "vanta/ui/views/ui_image_button.h"

namespace vanta::script {

using namespace vanta::ui;
using engine::SceneObject;
using lua::LuaState;

// Puts the event enums under their script names. AddListener and RemoveListener in
// BindEventTrigger take a PointerEventKind as their first script argument, so the names registered
// here are the ones scripts use to pick an event.
void BindEventKinds(LuaState& s) {
    lua::Enum<PointerEventKind> k(s, "PointerEventKind");
    // The kinds are walked by number, so they must run from 0 to kPointerEventKindCount - 1
    // without gaps. PointerEventKindName supplies each script name, so a new kind needs a name
    // there and a raised count, but no edit here.
    for (int i = 0; i < kPointerEventKindCount; ++i) {
        const auto kind = static_cast<PointerEventKind>(i);
        k.Value(PointerEventKindName(kind), kind);
    }
    lua::Enum<MoveDirection>(s, "MoveDirection")
        .Value("Left", MoveDirection::Left)
        .Value("Up", MoveDirection::Up)
        .Value("Right", MoveDirection::Right)
        .Value("Down", MoveDirection::Down)
        .Value("None", MoveDirection::None);
    lua::Enum<PointerEventData::InputButton>(s, "PointerEventData.InputButton")
        .Value("Left", PointerEventData::InputButton::Left)
        .Value("Right", PointerEventData::InputButton::Right)
        .Value("Middle", PointerEventData::InputButton::Middle);
}

// Registers the data objects that events carry. AxisEventData and PointerEventData both name
// BaseEventData as their base, so used, Use, Reset and selectedObject are bound once there and not
// repeated below. A Property given a single function has no setter, so scripts can read it but not
// assign it.
void BindEventData(LuaState& s) {
    // sceneObject and module sit in reference wrappers, so their accessors unwrap them with get()
    // and hand on plain pointers. The cast to Behaviour leaves a null module null. EventSystem's
    // RaycastAll returns a list of this type.
    lua::ValueClass<RaycastResult>(s, "RaycastResult")
        .Property("sceneObject", [](const RaycastResult& r) { return r.sceneObject.get(); })
        .Property("module", [](const RaycastResult& r) { return static_cast<engine::Behaviour*>(r.module.get()); })
        .Property("isValid", &RaycastResult::isValid)
        .Field("distance", &RaycastResult::distance)
        .Field("index", &RaycastResult::index)
        .Field("depth", &RaycastResult::depth)
        .Field("sortingLayer", &RaycastResult::sortingLayer)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("worldNormal", &RaycastResult::worldNormal)
        .Field("screenPosition", &RaycastResult::screenPosition);
    lua::Class<BaseEventData>(s, "BaseEventData")
        .Property("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Method("Reset", &BaseEventData::Reset)
        .Property("selectedObject", &BaseEventData::selectedObject, &BaseEventData::set_selectedObject)
        .Property("currentInputModule", [](const BaseEventData& e) { return static_cast<engine::Behaviour*>(e.currentInputModule()); });
    lua::Class<AxisEventData>(s, "AxisEventData")
        .Base<BaseEventData>()
        .Field("moveVector", &AxisEventData::moveVector)
        .Field("moveDir", &AxisEventData::moveDir);
    // pointerPress goes through the class's own getter and setter, while pointerEnter,
    // rawPointerPress and pointerDrag are reference members read with get() and given no setter.
    // Of these four, scripts can assign only pointerPress.
    lua::Class<PointerEventData>(s, "PointerEventData")
        .Base<BaseEventData>()
        .Property("pointerPress", &PointerEventData::pointerPress, &PointerEventData::set_pointerPress)
        .Property("lastPress", &PointerEventData::lastPress)
        .Property("pointerEnter", [](const PointerEventData& e) { return e.pointerEnter.get(); })
        .Property("rawPointerPress", [](const PointerEventData& e) { return e.rawPointerPress.get(); })
        .Property("pointerDrag", [](const PointerEventData& e) { return e.pointerDrag.get(); })
        .Property("hovered", [](const PointerEventData& e) {
            // Built anew on each read, so a script that edits the list changes its own copy and
            // leaves the event's hovered list alone.
            std::vector<engine::ObjRef<SceneObject>> out;
            // References that test false are left out, so scripts get no empty slots. The order
            // holds but positions can shift: from A, an empty reference and B, the script gets A
            // and B, with B moved from third to second place.
            for (const auto& h : e.hovered)
                if (h) out.push_back(h);
            return out;
        })
        .Field("pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast)
        .Field("pointerPressRaycast", &PointerEventData::pointerPressRaycast)
        .Field("eligibleForClick", &PointerEventData::eligibleForClick)
        .Field("pointerId", &PointerEventData::pointerId)
        .Field("position", &PointerEventData::position)
        .Field("delta", &PointerEventData::delta)
        .Field("pressPosition", &PointerEventData::pressPosition)
        .Field("clickTime", &PointerEventData::clickTime)
        .Field("clickCount", &PointerEventData::clickCount)
        .Field("scrollDelta", &PointerEventData::scrollDelta)
        .Field("useDragThreshold", &PointerEventData::useDragThreshold)
        .Field("dragging", &PointerEventData::dragging)
        .Field("button", &PointerEventData::button)
        .Method("IsPointerMoving", &PointerEventData::IsPointerMoving)
        .Method("IsScrolling", &PointerEventData::IsScrolling);
}

// The methods here take or return BaseEventData, PointerEventData and RaycastResult, which
// BindEventData registers one step earlier in the header's list, so keep that order when moving
// entries.
void BindEventSystem(LuaState& s) {
    // Templates loaded from here on may name the event system's components.
    RegisterEventTypes();
    // current is read and written through EventSystem's static accessors, so scripts and C++ share
    // one current system. currentSelectedGameObject has no setter; scripts change the selection
    // with SetSelectedGameObject, bound in two forms: the object alone, or the object with event
    // data.
    lua::Class<EventSystem>(s, "EventSystem")
        .Base<engine::Behaviour>()
        .StaticProperty("current", [] { return EventSystem::current(); }, [](EventSystem* es) { EventSystem::set_current(es); })
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Property("firstSelectedGameObject", &EventSystem::firstSelectedGameObject, &EventSystem::set_firstSelectedGameObject)
        .Property("pixelDragThreshold", &EventSystem::pixelDragThreshold, &EventSystem::set_pixelDragThreshold)
        .Property("sendNavigationEvents", &EventSystem::sendNavigationEvents, &EventSystem::set_sendNavigationEvents)
        .Property("alreadySelecting", &EventSystem::alreadySelecting)
        .Property("currentInputModule", [](const EventSystem& e) { return static_cast<engine::Behaviour*>(e.currentInputModule()); })
        .Method("SetSelectedGameObject", [](EventSystem& e, SceneObject* go) { e.SetSelectedGameObject(go); },
                [](EventSystem& e, SceneObject* go, BaseEventData* data) { e.SetSelectedGameObject(go, data); })
        .Args("selected", "pointer")
        .Method("IsPointerOverGameObject", [](const EventSystem& e, std::optional<int> id) {
            // Leaving out pointerId is the same as passing -1. An id that is given goes through
            // unchanged, 0 included, because value_or tests for presence and not for truth.
            return e.IsPointerOverGameObject(id.value_or(-1));
        }).Args("pointerId")
        .Method("RaycastAll", [](EventSystem& e, PointerEventData& data) {
            // The C++ call fills a vector passed by reference. Here each call makes a fresh one
            // and returns it, so scripts get the hits as a result and nothing from an earlier call
            // is mixed in.
            std::vector<RaycastResult> out;
            e.RaycastAll(data, out);
            return out;
        }).Args("eventData");
    lua::Class<BaseInputModule>(s, "BaseInputModule").Base<engine::Behaviour>();
    lua::Class<InputModule>(s, "InputModule")
        .Base<BaseInputModule>()
        .Property("inputActionsPerSecond", &InputModule::inputActionsPerSecond, &InputModule::set_inputActionsPerSecond)
        .Property("repeatDelay", &InputModule::repeatDelay, &InputModule::set_repeatDelay);
}

void BindRaycasters(LuaState& s) {
    lua::Class<BaseRaycaster>(s, "BaseRaycaster").Base<engine::Behaviour>();
    lua::Class<PhysicsRaycaster>(s, "PhysicsRaycaster")
        .Base<BaseRaycaster>()
        .Property("eventMask", &PhysicsRaycaster::eventMask, &PhysicsRaycaster::set_eventMask)
        .Property("maxRayIntersections", &PhysicsRaycaster::maxRayIntersections, &PhysicsRaycaster::set_maxRayIntersections);
    lua::Class<GraphicRaycaster>(s, "GraphicRaycaster")
        .Base<BaseRaycaster>()
        .Property("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics, &GraphicRaycaster::set_ignoreReversedGraphics);
}

// Slider names Selectable as its base. BindSelectable stands further down in the code but comes
// earlier in the header's list, and it is the list that sets the order of registration. The same
// goes for Scrollbar and Dropdown.
void BindSlider(LuaState& s) {
    lua::Enum<Slider::Direction>(s, "Slider.Direction")
        .Value("LeftToRight", Slider::Direction::LeftToRight)
        .Value("RightToLeft", Slider::Direction::RightToLeft)
        .Value("BottomToTop", Slider::Direction::BottomToTop)
        .Value("TopToBottom", Slider::Direction::TopToBottom);
    lua::Class<Slider>(s, "Slider")
        .Base<Selectable>()
        .Property("value", &Slider::value, &Slider::set_value)
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue)
        .Property("minValue", &Slider::minValue, &Slider::set_minValue)
        .Property("maxValue", &Slider::maxValue, &Slider::set_maxValue)
        .Property("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers)
        .Property("direction", &Slider::direction, &Slider::set_direction)
        .Property("fillRect", &Slider::fillRect, &Slider::set_fillRect)
        .Property("handleRect", &Slider::handleRect, &Slider::set_handleRect)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify).Args("input")
        .Event("onValueChanged", &Slider::onValueChanged).Args("value");
}

// The four direction names match those of Slider.Direction, but the two enums are unrelated types
// in C++, so each has its own registration and a value of one is not a value of the other.
void BindScrollbar(LuaState& s) {
    lua::Enum<Scrollbar::Direction>(s, "Scrollbar.Direction")
        .Value("LeftToRight", Scrollbar::Direction::LeftToRight)
        .Value("RightToLeft", Scrollbar::Direction::RightToLeft)
        .Value("BottomToTop", Scrollbar::Direction::BottomToTop)
        .Value("TopToBottom", Scrollbar::Direction::TopToBottom);
    lua::Class<Scrollbar>(s, "Scrollbar")
        .Base<Selectable>()
        .Property("value", &Scrollbar::value, &Scrollbar::set_value)
        .Property("size", &Scrollbar::size, &Scrollbar::set_size)
        .Property("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::set_numberOfSteps)
        .Property("direction", &Scrollbar::direction, &Scrollbar::set_direction)
        .Property("handleRect", &Scrollbar::handleRect, &Scrollbar::set_handleRect)
        .Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify).Args("input")
        .Event("onValueChanged", &Scrollbar::onValueChanged).Args("value");
}

// ScrollView has Behaviour as its base and not Selectable, unlike the slider, scrollbar and
// dropdown, so interactable, Select and the FindSelectable methods are not part of it.
void BindScrollView(LuaState& s) {
    using SV = ScrollView;
    lua::Enum<SV::MovementType>(s, "ScrollView.MovementType")
        .Value("Unrestricted", SV::MovementType::Unrestricted)
        .Value("Elastic", SV::MovementType::Elastic)
        .Value("Clamped", SV::MovementType::Clamped);
    lua::Class<SV>(s, "ScrollView")
        .Base<engine::Behaviour>()
        .Property("content", &SV::content, &SV::set_content)
        .Property("viewport", &SV::viewport, &SV::set_viewport)
        .Property("horizontal", &SV::horizontal, &SV::set_horizontal)
        .Property("vertical", &SV::vertical, &SV::set_vertical)
        .Property("movementType", &SV::movementType, &SV::set_movementType)
        .Property("elasticity", &SV::elasticity, &SV::set_elasticity)
        .Property("inertia", &SV::inertia, &SV::set_inertia)
        .Property("decelerationRate", &SV::decelerationRate, &SV::set_decelerationRate)
        .Property("scrollSensitivity", &SV::scrollSensitivity, &SV::set_scrollSensitivity)
        .Property("horizontalScrollbar", &SV::horizontalScrollbar, &SV::set_horizontalScrollbar)
        .Property("verticalScrollbar", &SV::verticalScrollbar, &SV::set_verticalScrollbar)
        .Property("velocity", &SV::velocity, &SV::set_velocity)
        .Property("normalizedPosition", &SV::normalizedPosition, &SV::set_normalizedPosition)
        .Property("horizontalNormalizedPosition", &SV::horizontalNormalizedPosition, &SV::set_horizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &SV::verticalNormalizedPosition, &SV::set_verticalNormalizedPosition)
        .Method("StopMovement", &SV::StopMovement)
        .Event("onValueChanged", &SV::onValueChanged).Args("position");
}

// The option list itself is not handed to scripts. They read its length with optionCount and
// single texts with GetOptionText, and change it through AddOptions and ClearOptions.
void BindDropdown(LuaState& s) {
    lua::Class<Dropdown>(s, "Dropdown")
        .Base<Selectable>()
        .Property("value", &Dropdown::value, &Dropdown::set_value)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify).Args("input")
        .Property("optionCount", [](const Dropdown& d) { return static_cast<int>(d.options().size()); })
        .Method("GetOptionText", [](const Dropdown& d, int i) -> std::optional<std::string> {
            // Indexes count from 0, unlike Lua's own sequences. With three options, 0 to 2 give a
            // text, while -1 and 3 give an empty optional instead of reading outside the list. The
            // size is turned into an int so that both sides of the comparison are signed.
            if (i < 0 || i >= static_cast<int>(d.options().size())) return std::nullopt;
            return d.options()[static_cast<std::size_t>(i)].text;
        }).Args("index")
        .Method("AddOptions", &Dropdown::AddOptions).Args("options")
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Property("isExpanded", &Dropdown::IsExpanded)
        .Property("captionText", &Dropdown::captionText, &Dropdown::set_captionText)
        .Event("onValueChanged", &Dropdown::onValueChanged).Args("value");
}

void BindEventTrigger(LuaState& s) {
    using Handler = EventTrigger::Callback::Handler;
    // RemoveListener hands back what the C++ call returns, so a script can see the outcome.
    // entryCount and ClearEntries work on the same triggers() container, so the count is 0 right
    // after clearing.
    lua::Class<EventTrigger>(s, "EventTrigger")
        .Base<engine::Behaviour>()
        .Method("AddListener", [](EventTrigger& t, PointerEventKind k, Handler h) { t.AddListener(k, std::move(h)); })
        .Args("eventID", "callback")
        .Method("RemoveListener", [](EventTrigger& t, PointerEventKind k, const Handler& h) { return t.RemoveListener(k, h); })
        .Args("eventID", "callback")
        .Property("entryCount", [](const EventTrigger& t) { return static_cast<int>(t.triggers().size()); })
        .Method("ClearEntries", [](EventTrigger& t) { t.triggers().clear(); });
}

// Registers the base that Button, Toggle, Slider, Scrollbar, Dropdown and InputField name in their
// own Base calls. What is bound here therefore doesn't need repeating in those binders, and this
// entry has to stay ahead of theirs in the list.
void BindSelectable(LuaState& s) {
    // ... and the controls.
    RegisterControlTypes();
    lua::Enum<Selectable::Transition>(s, "Selectable.Transition")
        .Value("None", Selectable::Transition::None)
        .Value("ColorTint", Selectable::Transition::ColorTint)
        .Value("SpriteSwap", Selectable::Transition::SpriteSwap);
    lua::Class<Selectable>(s, "Selectable")
        .Base<engine::Behaviour>()
        .Property("interactable", &Selectable::interactable, &Selectable::set_interactable)
        .Property("transition", &Selectable::transition, &Selectable::set_transition)
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Method("Select", &Selectable::Select)
        .Method("FindSelectableOnLeft", &Selectable::FindSelectableOnLeft)
        .Method("FindSelectableOnRight", &Selectable::FindSelectableOnRight)
        .Method("FindSelectableOnUp", &Selectable::FindSelectableOnUp)
        .Method("FindSelectableOnDown", &Selectable::FindSelectableOnDown);
}

void BindButton(LuaState& s) {
    lua::Class<Button>(s, "Button").Base<Selectable>().Event("onClick", &Button::onClick);
}

void BindToggle(LuaState& s) {
    lua::Class<Toggle>(s, "Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::isOn, &Toggle::set_isOn)
        .Property("group", &Toggle::group, &Toggle::set_group)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify).Args("value")
        .Event("onValueChanged", &Toggle::onValueChanged).Args("isOn");
    // NotifyToggleOn and SetAllTogglesOff treat a missing sendCallback as true, so a script has to
    // pass false to turn the callback off. A false that is given stays false, since only presence
    // is tested.
    lua::Class<ToggleGroup>(s, "ToggleGroup")
        .Base<engine::Behaviour>()
        .Property("allowSwitchOff", &ToggleGroup::allowSwitchOff, &ToggleGroup::set_allowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", [](const ToggleGroup& g) {
            // ActiveToggles() yields raw Toggle pointers, and each is wrapped in an ObjRef, as in
            // the hovered list of PointerEventData. The vector is new on each call, so editing it
            // in a script leaves the group alone. With no active toggle it is empty.
            std::vector<engine::ObjRef<Toggle>> out;
            for (Toggle* t : g.ActiveToggles()) out.emplace_back(t);
            return out;
        })
        .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
        .Method("NotifyToggleOn", [](ToggleGroup& g, Toggle* t, std::optional<bool> send) { g.NotifyToggleOn(t, send.value_or(true)); })
        .Args("toggle", "sendCallback")
        .Method("RegisterToggle", &ToggleGroup::RegisterToggle).Args("toggle")
        .Method("UnregisterToggle", &ToggleGroup::UnregisterToggle).Args("toggle")
        .Method("SetAllTogglesOff", [](ToggleGroup& g, std::optional<bool> send) { g.SetAllTogglesOff(send.value_or(true)); })
        .Args("sendCallback")
        .Method("EnsureValidState", &ToggleGroup::EnsureValidState);
}

void BindInputField(LuaState& s) {
    using IF = InputField;
    lua::Enum<IF::ContentType>(s, "InputField.ContentType")
        .Value("Standard", IF::ContentType::Standard)
        .Value("Autocorrected", IF::ContentType::Autocorrected)
        .Value("IntegerNumber", IF::ContentType::IntegerNumber)
        .Value("DecimalNumber", IF::ContentType::DecimalNumber)
        .Value("Alphanumeric", IF::ContentType::Alphanumeric)
        .Value("Name", IF::ContentType::Name)
        .Value("EmailAddress", IF::ContentType::EmailAddress)
        .Value("Password", IF::ContentType::Password)
        .Value("Pin", IF::ContentType::Pin)
        .Value("Custom", IF::ContentType::Custom);
    lua::Enum<IF::LineType>(s, "InputField.LineType")
        .Value("SingleLine", IF::LineType::SingleLine)
        .Value("MultiLineSubmit", IF::LineType::MultiLineSubmit)
        .Value("MultiLineNewline", IF::LineType::MultiLineNewline);
    // Scripts see the validated unit as an integer (0 drops it).
    using ScriptValidator = Delegate<int(std::string, int, int)>;
    // Turns a script validator into the C++ validator type. onValidateInput and
    // add_onValidateInput both use it, so one range rule holds for both. The bindings below copy
    // wrap instead of referring to it, since they are called after BindInputField has returned and
    // its locals are gone.
    auto wrap = [](ScriptValidator v) {
        return IF::ValidateInput([v](const std::string& text, int index, char16_t c) -> char16_t {
            // The char16_t is widened because scripts work with plain integers: an added 'a'
            // arrives as 97, and a script that answers 65 turns it into 'A'.
            const int r = v(text, index, static_cast<int>(c));
            // Results that don't fit in 16 bits become 0 before the cast, which would otherwise
            // cut them down to another character: 65601 (0x10041) would come out as 65, an 'A',
            // and -1 as 0xFFFF. The limits 0 and 0xFFFF themselves pass unchanged.
            return r < 0 || r > 0xFFFF ? char16_t(0) : static_cast<char16_t>(r);
        });
    };
    lua::Class<IF>(s, "InputField")
        .Base<Selectable>()
        .Property("text", [](const IF& f) { return f.text(); }, [](IF& f, std::string t) { f.set_text(t); })
        .Method("SetTextWithoutNotify", [](IF& f, std::string t) { f.SetTextWithoutNotify(t); }).Args("input")
        .Property("characterLimit", &IF::characterLimit, &IF::set_characterLimit)
        .Property("contentType", &IF::contentType, &IF::set_contentType)
        .Property("lineType", &IF::lineType, &IF::set_lineType)
        .Property("multiLine", &IF::multiLine)
        .Property("readOnly", &IF::readOnly, &IF::set_readOnly)
        .Property("isFocused", &IF::isFocused)
        .Property("caretPosition", &IF::caretPosition, &IF::set_caretPosition)
        .Property("selectionAnchorPosition", &IF::selectionAnchorPosition, &IF::set_selectionAnchorPosition)
        .Property("selectionFocusPosition", &IF::selectionFocusPosition, &IF::set_selectionFocusPosition)
        .Method("ActivateInputField", &IF::ActivateInputField)
        .Method("DeactivateInputField", &IF::DeactivateInputField)
        .Method("SelectAll", &IF::SelectAll)
        .Method("MoveTextStart", [](IF& f, std::optional<bool>) { f.MoveTextStart(); }).Args("shift")
        .Method("MoveTextEnd", [](IF& f, std::optional<bool>) { f.MoveTextEnd(); }).Args("shift")
        // Assigning replaces the chain (nil empties it); add_/remove_ chain one more.
        .WriteOnly("onValidateInput", [wrap](IF& f, std::optional<ScriptValidator> v) {
            // Only a validator that is present gets wrapped. An empty optional stores a
            // default-made ValidateInput, because a wrapper around nothing would count as a set
            // validator and then have no function to call.
            f.set_onValidateInput(v ? wrap(std::move(*v)) : IF::ValidateInput());
        })
        .Method("add_onValidateInput", [wrap](IF& f, ScriptValidator v) { f.AddValidateInput(wrap(std::move(v))); })
        .Args("validator: fun(text: string, charIndex: integer, addedChar: integer): integer")
        .Event("onValueChanged", &IF::onValueChanged).Args("value")
        .Event("onEndEdit", &IF::onEndEdit).Args("value");
}

// Adds no members of its own, so scripts work with it through isOn, group and the rest of what
// BindToggle registers.
void BindUIToggleButton(LuaState& s) {
    lua::Class<UIToggleButton>(s, "Vanta.UIToggleButton").Base<Toggle>();
}

// Exposes the listener's callback members as assignable script properties. AddListener on the base
// EventTrigger adds a handler, whereas assigning here overwrites the member, so the last function
// assigned is the one kept.
void BindEventTriggerListener(LuaState& s) {
    using L = game::EventTriggerListener;
    lua::Class<L> c(s, "EventTriggerListener");
    c.Base<EventTrigger>();
    // Binds one callback member under a name. The auto parameter makes this a template, so each
    // call deduces its own callback type and members with different signatures can share the code.
    // Holding c by reference works because field is called only inside this function.
    auto field = [&c](std::string_view name, auto L::*member) {
        using Cb = std::remove_reference_t<decltype(std::declval<L&>().*member)>;
        // This lambda is called long after field has returned, so it captures the member pointer
        // by value. A given function is moved into the listener; an empty optional assigns a
        // default-made Cb, which clears what was there.
        c.WriteOnly(name, [member](L& l, std::optional<Cb> cb) { l.*member = cb ? std::move(*cb) : Cb(); });
    };
    field("onBeginDrag", &L::onBeginDrag);
    field("onCancel", &L::onCancel);
    field("onDeselect", &L::onDeselect);
    field("onDrag", &L::onDrag);
    field("onDrog", &L::onDrog);
    field("onEndDrag", &L::onEndDrag);
    field("onInitializePotentialDrag", &L::onInitializePotentialDrag);
    field("onMove", &L::onMove);
    field("onPointerClick", &L::onPointerClick);
    field("onPointerDown", &L::onPointerDown);
    field("onPointerEnter", &L::onPointerEnter);
    field("onPointerExit", &L::onPointerExit);
    field("onPointerUp", &L::onPointerUp);
    field("onScroll", &L::onScroll);
    field("onSelect", &L::onSelect);
    field("onSubmit", &L::onSubmit);
    field("onUpdateSelected", &L::onUpdateSelected);
}

void BindUIButton(LuaState& s) { lua::Class<game::UIButton>(s, "UIButton").Base<Button>(); }

// The getters return each name as a std::string by value, and the setters take one by value and
// move it on, so scripts hold no reference into the button. Clicks come through the onClick event
// bound on Button.
void BindUIImageButton(LuaState& s) {
    using B = game::UIImageButton;
    lua::Class<B>(s, "UIImageButton")
        .Base<Button>()
        .Property("normalSpriteName", [](const B& b) { return b.normalSpriteName(); },
                  [](B& b, std::string n) { b.set_normalSpriteName(std::move(n)); })
        .Property("pressedSpriteName", [](const B& b) { return b.pressedSpriteName(); },
                  [](B& b, std::string n) { b.set_pressedSpriteName(std::move(n)); });
}

}  // namespace vanta::script
