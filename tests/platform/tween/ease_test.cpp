// Every ease against its reference formula at 101 points, with overshoot and
// amplitude/period variants; codes outside 1..35 are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/test_resets.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_manager.h"

namespace vanta::tween {
namespace {

// Checks Evaluate in two ways. A table of EaseCase rows is swept through EaseTest, which compares
// the float result with a double-precision reference at each hundredth of the way. The plain tests
// at the end cover the codes themselves: exact end values, names, and the range that SetEase
// accepts. The Ref functions serve the rows that need more than a one-line formula, and they take
// amplitude, period or flash settings as arguments so that one function can serve several rows.
constexpr double kPi = std::numbers::pi;

// Reference formulas written from the published equations (easings.net forms
// of Penner's curves), in double precision.
double BounceOutRef(double x) {
    const double n1 = 7.5625, d1 = 2.75;
    if (x < 1 / d1) return n1 * x * x;
    auto arc = [n1](double u, double top) { return n1 * u * u + top; };
    if (x < 2 / d1) return arc(x - 1.5 / d1, 0.75);
    if (x < 2.5 / d1) return arc(x - 2.25 / d1, 0.9375);
    return arc(x - 2.625 / d1, 0.984375);
}
// The shift s places the sine so that its value at the undamped end is 1/a, which makes the out
// form start at 0 and the in form end at 1. With a = 2 and p = 0.5, s is 0.5 / (2 * pi) * (pi /
// 6), about 0.0417.
double ElasticRef(double x, double a, double p, bool in) {
    // An amplitude below 1 would put 1 / a outside the domain of asin and give NaN, so a quarter
    // period is used, the same shift that a = 1 gives.
    double s = a < 1 ? p / 4 : p / (2 * kPi) * std::asin(1 / a);
    if (a < 1) a = 1;
    if (in) return -(a * std::pow(2, 10 * (x - 1)) * std::sin((x - 1 - s) * 2 * kPi / p));
    return a * std::pow(2, -10 * x) * std::sin((x - s) * 2 * kPi / p) + 1;
}
double ElasticInOutRef(double x, double a, double p) {
    double s = a < 1 ? p / 4 : p / (2 * kPi) * std::asin(1 / a);
    if (a < 1) a = 1;
    // Maps x to -1..1, so the growing half runs below 0 and the decaying half above it. Both give
    // 0.5 at u = 0, so the curve has no jump in the middle.
    double u = 2 * x - 1;
    if (u < 0) return -0.5 * a * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPi / p);
    return a * std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPi / p) * 0.5 + 1;
}
// Blends from base towards a cosine wave w, with e as the weight of the wave. Power 0 keeps e at 1
// and returns the wave alone, a positive power fades the wave out towards the end, and a negative
// one fades it in from the start.
double FlashRef(double x, double base, double count, double power) {
    // Forces an odd number of half swings, so that the wave is at 1 when x is 1. A count of
    // 1.70158 gives 1, 3 gives 3, and both 4 and 5 give 5.
    int n = 2 * static_cast<int>(std::floor(std::max(count, 1.0) / 2)) + 1;
    double w = (1 - std::cos(n * kPi * x)) / 2;
    double e = power >= 0 ? std::pow(1 - x, power) : std::pow(x, -power);
    return base + (w - base) * e;
}
double QuadInOutRef(double x) { return x < 0.5 ? 2 * x * x : 1 - std::pow(-2 * x + 2, 2) / 2; }

// One row of the sweep. The fields a and p go to Evaluate unchanged, while ref has its own
// constants built in, so a change to either must be made in both.
struct EaseCase {
    const char* name;
    Ease ease;
    float a;  // overshoot or amplitude
    // Zero in the plain elastic rows asks for the default period; their references expect 0.3 for
    // the in and out curves and 0.45 for the in-out curve.
    float p;  // period
    std::function<double(double)> ref;
    // Absolute, not relative. The elastic rows widen it to 1e-4.
    double tolerance = 2e-5;
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTest, MatchesItsFormulaAt101Points) {
    const EaseCase& c = GetParam();
    for (int i = 0; i <= 100; ++i) {
        double x = i / 100.0;
        // The ends are fixed at 0 and 1 because some formulas only come near them: the ExpoIn
        // reference gives 2^-10, about 0.00098, at x = 0, far outside the tolerance.
        double want = i == 0 ? 0 : i == 100 ? 1 : c.ref(x);
        EXPECT_NEAR(Evaluate(c.ease, static_cast<float>(x), c.a, c.p), want, c.tolerance) << c.name << " at t=" << x;
    }
}

