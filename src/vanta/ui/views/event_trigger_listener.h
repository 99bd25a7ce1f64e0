// EventTriggerListener: an event trigger that also hands every event to a script
// callback field of its own, after the entries authored on it ran.
#pragma once

#include <memory>

#include "platform/core/delegate.h"
#include "platform/ui/events/event_trigger.h"

namespace vanta::game {

class EventTriggerListener : public ui::EventTrigger {
public:
    using PointerCallback = ActionOf<std::shared_ptr<ui::PointerEventData>>;
    using AxisCallback = ActionOf<std::shared_ptr<ui::AxisEventData>>;
    using BaseCallback = ActionOf<std::shared_ptr<ui::BaseEventData>>;

    EventTriggerListener() = default;

    PointerCallback onBeginDrag;
    BaseCallback onCancel;
    BaseCallback onDeselect;
    PointerCallback onDrag;
    PointerCallback onDrog;  // the drop event's field (there is no onDrop)
    PointerCallback onEndDrag;
    PointerCallback onInitializePotentialDrag;
    AxisCallback onMove;
    PointerCallback onPointerClick;
    PointerCallback onPointerDown;
    PointerCallback onPointerEnter;
    PointerCallback onPointerExit;
    PointerCallback onPointerUp;
    PointerCallback onScroll;
    BaseCallback onSelect;
    BaseCallback onSubmit;
    BaseCallback onUpdateSelected;

    void OnBeginDrag(ui::PointerEventData& e) override;
    void OnCancel(ui::BaseEventData& e) override;
    void OnDeselect(ui::BaseEventData& e) override;
    void OnDrag(ui::PointerEventData& e) override;
    void OnDrop(ui::PointerEventData& e) override;
    void OnEndDrag(ui::PointerEventData& e) override;
    void OnInitializePotentialDrag(ui::PointerEventData& e) override;
    void OnMove(ui::AxisEventData& e) override;
    void OnPointerClick(ui::PointerEventData& e) override;
    void OnPointerDown(ui::PointerEventData& e) override;
    void OnPointerEnter(ui::PointerEventData& e) override;
    void OnPointerExit(ui::PointerEventData& e) override;
    void OnPointerUp(ui::PointerEventData& e) override;
    void OnScroll(ui::PointerEventData& e) override;
    void OnSelect(ui::BaseEventData& e) override;
    void OnSubmit(ui::BaseEventData& e) override;
    void OnUpdateSelected(ui::BaseEventData& e) override;

    // Copies keep the callbacks, as they keep the entries.
    void OnCloned(const engine::Component& source, const engine::CloneMap& map) override;

    static void BindType(engine::ComponentTypeBuilder<EventTriggerListener>& b);
};

}  // namespace vanta::game
