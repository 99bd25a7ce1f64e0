/*
 * Keeps two process-wide lists, enabled raycasters and enabled event systems, and runs UI input
 * from them. Each frame the system at the front of its list updates its input modules, picks the
 * first that wants to be active and lets it process. RaycastAll gathers the hits of the listed
 * raycasters and sorts them topmost first, while HandlePointerExitAndEnter turns a change of the
 * object under a pointer into exit and enter events. Both lists hold raw pointers, so components
 * take themselves out when disabled and again when destroyed.
 */
#include "platform/ui/events/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/render/camera.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

using engine::ObjRef;
using engine::SceneObject;

namespace {
// A function-local static is built on first use, so a raycaster can register no matter in which
// order other statics are initialised.
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*> list;
    return list;
}
// Enabled event systems, the current one first.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> list;
    return list;
}
}  // namespace

// ---- raycasters

BaseRaycaster::~BaseRaycaster() { Unlist(); }

// This is the live list, not a copy: enabling or disabling a raycaster while walking it
// invalidates the iteration.
const std::vector<BaseRaycaster*>& BaseRaycaster::all() noexcept { return Raycasters(); }

void BaseRaycaster::OnEnable() {
    if (!m_Listed) {
        Raycasters().push_back(this);
        m_Listed = true;
    }
}

void BaseRaycaster::OnDisable() { Unlist(); }

// Reached from both OnDisable and the destructor; the flag makes the second call do nothing and
// keeps OnEnable from listing a raycaster twice.
void BaseRaycaster::Unlist() noexcept {
    if (!m_Listed) return;
    auto& list = Raycasters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Listed = false;
}

void BaseRaycaster::BindType(engine::ComponentTypeBuilder<BaseRaycaster>& b) {
    b.Name("BaseRaycaster").Base<engine::Behaviour>();
}

// ---- event system

