#include "platform/tween/ease.h"

#include <cmath>
#include <numbers>

namespace vanta::tween {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2;

// Robert Penner's easing equations (2001), in normalised time: in(t) eases in,
// out(t) = 1 - in(1 - t), inOut joins the two halves at t = 0.5.

// Bounce out: Penner's four parabolic arcs (n1 = 7.5625, d1 = 2.75).
float BounceOut(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// Elastic: a decaying sine, amplitude a and period p, with the phase shift s
// that starts it at 0: s = p / (2 pi) * asin(1 / a) (Penner).
struct ElasticShape {
    float a, p, s;
};
ElasticShape Elastic(float amplitude, float period, float defaultPeriod) {
    float p = period > 0 ? period : defaultPeriod;
    float a = amplitude;
    float s;
    if (a < 1) {
        a = 1;
        s = p / 4;
    } else {
        s = p / (2 * kPi) * std::asin(1 / a);
    }
    return {a, p, s};
}

// Our flash: a cosine that swings between 0 and 1 n times (n odd, so it ends
// on 1), pulled towards the base curve b(t) by an envelope:
//   f(t) = b(t) + (w(t) - b(t)) * e(t),   w(t) = (1 - cos(n pi t)) / 2
//   e(t) = (1 - t)^power for power >= 0, t^-power for power < 0.
float FlashCurve(float t, float base, float count, float power) {
    int n = 2 * static_cast<int>(std::floor(std::fmax(count, 1.0f) / 2)) + 1;
    float w = (1 - std::cos(static_cast<float>(n) * kPi * t)) / 2;
    float p = std::fmin(std::fmax(power, -1.0f), 1.0f);
    float e = p >= 0 ? std::pow(1 - t, p) : std::pow(t, -p);
    return base + (w - base) * e;
}

}  // namespace

float Evaluate(Ease ease, float t, float o, float period) noexcept {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
    // Linear, QuadIn and QuadOut: in ease.h
    case Ease::Linear:
    case Ease::QuadIn:
    case Ease::QuadOut: {
        float out = 0;
        EvaluateCheap(ease, t, out);
        return out;
    }
    // Sine: 1 - cos(t pi / 2)
    case Ease::SineIn: return 1 - std::cos(t * kHalfPi);
    case Ease::SineOut: return std::sin(t * kHalfPi);
    case Ease::SineInOut: return -(std::cos(kPi * t) - 1) / 2;
    // Power curves: t^k (QuadIn and QuadOut: in ease.h)
    case Ease::QuadInOut: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::CubicIn: return t * t * t;
    case Ease::CubicOut: return 1 - std::pow(1 - t, 3.0f);
    case Ease::CubicInOut: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::QuartIn: return t * t * t * t;
    case Ease::QuartOut: return 1 - std::pow(1 - t, 4.0f);
    case Ease::QuartInOut: return t < 0.5f ? 8 * t * t * t * t : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
    case Ease::QuintIn: return t * t * t * t * t;
    case Ease::QuintOut: return 1 - std::pow(1 - t, 5.0f);
    case Ease::QuintInOut: return t < 0.5f ? 16 * t * t * t * t * t : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
    // Expo: 2^(10 (t - 1))
    case Ease::ExpoIn: return std::pow(2.0f, 10 * t - 10);
    case Ease::ExpoOut: return 1 - std::pow(2.0f, -10 * t);
    case Ease::ExpoInOut:
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    // Circ: 1 - sqrt(1 - t^2)
    case Ease::CircIn: return 1 - std::sqrt(1 - t * t);
    case Ease::CircOut: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::CircInOut:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
    // Elastic: -a 2^(10 (t - 1)) sin((t - 1 - s) 2 pi / p)
    case Ease::ElasticIn: {
        ElasticShape e = Elastic(o, period, 0.3f);
        float u = t - 1;
        return -(e.a * std::pow(2.0f, 10 * u) * std::sin((u - e.s) * 2 * kPi / e.p));
    }
    case Ease::ElasticOut: {
        ElasticShape e = Elastic(o, period, 0.3f);
        return e.a * std::pow(2.0f, -10 * t) * std::sin((t - e.s) * 2 * kPi / e.p) + 1;
    }
    case Ease::ElasticInOut: {
        // Penner's in-out runs the period over the doubled time: a period of the
        // whole duration, 0.45 by default.
        ElasticShape e = Elastic(o, period, 0.45f);
        float u = 2 * t - 1;
        float wave = e.a * std::sin((u - e.s) * 2 * kPi / e.p);
        return u < 0 ? -0.5f * std::pow(2.0f, 10 * u) * wave : 0.5f * std::pow(2.0f, -10 * u) * wave + 1;
    }
    // Back: t^2 ((s + 1) t - s)
    case Ease::BackIn: return t * t * ((o + 1) * t - o);
    case Ease::BackOut: {
        float u = t - 1;
        return u * u * ((o + 1) * u + o) + 1;
    }
    case Ease::BackInOut: {
        // Penner scales the overshoot by 1.525 for the in-out form.
        float s = o * 1.525f;
        float u = 2 * t;
        if (u < 1) return u * u * ((s + 1) * u - s) / 2;
        u -= 2;
        return (u * u * ((s + 1) * u + s) + 2) / 2;
    }
    case Ease::BounceIn: return 1 - BounceOut(1 - t);
    case Ease::BounceOut: return BounceOut(t);
    case Ease::BounceInOut: return t < 0.5f ? (1 - BounceOut(1 - 2 * t)) / 2 : (1 + BounceOut(2 * t - 1)) / 2;
    // Flash: our own (FlashCurve) over a linear, quad-in, quad-out or quad-in-out base.
    case Ease::Flash: return FlashCurve(t, t, o, period);
    case Ease::FlashIn: return FlashCurve(t, t * t, o, period);
    case Ease::FlashOut: return FlashCurve(t, 1 - (1 - t) * (1 - t), o, period);
    case Ease::FlashInOut:
        return FlashCurve(t, t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2, o, period);
    }
    return t;
}

const char* EaseName(Ease ease) noexcept {
    static const char* const kNames[] = {
        "Linear", "SineIn", "SineOut", "SineInOut", "QuadIn", "QuadOut", "QuadInOut", "CubicIn", "CubicOut",
        "CubicInOut", "QuartIn", "QuartOut", "QuartInOut", "QuintIn", "QuintOut", "QuintInOut", "ExpoIn", "ExpoOut",
        "ExpoInOut", "CircIn", "CircOut", "CircInOut", "ElasticIn", "ElasticOut", "ElasticInOut", "BackIn", "BackOut",
        "BackInOut", "BounceIn", "BounceOut", "BounceInOut", "Flash", "FlashIn", "FlashOut", "FlashInOut"};
    int c = static_cast<int>(ease);
    return IsEase(c) ? kNames[c - 1] : "?";
}

}  // namespace vanta::tween
