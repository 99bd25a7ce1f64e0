/*
 * Keeps a process-wide table from path to registered objects and falls back to one replaceable
 * loader when a lookup finds no match. Synchronous loads go straight through LoadMatching, while
 * asynchronous ones store the path and type test in a request whose Step makes the same call
 * later. Table entries are references whose object may have gone, so lookups skip those that yield
 * null.
 */
#include "platform/engine/assets/resources.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"

namespace vanta::engine {

namespace {
struct ResourceState {
    std::map<std::string, std::vector<ObjRef<Object>>, std::less<>> entries;
    Resources::Loader loader;
};
ResourceState& R() {
    static ResourceState* r = new ResourceState;
    return *r;
}

// Registration order decides between several matches. A null match accepts the first object that
// still exists.
Object* FindRegistered(std::string_view path, bool (*match)(const Object*)) {
    auto& e = R().entries;
    auto it = e.find(path);
    if (it == e.end()) return nullptr;
    for (auto& ref : it->second) {
        Object* o = ref.get();
        if (o && (!match || match(o))) return o;
    }
    return nullptr;
}
}  // namespace

void ResourceRequest::Step() {
    // The counter starts at 1, so the first step brings it to 0 and loads. A start of 2 would
    // return once and load on the second step.
    if (--m_FramesLeft > 0) return;
    // A refused path or an unreadable file ends the request with no asset; left
    // to throw, the request would be stepped (and fail) again every frame.
    try {
        m_Asset = Resources::LoadMatching(m_Path, m_Match);
    } catch (const std::exception& e) {
        m_Asset = nullptr;
        Log::Error(std::string("Resources.LoadAsync(\"") + m_Path + "\"): " + e.what());
    }
    Complete();
}

void Resources::Add(std::string_view path, Object* obj) {
    if (!obj || !obj->alive()) throw ArgumentNullException("obj");
    if (auto* so = dynamic_cast<SceneObject*>(obj)) {
        // A child is detached from its parent first, because the move below works on a root.
        if (so->transform()->parent()) so->transform()->SetParent(nullptr, false);
        internal::MoveRootToScene(so, internal::State().detached.get());
        Lifecycle::Refresh(*so);  // leaving a live scene: OnDisable
    }
    auto& list = R().entries[std::string(path)];
    // Adding the same object twice under one path changes nothing in the list, though a scene
    // object has by then been moved to the detached store.
    for (auto& ref : list)
        if (ref.get() == obj) return;
    list.emplace_back(obj);
}

// A null obj drops the whole path. Otherwise just that object goes, and an emptied list is erased
// with its key so that paths() no longer reports it.
bool Resources::Remove(std::string_view path, Object* obj) {
    auto& e = R().entries;
    auto it = e.find(path);
    if (it == e.end()) return false;
    if (!obj) {
        e.erase(it);
        return true;
    }
    auto& list = it->second;
    auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [obj](const ObjRef<Object>& r) { return r.get() == obj; }),
               list.end());
    bool removed = list.size() != before;
    if (list.empty()) e.erase(it);
    return removed;
}

Object* Resources::LoadMatching(std::string_view path, bool (*match)(const Object*)) {
    if (Object* o = FindRegistered(path, match)) return o;
    auto& loader = R().loader;
    if (!loader) return nullptr;
    Object* o = loader(path);
    if (!o || !o->alive()) return nullptr;
    // The loader may register several objects and return one of another type. For a PNG it returns
    // the Sprite, so a request for Texture2D is met by this second lookup.
    if (Object* again = FindRegistered(path, match)) return again;
    return !match || match(o) ? o : nullptr;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsyncMatching(std::string_view path, bool (*match)(const Object*)) {
    auto req = std::make_shared<ResourceRequest>();
    req->m_Path = std::string(path);
    req->m_Match = match;
    // Stepping starts last, once the path and the type test it will use are in place.
    req->StartStepping();
    return req;
}

std::vector<std::string> Resources::paths() {
    std::vector<std::string> out;
    for (auto& [k, v] : R().entries) out.push_back(k);
    return out;
}

void Resources::SetLoader(Loader loader) { R().loader = std::move(loader); }

std::vector<Object*> Resources::registeredObjects() {
    std::vector<Object*> out;
    // An object registered under two paths is listed once, at its first place in path order.
    std::unordered_set<const Object*> seen;
    for (auto& [path, list] : R().entries)
        for (auto& ref : list)
            if (Object* o = ref.get(); o && seen.insert(o).second) out.push_back(o);
    return out;
}

void Resources::Clear() {
    // The table is moved out before anything is destroyed, so code run by the destruction sees an
    // empty registry and cannot disturb this loop. Plain assets just lose their registration, and
    // the loader stays set.
    auto entries = std::move(R().entries);
    R().entries.clear();
    for (auto& [path, list] : entries)
        for (auto& ref : list)
            if (auto* so = dynamic_cast<SceneObject*>(ref.get())) Engine::DestroyImmediate(so);
}

}  // namespace vanta::engine
