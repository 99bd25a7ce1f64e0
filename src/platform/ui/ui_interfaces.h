// The seams UI components implement so that other parts of the toolkit can ask
// them without knowing their classes: raycast filters (masks, groups), layout
// sources (sizes a graphic or layout element reports), mesh modifiers (shadow,
// outline), rectangle listeners and canvas elements (the rebuild queues).
#pragma once

#include "platform/core/math.h"

namespace vanta::engine {
class Transform;
}
namespace vanta::render {
class Camera;
}

namespace vanta::ui {

class VertexHelper;

// Vetoes a raycast at a screen point: a graphic is hit only when every filter on
// it and its ancestors (up to a canvas that overrides nothing) lets it through.
class RaycastFilter {
public:
    virtual ~RaycastFilter() = default;
    // eventCamera: the canvas's camera, null for screen overlay canvases.
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const = 0;
};

// Sizes a component reports to the layout system. Negative means "not set":
// the layout takes the largest value of the highest priority that sets one.
class LayoutSource {
public:
    virtual ~LayoutSource() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return -1; }
    virtual int layoutPriority() const { return 0; }
};

// Changes a graphic's vertices after the graphic made them (in component order).
class MeshModifier {
public:
    virtual ~MeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// Hears that the rectangle of its object changed size or shape.
class RectChangeListener {
public:
    virtual ~RectChangeListener() = default;
    virtual void OnRectTransformDimensionsChange() = 0;
};

// The phases of the per-frame UI cycle, in order.
enum class CanvasUpdate { Prelayout = 0, Layout = 1, PostLayout = 2, PreRender = 3, LatePreRender = 4 };

// Something the canvas update queues rebuild (layout roots, graphics).
class CanvasElement {
public:
    virtual ~CanvasElement() = default;
    virtual void Rebuild(CanvasUpdate phase) = 0;
    // The rectangle it belongs to: sorts the layout queue and tells whether the
    // element is still alive (a destroyed transform drops the entry).
    virtual engine::Transform* elementTransform() const = 0;
    virtual void LayoutComplete() {}
    virtual void GraphicUpdateComplete() {}
};

}  // namespace vanta::ui
