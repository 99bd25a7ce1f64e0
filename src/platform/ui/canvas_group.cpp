/*
 * Combines the canvas groups found on a transform and its parents: alpha is multiplied, while
 * interaction and raycast blocking hold until a group refuses. Queries walk the tree afresh and
 * cache nothing. Setters that change a value go through Changed, which marks the draw units above
 * and below the group for batching.
 */
#include "platform/ui/canvas_group.h"

#include <algorithm>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/canvas.h"

namespace vanta::ui {

namespace {
// Visits the enabled groups from t upwards until f returns false. A null t visits none, so the
// callers' starting values (alpha 1, allowed) stand.
template <class F>
void ForEachGroup(const engine::Transform* t, F&& f) {
    for (; t; t = t->parent()) {
        engine::SceneObject* o = t->sceneObject();
        bool stop = false;
        for (int i = 1; o && i < o->componentCount(); ++i) {
            auto* g = dynamic_cast<CanvasGroup*>(o->GetComponentAt(i));
            if (!g || !g->isActiveAndEnabled()) continue;
            if (!f(*g)) return;
            if (g->ignoreParentGroups()) stop = true;
        }
        // Tested after the whole component loop, so the other groups on this object still count
        // when one of them ignores its parents.
        if (stop) return;
    }
}
}  // namespace

void CanvasGroup::set_alpha(float a) {
    // Clamped before the comparison: 1.5 on a group already at 1 marks no canvas.
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == m_Alpha) return;
    m_Alpha = a;
    Changed();
}
void CanvasGroup::set_interactable(bool v) {
    if (v == m_Interactable) return;
    m_Interactable = v;
    Changed();
}
void CanvasGroup::set_ignoreParentGroups(bool v) {
    if (v == m_IgnoreParentGroups) return;
    m_IgnoreParentGroups = v;
    Changed();
}

bool CanvasGroup::IsRaycastLocationValid(Vector2, render::Camera*) const { return m_BlocksRaycasts; }

// Groups of 0.5 and, above it, 0.4 give 0.2; if the lower one ignores its parents, the result is
// 0.5.
float CanvasGroup::GroupAlpha(const engine::Transform* t) {
    float a = 1;
    ForEachGroup(t, [&](CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

bool CanvasGroup::AllowsInteraction(const engine::Transform* t) {
    bool ok = true;
    ForEachGroup(t, [&](CanvasGroup& g) {
        ok = g.interactable();
        return ok;
    });
    return ok;
}

bool CanvasGroup::BlocksRaycasts(const engine::Transform* t) {
    bool ok = true;
    ForEachGroup(t, [&](CanvasGroup& g) {
        ok = g.blocksRaycasts();
        return ok;
    });
    return ok;
}

void CanvasGroup::Changed() {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    // A nested canvas that does not override sorting has no batches of its own, so the mark goes
    // to the unit that draws it.
    if (auto* c = o->GetComponentInParent<Canvas>())
        if (Canvas* u = c->drawUnit()) u->MarkBatchesDirty();
    // Nested draw units below carry the group's alpha too.
    for (Canvas* c : o->GetComponentsInChildren<Canvas>())
        if (c->drawUnit() == c) c->MarkBatchesDirty();
}

void CanvasGroup::BindType(engine::ComponentTypeBuilder<CanvasGroup>& b) {
    b.Name("CanvasGroup")
        .Base<engine::Behaviour>()
        .Field("alpha", &CanvasGroup::m_Alpha)
        .Field("interactable", &CanvasGroup::m_Interactable)
        .Field("blocksRaycasts", &CanvasGroup::m_BlocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::m_IgnoreParentGroups);
}

}  // namespace vanta::ui
