// What scripts see of the tween engine: VantaTween, the Vanta.Tweening handles
// (through references with a generation check, tween_handle.h) and enumerations.
#include "vanta/script/tween_bind.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/lua_binding.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderers.h"
#include "platform/ui/rect_transform.h"
#include "platform/tween/tween_manager.h"
#include "vanta/tween/tween_handle.h"
#include "vanta/tween/vanta_tween.h"

namespace vanta::script {

namespace {

using lua::LuaRef;
using lua::LuaState;
using audio::AudioSource;
using render::Camera;
using render::TrailRenderer;
using tween::TweenFilter;
using tween::TweenKey;
using tweening::SequenceRef;
using tweening::TweenerRef;
using tweening::TweenRef;
using tweening::VantaTween;
using engine::Transform;
using ui::RectTransform;
using RefPtr = std::shared_ptr<TweenRef>;

// Exposes the tween engine to scripts: global control functions and tween creators in one table,
// plus chainable handle classes and enumerations. Control functions turn a script value into a key
// and a filter, and the engine applies the operation to the tweens that match. Creators start a
// tween and wrap it in a shared reference; methods on that reference check that its tween is still
// live, apply the change and hand the same reference back. Ids and targets without a value of
// their own are compared by address, so the handle has to keep them alive. This empty type just
// gives the static functions a class to be registered on.
struct VantaTweenFacade {};

// A script value as a key for global control: numbers and texts by value,
// engine objects by object, anything else (tables, functions, userdata) by
// identity; `keep` then holds the value so its identity cannot be reused.
TweenKey KeyOf(const LuaRef& v, std::shared_ptr<void>* keep = nullptr) {
    // The key must come out equal when a script passes the same id later, so the kind of value
    // decides what is compared.
    switch (v.type()) {
    case LUA_TNIL: return {};
    case LUA_TNUMBER: return TweenKey::Number(v.As<double>());
    case LUA_TSTRING: return TweenKey::Text(v.As<std::string>());
    // Booleans share the number keys: true gives the same key as 1 and false the same as 0.
    case LUA_TBOOLEAN: return TweenKey::Number(v.As<bool>() ? 1 : 0);
    case LUA_TUSERDATA:
        try {
            // The key is the address of the engine object and not of the userdata around it, so
            // two script references to one object give the same key. The conversion may throw or
            // yield null for other userdata, and both lead to the identity key below.
            if (auto* o = v.As<engine::Object*>()) return TweenKey::Pointer(o);
        } catch (const std::exception&) {
            // not an engine object: by identity below
        }
        break;
    default: break;
    }
    // Reached just for identity keys; numbers, texts and engine objects return earlier and leave
    // keep untouched. Without the extra reference, Lua could collect a table used as an id and
    // give its address to a new table, which would then match the old tween. Callers that merely
    // search can omit keep, since their argument holds the value for the length of the call.
    if (keep) *keep = std::make_shared<LuaRef>(v);
    return TweenKey::Pointer(v.pointer());
}

// Wraps a creator's handle for scripts. It must be owned by a shared_ptr from the start, because
// Forward returns shared_from_this(), which throws for an object without a shared owner.
std::shared_ptr<TweenerRef> Ref(std::shared_ptr<tweening::Tweener> h) { return std::make_shared<TweenerRef>(std::move(h)); }

// The common path of the chainable methods. It runs f on the live tween, or skips it when the
// reference has gone stale, and returns the same reference in both cases, so a chain such as
// t:SetDelay(1):SetLoops(2) carries on. f has finished when this returns, which is why callers may
// capture their locals by reference. `what` names the operation for Live.
template <class F>
RefPtr Forward(TweenRef& r, const char* what, F f) {
    if (tween::Tween* t = r.Live(what)) f(*t);
    return r.shared_from_this();
}

Vector3 V3(float x, float y, float z) { return {x, y, z}; }

// Fills the settings for a shake of equal strength on the three axes, with the defaults for what
// the script left out: a strength of 5 alone gives {5, 5, 5}, vibrato 10, randomness 90, fading
// out. The values are positional, so they must follow the member order of Shake. Snapping has no
// parameter here; the anchor shakes set it afterwards.
VantaTween::Shake ShakeArgs(float strength, std::optional<int> vibrato, std::optional<float> randomness,
                            std::optional<bool> fadeOut) {
    return {{strength, strength, strength}, vibrato.value_or(10), randomness.value_or(90), fadeOut.value_or(true), false};
}
// The per-axis counterpart of ShakeArgs. Its defaults repeat the ones there and need to change
// together with them, or the two script forms of a shake would behave differently.
VantaTween::Shake ShakeAxes(float x, float y, float z, std::optional<int> vibrato, std::optional<float> randomness,
                            std::optional<bool> fadeOut) {
    return {{x, y, z}, vibrato.value_or(10), randomness.value_or(90), fadeOut.value_or(true), false};
}

// Adds the functions that act on existing tweens, by target or id or on the whole set. Results of
// the engine calls are returned to the script unchanged. Omitted flags default to false for
// completing, callbacks, destroying and playing on, but to true for includeDelay.
void BindControl(lua::Class<VantaTweenFacade>& c) {
    using O = std::optional<bool>;
    // A sequence gets its own reference type, which carries the methods for adding tweens. It is
    // made with make_shared for the same reason as in Ref: its methods return shared_from_this().
    c.StaticMethod("Sequence", [] { return std::make_shared<SequenceRef>(VantaTween::NewSequence()); })
        .StaticMethod("Clear", [](O destroy) { return VantaTween::Clear(destroy.value_or(false)); }).Args("destroy")
        .StaticMethod("Complete", [](const LuaRef& k, O withCallbacks) {
            // The key is needed for the length of this call alone, so KeyOf gets no keep; the same
            // holds for the other lookups in this function.
            return VantaTween::Complete(TweenFilter::Of(KeyOf(k)), withCallbacks.value_or(false));
        }).Args("targetOrId", "withCallbacks")
        .StaticMethod("CompleteAll", [](O withCallbacks) { return VantaTween::CompleteAll(withCallbacks.value_or(false)); })
        .Args("withCallbacks")
        .StaticMethod("Flip", [](const LuaRef& k) { return VantaTween::Flip(TweenFilter::Of(KeyOf(k))); }).Args("targetOrId")
        .StaticMethod("FlipAll", [] { return VantaTween::FlipAll(); })
        .StaticMethod("Goto", [](const LuaRef& k, float to, O andPlay) {
            return VantaTween::Goto(TweenFilter::Of(KeyOf(k)), to, andPlay.value_or(false));
        }).Args("targetOrId", "to", "andPlay")
        .StaticMethod("GotoAll", [](float to, O andPlay) { return VantaTween::GotoAll(to, andPlay.value_or(false)); })
        .Args("to", "andPlay")
        .StaticMethod("IsTweening", [](const LuaRef& k) { return VantaTween::IsTweening(TweenFilter::Of(KeyOf(k))); })
        .Args("targetOrId")
        .StaticMethod("Kill", [](const LuaRef& k, O complete) {
            return VantaTween::Kill(TweenFilter::Of(KeyOf(k)), complete.value_or(false));
        }).Args("targetOrId", "complete")
        .StaticMethod("KillAll", [](O complete, std::optional<std::vector<LuaRef>> exclude) {
            // Stays empty when the script gives no list, and KillAll then has nothing to exclude.
            // Entries may mix targets and ids, as each goes through KeyOf by itself.
            std::vector<TweenKey> keys;
            if (exclude)
                for (const LuaRef& e : *exclude) keys.push_back(KeyOf(e));
            return VantaTween::KillAll(complete.value_or(false), keys);
        }).Args("complete", "idsOrTargetsToExclude")
        .StaticMethod("Pause", [](const LuaRef& k) { return VantaTween::Pause(TweenFilter::Of(KeyOf(k))); }).Args("targetOrId")
        .StaticMethod("PauseAll", [] { return VantaTween::PauseAll(); })
        .StaticMethod("Play", [](const LuaRef& k) { return VantaTween::Play(TweenFilter::Of(KeyOf(k))); }).Args("targetOrId")
        .StaticMethod("Play", [](const LuaRef& t, const LuaRef& id) {
            // The form with two keys passes the target first and the id second. The order matters
            // to the filter, since both are plain keys by now and nothing in their type tells them
            // apart.
            TweenKey a = KeyOf(t), b = KeyOf(id);
            return VantaTween::Play(TweenFilter::Of(a, b));
        }).Args("target", "id")
        .StaticMethod("PlayAll", [] { return VantaTween::PlayAll(); })
        .StaticMethod("PlayBackwards", [](const LuaRef& k) { return VantaTween::PlayBackwards(TweenFilter::Of(KeyOf(k))); })
        .Args("targetOrId")
        .StaticMethod("PlayBackwards", [](const LuaRef& t, const LuaRef& id) {
            TweenKey a = KeyOf(t), b = KeyOf(id);
            return VantaTween::PlayBackwards(TweenFilter::Of(a, b));
        }).Args("target", "id")
        .StaticMethod("PlayBackwardsAll", [] { return VantaTween::PlayBackwardsAll(); })
        .StaticMethod("PlayForward", [](const LuaRef& k) { return VantaTween::PlayForward(TweenFilter::Of(KeyOf(k))); })
        .Args("targetOrId")
        .StaticMethod("PlayForward", [](const LuaRef& t, const LuaRef& id) {
            TweenKey a = KeyOf(t), b = KeyOf(id);
            return VantaTween::PlayForward(TweenFilter::Of(a, b));
        }).Args("target", "id")
        .StaticMethod("PlayForwardAll", [] { return VantaTween::PlayForwardAll(); })
        .StaticMethod("Restart", [](const LuaRef& k, O includeDelay) {
            // Leaving out the flag includes the delay; a script has to pass false to restart
            // without it.
            return VantaTween::Restart(TweenFilter::Of(KeyOf(k)), includeDelay.value_or(true));
        }).Args("targetOrId", "includeDelay")
        .StaticMethod("Restart", [](const LuaRef& t, const LuaRef& id, O includeDelay) {
            TweenKey a = KeyOf(t), b = KeyOf(id);
            return VantaTween::Restart(TweenFilter::Of(a, b), includeDelay.value_or(true));
        }).Args("target", "id", "includeDelay")
        .StaticMethod("RestartAll", [](O includeDelay) { return VantaTween::RestartAll(includeDelay.value_or(true)); })
        .Args("includeDelay")
        .StaticMethod("Rewind", [](const LuaRef& k, O includeDelay) {
            return VantaTween::Rewind(TweenFilter::Of(KeyOf(k)), includeDelay.value_or(true));
        }).Args("targetOrId", "includeDelay")
        .StaticMethod("RewindAll", [](O includeDelay) { return VantaTween::RewindAll(includeDelay.value_or(true)); })
        .Args("includeDelay")
        .StaticMethod("SmoothRewind", [](const LuaRef& k) { return VantaTween::SmoothRewind(TweenFilter::Of(KeyOf(k))); })
        .Args("targetOrId")
        .StaticMethod("SmoothRewindAll", [] { return VantaTween::SmoothRewindAll(); })
        .StaticMethod("TogglePause", [](const LuaRef& k) { return VantaTween::TogglePause(TweenFilter::Of(KeyOf(k))); })
        .Args("targetOrId")
        .StaticMethod("TogglePauseAll", [] { return VantaTween::TogglePauseAll(); })
        .StaticMethod("TotalPlayingTweens", [] { return VantaTween::TotalPlayingTweens(); });
}

// Adds the functions that create tweens. Vectors are taken as separate numbers, so a script
// needn't build a vector object for a call, and an omitted snapping flag means false. Each creator
// returns a reference that can be chained further.
void BindCreating(lua::Class<VantaTweenFacade>& c) {
    using O = std::optional<bool>;
    // The setter arrives by value and is moved on, so the script function it holds isn't copied
    // once more.
    c.StaticMethod("ToInt", [](ActionOf<int> setter, int a, int b, float d) { return Ref(VantaTween::ToInt(std::move(setter), a, b, d)); })
        .Args("setter", "startValue", "endValue", "duration")
        .StaticMethod("ToFloat", [](ActionOf<float> setter, float a, float b, float d) {
            return Ref(VantaTween::ToFloat(std::move(setter), a, b, d));
        }).Args("setter", "startValue", "endValue", "duration")
        .StaticMethod("DOMove", [](Transform* t, float x, float y, float z, float d, O snap) {
            return Ref(VantaTween::DOMove(t, V3(x, y, z), d, snap.value_or(false)));
        }).Args("target", "x", "y", "z", "duration", "snapping")
        .StaticMethod("DOLocalMove", [](Transform* t, float x, float y, float z, float d, O snap) {
            return Ref(VantaTween::DOLocalMove(t, V3(x, y, z), d, snap.value_or(false)));
        }).Args("target", "x", "y", "z", "duration", "snapping");
    // The position in this list is also the axis number given to the engine: X is 0, Y is 1, Z is
    // 2. Three rounds of the loop register nine functions, from DOMoveX to DOScaleZ.
    const char* axes[] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        // A std::string, because "DOMove" + a would not compile with two C string pointers.
        std::string a = axes[axis];
        // The axis is captured by value: the function is called long after the loop has ended, and
        // a reference would dangle.
        c.StaticMethod("DOMove" + a, [axis](Transform* t, float v, float d, O snap) {
             return Ref(VantaTween::DOMoveAxis(t, axis, v, d, snap.value_or(false)));
         }).Args("target", "endValue", "duration", "snapping")
            .StaticMethod("DOLocalMove" + a, [axis](Transform* t, float v, float d, O snap) {
                return Ref(VantaTween::DOLocalMoveAxis(t, axis, v, d, snap.value_or(false)));
            }).Args("target", "endValue", "duration", "snapping")
            .StaticMethod("DOScale" + a, [axis](Transform* t, float v, float d) { return Ref(VantaTween::DOScaleAxis(t, axis, v, d)); })
            .Args("target", "endValue", "duration");
    }
    // The two forms of DOScale differ in argument count. The shorter one scales evenly, so
    // DOScale(t, 2, 0.5) aims at (2, 2, 2) over a duration of 0.5.
    c.StaticMethod("DOScale", [](Transform* t, float x, float y, float z, float d) { return Ref(VantaTween::DOScale(t, V3(x, y, z), d)); })
        .Args("target", "x", "y", "z", "duration")
        .StaticMethod("DOScale", [](Transform* t, float v, float d) { return Ref(VantaTween::DOScale(t, V3(v, v, v), d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DORotate", [](Transform* t, float x, float y, float z, float d, std::optional<tween::RotateMode> m) {
            // An omitted mode means Fast, here and in DOLocalRotate.
            return Ref(VantaTween::DORotate(t, V3(x, y, z), d, m.value_or(tween::RotateMode::Fast)));
        }).Args("target", "x", "y", "z", "duration", "mode")
        .StaticMethod("DOLocalRotate", [](Transform* t, float x, float y, float z, float d, std::optional<tween::RotateMode> m) {
            return Ref(VantaTween::DOLocalRotate(t, V3(x, y, z), d, m.value_or(tween::RotateMode::Fast)));
        }).Args("target", "x", "y", "z", "duration", "mode");

    using OI = std::optional<int>;
    using OF = std::optional<float>;
    // Shakes: one strength for every axis, or one per axis.
    auto shakes = [&c](const char* name, auto shake, float transformDefault, float cameraDefault) {
        // Registers the forms for a transform. The default strength is captured by value because
        // it differs between position, rotation and scale, while the other defaults come from
        // ShakeArgs and are shared.
        c.StaticMethod(name, [shake, transformDefault](Transform* t, float d, OF s, OI v, OF r, O f) {
             return Ref(shake(t, d, ShakeArgs(s.value_or(transformDefault), v, r, f)));
         }).Args("target", "duration", "strength", "vibrato", "randomness", "fadeOut")
            .StaticMethod(name, [shake](Transform* t, float d, float x, float y, float z, OI v, OF r, O f) {
                return Ref(shake(t, d, ShakeAxes(x, y, z, v, r, f)));
            }).Args("target", "duration", "strengthX", "strengthY", "strengthZ", "vibrato", "randomness", "fadeOut");
        // A camera default above zero also adds the camera forms under the same name, so the type
        // of the first argument picks the overload. Zero means that this shake has none.
        if (cameraDefault > 0) {
            c.StaticMethod(name, [shake, cameraDefault](Camera* cam, float d, OF s, OI v, OF r, O f) {
                 return Ref(shake(cam, d, ShakeArgs(s.value_or(cameraDefault), v, r, f)));
             }).Args("target", "duration", "strength", "vibrato", "randomness", "fadeOut")
                .StaticMethod(name, [shake](Camera* cam, float d, float x, float y, float z, OI v, OF r, O f) {
                    return Ref(shake(cam, d, ShakeAxes(x, y, z, v, r, f)));
                }).Args("target", "duration", "strengthX", "strengthY", "strengthZ", "vibrato", "randomness", "fadeOut");
        }
    };
    // The engine's shake functions are overloaded, and an overloaded name can't be passed as an
    // auto parameter. A small function object with one operator per target type carries both
    // overloads through the shakes lambda.
    struct ShakePosition {
        auto operator()(Transform* t, float d, const VantaTween::Shake& s) const { return VantaTween::DOShakePosition(t, d, s); }
        auto operator()(Camera* t, float d, const VantaTween::Shake& s) const { return VantaTween::DOShakePosition(t, d, s); }
    };
    struct ShakeRotation {
        auto operator()(Transform* t, float d, const VantaTween::Shake& s) const { return VantaTween::DOShakeRotation(t, d, s); }
        auto operator()(Camera* t, float d, const VantaTween::Shake& s) const { return VantaTween::DOShakeRotation(t, d, s); }
    };
    struct ShakeScale {
        auto operator()(Transform* t, float d, const VantaTween::Shake& s) const { return VantaTween::DOShakeScale(t, d, s); }
        // Needed for compiling: the test on cameraDefault happens at run time, so the camera
        // lambdas are instantiated for scale as well and must find a matching operator. It isn't
        // called, since scale is registered with a camera default of 0.
        auto operator()(Camera*, float, const VantaTween::Shake&) const -> std::shared_ptr<tweening::Tweener> { return nullptr; }
    };
    shakes("DOShakePosition", ShakePosition{}, VantaTween::kTransformShakePosition, VantaTween::kCameraShakePosition);
    shakes("DOShakeRotation", ShakeRotation{}, VantaTween::kTransformShakeRotation, VantaTween::kCameraShakeRotation);
    // The 0 leaves out the camera forms. Giving a positive number here would register functions
    // that end in the operator returning nullptr.
    shakes("DOShakeScale", ShakeScale{}, VantaTween::kTransformShakeScale, 0);

    using OPT = std::optional<tween::PathType>;
    using OPM = std::optional<tween::PathMode>;
    // The path is a list of Vector3 values, unlike the single positions elsewhere, which come as
    // numbers. Omitted options mean straight segments (Linear), Full3D and a resolution of 10;
    // DOLocalPath repeats these defaults.
    c.StaticMethod("DOPath", [](Transform* t, const std::vector<Vector3>& path, float d, OPT type, OPM mode, OI res) {
         return Ref(VantaTween::DOPath(t, path, d, type.value_or(tween::PathType::Linear),
                                       mode.value_or(tween::PathMode::Full3D), res.value_or(10)));
     }).Args("target", "path", "duration", "pathType", "pathMode", "resolution")
        .StaticMethod("DOLocalPath", [](Transform* t, const std::vector<Vector3>& path, float d, OPT type, OPM mode, OI res) {
            return Ref(VantaTween::DOLocalPath(t, path, d, type.value_or(tween::PathType::Linear),
                                               mode.value_or(tween::PathMode::Full3D), res.value_or(10)));
        }).Args("target", "path", "duration", "pathType", "pathMode", "resolution");

    // Audio sources and trails.
    c.StaticMethod("DOFade", [](AudioSource* a, float v, float d) { return Ref(VantaTween::DOFade(a, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOPitch", [](AudioSource* a, float v, float d) { return Ref(VantaTween::DOPitch(a, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOTime", [](TrailRenderer* t, float v, float d) { return Ref(VantaTween::DOTime(t, v, d)); })
        .Args("target", "endValue", "duration");

    // Cameras.
    c.StaticMethod("DOAspect", [](Camera* cam, float v, float d) { return Ref(VantaTween::DOAspect(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DONearClipPlane", [](Camera* cam, float v, float d) { return Ref(VantaTween::DONearClipPlane(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOFarClipPlane", [](Camera* cam, float v, float d) { return Ref(VantaTween::DOFarClipPlane(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOFieldOfView", [](Camera* cam, float v, float d) { return Ref(VantaTween::DOFieldOfView(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOOrthoSize", [](Camera* cam, float v, float d) { return Ref(VantaTween::DOOrthoSize(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOColor", [](Camera* cam, Color v, float d) { return Ref(VantaTween::DOColor(cam, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOColor", [](Camera* cam, float r, float g, float b, float a, float d) {
            // The components are packed in the order r, g, b, a, with the duration last. Alpha has
            // no default, so a script must pass it in this form.
            return Ref(VantaTween::DOColor(cam, Color{r, g, b, a}, d));
        }).Args("target", "r", "g", "b", "a", "duration");

    // UI rectangles.
    using V2 = Vector2;
    // Here positions and sizes have two components, and the single-axis forms pass 0 for X and 1
    // for Y, the numbering used for transforms above.
    c.StaticMethod("DOAnchorMax", [](RectTransform* r, float x, float y, float d, O snap) {
         return Ref(VantaTween::DOAnchorMax(r, V2{x, y}, d, snap.value_or(false)));
     }).Args("target", "x", "y", "duration", "snapping")
        .StaticMethod("DOAnchorMin", [](RectTransform* r, float x, float y, float d, O snap) {
            return Ref(VantaTween::DOAnchorMin(r, V2{x, y}, d, snap.value_or(false)));
        }).Args("target", "x", "y", "duration", "snapping")
        .StaticMethod("DOAnchorPos", [](RectTransform* r, float x, float y, float d, O snap) {
            return Ref(VantaTween::DOAnchorPos(r, V2{x, y}, d, snap.value_or(false)));
        }).Args("target", "x", "y", "duration", "snapping")
        .StaticMethod("DOAnchorPosX", [](RectTransform* r, float v, float d, O snap) {
            return Ref(VantaTween::DOAnchorPosAxis(r, 0, v, d, snap.value_or(false)));
        }).Args("target", "endValue", "duration", "snapping")
        .StaticMethod("DOAnchorPosY", [](RectTransform* r, float v, float d, O snap) {
            return Ref(VantaTween::DOAnchorPosAxis(r, 1, v, d, snap.value_or(false)));
        }).Args("target", "endValue", "duration", "snapping")
        .StaticMethod("DOJumpAnchorPos", [](RectTransform* r, float x, float y, float power, int jumps, float d, O snap) {
            return Ref(VantaTween::DOJumpAnchorPos(r, V2{x, y}, power, jumps, d, snap.value_or(false)));
        }).Args("target", "endX", "endY", "jumpPower", "numJumps", "duration", "snapping")
        .StaticMethod("DOPunchAnchorPos", [](RectTransform* r, float x, float y, float d, OI vibrato, OF elasticity, O snap) {
            // Omitted values mean a vibrato of 10 and an elasticity of 1. The vibrato matches the
            // shakes, while the punch has no randomness or fading.
            return Ref(VantaTween::DOPunchAnchorPos(r, V2{x, y}, d, vibrato.value_or(10), elasticity.value_or(1),
                                                    snap.value_or(false)));
        }).Args("target", "punchX", "punchY", "duration", "vibrato", "elasticity", "snapping")
        .StaticMethod("DOShakeAnchorPos", [](RectTransform* r, float d, OF s, OI v, OF rnd, O snap, O fade) {
            // In the script's argument order snapping comes before fadeOut. ShakeArgs takes no
            // snapping, so the flag is written into the finished settings on the next line.
            VantaTween::Shake sh = ShakeArgs(s.value_or(VantaTween::kRectShakeAnchorPos), v, rnd, fade);
            sh.snapping = snap.value_or(false);
            return Ref(VantaTween::DOShakeAnchorPos(r, d, sh));
        }).Args("target", "duration", "strength", "vibrato", "randomness", "snapping", "fadeOut")
        .StaticMethod("DOShakeAnchorPos", [](RectTransform* r, float d, float x, float y, OI v, OF rnd, O snap, O fade) {
            // An anchored position has no depth, so the third strength is 0 and the shake stays
            // within x and y.
            VantaTween::Shake sh = ShakeAxes(x, y, 0, v, rnd, fade);
            sh.snapping = snap.value_or(false);
            return Ref(VantaTween::DOShakeAnchorPos(r, d, sh));
        }).Args("target", "duration", "strengthX", "strengthY", "vibrato", "randomness", "snapping", "fadeOut")
        .StaticMethod("DOPivot", [](RectTransform* r, float x, float y, float d) { return Ref(VantaTween::DOPivot(r, V2{x, y}, d)); })
        .Args("target", "x", "y", "duration")
        .StaticMethod("DOPivotX", [](RectTransform* r, float v, float d) { return Ref(VantaTween::DOPivotAxis(r, 0, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOPivotY", [](RectTransform* r, float v, float d) { return Ref(VantaTween::DOPivotAxis(r, 1, v, d)); })
        .Args("target", "endValue", "duration")
        .StaticMethod("DOSizeDelta", [](RectTransform* r, float x, float y, float d, O snap) {
            return Ref(VantaTween::DOSizeDelta(r, V2{x, y}, d, snap.value_or(false)));
        }).Args("target", "x", "y", "duration", "snapping");
}

// Registers one enumeration from name and value pairs, in the order given. The names are the
// script's spelling and are written out by hand, so an enumerator added in C++ stays invisible to
// scripts until it is added to the list.
template <class E>
void BindEnum(LuaState& s, const char* name, std::initializer_list<std::pair<const char*, E>> values) {
    lua::Enum<E> e(s, name);
    for (const auto& [n, v] : values) e.Value(n, v);
}

}  // namespace

// Takes the names from the tween engine instead of a list here, so an ease added within the
// engine's range shows up in scripts without a change to this function.
void BindTweenEase(LuaState& s) {
    lua::Enum<tween::Ease> e(s, "Vanta.Tweening.Ease");
    // Counts with an int because an enum class has no increment. Both ends are included, and each
    // code between them is registered, so the range must have no gaps and EaseName must know every
    // code in it.
    for (int c = tween::kFirstEase; c <= tween::kLastEase; ++c) {
        auto ease = static_cast<tween::Ease>(c);
        e.Value(tween::EaseName(ease), ease);
    }
}

// Both halves receive the same class object, which puts the control functions and the creators
// into one script table named VantaTween.
void BindVantaTween(LuaState& s) {
    lua::Class<VantaTweenFacade> c(s, "VantaTween");
    BindControl(c);
    BindCreating(c);
}

// One enumeration per function, here and in the four below, so that the framework list can
// register each as an entry of its own.
void BindTweenUpdateType(LuaState& s) {
    using U = tween::UpdateType;
    BindEnum<U>(s, "Vanta.Tweening.UpdateType", {{"Normal", U::Normal}, {"Late", U::Late}, {"Fixed", U::Fixed}});
}
void BindTweenLoopType(LuaState& s) {
    using L = tween::LoopType;
    BindEnum<L>(s, "Vanta.Tweening.LoopType", {{"Restart", L::Restart}, {"Yoyo", L::Yoyo}, {"Incremental", L::Incremental}});
}
void BindTweenRotateMode(LuaState& s) {
    using R = tween::RotateMode;
    BindEnum<R>(s, "Vanta.Tweening.RotateMode",
                {{"Fast", R::Fast}, {"FastBeyond360", R::FastBeyond360}, {"WorldAxisAdd", R::WorldAxisAdd}, {"LocalAxisAdd", R::LocalAxisAdd}});
}
void BindTweenPathType(LuaState& s) {
    using P = tween::PathType;
    BindEnum<P>(s, "Vanta.Tweening.PathType", {{"Linear", P::Linear}, {"CatmullRom", P::CatmullRom}});
}
void BindTweenPathMode(LuaState& s) {
    using P = tween::PathMode;
    BindEnum<P>(s, "Vanta.Tweening.PathMode",
                {{"Ignore", P::Ignore}, {"Full3D", P::Full3D}, {"TopDown2D", P::TopDown2D}, {"Sidescroller2D", P::Sidescroller2D}});
}

// Registers the methods shared by tweeners and sequences, which name this class as their base.
// Most options can be called without an argument, and then take the value given by value_or in the
// lambda.
void BindTween(LuaState& s) {
    using O = std::optional<bool>;
    using CB = std::optional<Action>;
    // Builds the binding for one callback setter from a member pointer and its name, so the seven
    // setters below don't repeat the same lambda. A nil callback is passed on as an empty Action
    // instead of skipping the call. Both captures are by value because the result outlives this
    // function; `what` can stay a bare pointer, as it comes from string literals.
    auto on = [](auto member, const char* what) {
        return [member, what](TweenRef& r, CB cb) {
            return Forward(r, what, [&](tween::Tween& t) { (t.*member)(cb ? std::move(*cb) : Action()); });
        };
    };
    lua::Class<TweenRef>(s, "Vanta.Tweening.Tween")
        .Method("OnComplete", on(&tween::Tween::OnComplete, "OnComplete")).Args("callback")
        .Method("OnPause", on(&tween::Tween::OnPause, "OnPause")).Args("callback")
        .Method("OnPlay", on(&tween::Tween::OnPlay, "OnPlay")).Args("callback")
        .Method("OnRewind", on(&tween::Tween::OnRewind, "OnRewind")).Args("callback")
        .Method("OnStart", on(&tween::Tween::OnStart, "OnStart")).Args("callback")
        .Method("OnStepComplete", on(&tween::Tween::OnStepComplete, "OnStepComplete")).Args("callback")
        .Method("OnUpdate", on(&tween::Tween::OnUpdate, "OnUpdate")).Args("callback")
        .Method("OnWaypointChange", [](TweenRef& r, std::optional<ActionOf<int>> cb) {
            // Written out separately because this callback takes an int, which the helper above,
            // made for a plain Action, can't hold.
            return Forward(r, "OnWaypointChange", [&](tween::Tween& t) { t.OnWaypointChange(cb ? std::move(*cb) : ActionOf<int>()); });
        }).Args("callback")
        // Kept by the handle, run from its kill step before it goes back to the pool.
        .Method("OnKill", [](TweenRef& r, CB cb) {
            // Goes to the handle and not to the tween, so Forward isn't used. The liveness check
            // still comes first: a stale reference ignores the callback but can be chained on.
            if (r.Live("OnKill")) r.handle()->OnKill(cb ? std::move(*cb) : Action());
            return r.shared_from_this();
        }).Args("callback")
        .Method("SetAutoKill", [](TweenRef& r, O v) {
            // Calling SetAutoKill() without a value turns it on; a script passes false to keep a
            // tween after it completes. SetRecyclable, SetRelative and SetSpeedBased read a
            // missing value as true in the same way.
            return Forward(r, "SetAutoKill", [&](tween::Tween& t) { t.SetAutoKill(v.value_or(true)); });
        }).Args("autoKillOnCompletion")
        .Method("SetDelay", [](TweenRef& r, float d) { return Forward(r, "SetDelay", [&](tween::Tween& t) { t.SetDelay(d); }); })
        .Args("delay")
        .Method("SetEase", [](TweenRef& r, int e) { return Forward(r, "SetEase", [&](tween::Tween& t) { t.SetEase(e); }); })
        .Args("ease")
        .Method("SetEase", [](TweenRef& r, int e, float o) { return Forward(r, "SetEase", [&](tween::Tween& t) { t.SetEase(e, o); }); })
        .Args("ease", "overshoot")
        .Method("SetEase", [](TweenRef& r, int e, float a, float p) {
            // The forms differ in the count of numbers after the ease: one is an overshoot, two
            // are an amplitude and a period. The ease itself is taken as an int.
            return Forward(r, "SetEase", [&](tween::Tween& t) { t.SetEase(e, a, p); });
        }).Args("ease", "amplitude", "period")
        .Method("SetId", [](TweenRef& r, const LuaRef& id) {
            return Forward(r, "SetId", [&](tween::Tween& t) {
                // Filled by KeyOf when the id is compared by address, for example a table; it
                // stays empty for a number or a text.
                std::shared_ptr<void> keep;
                t.SetId(KeyOf(id, &keep));
                // The tween stores just the key, so the handle takes over the reference that keeps
                // the id's address from being reused. It is called for each new id, with an empty
                // reference when the key holds its own value.
                r.handle()->KeepId(std::move(keep));
            });
        }).Args("id")
        .Method("SetLoops", [](TweenRef& r, int loops, std::optional<tween::LoopType> type) {
            return Forward(r, "SetLoops", [&](tween::Tween& t) {
                // Without a loop type the engine's overload with one argument is called, so the
                // type isn't set from here to some default chosen by the binding.
                if (type)
                    t.SetLoops(loops, *type);
                else
                    t.SetLoops(loops);
            });
        }).Args("loops", "loopType")
        .Method("SetRecyclable", [](TweenRef& r, O v) {
            return Forward(r, "SetRecyclable", [&](tween::Tween& t) { t.SetRecyclable(v.value_or(true)); });
        }).Args("recyclable")
        .Method("SetRelative", [](TweenRef& r, O v) {
            return Forward(r, "SetRelative", [&](tween::Tween& t) { t.SetRelative(v.value_or(true)); });
        }).Args("isRelative")
        .Method("SetSpeedBased", [](TweenRef& r, O v) {
            return Forward(r, "SetSpeedBased", [&](tween::Tween& t) { t.SetSpeedBased(v.value_or(true)); });
        }).Args("isSpeedBased")
        .Method("SetTarget", [](TweenRef& r, const LuaRef& target) {
            return Forward(r, "SetTarget", [&](tween::Tween& t) {
                // Tells engine objects from other values before choosing how to set the target. It
                // stays null for tables, numbers and texts, and for userdata whose conversion
                // throws.
                engine::Object* o = nullptr;
                if (target.type() == LUA_TUSERDATA) {
                    try {
                        o = target.As<engine::Object*>();
                    } catch (const std::exception&) {
                    }
                }
                if (o) {
                    // Passes the object itself and not a key made from it, so the engine knows
                    // what the tween is attached to.
                    t.SetTarget(o);
                } else {
                    // Other targets work as in SetId: the tween gets the key, and the handle keeps
                    // the value alive when its address is the key.
                    std::shared_ptr<void> keep;
                    t.SetTarget(KeyOf(target, &keep));
                    r.handle()->KeepTarget(std::move(keep));
                }
            });
        }).Args("target")
        .Method("SetUpdate", [](TweenRef& r, bool independent) {
            // The form with a lone boolean sets the time scale independence and says nothing about
            // the update type. The form below starts with an update type and reads a missing flag
            // as false.
            return Forward(r, "SetUpdate", [&](tween::Tween& t) { t.SetUpdate(independent); });
        }).Args("isIndependentUpdate")
        .Method("SetUpdate", [](TweenRef& r, tween::UpdateType type, O independent) {
            return Forward(r, "SetUpdate", [&](tween::Tween& t) { t.SetUpdate(type, independent.value_or(false)); });
        }).Args("updateType", "isIndependentUpdate")
        .Method("SetTimeScale", [](TweenRef& r, float scale) {
            return Forward(r, "SetTimeScale", [&](tween::Tween& t) { t.set_timeScale(scale); });
        }).Args("timeScale");
}

// Adds what applies to a single tweener and not to a sequence; the shared options come from the
// base class.
void BindTweener(LuaState& s) {
    lua::Class<TweenerRef>(s, "Vanta.Tweening.Tweener")
        .Base<TweenRef>()
        .Method("From", [](TweenerRef& r, std::optional<bool> relative) {
            return Forward(r, "From", [&](tween::Tween& t) {
                // The cast is valid just for tweeners, so the kind is checked first. For a
                // sequence the call does nothing and still returns the reference. A missing flag
                // means that the start value is absolute.
                if (!t.isSequence()) static_cast<tween::Tweener&>(t).From(relative.value_or(false));
            });
        }).Args("isRelative");
}

// Adds the methods that build a sequence from tweens, callbacks and pauses. Other tweens are
// passed as references, and both kinds fit, since tweeners and sequences share the base class.
void BindSequence(LuaState& s) {
    using SP = std::shared_ptr<TweenRef>;
    // The other handle's wrapped tween, or none for nil and stale references.
    auto inner = [](const SP& other) { return other ? other->tween() : nullptr; };
    // An unchecked cast. It relies on a SequenceRef being created around a real sequence, as the
    // Sequence function does; a reference wrapping a tweener would make it undefined behaviour.
    auto seq = [](tween::Tween& t) -> tween::Sequence& { return static_cast<tween::Sequence&>(t); };
    // The lambdas below copy the helpers with [=], because they are called long after this
    // function has returned.
    lua::Class<SequenceRef>(s, "Vanta.Tweening.Sequence")
        .Base<TweenRef>()
        .Method("Append", [=](SequenceRef& r, SP t) { return Forward(r, "Append", [&](tween::Tween& q) { seq(q).Append(inner(t)); }); })
        .Args("t")
        .Method("AppendCallback", [=](SequenceRef& r, Action cb) {
            // The callback is not optional here, unlike in OnComplete and its like. It is moved
            // into the sequence if the reference is live; for a stale one it is dropped when the
            // lambda returns.
            return Forward(r, "AppendCallback", [&](tween::Tween& q) { seq(q).AppendCallback(std::move(cb)); });
        }).Args("callback")
        .Method("AppendInterval", [=](SequenceRef& r, float i) {
            return Forward(r, "AppendInterval", [&](tween::Tween& q) { seq(q).AppendInterval(i); });
        }).Args("interval")
        .Method("Insert", [=](SequenceRef& r, float at, SP t) {
            // A nil or stale t reaches Insert as a null tween, as it does in Append, Join and
            // Prepend, so the engine decides what to do with it. The liveness check in Forward
            // covers the sequence alone, not the tween being added.
            return Forward(r, "Insert", [&](tween::Tween& q) { seq(q).Insert(at, inner(t)); });
        }).Args("atPosition", "t")
        .Method("InsertCallback", [=](SequenceRef& r, float at, Action cb) {
            // The position comes first, as in Insert, and the callback is moved just as in
            // AppendCallback.
            return Forward(r, "InsertCallback", [&](tween::Tween& q) { seq(q).InsertCallback(at, std::move(cb)); });
        }).Args("atPosition", "callback")
        .Method("Join", [=](SequenceRef& r, SP t) { return Forward(r, "Join", [&](tween::Tween& q) { seq(q).Join(inner(t)); }); })
        .Args("t")
        .Method("Prepend", [=](SequenceRef& r, SP t) { return Forward(r, "Prepend", [&](tween::Tween& q) { seq(q).Prepend(inner(t)); }); })
        .Args("t")
        .Method("PrependCallback", [=](SequenceRef& r, Action cb) {
            return Forward(r, "PrependCallback", [&](tween::Tween& q) { seq(q).PrependCallback(std::move(cb)); });
        }).Args("callback")
        .Method("PrependInterval", [=](SequenceRef& r, float i) {
            // Adds a pause ahead of what the sequence holds so far, where AppendInterval adds it
            // at the end. Calls made before and after it in a chain therefore give different
            // timings.
            return Forward(r, "PrependInterval", [&](tween::Tween& q) { seq(q).PrependInterval(i); });
        }).Args("interval");
}

}  // namespace vanta::script
