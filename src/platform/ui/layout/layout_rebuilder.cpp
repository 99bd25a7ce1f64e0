#include "platform/ui/layout/layout_rebuilder.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/layout/layout_group.h"

namespace vanta::ui {

// One rebuilder per layout root, kept while the root lives: the layout queue
// holds them by address and drops one queued twice. Rebuilders of roots that
// are gone (also after an engine reset) are swept as the pool grows.
struct RebuilderPool {
    std::unordered_map<int, std::unique_ptr<LayoutRebuilder>> byRoot;
    std::size_t sweepAt = 64;

    LayoutRebuilder* For(RectTransform* root) {
        auto& slot = byRoot[root->GetInstanceID()];
        if (!slot || slot->m_Root.get() != root) {
            if (slot) CanvasUpdateRegistry::UnregisterCanvasElementForRebuild(slot.get());
            slot.reset(new LayoutRebuilder(root));
        }
        if (byRoot.size() >= sweepAt) Sweep();
        return slot.get();
    }
    // Roots that are gone take their rebuilders with them.
    void Sweep() {
        for (auto it = byRoot.begin(); it != byRoot.end();) {
            if (!it->second->m_Root) {
                CanvasUpdateRegistry::UnregisterCanvasElementForRebuild(it->second.get());
                it = byRoot.erase(it);
            } else {
                ++it;
            }
        }
        sweepAt = std::max<std::size_t>(64, byRoot.size() * 2);
    }
};

namespace {

RebuilderPool& Pool() {
    static RebuilderPool p;
    return p;
}

// Graphics whose sizes changed say so through the UI frame's event.
[[maybe_unused]] const bool kListening = [] {
    CanvasUpdateRegistry::onMarkLayoutForRebuild.Add([](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); });
    return true;
}();

// The enabled components of `rect`'s object that are a T, in component order.
template <class T>
void EnabledOf(const RectTransform* rect, std::vector<T*>& out) {
    out.clear();
    const engine::SceneObject* o = rect->sceneObject();
    if (!o) return;
    for (int i = 0; i < o->componentCount(); ++i) {
        engine::Component* c = o->GetComponentAt(i);
        T* t = dynamic_cast<T*>(c);
        if (!t) continue;
        if (auto* b = dynamic_cast<engine::Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        out.push_back(t);
    }
}

template <class T>
bool HasEnabled(const RectTransform* rect) {
    std::vector<T*> v;
    EnabledOf(rect, v);
    return !v.empty();
}

// Sizes: children first, so that a group sums what its children report. Only
// groups and sources look below themselves.
template <class F>
void Calculate(RectTransform* rect, F&& f) {
    if (!rect || !rect->sceneObject()->activeInHierarchy()) return;
    std::vector<LayoutSource*> sources;
    EnabledOf(rect, sources);
    if (sources.empty() && !HasEnabled<LayoutGroup>(rect)) return;
    for (int i = 0; i < rect->childCount(); ++i) Calculate(dynamic_cast<RectTransform*>(rect->GetChild(i)), f);
    for (LayoutSource* s : sources) f(*s);
}

// Rectangles: parents first; fitters before groups on one rectangle.
template <class F>
void Control(RectTransform* rect, F&& f) {
    if (!rect || !rect->sceneObject()->activeInHierarchy()) return;
    std::vector<LayoutController*> controllers;
    EnabledOf(rect, controllers);
    if (controllers.empty()) return;
    for (LayoutController* c : controllers)
        if (c->controlsSelf()) f(*c);
    for (LayoutController* c : controllers)
        if (!c->controlsSelf()) f(*c);
    for (int i = 0; i < rect->childCount(); ++i) Control(dynamic_cast<RectTransform*>(rect->GetChild(i)), f);
}

void RebuildTree(RectTransform* root) {
    Calculate(root, [](LayoutSource& s) { s.CalculateLayoutInputHorizontal(); });
    Control(root, [](LayoutController& c) { c.SetLayoutHorizontal(); });
    Calculate(root, [](LayoutSource& s) { s.CalculateLayoutInputVertical(); });
    Control(root, [](LayoutController& c) { c.SetLayoutVertical(); });
}

}  // namespace

RectTransform* LayoutRebuilder::LayoutRootOf(RectTransform* rect) {
    RectTransform* root = rect;
    for (auto* p = rect ? dynamic_cast<RectTransform*>(rect->parent()) : nullptr; p && HasEnabled<LayoutGroup>(p);
         p = dynamic_cast<RectTransform*>(p->parent()))
        root = p;
    return root;
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || !rect->alive() || !rect->sceneObject()) return;
    RectTransform* root = LayoutRootOf(rect);
    if (root == rect && !HasEnabled<LayoutController>(root)) return;
    CanvasUpdateRegistry::RegisterForLayoutRebuild(Pool().For(root));
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (rect && rect->alive()) RebuildTree(rect);
}

void LayoutRebuilder::Rebuild(CanvasUpdate phase) {
    if (phase != CanvasUpdate::Layout) return;
    if (RectTransform* r = m_Root.get()) RebuildTree(r);
}

}  // namespace vanta::ui
