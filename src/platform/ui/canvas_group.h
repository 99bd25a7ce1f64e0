// A group sets alpha, interaction and raycast blocking for its subtree. Groups
// multiply down the tree unless one ignores its parent groups.
#pragma once

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

class CanvasGroup : public engine::Behaviour, public RaycastFilter {
public:
    CanvasGroup() = default;

    float alpha() const noexcept { return m_Alpha; }
    // Clamped to [0, 1].
    void set_alpha(float a);
    bool interactable() const noexcept { return m_Interactable; }
    void set_interactable(bool v);
    bool blocksRaycasts() const noexcept { return m_BlocksRaycasts; }
    void set_blocksRaycasts(bool v) noexcept { m_BlocksRaycasts = v; }
    bool ignoreParentGroups() const noexcept { return m_IgnoreParentGroups; }
    void set_ignoreParentGroups(bool v);

    // Blocks the raycast when blocksRaycasts is off.
    bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;

    // The product of the enabled groups' alpha from t up (stopping after a group
    // that ignores its parents).
    static float GroupAlpha(const engine::Transform* t);
    // False when an enabled group from t up is not interactable.
    static bool AllowsInteraction(const engine::Transform* t);
    // False when an enabled group from t up blocks no raycasts.
    static bool BlocksRaycasts(const engine::Transform* t);

    static void BindType(engine::ComponentTypeBuilder<CanvasGroup>& b);

protected:
    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }
    void OnTransformParentChanged() override { Changed(); }

private:
    // The canvases under the group re-batch (alpha) and selectables re-check.
    void Changed();

    float m_Alpha = 1;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

}  // namespace vanta::ui
