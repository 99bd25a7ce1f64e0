/*
 * Builds flat ribbons that face the camera from lists of points. Collect is the way in: it picks a
 * material, has BuildGeometry fill the vertex and index buffers for the list's camera, and passes
 * them on as one shape. BuildGeometry gets its points from the subclass through Points:
 * LineRenderer gives its stored positions, TrailRenderer the points LateUpdate has laid behind the
 * moving object. The point, vertex and index buffers are mutable members reused by each build, so
 * one renderer must not be built on two threads at once.
 */
#include "platform/render/line_renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/time.h"

namespace vanta::render {

using engine::Material;

// --- ribbons -------------------------------------------------------------------

void RibbonRenderer::set_startWidth(float w) noexcept {
    // WidthAt prefers the curve whenever it has keys, so the curve is dropped here; otherwise the
    // new width would have no effect.
    m_StartWidth = w;
    m_WidthCurve.clear();
}

void RibbonRenderer::set_endWidth(float w) noexcept {
    m_EndWidth = w;
    m_WidthCurve.clear();
}

void RibbonRenderer::set_numCapVertices(int n) {
    if (n < 0 || n > kMaxCapVertices) throw ArgumentOutOfRangeException("value", "Cap vertices go from 0 to 90.");
    m_CapVertices = n;
}

void RibbonRenderer::set_widthCurve(std::vector<engine::Keyframe> keys) {
    // All keys are checked before the move below, so a throw leaves the old curve in place. Equal
    // times pass; only a step back in time is refused.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!std::isfinite(keys[i].time) || !std::isfinite(keys[i].value))
            throw ArgumentException("Width keys must be finite.", "keys");
        if (i > 0 && keys[i].time < keys[i - 1].time) throw ArgumentException("Width keys must be in time order.", "keys");
    }
    m_WidthCurve = std::move(keys);
}

float RibbonRenderer::WidthAt(float t) const {
    // With no keys, a start width of 1, an end width of 3 and a multiplier of 2 give (1 + 3) / 2 *
    // 2 = 4 at t = 0.5.
    if (m_WidthCurve.empty()) return mathf::Lerp(m_StartWidth, m_EndWidth, t) * m_WidthMultiplier;
    engine::AnimationCurve c;
    c.keys = m_WidthCurve;  // small: a few keys
    return c.Evaluate(t) * m_WidthMultiplier;
}

Color RibbonRenderer::ColorAt(float t) const { return Color::Lerp(m_StartColor, m_EndColor, t); }

namespace {

// Compares squared lengths, so the limit is a length of 1e-6. Shorter vectors have no direction
// worth normalizing.
bool Usable(Vector3 v) { return v.sqrMagnitude() > 1e-12f; }

}  // namespace

