#include "platform/ui/events/event_trigger.h"

namespace vanta::ui {

void EventTrigger::AddListener(PointerEventKind kind, Callback::Handler handler) {
    for (Entry& e : m_Delegates) {
        if (e.eventID == kind) {
            e.callback.Add(std::move(handler));
            return;
        }
    }
    Entry e;
    e.eventID = kind;
    e.callback.Add(std::move(handler));
    m_Delegates.push_back(std::move(e));
}

bool EventTrigger::RemoveListener(PointerEventKind kind, const Callback::Handler& handler) {
    for (Entry& e : m_Delegates)
        if (e.eventID == kind && e.callback.Remove(handler)) return true;
    return false;
}

void EventTrigger::Dispatch(PointerEventKind kind, BaseEventData& data) {
    if (m_Delegates.empty()) return;
    // Data made outside a shared_ptr is lent without owning it.
    std::shared_ptr<BaseEventData> shared = data.weak_from_this().lock();
    if (!shared) shared = std::shared_ptr<BaseEventData>(std::shared_ptr<void>(), &data);
    // A callback may add entries: walk by index over the entries there at the start.
    const std::size_t n = m_Delegates.size();
    for (std::size_t i = 0; i < n && i < m_Delegates.size(); ++i) {
        if (m_Delegates[i].eventID != kind) continue;
        Callback callback = m_Delegates[i].callback;
        callback.Invoke(shared);
    }
}

// Copies keep the entries (callbacks included), as a template's copy keeps what
// was set up on the original.
void EventTrigger::OnCloned(const engine::Component& source, const engine::CloneMap& map) {
    Behaviour::OnCloned(source, map);
    m_Delegates = static_cast<const EventTrigger&>(source).m_Delegates;
}

void EventTrigger::BindType(engine::ComponentTypeBuilder<EventTrigger>& b) {
    b.Name("EventTrigger").Base<engine::Behaviour>();
}

}  // namespace vanta::ui
