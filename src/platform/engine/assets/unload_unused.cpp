// UnloadUnusedAssets: a mark and sweep over what the engine knows refers to what.
//
// Kept (the roots): every object of a loaded scene (DontDestroyOnLoad included),
// every detached tree that was not decoded from a bundle, every registered
// resource and every held object. From a kept object the marking follows the
// registered object fields of its components, Component::CollectReferences and
// Asset::CollectReferences; a kept component or child keeps its whole tree.
// Freed: objects decoded from bundles (templates are their trees' roots) that
// were not reached. Objects made otherwise are never freed here.
#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/asset_hold.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

namespace {

// One held object and how often it is held. The table's key is a bare address, so an entry is
// valid only while ref still yields that same address; otherwise its object is gone.
struct HoldEntry {
    ObjRef<Object> ref;
    int count = 0;
};

// Allocated once and never deleted, so the table can still be used while other statics are being
// destroyed at exit.
std::unordered_map<const Object*, HoldEntry>& Holds() {
    static auto* h = new std::unordered_map<const Object*, HoldEntry>;
    return *h;
}

// Holds of objects destroyed meanwhile are dropped when the table has doubled,
// so holders that outlive their objects (script userdata) cannot grow it for good.
std::size_t g_HoldsPruneAt = 1024;

// Marks everything reachable from the visited objects. Visit only queues; Run takes objects off
// the queue, marks them and queues what they refer to. An explicit work list instead of recursion
// keeps long reference chains from using up the call stack.
class Marker {
public:
    void Visit(Object* o) {
        if (o) m_Work.push_back(o);
    }
    void Run() {
        while (!m_Work.empty()) {
            Object* o = m_Work.back();
            m_Work.pop_back();
            // The same object may be queued many times; skipping marked ones is also what ends the
            // loop when references form a cycle.
            if (!o->alive() || m_Marked.count(o)) continue;
            if (auto* so = dynamic_cast<SceneObject*>(o)) {
                MarkTree(*so->transform()->root()->sceneObject());
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                if (c->sceneObject()) MarkTree(*c->sceneObject()->transform()->root()->sceneObject());
            } else if (auto* a = dynamic_cast<Asset*>(o)) {
                m_Marked.insert(o);
                m_Refs.clear();
                a->CollectReferences(m_Refs);
                for (Object* r : m_Refs) Visit(r);
            } else {
                m_Marked.insert(o);
            }
        }
    }
    bool marked(const Object* o) const { return m_Marked.count(o) != 0; }

private:
    void MarkTree(SceneObject& root) {
        // Trees are marked whole and always from the root, so a marked root means nothing is left
        // to do.
        if (m_Marked.count(&root)) return;
        std::vector<SceneObject*> stack{&root};
        while (!stack.empty()) {
            SceneObject* so = stack.back();
            stack.pop_back();
            m_Marked.insert(so);
            for (int i = 0; i < so->componentCount(); ++i) {
                Component* c = so->GetComponentAt(i);
                m_Marked.insert(c);
                for (const ComponentType* t : ComponentTypes::TypesOf(*c))
                    for (const FieldInfo& f : t->fields())
                        if (f.kind == FieldKind::ObjectRef)
                            Visit(std::get<static_cast<std::size_t>(FieldKind::ObjectRef)>(f.get(*c)));
                        else if (f.kind == FieldKind::ObjectRefList) {
                            // The local keeps the list alive for the whole loop; std::get on a
                            // temporary in the range expression could leave a dangling reference.
                            const FieldValue list = f.get(*c);
                            for (Object* o : std::get<static_cast<std::size_t>(FieldKind::ObjectRefList)>(list)) Visit(o);
                        }
                // m_Refs is a scratch list shared with Run. Visit only appends to m_Work, so the
                // list does not change while it is walked.
                m_Refs.clear();
                c->CollectReferences(m_Refs);
                for (Object* r : m_Refs) Visit(r);
            }
            for (Transform* child : so->transform()->children()) stack.push_back(child->sceneObject());
        }
    }

