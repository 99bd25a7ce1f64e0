// Line and trail renderers: ribbons that turn to face each camera, built on the
// CPU when a camera collects them and drawn through its draw list like sprites
// (the built-in sprite material when none is set: transparent queue, sorting
// layer and order, merged with neighbours that share material and texture).
//
// A ribbon has two vertices per point, left then right of the line as the
// camera sees it (UV v 0 and 1; u the distance along the line over its length),
// and two triangles per segment; corners are mitred (up to twice the width),
// ends square or, with cap vertices, round.
// Width and colour run from the line's start
// (t = 0) to its end (t = 1): width from startWidth to endWidth or along a curve
// of keys, colour from startColor to endColor. A trail's start is its head.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderers.h"

namespace vanta::render {

struct RibbonPoint {
    Vector3 position;  // world space
    float t = 0;       // 0 at the start, 1 at the end
};

// What a camera sees of a ribbon: its eye, its forward and whether it is
// orthographic (then every point faces along the forward).
struct RibbonView {
    Vector3 eye;
    Vector3 forward{0, 0, 1};
    bool orthographic = false;
};

class RibbonRenderer : public Renderer {
public:
    float startWidth() const noexcept { return m_StartWidth; }
    void set_startWidth(float w) noexcept;
    float endWidth() const noexcept { return m_EndWidth; }
    void set_endWidth(float w) noexcept;
    float widthMultiplier() const noexcept { return m_WidthMultiplier; }
    void set_widthMultiplier(float k) noexcept { m_WidthMultiplier = k; }
    // Keys of width over t in [0, 1], linear between them; empty: start to end width.
    const std::vector<engine::Keyframe>& widthCurve() const noexcept { return m_WidthCurve; }
    // Throws ArgumentException for keys out of time order or not finite.
    void set_widthCurve(std::vector<engine::Keyframe> keys);
    Color startColor() const noexcept { return m_StartColor; }
    void set_startColor(Color c) noexcept { m_StartColor = c; }
    Color endColor() const noexcept { return m_EndColor; }
    void set_endColor(Color c) noexcept { m_EndColor = c; }

    // Round ends: each end gets a half disc of this many vertices (0: square ends).
    static constexpr int kMaxCapVertices = 90;
    int numCapVertices() const noexcept { return m_CapVertices; }
    // Outside [0, kMaxCapVertices]: ArgumentOutOfRangeException.
    void set_numCapVertices(int n);

    float WidthAt(float t) const;
    Color ColorAt(float t) const;

    // The ribbon as `view` sees it, into `vertices` and `indices` (cleared first).
    void BuildGeometry(const RibbonView& view, std::vector<BatchVertex>& vertices, std::vector<std::uint32_t>& indices) const;

    void Collect(DrawList& list) const override;
    static void BindType(engine::ComponentTypeBuilder<RibbonRenderer>& b);

protected:
    RibbonRenderer() = default;
    // The ribbon's points in world space, start first.
    virtual void Points(std::vector<RibbonPoint>& out) const = 0;

    float m_StartWidth = 1;
    float m_EndWidth = 1;
    float m_WidthMultiplier = 1;
    std::vector<engine::Keyframe> m_WidthCurve;
    Color m_StartColor = Color::white();
    Color m_EndColor = Color::white();
    int m_CapVertices = 0;

private:
    void AddCap(Vector3 p, Vector3 side, Vector3 toEye, float half, Color colour, bool atEnd, std::uint32_t left,
                std::vector<BatchVertex>& vertices, std::vector<std::uint32_t>& indices) const;
    mutable std::vector<RibbonPoint> m_Points;
    mutable std::vector<BatchVertex> m_Vertices;
    mutable std::vector<std::uint32_t> m_Indices;
};

class LineRenderer final : public RibbonRenderer {
public:
    LineRenderer() = default;

    int positionCount() const noexcept { return static_cast<int>(m_Positions.size()); }
    // Grows with points at the origin or drops the last ones; negative counts throw ArgumentOutOfRangeException.
    void set_positionCount(int n);
    // Index outside [0, positionCount): ArgumentOutOfRangeException.
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, Vector3 p);
    void SetPositions(std::vector<Vector3> points) { m_Positions = std::move(points); }
    const std::vector<Vector3>& positions() const noexcept { return m_Positions; }
    // Points in world space, or in the object's own space (moving with it).
    bool useWorldSpace() const noexcept { return m_WorldSpace; }
    void set_useWorldSpace(bool v) noexcept { m_WorldSpace = v; }
    // A closed line: the last point joins the first.
    bool loop() const noexcept { return m_Loop; }
    void set_loop(bool v) noexcept { m_Loop = v; }

    static void BindType(engine::ComponentTypeBuilder<LineRenderer>& b);

protected:
    void Points(std::vector<RibbonPoint>& out) const override;

private:
    std::vector<Vector3> m_Positions;
    bool m_WorldSpace = true;
    bool m_Loop = false;
};

// A trail of where its object has been: a point is laid each frame (after the
// updates) when the object has moved at least minVertexDistance from the last
// point, and each point lives `time` seconds of game time. While emitting, the
// trail's head follows the object between points.
class TrailRenderer final : public RibbonRenderer {
public:
    TrailRenderer() = default;

    float time() const noexcept { return m_Time; }
    void set_time(float t) noexcept { m_Time = t; }
    float minVertexDistance() const noexcept { return m_MinVertexDistance; }
    void set_minVertexDistance(float d) noexcept { m_MinVertexDistance = d; }
    // Off: no new points, the head stays where the last point is; the rest ages out.
    bool emitting() const noexcept { return m_Emitting; }
    void set_emitting(bool v) noexcept { m_Emitting = v; }
    // Removes every point.
    void Clear() noexcept { m_Trail.clear(); }

    // The laid points, oldest first (the head is not one of them).
    int positionCount() const noexcept { return static_cast<int>(m_Trail.size()); }
    Vector3 GetPosition(int index) const;

    static void BindType(engine::ComponentTypeBuilder<TrailRenderer>& b);

protected:
    void LateUpdate() override;
    void OnEnable() override;
    void Points(std::vector<RibbonPoint>& out) const override;

private:
    struct TrailPoint {
        Vector3 position;
        double born = 0;
    };
    void Expire(double now);

    float m_Time = 5;
    float m_MinVertexDistance = 0.1f;
    bool m_Emitting = true;
    std::vector<TrailPoint> m_Trail;
};

}  // namespace vanta::render
