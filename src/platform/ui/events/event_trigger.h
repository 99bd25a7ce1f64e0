// EventTrigger: receives every event kind and passes each to the callbacks of its
// entries for that kind, in entry order. Entries are added by code or scripts
// (a kind and a callback); several entries may name the same kind.
//
// Templates author calls instead: four lists of the same length, call i being
// "on event m_CallEvents[i], run method m_CallMethods[i] (InvokableMethods) on
// m_CallTargets[i] with the constant m_CallArguments[i]". Authored calls of a kind
// run after its code entries, in list order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

class EventTrigger : public engine::Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
public:
    using Callback = vanta::Event<std::shared_ptr<BaseEventData>>;
    struct Entry {
        PointerEventKind eventID = PointerEventKind::PointerClick;
        Callback callback;
    };

    EventTrigger() = default;

    std::vector<Entry>& triggers() noexcept { return m_Delegates; }
    const std::vector<Entry>& triggers() const noexcept { return m_Delegates; }
    // Adds a handler to the first entry of that kind, making the entry when there is none.
    void AddListener(PointerEventKind kind, Callback::Handler handler);
    // Removes a handler from the entries of that kind; false when none had it.
    bool RemoveListener(PointerEventKind kind, const Callback::Handler& handler);

    void OnPointerEnter(PointerEventData& e) override { Dispatch(PointerEventKind::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Dispatch(PointerEventKind::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Dispatch(PointerEventKind::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Dispatch(PointerEventKind::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Dispatch(PointerEventKind::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override { Dispatch(PointerEventKind::InitializePotentialDrag, e); }
    void OnBeginDrag(PointerEventData& e) override { Dispatch(PointerEventKind::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Dispatch(PointerEventKind::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Dispatch(PointerEventKind::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Dispatch(PointerEventKind::Drop, e); }
    void OnScroll(PointerEventData& e) override { Dispatch(PointerEventKind::Scroll, e); }
    void OnUpdateSelected(BaseEventData& e) override { Dispatch(PointerEventKind::UpdateSelected, e); }
    void OnSelect(BaseEventData& e) override { Dispatch(PointerEventKind::Select, e); }
    void OnDeselect(BaseEventData& e) override { Dispatch(PointerEventKind::Deselect, e); }
    void OnMove(AxisEventData& e) override { Dispatch(PointerEventKind::Move, e); }
    void OnSubmit(BaseEventData& e) override { Dispatch(PointerEventKind::Submit, e); }
    void OnCancel(BaseEventData& e) override { Dispatch(PointerEventKind::Cancel, e); }

    // One authored call (the lists' entries at one index).
    struct AuthoredCall {
        std::string event;
        engine::Object* target = nullptr;
        std::string method;
        std::string argument;
    };
    // Replaces the authored calls.
    void SetAuthoredCalls(const std::vector<AuthoredCall>& calls);
    std::vector<AuthoredCall> authoredCalls() const;

    static void BindType(engine::ComponentTypeBuilder<EventTrigger>& b);
    void OnCloned(const engine::Component& source, const engine::CloneMap& map) override;

protected:
    // Runs the callbacks of every entry of that kind.
    void Dispatch(PointerEventKind kind, BaseEventData& data);

private:
    void RunAuthored(PointerEventKind kind);

    std::vector<Entry> m_Delegates;
    std::vector<std::string> m_CallEvents;
    std::vector<engine::ObjRef<engine::Object>> m_CallTargets;
    std::vector<std::string> m_CallMethods;
    std::vector<std::string> m_CallArguments;
};

}  // namespace vanta::ui
