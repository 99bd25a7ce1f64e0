/*
 * Delivers UI events to two sets of receivers: callback entries added by code, then authored calls
 * kept as parallel lists. Dispatch takes each event, wraps its data in a shared pointer, invokes
 * the entries of the matching kind and ends in RunAuthored, which looks up each call's method by
 * name when the event arrives. SetAuthoredCalls and authoredCalls convert between records and the
 * four lists, and BindType registers those lists as fields. The callback entries are not
 * registered, so OnCloned carries them over to a copy.
 */
#include "platform/ui/events/event_trigger.h"

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/ui/events/invokable.h"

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
    // The search stops at the first entry whose callback reports a removal. A handler added to two
    // entries of the same kind therefore stays in the second until this is called again.
    for (Entry& e : m_Delegates)
        if (e.eventID == kind && e.callback.Remove(handler)) return true;
    return false;
}

void EventTrigger::Dispatch(PointerEventKind kind, BaseEventData& data) {
    // Authored calls take no event data, so without entries there is no need to make the shared
    // pointer.
    if (m_Delegates.empty()) {
        RunAuthored(kind);
        return;
    }
    // Data made outside a shared_ptr is lent without owning it.
    std::shared_ptr<BaseEventData> shared = data.weak_from_this().lock();
    // The aliasing constructor with an empty owner gives a non-null pointer that never deletes the
    // data. It is valid only as long as the caller's object, so a callback must not keep it after
    // the call.
    if (!shared) shared = std::shared_ptr<BaseEventData>(std::shared_ptr<void>(), &data);
    // A callback may add entries: walk by index over the entries there at the start.
    const std::size_t n = m_Delegates.size();
    // The bound n leaves out entries added during the walk, and the size check covers entries
    // removed by a callback: with n = 3, if the first callback leaves one entry, the loop ends at
    // i = 1.
    for (std::size_t i = 0; i < n && i < m_Delegates.size(); ++i) {
        if (m_Delegates[i].eventID != kind) continue;
        // The callback is copied because a handler that adds an entry can make the vector
        // reallocate, which would destroy the callback while it runs.
        Callback callback = m_Delegates[i].callback;
        callback.Invoke(shared);
    }
    RunAuthored(kind);
}

void EventTrigger::RunAuthored(PointerEventKind kind) {
    if (m_CallEvents.empty()) return;
    const char* kindName = PointerEventKindName(kind);
    // Copies: a call may change this trigger (disable it, destroy its object).
    const std::vector<AuthoredCall> calls = authoredCalls();
    auto error = [&](std::size_t i, const std::string& why) {
        engine::Log::Error("EventTrigger on '" + (sceneObject() ? sceneObject()->name() : std::string()) + "': call " +
                           std::to_string(i) + " " + why + "; it is skipped.");
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const AuthoredCall& c = calls[i];
        // Kinds are compared as text, so a stored event must match PointerEventKindName exactly;
        // any other word is passed over without an error.
        if (c.event != kindName) continue;
        const InvokableMethods::Method* m = InvokableMethods::Find(c.method);
        if (!m) {
            error(i, "names the method '" + c.method + "', which is not an invokable method");
            continue;
        }
        if (!InvokableMethods::ArgumentFits(m->argument, c.argument)) {
            error(i, "gives '" + c.argument + "', which " + c.method + " does not take");
            continue;
        }
        // The target is read from the member list again, not from the copy, whose raw pointer
        // would be stale if an earlier call had destroyed the object. The size check covers a
        // missing target entry or a list that a call has made shorter.
        engine::Object* target = m_CallTargets.size() > i ? m_CallTargets[i].get() : nullptr;
        if (!target) {
            error(i, "has no target");
            continue;
        }
        if (!m->call(target, c.argument)) error(i, "targets '" + target->name() + "', which " + c.method + " cannot run on");
    }
}

void EventTrigger::SetAuthoredCalls(const std::vector<AuthoredCall>& calls) {
    m_CallEvents.clear();
    m_CallTargets.clear();
    m_CallMethods.clear();
    m_CallArguments.clear();
    // Each record adds one element to every list, which keeps index i pointing at the same call in
    // all four.
    for (const AuthoredCall& c : calls) {
        m_CallEvents.push_back(c.event);
        m_CallTargets.emplace_back(c.target);
        m_CallMethods.push_back(c.method);
        m_CallArguments.push_back(c.argument);
    }
}

// Lists of different lengths (hand-made data) read missing entries as empty.
std::vector<EventTrigger::AuthoredCall> EventTrigger::authoredCalls() const {
    // The event list alone decides how many calls there are. With three events and one target,
    // calls 1 and 2 get a null target, and surplus elements in the other lists are ignored.
    std::vector<AuthoredCall> out(m_CallEvents.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].event = m_CallEvents[i];
        if (i < m_CallTargets.size()) out[i].target = m_CallTargets[i].get();
        if (i < m_CallMethods.size()) out[i].method = m_CallMethods[i];
        if (i < m_CallArguments.size()) out[i].argument = m_CallArguments[i];
    }
    return out;
}

// Copies keep the entries (callbacks included), as a template's copy keeps what
// was set up on the original.
void EventTrigger::OnCloned(const engine::Component& source, const engine::CloneMap& map) {
    Behaviour::OnCloned(source, map);
    // The cast relies on the source of a clone having the same component type as the copy.
    m_Delegates = static_cast<const EventTrigger&>(source).m_Delegates;
}

void EventTrigger::BindType(engine::ComponentTypeBuilder<EventTrigger>& b) {
    b.Name("EventTrigger")
        .Base<engine::Behaviour>()
        .Field("m_CallEvents", &EventTrigger::m_CallEvents)
        .Field("m_CallTargets", &EventTrigger::m_CallTargets)
        .Field("m_CallMethods", &EventTrigger::m_CallMethods)
        .Field("m_CallArguments", &EventTrigger::m_CallArguments)
        .Words("m_CallEvents",
               [] {
                   std::vector<std::string> names;
                   // The cast needs the kinds to be numbered from 0 without gaps. The words listed
                   // are the same ones RunAuthored compares against.
                   for (int k = 0; k < kPointerEventKindCount; ++k)
                       names.emplace_back(PointerEventKindName(static_cast<PointerEventKind>(k)));
                   return names;
               })
        .Words("m_CallMethods", [] { return InvokableMethods::Names(); });
}

}  // namespace vanta::ui
