/*
 * Event records hold references to the event system and raycasters and resolve them on each call,
 * so the accessors here return null when the target is gone. The selection is not stored in the
 * record: it is read from and written to the event system.
 */
#include "platform/ui/events/event_data.h"

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

const char* PointerEventKindName(PointerEventKind kind) noexcept {
    // Indexed by the enum's value, so the order must follow PointerEventKind; -1 or 17 gives "?".
    static const char* const kNames[kPointerEventKindCount] = {
        "PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "Drag",
        "Drop", "Scroll", "UpdateSelected", "Select", "Deselect", "Move",
        "InitializePotentialDrag", "BeginDrag", "EndDrag", "Submit", "Cancel"};
    const int i = static_cast<int>(kind);
    return i >= 0 && i < kPointerEventKindCount ? kNames[i] : "?";
}

bool RaycastResult::isValid() const noexcept { return module.get() != nullptr && sceneObject.get() != nullptr; }

BaseEventData::BaseEventData(EventSystem* eventSystem) : m_EventSystem(eventSystem) {}
BaseEventData::~BaseEventData() = default;

EventSystem* BaseEventData::eventSystem() const noexcept { return m_EventSystem.get(); }

BaseInputModule* BaseEventData::currentInputModule() const noexcept {
    EventSystem* es = m_EventSystem.get();
    return es ? es->currentInputModule() : nullptr;
}

engine::SceneObject* BaseEventData::selectedObject() const noexcept {
    EventSystem* es = m_EventSystem.get();
    return es ? es->currentSelectedGameObject() : nullptr;
}

void BaseEventData::set_selectedObject(engine::SceneObject* go) {
    // Passes this record on, so the select and deselect handlers receive it instead of a fresh
    // one.
    if (EventSystem* es = m_EventSystem.get()) es->SetSelectedGameObject(go, this);
}

void PointerEventData::set_pointerPress(engine::SceneObject* go) {
    // Writing the same object again must not push it into lastPress. Pressing A, then B, then
    // writing null leaves lastPress at B.
    if (m_PointerPress.get() == go) return;
    m_LastPress = m_PointerPress;
    m_PointerPress = go;
}

render::Camera* PointerEventData::enterEventCamera() const noexcept {
    BaseRaycaster* r = pointerCurrentRaycast.module.get();
    return r ? r->eventCamera() : nullptr;
}

render::Camera* PointerEventData::pressEventCamera() const noexcept {
    BaseRaycaster* r = pointerPressRaycast.module.get();
    return r ? r->eventCamera() : nullptr;
}

}  // namespace vanta::ui