// The double counterpart of the 1.70158f passed in the rows. At namespace scope the lambdas can
// use it without a capture, so they still convert to std::function from a plain [].
const double s0 = 1.70158;
// The name of each row becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Curves, EaseTest,
    ::testing::Values(
        EaseCase{"Linear", Ease::Linear, 1.70158f, 0, [](double x) { return x; }},
        EaseCase{"SineIn", Ease::SineIn, 1.70158f, 0, [](double x) { return 1 - std::cos(x * kPi / 2); }},
        EaseCase{"SineOut", Ease::SineOut, 1.70158f, 0, [](double x) { return std::sin(x * kPi / 2); }},
        EaseCase{"SineInOut", Ease::SineInOut, 1.70158f, 0, [](double x) { return -(std::cos(kPi * x) - 1) / 2; }},
        EaseCase{"QuadIn", Ease::QuadIn, 1.70158f, 0, [](double x) { return x * x; }},
        EaseCase{"QuadOut", Ease::QuadOut, 1.70158f, 0, [](double x) { return -x * (x - 2); }},
        EaseCase{"QuadInOut", Ease::QuadInOut, 1.70158f, 0, QuadInOutRef},
        EaseCase{"CubicIn", Ease::CubicIn, 1.70158f, 0, [](double x) { return x * x * x; }},
        EaseCase{"CubicOut", Ease::CubicOut, 1.70158f, 0, [](double x) { return std::pow(x - 1, 3) + 1; }},
        EaseCase{"CubicInOut", Ease::CubicInOut, 1.70158f, 0,
                 [](double x) { return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2; }},
        EaseCase{"QuartIn", Ease::QuartIn, 1.70158f, 0, [](double x) { return std::pow(x, 4); }},
        EaseCase{"QuartOut", Ease::QuartOut, 1.70158f, 0, [](double x) { return 1 - std::pow(x - 1, 4); }},
        EaseCase{"QuartInOut", Ease::QuartInOut, 1.70158f, 0,
                 [](double x) { return x < 0.5 ? 8 * std::pow(x, 4) : 1 - std::pow(-2 * x + 2, 4) / 2; }},
        EaseCase{"QuintIn", Ease::QuintIn, 1.70158f, 0, [](double x) { return std::pow(x, 5); }},
        EaseCase{"QuintOut", Ease::QuintOut, 1.70158f, 0, [](double x) { return std::pow(x - 1, 5) + 1; }},
        EaseCase{"QuintInOut", Ease::QuintInOut, 1.70158f, 0,
                 [](double x) { return x < 0.5 ? 16 * std::pow(x, 5) : 1 - std::pow(-2 * x + 2, 5) / 2; }},
        EaseCase{"ExpoIn", Ease::ExpoIn, 1.70158f, 0, [](double x) { return std::pow(2, 10 * (x - 1)); }},
        EaseCase{"ExpoOut", Ease::ExpoOut, 1.70158f, 0, [](double x) { return 1 - std::pow(2, -10 * x); }},
        EaseCase{"ExpoInOut", Ease::ExpoInOut, 1.70158f, 0,
                 [](double x) { return x < 0.5 ? std::pow(2, 20 * x - 10) / 2 : (2 - std::pow(2, -20 * x + 10)) / 2; }},
        EaseCase{"CircIn", Ease::CircIn, 1.70158f, 0, [](double x) { return 1 - std::sqrt(1 - x * x); }},
        EaseCase{"CircOut", Ease::CircOut, 1.70158f, 0, [](double x) { return std::sqrt(1 - std::pow(x - 1, 2)); }},
        EaseCase{"CircInOut", Ease::CircInOut, 1.70158f, 0,
                 [](double x) {
                     return x < 0.5 ? (1 - std::sqrt(1 - std::pow(2 * x, 2))) / 2
                                    : (std::sqrt(1 - std::pow(-2 * x + 2, 2)) + 1) / 2;
                 }},
        EaseCase{"ElasticIn", Ease::ElasticIn, 1.70158f, 0, [](double x) { return ElasticRef(x, s0, 0.3, true); }, 1e-4},
        EaseCase{"ElasticInAmplitude2Period05", Ease::ElasticIn, 2, 0.5f,
                 [](double x) { return ElasticRef(x, 2, 0.5, true); }, 1e-4},
        EaseCase{"ElasticInSmallAmplitude", Ease::ElasticIn, 0.5f, 0.4f,
                 [](double x) { return ElasticRef(x, 0.5, 0.4, true); }, 1e-4},
        EaseCase{"ElasticOut", Ease::ElasticOut, 1.70158f, 0, [](double x) { return ElasticRef(x, s0, 0.3, false); }, 1e-4},
        EaseCase{"ElasticOutAmplitude3Period02", Ease::ElasticOut, 3, 0.2f,
                 [](double x) { return ElasticRef(x, 3, 0.2, false); }, 1e-4},
        EaseCase{"ElasticInOut", Ease::ElasticInOut, 1.70158f, 0, [](double x) { return ElasticInOutRef(x, s0, 0.45); }, 1e-4},
        EaseCase{"ElasticInOutAmplitude1Period06", Ease::ElasticInOut, 1, 0.6f,
                 [](double x) { return ElasticInOutRef(x, 1, 0.6); }, 1e-4},
        EaseCase{"BackIn", Ease::BackIn, 1.70158f, 0, [](double x) { return (s0 + 1) * x * x * x - s0 * x * x; }},
        EaseCase{"BackInOvershoot3", Ease::BackIn, 3, 0, [](double x) { return 4 * x * x * x - 3 * x * x; }},
        EaseCase{"BackOut", Ease::BackOut, 1.70158f, 0,
                 [](double x) { return 1 + (s0 + 1) * std::pow(x - 1, 3) + s0 * std::pow(x - 1, 2); }},
        EaseCase{"BackOutOvershoot0", Ease::BackOut, 0, 0, [](double x) { return 1 + std::pow(x - 1, 3); }},
        EaseCase{"BackInOut", Ease::BackInOut, 1.70158f, 0,
                 [](double x) {
                     // The overshoot is multiplied by 1.525, giving about 2.5949, and both halves
                     // use the scaled value. They meet at 0.5 when x is 0.5.
                     double c2 = s0 * 1.525;
                     return x < 0.5 ? (std::pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                                    : (std::pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2;
                 }},
        EaseCase{"BounceIn", Ease::BounceIn, 1.70158f, 0, [](double x) { return 1 - BounceOutRef(1 - x); }},
        EaseCase{"BounceOut", Ease::BounceOut, 1.70158f, 0, BounceOutRef},
        EaseCase{"BounceInOut", Ease::BounceInOut, 1.70158f, 0,
                 [](double x) { return x < 0.5 ? (1 - BounceOutRef(1 - 2 * x)) / 2 : (1 + BounceOutRef(2 * x - 1)) / 2; }},
        // The default overshoot makes one flash: a plain swing to the end.
        EaseCase{"Flash", Ease::Flash, 1.70158f, 0, [](double x) { return FlashRef(x, x, 1.70158, 0); }},
        EaseCase{"FlashFiveFlashesFading", Ease::Flash, 5, 1, [](double x) { return FlashRef(x, x, 5, 1); }},
        EaseCase{"FlashIn", Ease::FlashIn, 3, 0, [](double x) { return FlashRef(x, x * x, 3, 0); }},
        EaseCase{"FlashOut", Ease::FlashOut, 4, 0.5f, [](double x) { return FlashRef(x, 1 - (1 - x) * (1 - x), 4, 0.5); }},
        EaseCase{"FlashInOutGrowing", Ease::FlashInOut, 7, -1, [](double x) { return FlashRef(x, QuadInOutRef(x), 7, -1); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaves out the shape arguments, so the defaults of Evaluate are covered too. The comparison is
// exact, which a curve that merely computes its formula would fail where the formula stops just
// short of 0 or 1.
TEST(EaseCodes, EveryCodeHasACurveThatStartsAtZeroAndEndsAtOne) {
    for (int c = kFirstEase; c <= kLastEase; ++c) {
        Ease e = static_cast<Ease>(c);
        EXPECT_EQ(Evaluate(e, 0), 0) << EaseName(e);
        EXPECT_EQ(Evaluate(e, 1), 1) << EaseName(e);
        EXPECT_STRNE(EaseName(e), "?");
    }
    // Ties the last code to its name, so that inserting or reordering values in the enumeration
    // shows up here.
    EXPECT_STREQ(EaseName(static_cast<Ease>(35)), "FlashInOut");
}

// Tries both neighbours of the valid range, 0 and 36, and values further out, then shows that 35
// is accepted. The later calls read the optional arguments back: the second as the overshoot, the
// third as the period.
TEST(EaseCodes, SetEaseRefusesCodesOutsideTheEnumeration) {
    TestResets::RunAll();
    // Made after the reset, since the pointer belongs to the manager's current set of tweens.
    Tweener* t = TweenManager::ToFloat([](float) {}, 0, 1, 1);
    for (int bad : {0, -1, 36, 1000})
        EXPECT_THROW(t->SetEase(bad), ArgumentOutOfRangeException) << bad;
    EXPECT_EQ(t->ease(), Ease::QuadOut);  // unchanged by the refused calls
    t->SetEase(35);
    EXPECT_EQ(t->ease(), Ease::FlashInOut);
    t->SetEase(26, 3.0f);
    EXPECT_EQ(t->overshoot(), 3.0f);
    t->SetEase(23, 2.0f, 0.5f);
    EXPECT_EQ(t->period(), 0.5f);
    TestResets::RunAll();
}

}  // namespace
}  // namespace vanta::tween