EventSystem::~EventSystem() {
    auto& list = Systems();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

EventSystem* EventSystem::current() noexcept {
    auto& list = Systems();
    return list.empty() ? nullptr : list.front();
}

void EventSystem::set_current(EventSystem* es) {
    auto& list = Systems();
    auto it = std::find(list.begin(), list.end(), es);
    if (it == list.end()) return;  // only an enabled system can be current
    // Moves es to the front and keeps the others in order: with A, B, C listed, choosing C gives
    // C, A, B.
    std::rotate(list.begin(), it, it + 1);
}

void EventSystem::OnEnable() {
    auto& list = Systems();
    // Erasing before inserting keeps one entry per system even if it is already listed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.insert(list.begin(), this);
    UpdateModules();
}

void EventSystem::OnDisable() {
    if (BaseInputModule* m = m_CurrentModule.get()) {
        // The module gets its deactivate call here because Update no longer runs for a disabled
        // system. Clearing the reference lets ChangeModule activate the same module again after
        // re-enabling.
        m->DeactivateModule();
        m_CurrentModule = nullptr;
    }
    auto& list = Systems();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EventSystem::Start() {
    // A selection made before Start wins over the configured first object.
    if (!m_Selected && m_FirstSelected) SetSelectedGameObject(m_FirstSelected.get());
}

void EventSystem::SetSelectedGameObject(SceneObject* go, BaseEventData* data) {
    // Tested before the same-object check, so even reselecting the current object from inside a
    // handler is refused and logged.
    if (m_Selecting) {
        engine::Log::Error("Attempting to select " + (go ? go->name() : std::string("nothing")) +
                           " while already selecting an object.");
        return;
    }
    if (m_Selected.get() == go) return;
    // Owns the substitute record until both events have been sent; data only points into it.
    std::shared_ptr<BaseEventData> fresh;
    if (!data) {
        fresh = std::make_shared<BaseEventData>(this);
        data = fresh.get();
    }
    m_Selecting = true;
    // Clears the flag on every way out of the function, an exception included; left set, it would
    // block all later selections.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_Selecting};
    ExecuteEvents::Execute(m_Selected.get(), *data, Events::deselect);
    // Assigned between the two events: deselect handlers still read the old object as selected,
    // select handlers already read the new one.
    m_Selected = go;
    ExecuteEvents::Execute(go, *data, Events::select);
}

// The list follows component order, and Update takes the first willing module, so component order
// is also module priority.
void EventSystem::UpdateModules() {
    m_Modules.clear();
    const int n = sceneObject()->componentCount();
    for (int i = 0; i < n; ++i)
        if (auto* m = dynamic_cast<BaseInputModule*>(sceneObject()->GetComponentAt(i)))
            if (m->isActiveAndEnabled()) m_Modules.emplace_back(m);
}

void EventSystem::ChangeModule(BaseInputModule* module) {
    // Activate and deactivate are sent only on a real change, not each frame. A null module just
    // deactivates the old one.
    if (m_CurrentModule.get() == module) return;
    if (BaseInputModule* old = m_CurrentModule.get()) old->DeactivateModule();
    m_CurrentModule = module;
    if (module) module->ActivateModule();
}

void EventSystem::Update() {
    // With several systems enabled, only the current one handles input.
    if (current() != this) return;
    for (auto& ref : m_Modules)
        if (BaseInputModule* m = ref.get()) m->UpdateModule();
    BaseInputModule* chosen = nullptr;
    for (auto& ref : m_Modules) {
        BaseInputModule* m = ref.get();
        if (m && m->IsModuleSupported() && m->ShouldActivateModule()) {
            chosen = m;
            break;
        }
    }
    ChangeModule(chosen);
    // Read back from the reference after the switch; a newly activated module processes in the
    // same frame.
    if (BaseInputModule* m = m_CurrentModule.get()) m->Process();
}

// Criteria run from coarse to fine, and the first difference decides. Hits of different raycasters
// compare camera depth, then the two priorities; a hit whose raycaster is gone skips to sorting
// layer and order. For example, with equal cameras and priorities, sorting layer 1 beats layer 0
// even when its hit is farther away.
bool EventSystem::RaycastComesFirst(const RaycastResult& a, const RaycastResult& b) {
    const BaseRaycaster* ma = a.module.get();
    const BaseRaycaster* mb = b.module.get();
    if (ma && mb && ma != mb) {
        render::Camera* ca = ma->eventCamera();
        render::Camera* cb = mb->eventCamera();
        // The camera drawn later lies on top.
        if (ca && cb && ca != cb && ca->depth() != cb->depth()) return ca->depth() > cb->depth();
        if (ma->sortOrderPriority() != mb->sortOrderPriority()) return ma->sortOrderPriority() > mb->sortOrderPriority();
        if (ma->renderOrderPriority() != mb->renderOrderPriority())
            return ma->renderOrderPriority() > mb->renderOrderPriority();
    }
    if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    // Depth is draw order within a canvas, so it is compared only when both raycasters share a
    // root; otherwise distance decides.
    if (a.depth != b.depth && ma && mb && ma->rootRaycaster() == mb->rootRaycaster()) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

void EventSystem::RaycastAll(PointerEventData& data, std::vector<RaycastResult>& results) {
    results.clear();
    // A raycaster may enable or disable others while it casts: walk a copy by handle.
    const auto& list = Raycasters();
    const std::size_t n = list.size();
    if (n == 1) {
        list[0]->Raycast(data, results);
    } else {
        // One disabled or destroyed during the walk is skipped, and one enabled during it first
        // takes part in the next call.
        std::vector<ObjRef<BaseRaycaster>> casters(list.begin(), list.end());
        for (auto& r : casters)
            if (BaseRaycaster* c = r.get(); c && c->isActiveAndEnabled()) c->Raycast(data, results);
    }
    // Stable, so hits that tie on every criterion stay in the order they were cast.
    std::stable_sort(results.begin(), results.end(), &RaycastComesFirst);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    BaseInputModule* m = m_CurrentModule.get();
    return m && m->IsPointerOverGameObject(pointerId);
}

void EventSystem::BindType(engine::ComponentTypeBuilder<EventSystem>& b) {
    b.Name("EventSystem")
        .Base<engine::Behaviour>()
        .Field("m_FirstSelected", &EventSystem::m_FirstSelected)
        .Field("m_DragThreshold", &EventSystem::m_DragThreshold)
        .Field("m_SendNavigationEvents", &EventSystem::m_SendNavigation);
}

// ---- input modules

BaseInputModule::~BaseInputModule() = default;

void BaseInputModule::OnEnable() {
    // The event system is looked up on the module's own object; without one there, the module is
    // never listed or run.
    m_EventSystem = sceneObject()->GetComponent<EventSystem>();
    if (EventSystem* es = m_EventSystem.get()) es->UpdateModules();
}

void BaseInputModule::OnDisable() {
    if (EventSystem* es = m_EventSystem.get()) es->UpdateModules();
}

// Relies on the order of `results`: after RaycastAll, the first live hit is the topmost one.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& results) {
    for (const RaycastResult& r : results)
        if (r.sceneObject) return r;
    return RaycastResult();
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone) {
    // Compares squares to avoid a root. With a dead zone of 0.6, (0.5, 0.3) gives 0.34 < 0.36 and
    // no move, while (0.5, 0.5) gives 0.5 and passes; the equal axes then go to the vertical, so
    // Up.
    if (x * x + y * y < deadZone * deadZone) return MoveDirection::None;
    if (std::abs(x) > std::abs(y)) return x > 0 ? MoveDirection::Right : MoveDirection::Left;
    return y > 0 ? MoveDirection::Up : MoveDirection::Down;
}

SceneObject* BaseInputModule::FindCommonRoot(SceneObject* a, SceneObject* b) {
    if (!a || !b) return nullptr;
    // Climbs from a and tests each step against b's whole chain, so the first match is the nearest
    // shared object. Objects in separate trees give null.
    for (SceneObject* x = a; x; x = ExecuteEvents::ParentOf(x))
        for (SceneObject* y = b; y; y = ExecuteEvents::ParentOf(y))
            if (x == y) return x;
    return nullptr;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter) {
    if (!newEnter || !data.pointerEnter) {
        // Leave everything (the old object may be gone, its hovered list is what remains).
        std::vector<ObjRef<SceneObject>> left;
        // Swapped out first, so the record's list is already empty while the exit handlers run.
        left.swap(data.hovered);
        for (auto& h : left) ExecuteEvents::Execute(h.get(), data, Events::pointerExit);
        if (!newEnter) {
            data.pointerEnter = nullptr;
            return;
        }
    }
    // Moving within the same object sends nothing.
    if (data.pointerEnter.get() == newEnter) return;
    // The common root and everything above it stay entered and get no event. Going from panel/a to
    // panel/b exits a and enters b, while panel hears nothing. A null root, when the old object is
    // gone, makes the enter loop climb to the top.
    SceneObject* common = FindCommonRoot(data.pointerEnter.get(), newEnter);
    if (SceneObject* old = data.pointerEnter.get()) {
        for (SceneObject* t = old; t && t != common; t = ExecuteEvents::ParentOf(t)) {
            // The handler may destroy t, so the reference is what tells afterwards whether
            // climbing on from it is possible.
            ObjRef<SceneObject> keep(t);
            ExecuteEvents::Execute(t, data, Events::pointerExit);
            auto& h = data.hovered;
            h.erase(std::remove(h.begin(), h.end(), keep), h.end());
            if (!keep) break;  // destroyed by its handler: its parents are unknown now
        }
    }
    data.pointerEnter = newEnter;
    for (SceneObject* t = newEnter; t && t != common; t = ExecuteEvents::ParentOf(t)) {
        ObjRef<SceneObject> keep(t);
        ExecuteEvents::Execute(t, data, Events::pointerEnter);
        if (!keep) break;
        // Recorded only after the object has survived its enter handler, so it can get its exit
        // later.
        data.hovered.push_back(keep);
    }
}

BaseEventData& BaseInputModule::GetBaseEventData() {
    // The record is tied to one event system, so it is replaced when the module's system changes.
    // Otherwise the same record is handed out each time, and a handler that keeps it sees later
    // events overwrite it.
    if (!m_BaseEventData || m_BaseEventData->eventSystem() != eventSystem())
        m_BaseEventData = std::make_shared<BaseEventData>(eventSystem());
    m_BaseEventData->Reset();
    return *m_BaseEventData;
}

AxisEventData& BaseInputModule::GetAxisEventData(float x, float y, float deadZone) {
    if (!m_AxisEventData || m_AxisEventData->eventSystem() != eventSystem())
        m_AxisEventData = std::make_shared<AxisEventData>(eventSystem());
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2(x, y);
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, deadZone);
    return *m_AxisEventData;
}

void BaseInputModule::BindType(engine::ComponentTypeBuilder<BaseInputModule>& b) {
    b.Name("BaseInputModule").Base<engine::Behaviour>();
}

}  // namespace vanta::ui
