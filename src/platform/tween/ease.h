// Easing curves. Each maps the normalised time t in [0, 1] to progress (0 at
// t = 0, 1 at t = 1; Back and Elastic overshoot in between).
//
// Two arguments shape some of the curves:
//   overshoot  Back: how far the curve overshoots (1.70158 gives about 10 %);
//              Elastic: the amplitude (values below 1 count as 1);
//              Flash family: the number of flashes, made odd (1, 3, 5, ...: an
//              odd count is what makes the last flash land on the end value).
//   period     Elastic: the oscillation period as a fraction of the duration
//              (0 picks 0.3, and 0.45 for ElasticInOut);
//              Flash family: the power of the flashes in [-1, 1]: 0 flashes at
//              full swing throughout, 1 fades them out towards the end, -1
//              grows them from nothing at the start.
#pragma once

namespace vanta::tween {

enum class Ease : int {
    Linear = 1,
    SineIn, SineOut, SineInOut,
    QuadIn, QuadOut, QuadInOut,
    CubicIn, CubicOut, CubicInOut,
    QuartIn, QuartOut, QuartInOut,
    QuintIn, QuintOut, QuintInOut,
    ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut,
    ElasticIn, ElasticOut, ElasticInOut,
    BackIn, BackOut, BackInOut,
    BounceIn, BounceOut, BounceInOut,
    Flash, FlashIn, FlashOut, FlashInOut,
};

inline constexpr int kFirstEase = 1;
inline constexpr int kLastEase = 35;
inline constexpr float kDefaultOvershoot = 1.70158f;

constexpr bool IsEase(int code) noexcept { return code >= kFirstEase && code <= kLastEase; }

// Progress at t (clamped to [0, 1]). An unknown ease is linear.
float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot, float period = 0) noexcept;

// The cheapest curves (the default QuadOut among them), written here so that
// the update loop inlines them: true with `out` set, false for the others
// (Evaluate answers every curve).
inline bool EvaluateCheap(Ease ease, float t, float& out) noexcept {
    // Clamped (NaN counts as 0); each of these curves is exactly 0 at 0 and 1 at 1.
    t = 0 < t ? t : 0;
    t = t < 1 ? t : 1;
    switch (ease) {
    case Ease::Linear: out = t; return true;
    // Power curves: t^k
    case Ease::QuadIn: out = t * t; return true;
    case Ease::QuadOut: out = 1 - (1 - t) * (1 - t); return true;
    default: return false;
    }
}

const char* EaseName(Ease ease) noexcept;

}  // namespace vanta::tween
