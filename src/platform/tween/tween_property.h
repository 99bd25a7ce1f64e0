// One generic way to tween a property of an engine object: a getter and a
// setter member of the object's class, or one axis of a vector property.
//
//   TweenManager::To(Property<Transform, &Transform::localPosition, &Transform::set_localPosition>(),
//                    transform, nullptr, ValueKind::Vector3, TweenValue::Of(end), 1.0f);
//
// The object is the tween's target; a destroyed one is never read or written
// (the tween is killed at its next update).
#pragma once

#include <type_traits>

#include "platform/core/math.h"
#include "platform/tween/tween.h"

namespace vanta::tween {

template <class V>
struct ValueTraits;
template <>
struct ValueTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static TweenValue To(float v) { return TweenValue::Of(v); }
    static float From(const TweenValue& v) { return v.v[0]; }
};
template <>
struct ValueTraits<Vector2> {
    static constexpr ValueKind kind = ValueKind::Vector2;
    static TweenValue To(Vector2 v) { return TweenValue::Of(v); }
    static Vector2 From(const TweenValue& v) { return v.vec2(); }
};
template <>
struct ValueTraits<Vector3> {
    static constexpr ValueKind kind = ValueKind::Vector3;
    static TweenValue To(Vector3 v) { return TweenValue::Of(v); }
    static Vector3 From(const TweenValue& v) { return v.vec3(); }
};
template <>
struct ValueTraits<Vector4> {
    static constexpr ValueKind kind = ValueKind::Vector4;
    static TweenValue To(Vector4 v) { return TweenValue::Of(v); }
    static Vector4 From(const TweenValue& v) { return v.vec4(); }
};
template <>
struct ValueTraits<Color> {
    static constexpr ValueKind kind = ValueKind::Color;
    static TweenValue To(Color v) { return TweenValue::Of(v); }
    static Color From(const TweenValue& v) { return v.color(); }
};
template <>
struct ValueTraits<Quaternion> {
    static constexpr ValueKind kind = ValueKind::Rotation;
    static TweenValue To(Quaternion q) { return {{q.x, q.y, q.z, q.w}}; }
    static Quaternion From(const TweenValue& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
};

namespace detail {
template <class Obj, auto Get>
using PropertyType = std::remove_cvref_t<decltype((std::declval<const Obj&>().*Get)())>;
}

// The whole property.
template <class Obj, auto Get, auto Set>
TweenAccessor Property() {
    using V = detail::PropertyType<Obj, Get>;
    using T = ValueTraits<V>;
    return {[](const Tweener& t, TweenValue& v) {
                if (auto* o = static_cast<Obj*>(t.object())) v = T::To((o->*Get)());
            },
            [](const Tweener& t, const TweenValue& v) {
                if (auto* o = static_cast<Obj*>(t.object())) (o->*Set)(T::From(v));
            }};
}

// One axis (0 x, 1 y, 2 z) of a Vector2 or Vector3 property, as a float.
template <class Obj, auto Get, auto Set, int Axis>
TweenAccessor AxisProperty() {
    using V = detail::PropertyType<Obj, Get>;
    static_assert(std::is_same_v<V, Vector2> || std::is_same_v<V, Vector3>);
    return {[](const Tweener& t, TweenValue& v) {
                if (auto* o = static_cast<Obj*>(t.object())) v = TweenValue::Of(ValueTraits<V>::To((o->*Get)()).v[Axis]);
            },
            [](const Tweener& t, const TweenValue& v) {
                if (auto* o = static_cast<Obj*>(t.object())) {
                    TweenValue all = ValueTraits<V>::To((o->*Get)());
                    all.v[Axis] = v.v[0];
                    (o->*Set)(ValueTraits<V>::From(all));
                }
            }};
}

// The kind a property tweens as.
template <class Obj, auto Get>
constexpr ValueKind KindOf() {
    return ValueTraits<detail::PropertyType<Obj, Get>>::kind;
}

}  // namespace vanta::tween
