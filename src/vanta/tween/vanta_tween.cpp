/*
 * Turns a call on a live component into an engine tween: a getter/setter pair becomes an accessor,
 * the end value becomes a TweenValue of a matching ValueKind, TM builds the tween and Wrap returns
 * its handle. Plain property tweens go through Shortcut; single axes, rotations, paths, shakes,
 * jumps and punches call their own TM function or build their own accessor, because the value
 * being animated has another shape. A null or destroyed target, or an axis out of range, throws
 * before the engine is asked for a tween, so such a call leaves none behind. The control calls
 * hold no state here and pass straight to TM.
 */
#include "vanta/tween/vanta_tween.h"

#include "platform/core/exceptions.h"
#include "platform/tween/tween_property.h"

namespace vanta::tweening {

namespace {

using engine::Component;
using engine::Transform;
using audio::AudioSource;
using render::Camera;
using render::TrailRenderer;
using ui::RectTransform;
using tween::Property;
using tween::TweenAccessor;
using tween::TweenManager;
using tween::TweenValue;
using tween::ValueKind;
using TM = TweenManager;

// The creating calls apply engine-side settings such as snapping to the raw pointer first and wrap
// it last, so the script receives a tween that already has them.
std::shared_ptr<Tweener> Wrap(tween::Tweener* t) { return Tween::Get<Tweener>(t); }

// Returns the target unchanged so that the check can sit inside an argument list: arguments are
// evaluated before the call, so the exception comes before TM creates anything. The null test has
// to stay first, since alive() is called through the pointer.
template <class T>
T* Need(T* target) {
    if (!target || !target->alive()) throw ArgumentNullException("target", "The tween's target is null or destroyed.");
    return target;
}

// The transform of whatever component is the target (a Transform is its own),
// so that a camera's shakes have the camera as their target.
template <auto Get, auto Set>
TweenAccessor OnTransform() {
    using V = tween::detail::PropertyType<Transform, Get>;
    using Tr = tween::ValueTraits<V>;
    // The static cast holds only if the tween's target is a Component; ShakeOf guarantees that by
    // taking a Component*. When object() is null, v keeps the value it came with.
    return {[](const tween::Tweener& t, TweenValue& v) {
                if (auto* c = static_cast<Component*>(t.object())) v = Tr::To((c->transform()->*Get)());
            },
            [](const tween::Tweener& t, const TweenValue& v) {
                // Takes the same route from component to transform as the getter, so both ends act
                // on one property. A null object makes the write a no-op.
                if (auto* c = static_cast<Component*>(t.object())) (c->transform()->*Set)(Tr::From(v));
            }};
}

// The axis is a template argument of AxisProperty, so a run-time index has to be mapped to one of
// three instantiations. Axis 1 with the position pair, for example, picks the accessor for
// position's y.
template <auto Get, auto Set>
TweenAccessor OnTransformAxis(int axis) {
    switch (axis) {
    case 0: return tween::AxisProperty<Transform, Get, Set, 0>();
    case 1: return tween::AxisProperty<Transform, Get, Set, 1>();
    case 2: return tween::AxisProperty<Transform, Get, Set, 2>();
    }
    // Reached by an index such as -1 or 3. Callers build the accessor before they call TM, so a
    // bad axis creates no tween.
    throw ArgumentOutOfRangeException("axis", "Axis must be 0 (x), 1 (y) or 2 (z).");
}

// A shortcut: the property of `target` (of class Obj) from its value now to `end`.
template <class Obj, auto Get, auto Set, class V>
std::shared_ptr<Tweener> Shortcut(Obj* target, V end, float duration, bool snapping = false) {
    // The value kind comes from the getter's property type but the end value is converted by the
    // type V of the argument, so the two must agree: DOFade passes a float for volume, DOAnchorPos
    // a Vector2 for anchoredPosition.
    tween::Tweener* t = TM::To(Property<Obj, Get, Set>(), Need(target), nullptr, tween::KindOf<Obj, Get>(),
                               tween::ValueTraits<V>::To(end), duration);
    // Set on every shortcut, also when the caller has no snapping parameter: DOScale, for
    // instance, gets the default false here.
    t->SetSnapping(snapping);
    return Wrap(t);
}

// Shared by the transform and camera shakes. The kind is fixed to Vector3, so the accessor must
// read and write a three-component property; the two-component anchor shake builds its own call.
// The target may be any Component, which lets the same transform accessor serve both.
std::shared_ptr<Tweener> ShakeOf(TweenAccessor a, Component* target, float duration, const VantaTween::Shake& s) {
    tween::Tweener* t =
        TM::Shake(a, Need(target), nullptr, ValueKind::Vector3, duration, s.strength, s.vibrato, s.randomness, s.fadeOut);
    t->SetSnapping(s.snapping);
    return Wrap(t);
}

// The two-component counterpart of OnTransformAxis: anchoredPosition and pivot are Vector2
// properties, so index 2, valid for a transform, throws here.
template <auto Get, auto Set>
TweenAccessor OnRectAxis(int axis) {
    switch (axis) {
    case 0: return tween::AxisProperty<RectTransform, Get, Set, 0>();
    case 1: return tween::AxisProperty<RectTransform, Get, Set, 1>();
    }
    throw ArgumentOutOfRangeException("axis", "Axis must be 0 (x) or 1 (y).");
}

// Animates one component as a Float. It does not check the target itself: callers pass it through
// Need first, and a new caller has to do the same.
std::shared_ptr<Tweener> AxisTween(TweenAccessor a, engine::Object* target, float end, float duration, bool snapping) {
    tween::Tweener* t = TM::To(a, target, nullptr, ValueKind::Float, TweenValue::Of(end), duration);
    t->SetSnapping(snapping);
    return Wrap(t);
}

// The jump, punch and shake of the anchored position share this accessor. It covers both
// components at once, so those calls use ValueKind::Vector2.
TweenAccessor AnchorPos() {
    return Property<RectTransform, &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>();
}

}  // namespace

// Wrap is fixed to Tweener handles, so a sequence asks the handle pool for its own type directly.
std::shared_ptr<Sequence> VantaTween::NewSequence() { return Tween::Get<Sequence>(TM::NewSequence()); }

int VantaTween::Clear(bool destroy) { return TM::Clear(destroy); }
int VantaTween::Complete(const TweenFilter& f, bool withCallbacks) { return TM::Complete(f, withCallbacks); }
// This and the other All variants are the filtered call with TweenFilter::All(); a change to how a
// filtered call behaves in TM therefore reaches both forms. KillAll is the exception.
int VantaTween::CompleteAll(bool withCallbacks) { return TM::Complete(TweenFilter::All(), withCallbacks); }
int VantaTween::Flip(const TweenFilter& f) { return TM::Flip(f); }
int VantaTween::FlipAll() { return TM::Flip(TweenFilter::All()); }
int VantaTween::Goto(const TweenFilter& f, float to, bool andPlay) { return TM::Goto(f, to, andPlay); }
int VantaTween::GotoAll(float to, bool andPlay) { return TM::Goto(TweenFilter::All(), to, andPlay); }
bool VantaTween::IsTweening(const TweenFilter& f) { return TM::IsTweening(f); }
int VantaTween::Kill(const TweenFilter& f, bool complete) { return TM::Kill(f, complete); }
// Has its own engine function because it takes keys to spare, which the filtered Kill has no
// parameter for. With the default empty span nothing is excluded.
int VantaTween::KillAll(bool complete, std::span<const TweenKey> exclude) { return TM::KillAll(complete, exclude); }
int VantaTween::Pause(const TweenFilter& f) { return TM::Pause(f); }
int VantaTween::PauseAll() { return TM::Pause(TweenFilter::All()); }
int VantaTween::Play(const TweenFilter& f) { return TM::Play(f); }
int VantaTween::PlayAll() { return TM::Play(TweenFilter::All()); }
int VantaTween::PlayBackwards(const TweenFilter& f) { return TM::PlayBackwards(f); }
int VantaTween::PlayBackwardsAll() { return TM::PlayBackwards(TweenFilter::All()); }
int VantaTween::PlayForward(const TweenFilter& f) { return TM::PlayForward(f); }
int VantaTween::PlayForwardAll() { return TM::PlayForward(TweenFilter::All()); }
int VantaTween::Restart(const TweenFilter& f, bool includeDelay) { return TM::Restart(f, includeDelay); }
int VantaTween::RestartAll(bool includeDelay) { return TM::Restart(TweenFilter::All(), includeDelay); }
int VantaTween::Rewind(const TweenFilter& f, bool includeDelay) { return TM::Rewind(f, includeDelay); }
int VantaTween::RewindAll(bool includeDelay) { return TM::Rewind(TweenFilter::All(), includeDelay); }
int VantaTween::SmoothRewind(const TweenFilter& f) { return TM::SmoothRewind(f); }
int VantaTween::SmoothRewindAll() { return TM::SmoothRewind(TweenFilter::All()); }
int VantaTween::TogglePause(const TweenFilter& f) { return TM::TogglePause(f); }
int VantaTween::TogglePauseAll() { return TM::TogglePause(TweenFilter::All()); }
int VantaTween::TotalPlayingTweens() { return TM::TotalPlayingTweens(); }

// No component is involved: the tween reports its value through the setter, so there is no target
// for Need to check.
std::shared_ptr<Tweener> VantaTween::ToInt(ActionOf<int> setter, int startValue, int endValue, float duration) {
    // An empty delegate is refused here, at the call that supplied it, and before it is moved into
    // the engine. After the move on the next line, setter must not be read.
    if (!setter) throw ArgumentNullException("setter", "Value cannot be null.");
    return Wrap(TM::ToInt(std::move(setter), startValue, endValue, duration));
}
std::shared_ptr<Tweener> VantaTween::ToFloat(ActionOf<float> setter, float startValue, float endValue, float duration) {
    if (!setter) throw ArgumentNullException("setter", "Value cannot be null.");
    return Wrap(TM::ToFloat(std::move(setter), startValue, endValue, duration));
}

std::shared_ptr<Tweener> VantaTween::DOMove(Transform* t, Vector3 end, float duration, bool snapping) {
    return Shortcut<Transform, &Transform::position, &Transform::set_position>(t, end, duration, snapping);
}
std::shared_ptr<Tweener> VantaTween::DOLocalMove(Transform* t, Vector3 end, float duration, bool snapping) {
    return Shortcut<Transform, &Transform::localPosition, &Transform::set_localPosition>(t, end, duration, snapping);
}
// The axis is validated before the target, so a call with both wrong reports the axis. The tween
// is a Float over one component: DOMoveAxis(t, 1, 5, 2) takes position.y from its present value to
// 5 and has no end value for x or z.
std::shared_ptr<Tweener> VantaTween::DOMoveAxis(Transform* t, int axis, float end, float duration, bool snapping) {
    TweenAccessor a = OnTransformAxis<&Transform::position, &Transform::set_position>(axis);
    tween::Tweener* tw = TM::To(a, Need(t), nullptr, ValueKind::Float, TweenValue::Of(end), duration);
    tw->SetSnapping(snapping);
    return Wrap(tw);
}
// Same steps as DOMoveAxis, but on localPosition, so end is measured in the parent's space.
std::shared_ptr<Tweener> VantaTween::DOLocalMoveAxis(Transform* t, int axis, float end, float duration, bool snapping) {
    TweenAccessor a = OnTransformAxis<&Transform::localPosition, &Transform::set_localPosition>(axis);
    tween::Tweener* tw = TM::To(a, Need(t), nullptr, ValueKind::Float, TweenValue::Of(end), duration);
    tw->SetSnapping(snapping);
    return Wrap(tw);
}
std::shared_ptr<Tweener> VantaTween::DOScale(Transform* t, Vector3 end, float duration) {
    return Shortcut<Transform, &Transform::localScale, &Transform::set_localScale>(t, end, duration);
}
// Scale has no snapping option, so unlike the position axes this leaves the engine's setting as
// TM::To made it.
std::shared_ptr<Tweener> VantaTween::DOScaleAxis(Transform* t, int axis, float end, float duration) {
    TweenAccessor a = OnTransformAxis<&Transform::localScale, &Transform::set_localScale>(axis);
    return Wrap(TM::To(a, Need(t), nullptr, ValueKind::Float, TweenValue::Of(end), duration));
}
// Does not use Shortcut because the end is a Vector3 while the property is the transform's
// rotation, and the RotateMode has to reach the engine along with it.
std::shared_ptr<Tweener> VantaTween::DORotate(Transform* t, Vector3 end, float duration, RotateMode mode) {
    return Wrap(TM::Rotate(Property<Transform, &Transform::rotation, &Transform::set_rotation>(), Need(t), nullptr, end,
                           duration, mode));
}
std::shared_ptr<Tweener> VantaTween::DOLocalRotate(Transform* t, Vector3 end, float duration, RotateMode mode) {
    return Wrap(TM::Rotate(Property<Transform, &Transform::localRotation, &Transform::set_localRotation>(), Need(t),
                           nullptr, end, duration, mode));
}
// The caller's settings are const, so the snapping flag is cleared on a copy; all other fields
// pass through. The Camera overload hands its settings over unchanged and does honour snapping.
std::shared_ptr<Tweener> VantaTween::DOShakePosition(Transform* t, float duration, const Shake& s) {
    Shake plain = s;
    plain.snapping = false;  // transform position shakes never snap
    return ShakeOf(OnTransform<&Transform::localPosition, &Transform::set_localPosition>(), t, duration, plain);
}
// Shakes localEulerAngles rather than localRotation because ShakeOf needs a three-component value.
std::shared_ptr<Tweener> VantaTween::DOShakeRotation(Transform* t, float duration, const Shake& s) {
    return ShakeOf(OnTransform<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(), t, duration, s);
}
std::shared_ptr<Tweener> VantaTween::DOShakeScale(Transform* t, float duration, const Shake& s) {
    return ShakeOf(OnTransform<&Transform::localScale, &Transform::set_localScale>(), t, duration, s);
}
std::shared_ptr<Tweener> VantaTween::DOPath(Transform* t, std::span<const Vector3> path, float duration, PathType type,
                                            PathMode mode, int resolution) {
    return Wrap(TM::Path(Property<Transform, &Transform::position, &Transform::set_position>(), Need(t), nullptr, path,
                         duration, type, mode, resolution));
}
// Differs from DOPath only in the property: the points are read against localPosition, so they are
// in the parent's space.
std::shared_ptr<Tweener> VantaTween::DOLocalPath(Transform* t, std::span<const Vector3> path, float duration,
                                                 PathType type, PathMode mode, int resolution) {
    return Wrap(TM::Path(Property<Transform, &Transform::localPosition, &Transform::set_localPosition>(), Need(t), nullptr,
                         path, duration, type, mode, resolution));
}

// The camera shortcuts below act on the camera's own properties, so Obj is Camera and the accessor
// needs no detour through the transform.
std::shared_ptr<Tweener> VantaTween::DOAspect(Camera* c, float end, float duration) {
    return Shortcut<Camera, &Camera::aspect, &Camera::set_aspect>(c, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DONearClipPlane(Camera* c, float end, float duration) {
    return Shortcut<Camera, &Camera::nearClipPlane, &Camera::set_nearClipPlane>(c, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DOFarClipPlane(Camera* c, float end, float duration) {
    return Shortcut<Camera, &Camera::farClipPlane, &Camera::set_farClipPlane>(c, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DOFieldOfView(Camera* c, float end, float duration) {
    return Shortcut<Camera, &Camera::fieldOfView, &Camera::set_fieldOfView>(c, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DOOrthoSize(Camera* c, float end, float duration) {
    return Shortcut<Camera, &Camera::orthographicSize, &Camera::set_orthographicSize>(c, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DOColor(Camera* c, Color end, float duration) {
    return Shortcut<Camera, &Camera::backgroundColor, &Camera::set_backgroundColor>(c, end, duration);
}
// Moves the camera's transform while the tween's target stays the Camera. Filtering by target must
// therefore name the camera, not its transform.
std::shared_ptr<Tweener> VantaTween::DOShakePosition(Camera* c, float duration, const Shake& s) {
    return ShakeOf(OnTransform<&Transform::localPosition, &Transform::set_localPosition>(), c, duration, s);
}
std::shared_ptr<Tweener> VantaTween::DOShakeRotation(Camera* c, float duration, const Shake& s) {
    return ShakeOf(OnTransform<&Transform::localEulerAngles, &Transform::set_localEulerAngles>(), c, duration, s);
}

// Fading here means the source's volume.
std::shared_ptr<Tweener> VantaTween::DOFade(AudioSource* s, float end, float duration) {
    return Shortcut<AudioSource, &AudioSource::volume, &AudioSource::set_volume>(s, end, duration);
}
std::shared_ptr<Tweener> VantaTween::DOPitch(AudioSource* s, float end, float duration) {
    return Shortcut<AudioSource, &AudioSource::pitch, &AudioSource::set_pitch>(s, end, duration);
}

std::shared_ptr<Tweener> VantaTween::DOTime(TrailRenderer* t, float end, float duration) {
    return Shortcut<TrailRenderer, &TrailRenderer::time, &TrailRenderer::set_time>(t, end, duration);
}

std::shared_ptr<Tweener> VantaTween::DOAnchorMax(RectTransform* r, Vector2 end, float duration, bool snapping) {
    return Shortcut<RectTransform, &RectTransform::anchorMax, &RectTransform::set_anchorMax>(r, end, duration, snapping);
}
std::shared_ptr<Tweener> VantaTween::DOAnchorMin(RectTransform* r, Vector2 end, float duration, bool snapping) {
    return Shortcut<RectTransform, &RectTransform::anchorMin, &RectTransform::set_anchorMin>(r, end, duration, snapping);
}
std::shared_ptr<Tweener> VantaTween::DOAnchorPos(RectTransform* r, Vector2 end, float duration, bool snapping) {
    return Shortcut<RectTransform, &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>(r, end, duration,
                                                                                                          snapping);
}
// Accessor and target are both arguments of one call, and C++ leaves their order open: with a bad
// axis and a dead target, either exception may come first. No tween is made in either case.
std::shared_ptr<Tweener> VantaTween::DOAnchorPosAxis(RectTransform* r, int axis, float end, float duration, bool snapping) {
    return AxisTween(OnRectAxis<&RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition>(axis), Need(r), end,
                     duration, snapping);
}
std::shared_ptr<Tweener> VantaTween::DOJumpAnchorPos(RectTransform* r, Vector2 end, float jumpPower, int numJumps,
                                                     float duration, bool snapping) {
    // The engine takes three-component values, so z is filled with 0; the Vector2 kind says that x
    // and y are the ones in use.
    tween::Tweener* t =
        TM::Jump(AnchorPos(), Need(r), nullptr, ValueKind::Vector2, {end.x, end.y, 0}, jumpPower, numJumps, duration);
    t->SetSnapping(snapping);
    return Wrap(t);
}
// The punch vector is padded like the jump's end, so (30, 0) goes in as (30, 0, 0).
std::shared_ptr<Tweener> VantaTween::DOPunchAnchorPos(RectTransform* r, Vector2 punch, float duration, int vibrato,
                                                      float elasticity, bool snapping) {
    tween::Tweener* t =
        TM::Punch(AnchorPos(), Need(r), nullptr, ValueKind::Vector2, {punch.x, punch.y, 0}, duration, vibrato, elasticity);
    t->SetSnapping(snapping);
    return Wrap(t);
}
// Cannot go through ShakeOf, which fixes the kind to Vector3. The strength's z is dropped: (100,
// 50, 7) becomes (100, 50, 0).
std::shared_ptr<Tweener> VantaTween::DOShakeAnchorPos(RectTransform* r, float duration, const Shake& s) {
    tween::Tweener* t = TM::Shake(AnchorPos(), Need(r), nullptr, ValueKind::Vector2, duration, {s.strength.x, s.strength.y, 0},
                                  s.vibrato, s.randomness, s.fadeOut);
    t->SetSnapping(s.snapping);
    return Wrap(t);
}
std::shared_ptr<Tweener> VantaTween::DOPivot(RectTransform* r, Vector2 end, float duration) {
    return Shortcut<RectTransform, &RectTransform::pivot, &RectTransform::set_pivot>(r, end, duration);
}
// The pivot is not offered snapping, so false is passed explicitly.
std::shared_ptr<Tweener> VantaTween::DOPivotAxis(RectTransform* r, int axis, float end, float duration) {
    return AxisTween(OnRectAxis<&RectTransform::pivot, &RectTransform::set_pivot>(axis), Need(r), end, duration, false);
}
std::shared_ptr<Tweener> VantaTween::DOSizeDelta(RectTransform* r, Vector2 end, float duration, bool snapping) {
    return Shortcut<RectTransform, &RectTransform::sizeDelta, &RectTransform::set_sizeDelta>(r, end, duration, snapping);
}

}  // namespace vanta::tweening