// Measures the whole line first, then walks the points once, adding a left and right vertex for
// each and two triangles back to the previous pair. Caps come last because they hang on the first
// and last pairs. With fewer than two points, or no length, both outputs stay empty.
void RibbonRenderer::BuildGeometry(const RibbonView& view, std::vector<BatchVertex>& vertices,
                                   std::vector<std::uint32_t>& indices) const {
    vertices.clear();
    indices.clear();
    // Points only appends, so what the last build left must go first.
    m_Points.clear();
    Points(m_Points);
    const std::vector<RibbonPoint>& pts = m_Points;
    const std::size_t n = pts.size();
    if (n < 2) return;
    // The total has to be known before the main loop, which divides by it to get u.
    float length = 0;
    for (std::size_t i = 1; i < n; ++i) length += Vector3::Distance(pts[i - 1].position, pts[i].position);
    if (!(length > 0)) return;  // every point in one place: nothing to see

    Vector3 lastSide{};
    bool haveSide = false;
    float along = 0;
    struct End {
        Vector3 side, toEye;
        float half = 0;
    } ends[2];
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = pts[i].position;
        if (i > 0) along += Vector3::Distance(pts[i - 1].position, p);
        // The tangent across the point's neighbours smooths the joins.
        Vector3 tangent = pts[std::min(i + 1, n - 1)].position - pts[i > 0 ? i - 1 : 0].position;
        // Under perspective each point is seen along its own direction; an orthographic camera
        // sees them all along its forward.
        Vector3 toEye = view.orthographic ? view.forward : p - view.eye;
        Vector3 side = Vector3::Cross(tangent, toEye);
        if (Usable(side)) {
            side = side.normalized();
        } else if (haveSide) {
            side = lastSide;  // a repeated point, or a segment pointing at the camera
        } else {
            // Take the first usable one further on; failing that, the camera's sideways.
            side = Vector3::Cross(Vector3::up(), view.forward);
            for (std::size_t j = i + 1; j < n; ++j) {
                Vector3 s = Vector3::Cross(pts[j].position - pts[j - 1].position,
                                           view.orthographic ? view.forward : pts[j].position - view.eye);
                if (Usable(s)) {
                    side = s;
                    break;
                }
            }
            side = Usable(side) ? side.normalized() : Vector3::right();
        }
        // Kept even when it came from a fallback, so a later point without a side of its own stays
        // in line with this one.
        lastSide = side;
        haveSide = true;
        // A mitred join: at a corner the offset along the averaged side grows so
        // both segments keep their width (held to twice, for very sharp turns).
        float miter = 1;
        // The first and last points touch one segment only, so they have no corner to correct.
        if (i > 0 && i + 1 < n) {
            Vector3 before = Vector3::Cross(p - pts[i - 1].position, toEye);
            // In a right-angle turn between equal segments facing the camera, the averaged side
            // lies 45 degrees off the segment's own: the dot is 0.707 and the offset grows by
            // 1.414. The floor of 0.5 limits the growth to 2 and keeps a zero or negative dot out
            // of the division.
            if (Usable(before)) miter = 1 / std::max(Vector3::Dot(side, before.normalized()), 0.5f);
        }
        const float half = 0.5f * WidthAt(pts[i].t) * miter;
        const Color32 c(ColorAt(pts[i].t));
        // u follows distance, while width and colour follow the point's t, so the two differ when
        // points are unevenly spaced.
        const float u = along / length;
        // The side, view direction and half width of both ends are kept for the caps, which are
        // built after the loop.
        if (i == 0) ends[0] = {side, toEye, half};
        if (i + 1 == n) ends[1] = {side, toEye, half};
        for (int k = 0; k < 2; ++k) {
            Vector3 q = k == 0 ? p - side * half : p + side * half;
            BatchVertex& v = vertices.emplace_back();
            v.position[0] = q.x;
            v.position[1] = q.y;
            v.position[2] = q.z;
            Vector3 nrm = view.orthographic ? -view.forward : (view.eye - p).normalized();
            v.normal[0] = nrm.x;
            v.normal[1] = nrm.y;
            v.normal[2] = nrm.z;
            v.color[0] = c.r;
            v.color[1] = c.g;
            v.color[2] = c.b;
            v.color[3] = c.a;
            v.uv0[0] = u;
            v.uv0[1] = static_cast<float>(k);
            v.uv1[0] = v.uv1[1] = 0;
        }
        if (i > 0) {
            // Point i owns vertices 2i and 2i + 1. For i = 1, b is 0 and the triangles are 0, 1, 3
            // and 0, 3, 2, joining pair 0-1 to pair 2-3.
            auto b = static_cast<std::uint32_t>(2 * (i - 1));
            for (std::uint32_t k : {0u, 1u, 3u, 0u, 3u, 2u}) indices.push_back(b + k);
        }
    }
    // A closed line (its ends in one place) has no ends to round.
    if (m_CapVertices > 0 && Vector3::Distance(pts.front().position, pts.back().position) > 1e-6f) {
        AddCap(pts.front().position, ends[0].side, ends[0].toEye, ends[0].half, ColorAt(pts.front().t), false, 0, vertices,
               indices);
        // The left vertex of the last pair: with 5 points it is 8, and the right one is 9. Caps
        // are appended after all pairs, so these indices still hold once the start cap is in.
        auto last = static_cast<std::uint32_t>(2 * (n - 1));
        AddCap(pts.back().position, ends[1].side, ends[1].toEye, ends[1].half, ColorAt(pts.back().t), true, last, vertices,
               indices);
    }
}

