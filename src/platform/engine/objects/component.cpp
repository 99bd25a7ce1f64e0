/*
 * Forwards a component's name, tag and transform to its scene object, with fallbacks when it has
 * none, and passes a behaviour's state changes to Lifecycle and Routines. Destruction differs by
 * class: a plain component is removed through its scene object, or marks itself destroyed when
 * unattached, while a behaviour leaves it to Lifecycle.
 */
#include "platform/engine/objects/component.h"

#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"

namespace vanta::engine {

namespace {
// name() and tag() return references, so the fallbacks need storage that outlives the call.
const std::string kNoName;
const std::string kUntagged = "Untagged";
}  // namespace

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const noexcept { return m_SceneObject ? m_SceneObject->transform() : nullptr; }

const std::string& Component::name() const noexcept { return m_SceneObject ? m_SceneObject->name() : kNoName; }
void Component::set_name(std::string name) {
    if (m_SceneObject) m_SceneObject->set_name(std::move(name));
}
const std::string& Component::tag() const noexcept { return m_SceneObject ? m_SceneObject->tag() : kUntagged; }
bool Component::CompareTag(std::string_view tag) const noexcept { return this->tag() == tag; }

void Component::OnCloned(const Component&, const CloneMap&) {}

void Component::DestroyObject() {
    if (m_SceneObject)
        m_SceneObject->RemoveComponent(this);
    else
        MarkDestroyed();
}

Behaviour::Behaviour() { AddKind(kBehaviour); }
Behaviour::~Behaviour() = default;

void Behaviour::set_enabled(bool enabled) {
    if (m_Enabled == enabled) return;
    // Stored before the refresh, so code run by it sees the new value. Without a scene object only
    // the flag changes.
    m_Enabled = enabled;
    if (alive() && sceneObject()) Lifecycle::RefreshOne(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) { return Routines::Start(*this, std::move(routine)); }

void Behaviour::StopRoutine(const RoutineHandle& handle) {
    if (!handle || handle.host() != this) return;
    Routines::Stop(*handle.state());
}

void Behaviour::StopAllRoutines() { Routines::StopAll(*this); }

int Behaviour::routineCount() const noexcept {
    int n = 0;
    // Handles that are no longer running can still be in the list, so its size would not do.
    for (const auto& h : m_Routines)
        if (h.isRunning()) ++n;
    return n;
}

void Behaviour::BindType(ComponentTypeBuilder<Behaviour>& b) {
    b.Name("Behaviour").Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled);
}

void Behaviour::DestroyObject() { Lifecycle::DestroyBehaviour(*this); }

}  // namespace vanta::engine
