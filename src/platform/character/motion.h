// Motions: curves over time, one per model parameter, in the motion format
// (docs/character-format.md); and the motion queue that plays them on a model.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vanta::character {

class Model;

enum class SegmentKind : std::uint8_t { Linear = 0, Stepped = 1, Bezier = 2 };

// A segment runs from the previous point to (time, value); Bezier ones bend
// through two control points whose times lie within the segment.
struct CurveSegment {
    SegmentKind kind = SegmentKind::Linear;
    float c1Time = 0, c1Value = 0, c2Time = 0, c2Value = 0;
    float time = 0, value = 0;
};

struct Curve {
    std::string parameter;
    float startTime = 0;
    float startValue = 0;
    std::vector<CurveSegment> segments;

    // The value at `t`: the first value before the curve starts, the last after it ends.
    float Evaluate(float t) const;
};

class Motion {
public:
    // Throws FormatException naming the field for truncated or inconsistent data.
    static std::unique_ptr<Motion> Load(std::span<const std::uint8_t> bytes, std::string_view name = "motion");
    Motion(float duration, bool loop, std::vector<Curve> curves);

    float duration() const noexcept { return m_Duration; }
    // A looping motion never finishes: its time wraps at the duration.
    bool loop() const noexcept { return m_Loop; }
    const std::vector<Curve>& curves() const noexcept { return m_Curves; }
    std::vector<std::uint8_t> Write() const;

    // Sets every parameter that a curve names to the curve's value at `t`
    // (seconds from the motion's start); parameters the model lacks are skipped.
    void Apply(Model& model, float t) const;

private:
    float m_Duration;
    bool m_Loop;
    std::vector<Curve> m_Curves;
    // Curve i's parameter in the model last applied to (-1: absent).
    mutable std::uint64_t m_BoundModel = 0;
    mutable std::vector<int> m_Bound;
};

// Plays motions on a model against a clock the caller passes in (the game's
// time, so headless runs are frame-exact).
class MotionQueue {
public:
    // Starts `motion` from its beginning. A motion started right after the one
    // before it finished begins where that one ended, not at `now`, so a motion
    // restarted on finishing loops without a gap. With removeOnFinish false a
    // finished motion stays and keeps holding its last values.
    void Start(const Motion* motion, bool removeOnFinish, double now);
    // True when nothing plays (also before the first Start).
    bool IsFinished(double now) const;
    // Applies the playing motion at `now`; false when there is none.
    bool UpdateParameters(Model& model, double now);
    void Stop();

private:
    const Motion* m_Motion = nullptr;
    double m_Start = 0;
    bool m_RemoveOnFinish = false;
};

}  // namespace vanta::character
