// Handler interfaces and the dispatch rule.
//
// A component receives an event kind by implementing its interface. Dispatch:
//   Execute(go, ...)           every handling component on go, in component order
//   ExecuteHierarchy(go, ...)  the first object walking up from go (go itself
//                              first) that has a handling component; Execute there
//   GetEventHandler<H>(go)     that object without sending anything
// A behaviour handles only while it is active and enabled. A handler that throws
// is logged and the others still run.
#pragma once

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/events/event_data.h"

namespace vanta::ui {

class IEventHandler {
public:
    virtual ~IEventHandler() = default;
};

#define VANTA_UI_HANDLER(Interface, Method, Data)    \
    class Interface : public virtual IEventHandler { \
    public:                                          \
        virtual void Method(Data& eventData) = 0;    \
    };
VANTA_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
VANTA_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
VANTA_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
VANTA_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
VANTA_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
VANTA_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
VANTA_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
VANTA_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
VANTA_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
VANTA_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
VANTA_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
VANTA_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
VANTA_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
VANTA_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
VANTA_UI_HANDLER(IMoveHandler, OnMove, AxisEventData)
VANTA_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
VANTA_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)
#undef VANTA_UI_HANDLER

// One event kind: its interface, its data and the call.
template <class H, class D>
struct EventFunction {
    using Handler = H;
    using Data = D;
    PointerEventKind kind;
    void (H::*call)(D&);
};

namespace Events {
inline constexpr EventFunction<IPointerEnterHandler, PointerEventData> pointerEnter{PointerEventKind::PointerEnter, &IPointerEnterHandler::OnPointerEnter};
inline constexpr EventFunction<IPointerExitHandler, PointerEventData> pointerExit{PointerEventKind::PointerExit, &IPointerExitHandler::OnPointerExit};
inline constexpr EventFunction<IPointerDownHandler, PointerEventData> pointerDown{PointerEventKind::PointerDown, &IPointerDownHandler::OnPointerDown};
inline constexpr EventFunction<IPointerUpHandler, PointerEventData> pointerUp{PointerEventKind::PointerUp, &IPointerUpHandler::OnPointerUp};
inline constexpr EventFunction<IPointerClickHandler, PointerEventData> pointerClick{PointerEventKind::PointerClick, &IPointerClickHandler::OnPointerClick};
inline constexpr EventFunction<IInitializePotentialDragHandler, PointerEventData> initializePotentialDrag{PointerEventKind::InitializePotentialDrag, &IInitializePotentialDragHandler::OnInitializePotentialDrag};
inline constexpr EventFunction<IBeginDragHandler, PointerEventData> beginDrag{PointerEventKind::BeginDrag, &IBeginDragHandler::OnBeginDrag};
inline constexpr EventFunction<IDragHandler, PointerEventData> drag{PointerEventKind::Drag, &IDragHandler::OnDrag};
inline constexpr EventFunction<IEndDragHandler, PointerEventData> endDrag{PointerEventKind::EndDrag, &IEndDragHandler::OnEndDrag};
inline constexpr EventFunction<IDropHandler, PointerEventData> drop{PointerEventKind::Drop, &IDropHandler::OnDrop};
inline constexpr EventFunction<IScrollHandler, PointerEventData> scroll{PointerEventKind::Scroll, &IScrollHandler::OnScroll};
inline constexpr EventFunction<IUpdateSelectedHandler, BaseEventData> updateSelected{PointerEventKind::UpdateSelected, &IUpdateSelectedHandler::OnUpdateSelected};
inline constexpr EventFunction<ISelectHandler, BaseEventData> select{PointerEventKind::Select, &ISelectHandler::OnSelect};
inline constexpr EventFunction<IDeselectHandler, BaseEventData> deselect{PointerEventKind::Deselect, &IDeselectHandler::OnDeselect};
inline constexpr EventFunction<IMoveHandler, AxisEventData> move{PointerEventKind::Move, &IMoveHandler::OnMove};
inline constexpr EventFunction<ISubmitHandler, BaseEventData> submit{PointerEventKind::Submit, &ISubmitHandler::OnSubmit};
inline constexpr EventFunction<ICancelHandler, BaseEventData> cancel{PointerEventKind::Cancel, &ICancelHandler::OnCancel};
}  // namespace Events

class ExecuteEvents {
public:
    // A component that takes part in dispatch: not destroyed, and a behaviour only
    // while active and enabled.
    static bool IsLive(const engine::Component* c) noexcept;

    template <class H>
    static bool CanHandle(const engine::SceneObject* go) {
        return FindHandler(go, &Is<H>) != nullptr;
    }
    template <class H>
    static engine::SceneObject* GetEventHandler(engine::SceneObject* root) {
        for (engine::SceneObject* go = root; go; go = ParentOf(go))
            if (CanHandle<H>(go)) return go;
        return nullptr;
    }

    // True when at least one component on go handled the event.
    template <class H, class D, class Data>
    static bool Execute(engine::SceneObject* go, Data& data, EventFunction<H, D> f) {
        static_assert(std::is_base_of_v<D, Data>);
        if (!go) return false;
        struct Ctx {
            D* data;
            EventFunction<H, D> f;
        } ctx{&data, f};
        return Run(go, &Is<H>, [](engine::Component* c, void* p) {
            auto* x = static_cast<Ctx*>(p);
            (dynamic_cast<H*>(c)->*(x->f.call))(*x->data);
        }, &ctx);
    }
    // The object that handled the event, or null.
    template <class H, class D, class Data>
    static engine::SceneObject* ExecuteHierarchy(engine::SceneObject* root, Data& data, EventFunction<H, D> f) {
        for (engine::SceneObject* go = root; go; go = ParentOf(go))
            if (Execute(go, data, f)) return go;
        return nullptr;
    }

    static engine::SceneObject* ParentOf(const engine::SceneObject* go) noexcept;

private:
    using Test = bool (*)(const engine::Component*);
    using Call = void (*)(engine::Component*, void*);
    template <class H>
    static bool Is(const engine::Component* c) {
        return dynamic_cast<const H*>(c) != nullptr;
    }
    static engine::Component* FindHandler(const engine::SceneObject* go, Test test);
    // Calls `call` on every live component of go that passes `test`, in component
    // order; the list is taken before the first call, so handlers may add or
    // destroy components.
    static bool Run(engine::SceneObject* go, Test test, Call call, void* ctx);
};

}  // namespace vanta::ui
