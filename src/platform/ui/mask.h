// Masks. Mask hides the parts of its children outside its graphic through the
// stencil buffer (nested masks intersect); RectMask clips its children to its
// rectangle on the CPU and drops what lies wholly outside (no stencil, no extra
// draw calls). Both also stop raycasts outside their rectangle.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

class Graphic;
class RectTransform;
class Canvas;

class Mask : public engine::Behaviour, public RaycastFilter {
public:
    Mask() = default;

    // Whether the masking graphic itself is drawn (it writes the stencil either way).
    bool showMaskGraphic() const noexcept { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool v);
    // The graphic on this object, null when there is none.
    Graphic* graphic() const;
    RectTransform* rectTransform() const;
    // Enabled with a graphic to mask with.
    bool MaskEnabled() const;

    bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;

    // Materials drawing with stencil state: a copy of `base` that compares the
    // stencil with `ref` and applies `pass`, cached per base material and state.
    // hidden: the copy for a pass that must write no colour (alpha-zero vertices
    // under alpha blending).
    static engine::Material* StencilMaterial(engine::Material* base, int ref, engine::StencilOp pass,
                                             engine::CompareFunction compare);
    static int cachedStencilMaterials();

    static void BindType(engine::ComponentTypeBuilder<Mask>& b);

protected:
    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

private:
    void Changed();

    bool m_ShowMaskGraphic = true;
};

class RectMask : public engine::Behaviour, public RaycastFilter, public RectChangeListener {
public:
    RectMask() = default;

    RectTransform* rectTransform() const;
    // Extra inset (left, bottom, right, top) of the clip rectangle.
    Vector4 padding() const noexcept { return m_Padding; }
    void set_padding(Vector4 p);
    // The clip rectangle in the space of `canvas` (its rectangle's bounding box there).
    Rect ClipRectIn(const Canvas& canvas) const;

    bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const override;
    void OnRectTransformDimensionsChange() override { Changed(); }

    static void BindType(engine::ComponentTypeBuilder<RectMask>& b);

protected:
    void OnEnable() override { Changed(); }
    void OnDisable() override { Changed(); }

private:
    void Changed();

    Vector4 m_Padding;
};

}  // namespace vanta::ui