// A half disc beyond the end at `p`: a fan from the end's left vertex (`left`,
// right is left + 1) round to its right one, about a centre vertex at p.
void RibbonRenderer::AddCap(Vector3 p, Vector3 side, Vector3 toEye, float half, Color colour, bool atEnd,
                            std::uint32_t left, std::vector<BatchVertex>& vertices,
                            std::vector<std::uint32_t>& indices) const {
    Vector3 out = Vector3::Cross(toEye, side);  // along the line, as the camera sees it
    if (!Usable(out)) return;
    out = out.normalized();
    // The cross product points towards the line's end, so the start cap has to turn it round to
    // bulge away from the line.
    if (!atEnd) out = -out;
    const Color32 c(colour);
    const float u = atEnd ? 1.0f : 0.0f;
    // Starts from a copy of the end's left vertex, which supplies the normal and second UV, then
    // replaces position, colour and first UV.
    auto add = [&](Vector3 q, float v) {
        const BatchVertex base = vertices[left];  // copied first: the push may move the storage
        BatchVertex& x = vertices.emplace_back(base);
        x.position[0] = q.x;
        x.position[1] = q.y;
        x.position[2] = q.z;
        x.color[0] = c.r;
        x.color[1] = c.g;
        x.color[2] = c.b;
        x.color[3] = c.a;
        x.uv0[0] = u;
        x.uv0[1] = v;
    };
    // Taken before the push, so it is the index the centre vertex is about to get.
    const auto centre = static_cast<std::uint32_t>(vertices.size());
    add(p, 0.5f);
    std::uint32_t prev = left;
    const int count = m_CapVertices;
    for (int k = 1; k <= count; ++k) {
        // From the left vertex (-side) through the tip (out) to the right (+side).
        const float a = 3.14159265f * static_cast<float>(k) / static_cast<float>(count + 1);
        // The angles leave out 0 and pi, where the ribbon's own corners already stand. One cap
        // vertex gives a = pi / 2, the tip at p + out * half with v = 0.5; three give 45, 90 and
        // 135 degrees, with v about 0.15, 0.5 and 0.85.
        add(p + (side * -std::cos(a) + out * std::sin(a)) * half, 0.5f - 0.5f * std::cos(a));
        const auto cur = static_cast<std::uint32_t>(vertices.size() - 1);
        for (std::uint32_t i : {centre, prev, cur}) indices.push_back(i);
        prev = cur;
    }
    // Closes the fan on the existing right vertex, so n cap vertices make n + 1 triangles.
    for (std::uint32_t i : {centre, prev, left + 1}) indices.push_back(i);
}

void RibbonRenderer::Collect(DrawList& list) const {
    Material* mat = MaterialAt(0);
    if (!mat) mat = SpriteRenderer::defaultMaterial();
    // The ribbon turns with the viewer, so its geometry is rebuilt on each collect and not kept
    // between cameras.
    BuildGeometry({list.eye(), list.forward(), list.orthographic()}, m_Vertices, m_Indices);
    list.AddShape(mat, nullptr, m_Vertices.data(), m_Vertices.size(), m_Indices.data(), m_Indices.size(),
                  SortingLayers::ValueOf(m_SortingLayer), m_SortingOrder);
}

// The cap count is bound through its getter and setter, which keeps the range check in force;
// widths and colours are bound as plain members.
void RibbonRenderer::BindType(engine::ComponentTypeBuilder<RibbonRenderer>& b) {
    b.Name("RibbonRenderer")
        .Base<Renderer>()
        .Field("startWidth", &RibbonRenderer::m_StartWidth)
        .Field("endWidth", &RibbonRenderer::m_EndWidth)
        .Field("widthMultiplier", &RibbonRenderer::m_WidthMultiplier)
        .Field("startColor", &RibbonRenderer::m_StartColor)
        .Field("endColor", &RibbonRenderer::m_EndColor)
        .Property("numCapVertices", &RibbonRenderer::numCapVertices, &RibbonRenderer::set_numCapVertices);
}

// --- lines ---------------------------------------------------------------------

void LineRenderer::set_positionCount(int n) {
    // Checked before the cast, which would turn a negative count into a huge unsigned size.
    if (n < 0) throw ArgumentOutOfRangeException("value", "The position count must not be negative.");
    m_Positions.resize(static_cast<std::size_t>(n));
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) throw ArgumentOutOfRangeException("index");
    return m_Positions[static_cast<std::size_t>(index)];
}

void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index < 0 || index >= positionCount()) throw ArgumentOutOfRangeException("index");
    m_Positions[static_cast<std::size_t>(index)] = p;
}

