// VantaTween: the scripts' one entry point to the tween engine. Creating calls
// start an engine tween and return it wrapped in a pooled handle; control
// calls forward to the engine's global control and return its result. It sets
// no ease, update type, recycling, auto-kill or target of its own beyond the
// shortcuts' target (the animated component): every tween takes the engine's
// defaults (tween.h) until the script changes them through its handle.
//
// Shortcuts are written once through TweenProperty (tween_property.h): each
// target kind is a getter/setter pair of its class.
#pragma once

#include <memory>
#include <span>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderers.h"
#include "platform/ui/rect_transform.h"
#include "platform/tween/tween_manager.h"
#include "vanta/tween/tween_handle.h"

namespace vanta::tweening {

using tween::PathMode;
using tween::PathType;
using tween::RotateMode;
using tween::TweenFilter;
using tween::TweenKey;

class VantaTween {
public:
    static std::shared_ptr<Sequence> NewSequence();

    // Global control: counts of tweens affected (IsTweening: whether any plays).
    static int Clear(bool destroy = false);
    static int Complete(const TweenFilter& f, bool withCallbacks = false);
    static int CompleteAll(bool withCallbacks = false);
    static int Flip(const TweenFilter& f);
    static int FlipAll();
    static int Goto(const TweenFilter& f, float to, bool andPlay = false);
    static int GotoAll(float to, bool andPlay = false);
    static bool IsTweening(const TweenFilter& f);
    static int Kill(const TweenFilter& f, bool complete = false);
    static int KillAll(bool complete = false, std::span<const TweenKey> exclude = {});
    static int Pause(const TweenFilter& f);
    static int PauseAll();
    static int Play(const TweenFilter& f);
    static int PlayAll();
    static int PlayBackwards(const TweenFilter& f);
    static int PlayBackwardsAll();
    static int PlayForward(const TweenFilter& f);
    static int PlayForwardAll();
    static int Restart(const TweenFilter& f, bool includeDelay = true);
    static int RestartAll(bool includeDelay = true);
    static int Rewind(const TweenFilter& f, bool includeDelay = true);
    static int RewindAll(bool includeDelay = true);
    static int SmoothRewind(const TweenFilter& f);
    static int SmoothRewindAll();
    static int TogglePause(const TweenFilter& f);
    static int TogglePauseAll();
    static int TotalPlayingTweens();

    // Setter-driven tweens. ToInt's getter answers startValue as given here.
    static std::shared_ptr<Tweener> ToInt(ActionOf<int> setter, int startValue, int endValue, float duration);
    static std::shared_ptr<Tweener> ToFloat(ActionOf<float> setter, float startValue, float endValue, float duration);

    // Transforms.
    static std::shared_ptr<Tweener> DOMove(engine::Transform* t, Vector3 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMove(engine::Transform* t, Vector3 end, float duration, bool snapping = false);
    // axis: 0 x, 1 y, 2 z
    static std::shared_ptr<Tweener> DOMoveAxis(engine::Transform* t, int axis, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMoveAxis(engine::Transform* t, int axis, float end, float duration,
                                                    bool snapping = false);
    static std::shared_ptr<Tweener> DOScale(engine::Transform* t, Vector3 end, float duration);
    static std::shared_ptr<Tweener> DOScaleAxis(engine::Transform* t, int axis, float end, float duration);
    static std::shared_ptr<Tweener> DORotate(engine::Transform* t, Vector3 end, float duration, RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<Tweener> DOLocalRotate(engine::Transform* t, Vector3 end, float duration,
                                                  RotateMode mode = RotateMode::Fast);
    struct Shake {
        Vector3 strength;
        int vibrato = 10;
        float randomness = 90;
        bool fadeOut = true;
        bool snapping = false;
    };
    static std::shared_ptr<Tweener> DOShakePosition(engine::Transform* t, float duration, const Shake& s);
    static std::shared_ptr<Tweener> DOShakeRotation(engine::Transform* t, float duration, const Shake& s);
    static std::shared_ptr<Tweener> DOShakeScale(engine::Transform* t, float duration, const Shake& s);
    static std::shared_ptr<Tweener> DOPath(engine::Transform* t, std::span<const Vector3> path, float duration,
                                           PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                           int resolution = 10);
    static std::shared_ptr<Tweener> DOLocalPath(engine::Transform* t, std::span<const Vector3> path, float duration,
                                                PathType type = PathType::Linear, PathMode mode = PathMode::Full3D,
                                                int resolution = 10);

    // Cameras. DOAspect sets the camera's own aspect (it holds until
    // Camera::ResetAspect), starting from the one it has now.
    static std::shared_ptr<Tweener> DOAspect(render::Camera* c, float end, float duration);
    static std::shared_ptr<Tweener> DONearClipPlane(render::Camera* c, float end, float duration);
    static std::shared_ptr<Tweener> DOFarClipPlane(render::Camera* c, float end, float duration);
    static std::shared_ptr<Tweener> DOFieldOfView(render::Camera* c, float end, float duration);
    static std::shared_ptr<Tweener> DOOrthoSize(render::Camera* c, float end, float duration);
    static std::shared_ptr<Tweener> DOColor(render::Camera* c, Color end, float duration);
    static std::shared_ptr<Tweener> DOShakePosition(render::Camera* c, float duration, const Shake& s);
    static std::shared_ptr<Tweener> DOShakeRotation(render::Camera* c, float duration, const Shake& s);

    // Audio sources: volume (DOFade) and pitch, each clamped by the source.
    static std::shared_ptr<Tweener> DOFade(audio::AudioSource* s, float end, float duration);
    static std::shared_ptr<Tweener> DOPitch(audio::AudioSource* s, float end, float duration);

    // Trail renderers: how long each point lives.
    static std::shared_ptr<Tweener> DOTime(render::TrailRenderer* t, float end, float duration);

    // UI rectangles.
    static std::shared_ptr<Tweener> DOAnchorMax(ui::RectTransform* r, Vector2 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOAnchorMin(ui::RectTransform* r, Vector2 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOAnchorPos(ui::RectTransform* r, Vector2 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOAnchorPosAxis(ui::RectTransform* r, int axis, float end, float duration,
                                                    bool snapping = false);
    static std::shared_ptr<Tweener> DOJumpAnchorPos(ui::RectTransform* r, Vector2 end, float jumpPower, int numJumps,
                                                    float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOPunchAnchorPos(ui::RectTransform* r, Vector2 punch, float duration, int vibrato = 10,
                                                     float elasticity = 1, bool snapping = false);
    static std::shared_ptr<Tweener> DOShakeAnchorPos(ui::RectTransform* r, float duration, const Shake& s);
    static std::shared_ptr<Tweener> DOPivot(ui::RectTransform* r, Vector2 end, float duration);
    static std::shared_ptr<Tweener> DOPivotAxis(ui::RectTransform* r, int axis, float end, float duration);
    static std::shared_ptr<Tweener> DOSizeDelta(ui::RectTransform* r, Vector2 end, float duration, bool snapping = false);

    // Default strengths of the shakes.
    static constexpr float kTransformShakePosition = 1, kTransformShakeRotation = 90, kTransformShakeScale = 1;
    static constexpr float kCameraShakePosition = 3, kCameraShakeRotation = 90, kRectShakeAnchorPos = 100;
};

}  // namespace vanta::tweening
