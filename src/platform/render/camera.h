// Cameras: a projection, a viewport rectangle of the screen (or of a target
// texture), clear flags and a culling mask of render layers. Cameras look along
// their transform's forward (+z); screen points are pixels from the bottom left
// with z the distance in front of the camera, viewport points are 0..1.
#pragma once

#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::render {

class RenderTexture;

enum class CameraClearFlags { SolidColor, Depth, Nothing };

class Camera : public engine::Behaviour {
public:
    Camera() = default;

    // The first enabled camera tagged "MainCamera", else null.
    static Camera* main();
    // Enabled cameras in depth order (then creation order).
    static std::vector<Camera*> allCameras();
    // Runs after each camera has drawn, with that camera (its target still bound:
    // DrawMeshNow draws into it).
    static inline vanta::Event<Camera*> onPostRender;

    bool orthographic() const noexcept { return m_Orthographic; }
    void set_orthographic(bool v) noexcept { m_Orthographic = v; }
    float orthographicSize() const noexcept { return m_OrthoSize; }  // half the height in world units
    void set_orthographicSize(float v) noexcept { m_OrthoSize = v; }
    float fieldOfView() const noexcept { return m_Fov; }  // vertical, degrees
    void set_fieldOfView(float v) noexcept { m_Fov = v; }
    float nearClipPlane() const noexcept { return m_Near; }
    void set_nearClipPlane(float v) noexcept { m_Near = v; }
    float farClipPlane() const noexcept { return m_Far; }
    void set_farClipPlane(float v) noexcept { m_Far = v; }
    CameraClearFlags clearFlags() const noexcept { return m_Clear; }
    void set_clearFlags(CameraClearFlags f) noexcept { m_Clear = f; }
    Color backgroundColor() const noexcept { return m_Background; }
    void set_backgroundColor(Color c) noexcept { m_Background = c; }
    float depth() const noexcept { return m_Depth; }
    void set_depth(float d) noexcept { m_Depth = d; }
    // Bit n draws renderers on objects of layer n.
    int cullingMask() const noexcept { return m_CullingMask; }
    void set_cullingMask(int m) noexcept { m_CullingMask = m; }
    // Normalised viewport rectangle of the target (0,0,1,1 is all of it).
    Rect rect() const noexcept { return m_Rect; }
    void set_rect(Rect r) noexcept { m_Rect = r; }
    RenderTexture* targetTexture() const;
    void set_targetTexture(RenderTexture* t);

    // The target's pixels: the target texture's size, else the screen's.
    int targetWidth() const;
    int targetHeight() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    // Width over height: the pixel rectangle's, unless set; a set aspect holds
    // until ResetAspect (a value <= 0 or not finite resets it too).
    float aspect() const;
    void set_aspect(float a) noexcept;
    void ResetAspect() noexcept { m_Aspect = 0; }

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 p) const;
    Vector3 ViewportToWorldPoint(Vector3 p) const;
    Vector3 WorldToScreenPoint(Vector3 p) const;
    Vector3 ScreenToWorldPoint(Vector3 p) const;
    Vector3 ScreenToViewportPoint(Vector3 p) const;
    Vector3 ViewportToScreenPoint(Vector3 p) const;
    Ray ViewportPointToRay(Vector3 p) const;
    Ray ScreenPointToRay(Vector3 p) const;

    static void BindType(engine::ComponentTypeBuilder<Camera>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_Orthographic = false;
    float m_OrthoSize = 5;
    float m_Fov = 60;
    float m_Near = 0.3f;
    float m_Far = 1000;
    CameraClearFlags m_Clear = CameraClearFlags::SolidColor;
    Color m_Background{0.19f, 0.3f, 0.47f, 1};
    float m_Depth = 0;
    int m_CullingMask = -1;
    Rect m_Rect{0, 0, 1, 1};
    float m_Aspect = 0;  // 0: from the pixel rectangle
    engine::ObjRef<engine::Texture> m_Target;
    std::uint64_t m_Order = 0;
};

}  // namespace vanta::render