    std::vector<Object*> m_Work;
    std::vector<Object*> m_Refs;
    std::unordered_set<const Object*> m_Marked;
};

// Queues all roots, marks to the end, then lists the unmarked stored objects and destroys them.
// Returns how many it destroyed itself. Marking has to be complete before the list is built, or
// objects still in use would land on it.
int Sweep() {
    auto& st = internal::State();
    internal::CallGuard guard;
    Marker marker;
    std::vector<SceneObject*> roots;
    auto keepScene = [&](Scene* s) {
        if (!s) return;
        s->GetRootObjects(roots);
        for (SceneObject* r : roots) marker.Visit(r);
    };
    for (auto& s : st.scenes) keepScene(s.get());
    keepScene(st.dontDestroyOnLoad.get());
    st.detached->GetRootObjects(roots);
    for (SceneObject* r : roots)
        if (!AssetBundle::OriginOf(r)) marker.Visit(r);
    for (Object* o : Resources::registeredObjects()) marker.Visit(o);
    ObjectHolds::ForEach([&](Object* o) { marker.Visit(o); });
    marker.Run();

    // Collected first and destroyed afterwards, so the object store is not changed while it is
    // being walked.
    std::vector<ObjRef<Object>> dead;
    struct Ctx {
        Marker* marker;
        std::vector<ObjRef<Object>>* dead;
    } ctx{&marker, &dead};
    internal::ForEachStoredObject(
        [](Object* o, void* p) {
            auto* c = static_cast<Ctx*>(p);
            if (!c->marker->marked(o)) c->dead->emplace_back(o);
        },
        &ctx);
    int freed = 0;
    for (auto& r : dead) {
        // Destroying an earlier entry may have taken this one with it; the reference is then empty
        // and is not counted.
        if (!r) continue;
        Engine::DestroyImmediate(r);
        ++freed;
    }
    return freed;
}

// Runs the whole sweep in a single step, so what is in use is judged when the step runs, not when
// the request was made.
class UnloadUnusedRequest final : public AsyncOperation {
public:
    void Begin() { StartStepping(); }

private:
    void Step() override {
        Sweep();
        Complete();
    }
};

}  // namespace

void ObjectHolds::Hold(const Object* o) {
    if (!o || !o->alive()) return;
    auto& holds = Holds();
    if (holds.size() >= g_HoldsPruneAt) {
        // Drops entries whose object is gone, then sets the next limit from what is left: 900
        // survivors give 1800, 300 give the floor of 1024. Doubling keeps these full passes rare
        // as the table grows.
        for (auto it = holds.begin(); it != holds.end();)
            it = it->second.ref.get() == it->first ? std::next(it) : holds.erase(it);
        g_HoldsPruneAt = std::max<std::size_t>(1024, holds.size() * 2);
    }
    auto& h = holds[o];
    // True for a fresh entry, whose ref is empty, and for a stale one left by a destroyed object
    // at the same address. Starting again from 0 keeps the new object from inheriting the old
    // count.
    if (h.ref.get() != o) h = HoldEntry{ObjRef<Object>(const_cast<Object*>(o)), 0};
    ++h.count;
}

void ObjectHolds::Release(const Object* o) {
    if (!o) return;
    auto& holds = Holds();
    auto it = holds.find(o);
    if (it == holds.end()) return;
    // A stale entry is erased without looking at its count. Otherwise the entry goes with its last
    // hold, and a further Release finds nothing and returns.
    if (it->second.ref.get() != o || --it->second.count <= 0) holds.erase(it);
}

int ObjectHolds::Count(const Object* o) {
    auto& holds = Holds();
    auto it = holds.find(o);
    return it == holds.end() || it->second.ref.get() != o ? 0 : it->second.count;
}

void ObjectHolds::Visit(void (*fn)(Object*, void*), void* ctx) {
    // The live objects are copied out before fn is called, so fn may hold or release without
    // upsetting the iteration. The copies are bare pointers, so fn must not destroy held objects.
    std::vector<Object*> live;
    auto& holds = Holds();
    for (auto it = holds.begin(); it != holds.end();) {
        if (Object* o = it->second.ref.get(); o == it->first) {
            live.push_back(o);
            ++it;
        } else {
            it = holds.erase(it);
        }
    }
    for (Object* o : live) fn(o, ctx);
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    auto op = std::make_shared<UnloadUnusedRequest>();
    op->Begin();
    return op;
}

int Resources::UnloadUnusedAssetsNow() { return Sweep(); }

namespace internal {
void ResetHolds() {
    Holds().clear();
    g_HoldsPruneAt = 1024;
}
}  // namespace internal

}  // namespace vanta::engine
