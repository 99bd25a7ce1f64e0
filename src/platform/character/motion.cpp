/*
 * Reads, writes, evaluates and plays curves that drive model parameters over time. Load accepts
 * only curves whose points follow each other in rising time within the duration, and Evaluate
 * walks them in that order. In playback MotionQueue::UpdateParameters turns the caller's clock
 * into motion time, and Motion::Apply sets the parameters from the curves at that time. The queue
 * holds a plain pointer, so a motion must stay alive until it is stopped, replaced or removed.
 */
#include "platform/character/motion.h"

#include <algorithm>
#include <cmath>

#include "platform/character/field_reader.h"
#include "platform/character/model.h"
#include "platform/engine/assets/byte_io.h"

namespace vanta::character {

namespace {

constexpr char kMotionMagic[5] = "VCO1";
constexpr std::uint8_t kLoopFlag = 1;

// Weighted sum, not a + (b - a) * t: no overflow for values far apart.
float Lerp(float a, float b, float t) { return a * (1 - t) + b * t; }

// The cubic from p0 through control points p1, p2 to p3 at parameter s.
float Cubic(float p0, float p1, float p2, float p3, float s) {
    const float u = 1 - s;
    return u * u * u * p0 + 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s * p3;
}

}  // namespace

// t0 and v0 carry the end of the previous segment, so the first segment ending after t contains
// it. A time exactly on a point falls through to the next segment, so a stepped segment jumps to
// its new value at its end time.
float Curve::Evaluate(float t) const {
    if (segments.empty() || t <= startTime) return startValue;
    float t0 = startTime, v0 = startValue;
    for (const CurveSegment& s : segments) {
        if (t < s.time) {
            switch (s.kind) {
                case SegmentKind::Stepped:
                    return v0;
                case SegmentKind::Linear:
                    // Here t0 <= t < s.time, so the divisor is above zero. From (1, 10) to (3,
                    // 20), t = 1.5 gives the fraction 0.25 and the value 12.5.
                    return Lerp(v0, s.value, (t - t0) / (s.time - t0));
                case SegmentKind::Bezier: {
                    // The control times lie inside [t0, s.time], so time grows with
                    // the curve parameter: find it by bisection, then read the value.
                    float lo = 0, hi = 1;
                    // Each pass halves the interval, so 24 passes leave a width of 2^-24, about
                    // the precision of a float near 1.
                    for (int i = 0; i < 24; ++i) {
                        const float mid = (lo + hi) * 0.5f;
                        if (Cubic(t0, s.c1Time, s.c2Time, s.time, mid) < t) lo = mid;
                        else hi = mid;
                    }
                    return Cubic(v0, s.c1Value, s.c2Value, s.value, (lo + hi) * 0.5f);
                }
            }
        }
        t0 = s.time;
        v0 = s.value;
    }
    return v0;
}

Motion::Motion(float duration, bool loop, std::vector<Curve> curves)
    : m_Duration(duration), m_Loop(loop), m_Curves(std::move(curves)) {}

std::unique_ptr<Motion> Motion::Load(std::span<const std::uint8_t> bytes, std::string_view name) {
    FieldReader r(bytes, "character motion '" + std::string(name) + "'");
    r.Magic(kMotionMagic);
    const float duration = r.F32({{}, "duration"});
    // A zero duration would make the fmod in UpdateParameters yield NaN for a looping motion.
    if (duration <= 0) r.Fail({{}, "duration"}, "must be above 0");
    const std::uint8_t flags = r.U8({{}, "flags"});
    if (flags & ~kLoopFlag) r.Fail({{}, "flags"}, "unknown flag bits");
    const std::size_t curveCount = r.U16({{}, "curveCount"});
    // In the layout Write produces, a curve with a one-byte name and no segments takes 1 + 1 + 4 +
    // 4 + 2 = 12 bytes.
    r.NeedItems({{}, "curves"}, curveCount, 12);
    std::vector<Curve> curves(curveCount);
    for (std::size_t ci = 0; ci < curveCount; ++ci) {
        const std::string scope = Scope("curves", ci);
        Curve& c = curves[ci];
        c.parameter = r.Name({scope, "parameter"});
        c.startTime = r.F32({scope, "startTime"});
        if (c.startTime < 0 || c.startTime > duration) r.Fail({scope, "startTime"}, "outside 0..duration");
        c.startValue = r.F32({scope, "startValue"});
        const std::size_t segCount = r.U16({scope, "segmentCount"});
        r.NeedItems({scope, "segments"}, segCount, 9);
        c.segments.resize(segCount);
        float prev = c.startTime;
        for (std::size_t si = 0; si < segCount; ++si) {
            const std::string ss = scope + "." + Scope("segments", si);
            CurveSegment& s = c.segments[si];
            const std::uint8_t kind = r.U8({ss, "kind"});
            if (kind > 2) r.Fail({ss, "kind"}, std::to_string(kind) + " is not 0 (linear), 1 (stepped) or 2 (bezier)");
            s.kind = static_cast<SegmentKind>(kind);
            if (s.kind == SegmentKind::Bezier) {
                s.c1Time = r.F32({ss, "control1Time"});
                s.c1Value = r.F32({ss, "control1Value"});
                s.c2Time = r.F32({ss, "control2Time"});
                s.c2Value = r.F32({ss, "control2Value"});
            }
            s.time = r.F32({ss, "time"});
            s.value = r.F32({ss, "value"});
            if (s.time <= prev || s.time > duration)
                r.Fail({ss, "time"}, "not after the previous point, or past the duration");
            // Control times between the two ends keep time from running backwards along the cubic,
            // which the bisection in Evaluate depends on.
            if (s.kind == SegmentKind::Bezier &&
                (s.c1Time < prev || s.c1Time > s.time || s.c2Time < prev || s.c2Time > s.time))
                r.Fail({ss, "control1Time"}, "control times must lie within the segment");
            prev = s.time;
        }
    }
    r.End();
    return std::make_unique<Motion>(duration, (flags & kLoopFlag) != 0, std::move(curves));
}

std::vector<std::uint8_t> Motion::Write() const {
    engine::ByteWriter w;
    w.Raw(kMotionMagic, 4);
    w.F32(m_Duration);
    w.U8(m_Loop ? kLoopFlag : 0);
    w.U16(static_cast<std::uint16_t>(m_Curves.size()));
    for (const Curve& c : m_Curves) {
        w.U8(static_cast<std::uint8_t>(c.parameter.size()));
        w.Raw(c.parameter.data(), c.parameter.size());
        w.F32(c.startTime);
        w.F32(c.startValue);
        w.U16(static_cast<std::uint16_t>(c.segments.size()));
        for (const CurveSegment& s : c.segments) {
            w.U8(static_cast<std::uint8_t>(s.kind));
            if (s.kind == SegmentKind::Bezier) {
                w.F32(s.c1Time);
                w.F32(s.c1Value);
                w.F32(s.c2Time);
                w.F32(s.c2Value);
            }
            w.F32(s.time);
            w.F32(s.value);
        }
    }
    return w.Take();
}

void Motion::Apply(Model& model, float t) const {
    // Names are looked up again only when the model changes. Model ids are never 0, so the initial
    // 0 forces the first lookup; a motion shared by two models repeats it at every switch.
    if (m_BoundModel != model.id() || m_Bound.size() != m_Curves.size()) {
        m_Bound.resize(m_Curves.size());
        for (std::size_t i = 0; i < m_Curves.size(); ++i) m_Bound[i] = model.ParameterIndex(m_Curves[i].parameter);
        m_BoundModel = model.id();
    }
    for (std::size_t i = 0; i < m_Curves.size(); ++i)
        if (m_Bound[i] >= 0) model.SetParameter(m_Bound[i], m_Curves[i].Evaluate(t));
}

void MotionQueue::Start(const Motion* motion, bool removeOnFinish, double now) {
    double start = now;
    if (m_Motion && !m_Motion->loop()) {
        // Restarted on finishing (within one run of the end): continue from the
        // end of the last run. After a longer pause it starts afresh.
        const double end = m_Start + m_Motion->duration();
        // A 2 s motion started at 10 ends at 12. Another 2 s motion started at 12.25 gets the
        // start 12 and is already 0.25 s in; at 14.5 the gap of 2.5 is too long. Once the old
        // motion was removed or stopped, the new one starts at now.
        if (motion && now >= end && now - end < motion->duration()) start = end;
    }
    m_Motion = motion;
    m_Start = start;
    m_RemoveOnFinish = removeOnFinish;
}

// A finished motion that is being held counts as finished here, while UpdateParameters still
// applies it and returns true.
bool MotionQueue::IsFinished(double now) const {
    if (!m_Motion) return true;
    if (m_Motion->loop()) return false;
    return now >= m_Start + m_Motion->duration();
}

bool MotionQueue::UpdateParameters(Model& model, double now) {
    if (!m_Motion) return false;
    double t = now - m_Start;
    const double d = m_Motion->duration();
    if (m_Motion->loop()) {
        t = std::fmod(t, d);
        // fmod keeps the sign of t, so a clock before the start gives a negative remainder: with d
        // = 2, -0.5 becomes 1.5.
        if (t < 0) t += d;
    } else if (t >= d) {
        if (m_RemoveOnFinish) {
            m_Motion = nullptr;
            return false;
        }
        t = d;
    }
    m_Motion->Apply(model, static_cast<float>(std::max(0.0, t)));
    return true;
}

void MotionQueue::Stop() { m_Motion = nullptr; }

}  // namespace vanta::character
