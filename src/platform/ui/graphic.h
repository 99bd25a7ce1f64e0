// Graphics: the base of everything a canvas draws. A graphic has a colour, a
// material (its own or the default UI material), a main texture and a raycast
// target flag; changes mark it dirty and queue it for the graphic rebuild, where
// it fills a VertexHelper (OnPopulateMesh), lets the mesh modifiers on its object
// rewrite that, and hands the result to its canvas, which re-batches only what
// changed.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/ui_interfaces.h"
#include "platform/ui/vertex_helper.h"

namespace vanta::ui {

class Canvas;
class RectTransform;

class Graphic : public engine::Behaviour,
                public CanvasElement,
                public RectChangeListener,
                public LayoutSource {
public:
    // The built-in "Default UI Material" (shader "UI/Default"), made again when destroyed.
    static engine::Material* defaultGraphicMaterial();
    // A 1x1 white texture: what graphics without a texture draw with.
    static engine::Texture* whiteTexture();

    virtual engine::Material* defaultMaterial() const { return defaultGraphicMaterial(); }
    // The assigned material, or defaultMaterial() when none is assigned (or it was destroyed).
    virtual engine::Material* material() const;
    // Null goes back to the default material.
    virtual void set_material(engine::Material* m);
    engine::Material* assignedMaterial() const noexcept { return m_Material.get(); }
    // What the canvas draws with: material() after masking changed it.
    virtual engine::Material* materialForRendering() const;

    Color color() const noexcept { return m_Color; }
    virtual void set_color(Color c);
    bool raycastTarget() const noexcept { return m_RaycastTarget; }
    void set_raycastTarget(bool v) noexcept { m_RaycastTarget = v; }
    // The texture drawn: the material's main texture by default, white without one.
    virtual engine::Texture* mainTexture() const;

    // The nearest enabled canvas at or above this object; null outside canvases.
    Canvas* canvas() const;
    RectTransform* rectTransform() const;
    // Position in its canvas's draw order (0 first); -1 while not drawn.
    int depth() const noexcept { return m_Depth; }

    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetLayoutDirty();
    bool verticesDirty() const noexcept { return m_VerticesDirty; }
    bool materialDirty() const noexcept { return m_MaterialDirty; }
    bool layoutDirty() const noexcept { return m_LayoutDirty; }
    void ClearDirty() noexcept { m_VerticesDirty = m_MaterialDirty = m_LayoutDirty = false; }
    // How many times the geometry was made (tests of dirty tracking).
    int geometryBuilds() const noexcept { return m_GeometryBuilds; }

    // Whether a raycast at screenPoint may hit this graphic: asks every raycast
    // filter on this object and its ancestors (an overriding canvas ends the walk;
    // a group that ignores parent groups hides the groups above it).
    virtual bool Raycast(Vector2 screenPoint, render::Camera* eventCamera) const;

    // Rebuilds now what is dirty (the canvas cycle calls this).
    void Rebuild(CanvasUpdate phase) override;
    engine::Transform* elementTransform() const override;
    void OnRectTransformDimensionsChange() override;

    // The rectangle snapped to whole pixels when the canvas is pixel perfect.
    Rect GetPixelAdjustedRect() const;
    // Sizes the rectangle to the content's own size (images: the sprite's).
    virtual void SetNativeSize() {}

    // The geometry last built (local space of this graphic).
    const VertexHelper& mesh() const noexcept { return m_Mesh; }

    static void BindType(engine::ComponentTypeBuilder<Graphic>& b);

protected:
    Graphic() = default;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

    // A quad over the rectangle in the graphic's colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    virtual void UpdateGeometry();
    virtual void UpdateMaterial();

    engine::ObjRef<engine::Material> m_Material;
    Color m_Color = Color::white();
    bool m_RaycastTarget = true;

private:
    friend class Canvas;

    // Finds the canvas again (parent changed, a canvas came or went).
    void RefreshCanvas();
    void QueueRebuild();
    void TellCanvas(bool geometry);

    mutable engine::ObjRef<Canvas> m_Canvas;
    mutable bool m_CanvasKnown = false;
    VertexHelper m_Mesh;
    int m_Depth = -1;
    int m_Entry = -1;  // index in the draw unit's entries
    int m_GeometryBuilds = 0;
    bool m_VerticesDirty = true;
    bool m_MaterialDirty = true;
    bool m_LayoutDirty = true;
};

// A graphic that masks (Mask, RectMask) can hide or clip.
class MaskableGraphic : public Graphic {
public:
    bool maskable() const noexcept { return m_Maskable; }
    void set_maskable(bool v);
    // Set when a Mask on this object uses this graphic to write the stencil.
    bool isMaskingGraphic() const noexcept { return m_IsMaskingGraphic; }
    void set_isMaskingGraphic(bool v);
    // Stencil depth of the Masks above (0 when none).
    int stencilDepth() const;
    engine::Material* materialForRendering() const override;
    // Masks call this when they come, go or change.
    void RecalculateMasking();
    void RecalculateClipping();

    static void BindType(engine::ComponentTypeBuilder<MaskableGraphic>& b);

protected:
    MaskableGraphic() = default;

private:
    bool m_Maskable = true;
    bool m_IsMaskingGraphic = false;
};

}  // namespace vanta::ui
