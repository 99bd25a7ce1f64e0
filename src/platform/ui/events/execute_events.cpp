#include <exception>
#include <vector>

#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

namespace {
// Handler lists of the dispatches in progress, one per nesting level (a handler
// may dispatch again), kept so that steady dispatch allocates nothing.
struct HandlerLists {
    std::vector<std::vector<engine::ObjRef<engine::Component>>> levels;
    std::size_t depth = 0;
};
HandlerLists& Lists() {
    static HandlerLists lists;
    return lists;
}
}  // namespace

bool ExecuteEvents::IsLive(const engine::Component* c) noexcept {
    if (!c || !c->alive()) return false;
    if (auto* b = dynamic_cast<const engine::Behaviour*>(c)) return b->isActiveAndEnabled();
    return true;
}

engine::SceneObject* ExecuteEvents::ParentOf(const engine::SceneObject* go) noexcept {
    engine::Transform* t = go ? go->transform() : nullptr;
    engine::Transform* p = t ? t->parent() : nullptr;
    return p ? p->sceneObject() : nullptr;
}

engine::Component* ExecuteEvents::FindHandler(const engine::SceneObject* go, Test test) {
    if (!go || !go->alive()) return nullptr;
    const int n = go->componentCount();
    for (int i = 1; i < n; ++i) {  // 0 is the transform
        engine::Component* c = go->GetComponentAt(i);
        if (test(c) && IsLive(c)) return c;
    }
    return nullptr;
}

bool ExecuteEvents::Run(engine::SceneObject* go, Test test, Call call, void* ctx) {
    if (!go || !go->alive()) return false;
    HandlerLists& lists = Lists();
    if (lists.levels.size() <= lists.depth) lists.levels.resize(lists.depth + 1);
    std::vector<engine::ObjRef<engine::Component>>& handlers = lists.levels[lists.depth];
    handlers.clear();
    const int n = go->componentCount();
    for (int i = 1; i < n; ++i) {
        engine::Component* c = go->GetComponentAt(i);
        if (test(c) && IsLive(c)) handlers.emplace_back(c);
    }
    if (handlers.empty()) return false;
    ++lists.depth;
    struct Pop {
        HandlerLists& l;
        ~Pop() { --l.depth; }
    } pop{lists};
    // `handlers` stays put: deeper levels may grow `levels`, so index it again.
    const std::size_t level = lists.depth - 1;
    for (std::size_t i = 0; i < lists.levels[level].size(); ++i) {
        engine::Component* c = lists.levels[level][i].get();
        if (!IsLive(c)) continue;  // destroyed or disabled by an earlier handler
        try {
            call(c, ctx);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
    }
    return true;
}

}  // namespace vanta::ui
