/*
 * Each event override lets the base trigger handle the event, then passes it to the matching
 * callback field as a shared pointer. One macro generates the overrides, so they all keep that
 * order. A new event needs a callback field, a relay line and a line in OnCloned.
 */
#include "vanta/ui/views/event_trigger_listener.h"

namespace vanta::game {

namespace {
// The event data as scripts hold it: shared when the input module owns it, lent otherwise.
template <class D>
std::shared_ptr<D> Shared(D& e) {
    if (std::shared_ptr<ui::BaseEventData> s = e.weak_from_this().lock()) return std::static_pointer_cast<D>(s);
    // The empty owner makes this a pointer that frees nothing and keeps nothing alive, so a
    // callback must not use it after the event object is gone.
    return std::shared_ptr<D>(std::shared_ptr<void>(), &e);
}
template <class Cb, class D>
void Call(const Cb& cb, D& e) {
    // An unset callback is skipped before a pointer is made.
    if (cb) cb(Shared(e));
}
}  // namespace

// Field is a separate argument because the drop callback's name does not follow from its method.
#define VANTA_RELAY(Method, Data, Field)                  \
    void EventTriggerListener::Method(ui::Data& e) {      \
        EventTrigger::Method(e);                          \
        Call(Field, e);                                   \
    }
VANTA_RELAY(OnBeginDrag, PointerEventData, onBeginDrag)
VANTA_RELAY(OnCancel, BaseEventData, onCancel)
VANTA_RELAY(OnDeselect, BaseEventData, onDeselect)
VANTA_RELAY(OnDrag, PointerEventData, onDrag)
VANTA_RELAY(OnDrop, PointerEventData, onDrog)
VANTA_RELAY(OnEndDrag, PointerEventData, onEndDrag)
VANTA_RELAY(OnInitializePotentialDrag, PointerEventData, onInitializePotentialDrag)
VANTA_RELAY(OnMove, AxisEventData, onMove)
VANTA_RELAY(OnPointerClick, PointerEventData, onPointerClick)
VANTA_RELAY(OnPointerDown, PointerEventData, onPointerDown)
VANTA_RELAY(OnPointerEnter, PointerEventData, onPointerEnter)
VANTA_RELAY(OnPointerExit, PointerEventData, onPointerExit)
VANTA_RELAY(OnPointerUp, PointerEventData, onPointerUp)
VANTA_RELAY(OnScroll, PointerEventData, onScroll)
VANTA_RELAY(OnSelect, BaseEventData, onSelect)
VANTA_RELAY(OnSubmit, BaseEventData, onSubmit)
VANTA_RELAY(OnUpdateSelected, BaseEventData, onUpdateSelected)
#undef VANTA_RELAY

void EventTriggerListener::OnCloned(const engine::Component& source, const engine::CloneMap& map) {
    EventTrigger::OnCloned(source, map);
    // The cast is unchecked: source must be an EventTriggerListener.
    const auto& s = static_cast<const EventTriggerListener&>(source);
    // The clone map goes to the base only; callbacks are copied without remapping what they refer
    // to.
    onBeginDrag = s.onBeginDrag;
    onCancel = s.onCancel;
    onDeselect = s.onDeselect;
    onDrag = s.onDrag;
    onDrog = s.onDrog;
    onEndDrag = s.onEndDrag;
    onInitializePotentialDrag = s.onInitializePotentialDrag;
    onMove = s.onMove;
    onPointerClick = s.onPointerClick;
    onPointerDown = s.onPointerDown;
    onPointerEnter = s.onPointerEnter;
    onPointerExit = s.onPointerExit;
    onPointerUp = s.onPointerUp;
    onScroll = s.onScroll;
    onSelect = s.onSelect;
    onSubmit = s.onSubmit;
    onUpdateSelected = s.onUpdateSelected;
}

void EventTriggerListener::BindType(engine::ComponentTypeBuilder<EventTriggerListener>& b) {
    // The callbacks are not bound as fields, so OnCloned has to carry them over.
    b.Name("EventTriggerListener").Base<ui::EventTrigger>();
}

}  // namespace vanta::game
