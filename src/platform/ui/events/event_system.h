// The event system: one per scene (the last one enabled is `current`). It holds
// the selected object and the drag threshold, asks every enabled raycaster what
// lies under a pointer, and runs its input module each frame.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/events/event_data.h"

namespace vanta::render {
class Camera;
}

namespace vanta::ui {

// Finds what lies under a screen point. Enabled raycasters take part; the event
// system merges their hits topmost first.
class BaseRaycaster : public engine::Behaviour {
public:
    ~BaseRaycaster() override;

    // Appends hits for data.position to `results`.
    virtual void Raycast(PointerEventData& data, std::vector<RaycastResult>& results) = 0;
    // The camera whose view the hits are in; null for screen overlays.
    virtual render::Camera* eventCamera() const { return nullptr; }
    // Raycasters with a higher priority come first (overlay canvases before camera ones).
    virtual int sortOrderPriority() const { return 0; }
    virtual int renderOrderPriority() const { return 0; }
    // The outermost raycaster this one belongs to (nested canvases share their root's).
    virtual const BaseRaycaster* rootRaycaster() const { return this; }

    // Enabled raycasters in the order they were enabled.
    static const std::vector<BaseRaycaster*>& all() noexcept;

    static void BindType(engine::ComponentTypeBuilder<BaseRaycaster>& b);

protected:
    BaseRaycaster() = default;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Unlist() noexcept;
    bool m_Listed = false;
};

class BaseInputModule;

class EventSystem : public engine::Behaviour {
public:
    EventSystem() = default;
    ~EventSystem() override;

    // The last enabled event system, null when none is enabled.
    static EventSystem* current() noexcept;
    static void set_current(EventSystem* es);

    engine::SceneObject* currentSelectedGameObject() const noexcept { return m_Selected.get(); }
    engine::SceneObject* firstSelectedGameObject() const noexcept { return m_FirstSelected.get(); }
    void set_firstSelectedGameObject(engine::SceneObject* go) noexcept { m_FirstSelected = go; }
    // Deselect goes to the old object, select to the new one, each with `data` (a
    // fresh base event when null). A selection made from inside a select or
    // deselect handler is refused with an error log.
    void SetSelectedGameObject(engine::SceneObject* go, BaseEventData* data = nullptr);
    bool alreadySelecting() const noexcept { return m_Selecting; }

    // Pixels a pointer moves from its press position before a drag begins.
    int pixelDragThreshold() const noexcept { return m_DragThreshold; }
    void set_pixelDragThreshold(int px) noexcept { m_DragThreshold = px < 0 ? 0 : px; }
    bool sendNavigationEvents() const noexcept { return m_SendNavigation; }
    void set_sendNavigationEvents(bool v) noexcept { m_SendNavigation = v; }

    BaseInputModule* currentInputModule() const noexcept { return m_CurrentModule.get(); }
    // Re-reads the input modules on this object (they call it when enabled or disabled).
    void UpdateModules();

    // Every enabled raycaster's hits for data.position, topmost first (`results` is cleared).
    void RaycastAll(PointerEventData& data, std::vector<RaycastResult>& results);
    // The mouse (-1) or a touch over an object that got enter.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    // The order RaycastAll sorts by: true when a lies above b.
    static bool RaycastComesFirst(const RaycastResult& a, const RaycastResult& b);

    static void BindType(engine::ComponentTypeBuilder<EventSystem>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    void ChangeModule(BaseInputModule* module);

    engine::ObjRef<engine::SceneObject> m_FirstSelected;
    engine::ObjRef<engine::SceneObject> m_Selected;
    engine::ObjRef<BaseInputModule> m_CurrentModule;
    std::vector<engine::ObjRef<BaseInputModule>> m_Modules;
    int m_DragThreshold = 10;
    bool m_SendNavigation = true;
    bool m_Selecting = false;
};

// An input module turns device input into events; the event system runs the first
// enabled module on its object that wants to be active.
class BaseInputModule : public engine::Behaviour {
public:
    ~BaseInputModule() override;

    EventSystem* eventSystem() const noexcept { return m_EventSystem.get(); }

    // Every frame, for every module, before the active one processes.
    virtual void UpdateModule() {}
    virtual bool IsModuleSupported() const { return true; }
    virtual bool ShouldActivateModule() const { return enabled() && sceneObject()->activeInHierarchy(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    // The active module's work of one frame.
    virtual void Process() = 0;
    virtual bool IsPointerOverGameObject(int /*pointerId*/) const { return false; }

    // The first hit on a live object, or an empty result.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& results);
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone = 0.6f);
    // The nearest object both are under (either one itself included), or null.
    static engine::SceneObject* FindCommonRoot(engine::SceneObject* a, engine::SceneObject* b);

    // Exit for the objects the pointer left and enter for those it came into:
    // exits innermost first up to the common root, then enters innermost first.
    void HandlePointerExitAndEnter(PointerEventData& data, engine::SceneObject* newEnter);

    static void BindType(engine::ComponentTypeBuilder<BaseInputModule>& b);

protected:
    BaseInputModule() = default;
    void OnEnable() override;
    void OnDisable() override;

    // Reused event records (reset before they are handed out).
    BaseEventData& GetBaseEventData();
    AxisEventData& GetAxisEventData(float x, float y, float deadZone);

    std::vector<RaycastResult> m_RaycastResults;

private:
    engine::ObjRef<EventSystem> m_EventSystem;
    std::shared_ptr<BaseEventData> m_BaseEventData;
    std::shared_ptr<AxisEventData> m_AxisEventData;
};

}  // namespace vanta::ui
