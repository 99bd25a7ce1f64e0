/*
 * Tracks the enabled cameras and computes a camera's matrices, pixel area and point conversions
 * afresh from its fields on every call. A world point goes through camera space and clip space to
 * viewport coordinates, where the visible area runs from 0 to 1, then to pixels inside pixelRect;
 * the reverse path undoes these steps. In both directions z carries the distance along the view
 * axis, so the result of one can be fed to the other.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/screen.h"
#include "platform/render/render_texture.h"

namespace vanta::render {

namespace {
// Holds plain pointers in the order of enabling, so a camera must pass through OnDisable before it
// is destroyed.
std::vector<Camera*>& Enabled() {
    static std::vector<Camera*> list;
    return list;
}
std::uint64_t g_NextOrder = 0;
}  // namespace

void Camera::OnEnable() {
    // Enabling again takes a new number, which moves the camera behind others of equal depth.
    m_Order = g_NextOrder++;
    Enabled().push_back(this);
}

void Camera::OnDisable() {
    auto& l = Enabled();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// With several tagged cameras the one enabled earliest wins; depth plays no part.
Camera* Camera::main() {
    for (Camera* c : Enabled())
        if (c->sceneObject()->tag() == "MainCamera") return c;
    return nullptr;
}

// Returns a sorted copy, so enabling or disabling a camera while looping over it does not disturb
// the loop.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out = Enabled();
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
        if (a->m_Depth != b->m_Depth) return a->m_Depth < b->m_Depth;
        return a->m_Order < b->m_Order;
    });
    return out;
}

RenderTexture* Camera::targetTexture() const { return static_cast<RenderTexture*>(m_Target.get()); }
void Camera::set_targetTexture(RenderTexture* t) { m_Target = t; }

int Camera::targetWidth() const {
    if (auto* t = m_Target.get()) return t->width();
    return engine::Screen::width();
}
int Camera::targetHeight() const {
    if (auto* t = m_Target.get()) return t->height();
    return engine::Screen::height();
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(targetWidth()), h = static_cast<float>(targetHeight());
    // Clamping the edges rather than the size keeps just the visible part: x from -0.25 to 0.5 on
    // a width of 800 gives pixels 0 to 400.
    float x0 = mathf::Clamp01(m_Rect.xMin()), y0 = mathf::Clamp01(m_Rect.yMin());
    float x1 = mathf::Clamp01(m_Rect.xMax()), y1 = mathf::Clamp01(m_Rect.yMax());
    return Rect::MinMaxRect(x0 * w, y0 * h, x1 * w, y1 * h);
}

float Camera::aspect() const {
    if (m_Aspect > 0) return m_Aspect;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// 0 means automatic. NaN fails a > 0 and infinity fails isfinite, so both fall back to it, as do
// negative values.
void Camera::set_aspect(float a) noexcept { m_Aspect = a > 0 && std::isfinite(a) ? a : 0; }

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Camera space looks down -z as GL projections expect; the world is left-handed.
    return Matrix4x4::Scale({1, 1, -1}) * transform()->worldToLocalMatrix();
}

Matrix4x4 Camera::projectionMatrix() const {
    if (m_Orthographic) {
        float h = m_OrthoSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, m_Near, m_Far);
    }
    return Matrix4x4::Perspective(m_Fov, aspect(), m_Near, m_Far);
}

Vector3 Camera::WorldToViewportPoint(Vector3 p) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(p);
    Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1};
    float w = clip.w != 0 ? clip.w : 1e-7f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 p) const {
    // Through the near plane point and out to distance p.z along the view axis.
    float nx = p.x * 2 - 1, ny = p.y * 2 - 1;
    Vector3 view;
    if (m_Orthographic) {
        float h = m_OrthoSize, w = h * aspect();
        view = {nx * w, ny * h, -p.z};
    } else {
        // With a 90 degree field of view t is 1, so at aspect 2 the viewport point (1, 0.5, 10)
        // becomes (20, 0, -10).
        float t = std::tan(m_Fov * mathf::kDeg2Rad * 0.5f);
        view = {nx * t * aspect() * p.z, ny * t * p.z, -p.z};
    }
    return worldToCameraMatrix().inverse().MultiplyPoint3x4(view);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 p) const {
    Rect r = pixelRect();
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 p) const {
    Rect r = pixelRect();
    return {r.width != 0 ? (p.x - r.x) / r.width : 0, r.height != 0 ? (p.y - r.y) / r.height : 0, p.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 p) const { return ViewportToWorldPoint(ScreenToViewportPoint(p)); }

// Two points one unit apart in depth give the direction for either projection: parallel to the
// view axis when orthographic, fanning out from the camera otherwise. p.z is ignored and the ray
// starts on the near plane.
Ray Camera::ViewportPointToRay(Vector3 p) const {
    Vector3 a = ViewportToWorldPoint({p.x, p.y, m_Near});
    Vector3 b = ViewportToWorldPoint({p.x, p.y, m_Near + 1});
    return {a, (b - a).normalized()};
}

Ray Camera::ScreenPointToRay(Vector3 p) const { return ViewportPointToRay(ScreenToViewportPoint(p)); }

void Camera::BindType(engine::ComponentTypeBuilder<Camera>& b) {
    b.Name("Camera")
        .Base<engine::Behaviour>()
        .Field("orthographic", &Camera::m_Orthographic)
        .Field("clearFlags", &Camera::m_Clear)
        .Field("orthographicSize", &Camera::m_OrthoSize)
        .Field("fieldOfView", &Camera::m_Fov)
        .Field("nearClipPlane", &Camera::m_Near)
        .Field("farClipPlane", &Camera::m_Far)
        .Field("backgroundColor", &Camera::m_Background)
        .Field("depth", &Camera::m_Depth)
        .Field("cullingMask", &Camera::m_CullingMask)
        .Field("rect", &Camera::m_Rect);
}

}  // namespace vanta::render
