// Mesh effects: components beside a graphic that rewrite its vertices after the
// graphic made them. Shadow draws a tinted copy behind, offset by a distance;
// Outline draws four such copies (the corners of the distance).
#pragma once

#include "platform/core/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

class Graphic;

class BaseMeshEffect : public engine::Behaviour, public MeshModifier {
public:
    // The graphic on this object, null when there is none.
    Graphic* graphic() const;

    static void BindType(engine::ComponentTypeBuilder<BaseMeshEffect>& b);

protected:
    BaseMeshEffect() = default;
    void OnEnable() override { Refresh(); }
    void OnDisable() override { Refresh(); }
    // The graphic rebuilds its vertices with (or without) this effect.
    void Refresh();
};

class Shadow : public BaseMeshEffect {
public:
    Shadow() = default;

    Color effectColor() const noexcept { return m_Color; }
    void set_effectColor(Color c);
    // Canvas units; clamped to +-600 each way.
    Vector2 effectDistance() const noexcept { return m_Distance; }
    void set_effectDistance(Vector2 d);
    // The copy's alpha times the graphic's own vertex alpha.
    bool useGraphicAlpha() const noexcept { return m_UseGraphicAlpha; }
    void set_useGraphicAlpha(bool v);

    void ModifyMesh(VertexHelper& vh) override;

    static void BindType(engine::ComponentTypeBuilder<Shadow>& b);

protected:
    // Copies the first `count` vertices and their triangles shifted by (x, y),
    // tinted, in front of the existing ones (so the copy draws first).
    void AddCopy(VertexHelper& vh, int count, int triangles, float x, float y) const;

    Color m_Color{0, 0, 0, 0.5f};
    Vector2 m_Distance{1, -1};
    bool m_UseGraphicAlpha = true;
};

class Outline : public Shadow {
public:
    Outline() = default;
    void ModifyMesh(VertexHelper& vh) override;

    static void BindType(engine::ComponentTypeBuilder<Outline>& b);
};

}  // namespace vanta::ui