void LineRenderer::Points(std::vector<RibbonPoint>& out) const {
    const std::size_t n = m_Positions.size();
    if (n < 2) return;
    // A loop repeats the first point at the end: 4 positions give 5 points, index 4 wraps to 0,
    // and t runs 0, 0.25, 0.5, 0.75, 1. The check for two positions above also keeps total - 1
    // from being zero.
    const std::size_t total = m_Loop ? n + 1 : n;
    // A null matrix marks positions that are already in world space.
    const Matrix4x4* m = m_WorldSpace ? nullptr : &transform()->localToWorldMatrix();
    for (std::size_t i = 0; i < total; ++i) {
        Vector3 p = m_Positions[i % n];
        out.push_back({m ? m->MultiplyPoint3x4(p) : p, static_cast<float>(i) / static_cast<float>(total - 1)});
    }
}

void LineRenderer::BindType(engine::ComponentTypeBuilder<LineRenderer>& b) {
    b.Name("LineRenderer")
        .Base<RibbonRenderer>()
        .Field("useWorldSpace", &LineRenderer::m_WorldSpace)
        .Field("loop", &LineRenderer::m_Loop);
}

// --- trails --------------------------------------------------------------------

void TrailRenderer::OnEnable() {
    RibbonRenderer::OnEnable();
    // A trail starts where its object is, not where it was when disabled.
    m_Trail.clear();
}

void TrailRenderer::Expire(double now) {
    // Oldest first: the expired ones are a prefix.
    auto alive = std::find_if(m_Trail.begin(), m_Trail.end(),
                              [&](const TrailPoint& p) { return now - p.born < static_cast<double>(m_Time); });
    // When no point is alive the search returns the end and the whole trail goes. This relies on
    // points being appended in time order.
    m_Trail.erase(m_Trail.begin(), alive);
}

void TrailRenderer::LateUpdate() {
    const double now = engine::Time::timeAsDouble();
    // Runs before the emitting test, so a trail that has stopped emitting still ages out. It also
    // comes before the empty test below, so an object at rest lays a fresh point once its last one
    // has expired.
    Expire(now);
    if (!m_Emitting) return;
    const Vector3 p = transform()->position();
    if (m_Trail.empty() || Vector3::Distance(p, m_Trail.back().position) >= m_MinVertexDistance)
        m_Trail.push_back({p, now});
}

Vector3 TrailRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) throw ArgumentOutOfRangeException("index");
    return m_Trail[static_cast<std::size_t>(index)].position;
}

void TrailRenderer::Points(std::vector<RibbonPoint>& out) const {
    // Besides having nothing to draw, these cases would break the code below: it divides by the
    // lifetime and reads the newest point.
    if (m_Trail.empty() || !(m_Time > 0)) return;
    const double now = engine::Time::timeAsDouble();
    const auto life = static_cast<double>(m_Time);
    // Age as a share of the lifetime serves as t: with a lifetime of 5, a point laid 2 seconds ago
    // gets 0.4.
    auto ageOf = [&](double born) { return static_cast<float>(std::clamp((now - born) / life, 0.0, 1.0)); };
    // Head first: the object itself while emitting, then the points newest to oldest.
    if (m_Emitting) {
        Vector3 head = transform()->position();
        // A head on top of the newest point would add a segment of no length, so it is left out
        // and the newest point leads.
        if (Vector3::Distance(head, m_Trail.back().position) > 1e-6f) out.push_back({head, 0});
    }
    for (auto it = m_Trail.rbegin(); it != m_Trail.rend(); ++it) {
        // Going from newest to oldest, the first expired point means the rest have expired too.
        // Time may have moved on since LateUpdate last removed points, so age is tested again
        // here.
        if (now - it->born >= life) break;
        out.push_back({it->position, ageOf(it->born)});
    }
}

void TrailRenderer::BindType(engine::ComponentTypeBuilder<TrailRenderer>& b) {
    b.Name("TrailRenderer")
        .Base<RibbonRenderer>()
        .Field("time", &TrailRenderer::m_Time)
        .Field("minVertexDistance", &TrailRenderer::m_MinVertexDistance)
        .Field("emitting", &TrailRenderer::m_Emitting);
}

}  // namespace vanta::render
