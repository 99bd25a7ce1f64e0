/*
 * Drives tweens: their settings, clock, control calls and the values they write. Advance spends
 * frame time on the delay and then on the position, and MoveTo splits the way to a new position
 * into loops and passes each stretch to ApplyAt, which a sequence and a Tweener answer
 * differently. Startup runs once, on the first movement, and fixes the start value, change, path
 * and duration that later values are computed from. Callbacks and setters can kill the tween,
 * which is why m_Active is tested again at so many points. The control calls leave a sequence's
 * child alone, as its sequence moves it.
 */
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/engine/objects/transform.h"
#include "platform/tween/tween_manager.h"

namespace vanta::tween {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kBeforeStart = -1;  // a loop entered from its start: callbacks at 0 fire

// Sequences see their loop windows through ApplyAt; a folded Yoyo loop runs
// from the far end, so the "before start" mark becomes "after end" and back.
double Fold(double x, double dur) {
    if (x == kBeforeStart) return kInf;
    if (x == kInf) return kBeforeStart;
    // With a duration of 2, local time 0.5 becomes 1.5.
    return dur - x;
}

}  // namespace

// --- settings ---

Tween& Tween::SetAutoKill(bool autoKill) {
    Sync();
    m_AutoKill = autoKill;
    return *this;
}
Tween& Tween::SetDelay(float delay) {
    Sync();
    // A NaN or infinite delay leaves the old one in place, and a negative one counts as 0.
    if (!m_Started && std::isfinite(delay)) m_Delay = std::max(0.0f, delay);
    return *this;
}
Tween& Tween::SetEase(int ease) { return SetEase(ease, kDefaultOvershoot, 0); }
Tween& Tween::SetEase(int ease, float overshoot) { return SetEase(ease, overshoot, 0); }
Tween& Tween::SetEase(int ease, float amplitude, float period) {
    Sync();
    if (!IsEase(ease))
        throw ArgumentOutOfRangeException("ease", "Ease codes run from 1 (Linear) to 35 (FlashInOut), got " +
                                                      std::to_string(ease) + ".");
    m_Ease = static_cast<Ease>(ease);
    m_Overshoot = amplitude;
    m_Period = period;
    return *this;
}
Tween& Tween::SetId(TweenKey id) {
    Sync();
    m_Id = std::move(id);
    return *this;
}
Tween& Tween::SetLoops(int loops) { return SetLoops(loops, TweenManager::defaults().loopType); }
Tween& Tween::SetLoops(int loops, LoopType type) {
    Sync();
    // Startup reads the loop count to decide on the fast path, so it is fixed from then on.
    if (m_Started) return *this;
    // Any negative count means endless and is stored as -1; 0 counts as 1.
    m_Loops = loops < 0 ? -1 : std::max(loops, 1);
    m_LoopType = type;
    return *this;
}
Tween& Tween::SetRecyclable(bool recyclable) {
    Sync();
    m_Recyclable = recyclable;
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    Sync();
    if (!m_Started && !m_IsSequence) m_Relative = relative;
    return *this;
}
Tween& Tween::SetSpeedBased(bool speedBased) {
    Sync();
    if (!m_Started && !m_IsSequence) m_SpeedBased = speedBased;
    return *this;
}
Tween& Tween::SetTarget(TweenKey target) {
    Sync();
    m_Target = std::move(target);
    m_TargetObject = nullptr;
    m_HasTargetObject = false;
    return *this;
}
Tween& Tween::SetTarget(engine::Object* target) {
    Sync();
    m_Target = TweenKey::Pointer(target);
    m_TargetObject = target;
    m_HasTargetObject = target != nullptr;
    return *this;
}
Tween& Tween::SetUpdate(bool independentUpdate) { return SetUpdate(m_UpdateType, independentUpdate); }
Tween& Tween::SetUpdate(UpdateType type, bool independentUpdate) {
    Sync();
    if (m_Parent) return *this;
    m_UpdateType = type;
    m_Independent = independentUpdate;
    return *this;
}

void Tween::ApplyDefaults() noexcept {
    const TweenDefaults& d = TweenManager::defaults();
    m_AutoKill = d.autoKill;
    m_Recyclable = d.recyclable;
    m_Independent = d.independentUpdate;
    m_UpdateType = d.updateType;
    m_LoopType = d.loopType;
    m_Ease = d.ease;
    m_Overshoot = d.overshoot;
    m_Period = d.period;
}

void Tween::ResetFields() noexcept {
    m_Active = m_Playing = m_Backwards = m_Complete = m_Started = m_PlayFired = m_DelayComplete = false;
    m_InLane = false;
    m_Relative = m_SpeedBased = false;
    // The defaults are applied when the tween is handed out (TweenManager::Activate).
    m_Delay = m_ElapsedDelay = m_Duration = 0;
    m_TimeScale = 1;
    m_Loops = 1;
    m_CompletedLoops = 0;
    m_Position = 0;
    m_Parent = nullptr;
    m_Start = m_Change = {};
    m_Accessor = {};
    m_Context = nullptr;
    // Most tweens set none of what follows: only what was set is cleared.
    if (m_ValueSetter) m_ValueSetter = nullptr;
    if (!m_Id.empty() || !m_Id.text.empty()) m_Id = {};
    if (!m_Target.empty() || !m_Target.text.empty()) m_Target = {};
    m_TargetObject = nullptr;
    m_HasTargetObject = false;
    // This depends on m_HasCallbacks being set whenever one of these callbacks is assigned;
    // otherwise a reused tween would carry the old callback into its next life.
    if (m_HasCallbacks) {
        m_OnComplete = m_OnKill = m_OnPause = m_OnPlay = m_OnRewind = m_OnStart = m_OnStepComplete = m_OnUpdate = nullptr;
        m_OnWaypointChange = nullptr;
        m_HasCallbacks = false;
    }
    m_HasOnUpdate = false;
    m_KillHook = {};
}

// The time of all loops without the delay, and infinite for an endless tween; m_Position runs from
// 0 up to it.
double Tween::fullDuration() const noexcept { return m_Loops < 0 ? kInf : static_cast<double>(m_Duration) * m_Loops; }

void Tween::FireNow(const Action& a) {
    if (!a || !m_Active) return;
    Action keep = a;  // the callback may replace itself
    TweenManager::RunCallback(keep);
}

void Tween::EnsureStarted(bool callbacks) {
    if (m_Started) return;
    // Set before Startup, so that a nested call during it does not start the tween again.
    m_Started = true;
    Startup();
    if (callbacks) Fire(m_OnStart);
}

// --- time ---

void Tween::Advance(double dt) {
    if (!m_PlayFired) {
        m_PlayFired = true;
        Fire(m_OnPlay);
        if (!m_Active || !m_Playing) return;
    }
    if (!m_Backwards && !m_DelayComplete) {
        m_ElapsedDelay += static_cast<float>(dt);
        if (m_ElapsedDelay < m_Delay) return;
        // What is left over moves the tween in the same frame: a delay of 0.5 with 0.4 elapsed and
        // a step of 0.25 leaves 0.15.
        dt = m_ElapsedDelay - m_Delay;
        m_ElapsedDelay = m_Delay;
        m_DelayComplete = true;
    }
    EnsureStarted(true);
    if (!m_Active) return;
    const double to = m_Position + (m_Backwards ? -dt : dt);
    // A tween that is not a sequence is taken to be a Tweener. The fast path returns false before
    // it changes anything, so MoveTo can then do the whole step.
    if (!m_IsSequence && static_cast<Tweener*>(this)->MoveForwardFast(to)) return;
    MoveTo(to, true);
}

// Moves to a time counted over all loops, applying the loops crossed on the way and then firing
// the callbacks. Positions outside 0 to the full duration are clamped, so a large frame step still
// ends exactly on the last value. With callbacks false the values are written and the state
// updated, but nothing fires.
void Tween::MoveTo(double to, bool callbacks) {
    const double total = fullDuration();
    const double dur = m_Duration;
    to = std::clamp(to, 0.0, total);
    const double from = m_Position;
    const int lastLoop = m_Loops < 0 ? std::numeric_limits<int>::max() : m_Loops - 1;
    const bool yoyo = m_LoopType == LoopType::Yoyo;
    int steps = 0;
    // Odd Yoyo loops are mirrored: with a duration of 2, a stretch from 0.5 to 1.5 becomes 1.5 to
    // 0.5. A sequence sees the local time fall and plays its children backwards.
    auto segment = [&](int loop, double s, double e) {
        if (yoyo && (loop & 1)) {
            s = Fold(s, dur);
            e = dur - e;
        }
        ApplyAt(loop, s, e, callbacks);
    };
    if (dur <= 0) {
        // Nothing to play: the end at once (the start when going back).
        m_Position = to = (to > from || (to == from && !m_Backwards)) ? total : 0;
        // For a finite tween without length the total is 0, so direction decides rather than
        // distance. Going forward with 3 loops, loop 2 is applied once and 3 steps are counted.
        if (to > 0 || !m_Backwards) {
            segment(std::max(0, m_Loops - 1), kBeforeStart, 0);
            steps = std::max(m_Loops, 1);
        } else {
            segment(0, kInf, 0);
        }
    } else if (to == from) {
        // Not moved: nothing new to apply or to fire.
    } else if (to > from) {
        // A position on a boundary belongs to the loop that begins there, except at the very end:
        // with a duration of 2 and 3 loops, 4 is in loop 2 and so is 6.
        auto loopOf = [&](double x) { return x >= total ? lastLoop : std::min(lastLoop, static_cast<int>(std::floor(x / dur))); };
        const int a = loopOf(from), b = loopOf(to);
        // With a duration of 2 and 3 loops, going from 1 to 5 plays loop 0 from 1 to 2, loop 1
        // whole and loop 2 up to 1, and counts 2 steps.
        for (int l = a; l <= b && m_Active; ++l) {
            // From position 0 the loop is entered from its start: what sits at 0 runs.
            double s = l == a && from > 0 ? from - l * dur : kBeforeStart;
            double e = l == b ? (to >= total ? dur : to - l * dur) : dur;
            // Back to the start silently. A sequence has no change of its own to
            // add, so its Incremental loops restart too.
            if (l > a && (m_LoopType == LoopType::Restart || (m_IsSequence && m_LoopType == LoopType::Incremental)))
                ApplyAt(l, kInf, 0, false);
            segment(l, s, e);
            if (l < b || to >= total) ++steps;
        }
        m_Position = to;
    } else {
        // Going back, a boundary belongs to the loop that ends there: with a duration of 2,
        // position 4 is the end of loop 1, so loop 2 is not entered.
        auto loopOf = [&](double x) {
            if (x >= total) return lastLoop;
            return std::clamp(static_cast<int>(std::ceil(x / dur)) - 1, 0, lastLoop);
        };
        const int a = loopOf(from), b = loopOf(to);
        for (int l = a; l >= b && m_Active; --l) {
            double s = l == a ? from - l * dur : kInf;
            double e = l == b ? to - l * dur : 0;
            segment(l, s, e);
            if (l > b) ++steps;
        }
        m_Position = to;
    }
    // A callback or setter killed the tween on the way, so its state is left alone.
    if (!m_Active) return;
    m_CompletedLoops = dur <= 0 ? (to >= total ? std::max(m_Loops, 1) : 0)
                                : (to >= total ? m_Loops : static_cast<int>(std::floor(to / dur)));
    if (to < total) m_Complete = false;
    if (!callbacks) {
        // A silent arrival at the end still counts as completion; the callback is then not made up
        // for later, since m_Complete is already set.
        if (to >= total && total < kInf) {
            m_Complete = true;
            if (!m_Parent) m_Playing = false;
        }
        return;
    }
    Fire(m_OnUpdate);
    for (int i = 0; i < steps && m_Active; ++i) Fire(m_OnStepComplete);
    if (!m_Active) return;
    // m_Complete keeps a tween already at its end from reporting completion twice.
    if (to >= total && !m_Backwards && !m_Complete) {
        m_Complete = true;
        if (!m_Parent) m_Playing = false;
        Fire(m_OnComplete);
    } else if (to <= 0 && m_Backwards) {
        // Back at the start: it stops there (rewound when it came from further on).
        if (!m_Parent) m_Playing = false;
        if (from > 0) Fire(m_OnRewind);
    }
}

// --- control ---

bool Tween::Play() {
    Sync();
    if (!m_Active || m_Parent || m_Playing) return false;
    if ((m_Complete && !m_Backwards) || (m_Backwards && m_Position <= 0 && m_Started)) return false;
    m_Playing = true;
    m_PlayFired = false;
    return true;
}

bool Tween::Pause() {
    Sync();
    if (!m_Active || m_Parent || !m_Playing) return false;
    m_Playing = false;
    Fire(m_OnPause);
    return true;
}

bool Tween::PlayForward() {
    Sync();
    if (!m_Active || m_Parent) return false;
    bool changed = m_Backwards;
    m_Backwards = false;
    if (!m_Complete && !m_Playing) {
        m_Playing = true;
        m_PlayFired = false;
        changed = true;
    }
    return changed;
}

bool Tween::PlayBackwards() {
    Sync();
    if (!m_Active || m_Parent) return false;
    bool changed = !m_Backwards;
    m_Backwards = true;
    if (m_Position > 0 && !m_Playing) {
        m_Playing = true;
        m_PlayFired = false;
        changed = true;
    }
    return changed;
}

bool Tween::Flip() {
    Sync();
    if (!m_Active || m_Parent) return false;
    m_Backwards = !m_Backwards;
    // Lets the completion be reported again once the tween returns to its end.
    if (m_Backwards) m_Complete = false;
    return true;
}

bool Tween::TogglePause() {
    Sync();
    if (!m_Active || m_Parent) return false;
    return m_Playing ? Pause() : Play();
}

// The target time counts over all loops and leaves out the delay: with a duration of 2, going to 3
// lands halfway through the second loop. The move itself is silent, even when it is the tween's
// first.
bool Tween::Goto(float to, bool andPlay) {
    Sync();
    if (!m_Active || m_Parent || !std::isfinite(to)) return false;
    m_DelayComplete = true;
    m_ElapsedDelay = m_Delay;
    EnsureStarted(false);
    MoveTo(std::max(0.0f, to), false);
    if (!m_Active) return true;
    if (andPlay) {
        m_Playing = !(m_Complete && !m_Backwards);
        // Marks the play callback as still due only when the tween goes on playing.
        m_PlayFired = !m_Playing;
    } else {
        m_Playing = false;
    }
    if (m_Complete && m_AutoKill && !andPlay) Kill();
    return true;
}

bool Tween::Complete(bool withCallbacks) {
    Sync();
    if (!m_Active || m_Parent || m_Loops < 0) return false;
    if (m_Complete && !m_Backwards) return false;
    // Cleared before the move, because MoveTo reports completion only for a tween going forward.
    m_Backwards = false;
    m_DelayComplete = true;
    m_ElapsedDelay = m_Delay;
    EnsureStarted(withCallbacks);
    if (!m_Active) return true;
    MoveTo(fullDuration(), withCallbacks);
    if (!m_Active) return true;
    m_Complete = true;
    m_Playing = false;
    if (m_AutoKill) Kill();
    return true;
}

bool Tween::Restart(bool includeDelay) {
    Sync();
    if (!m_Active || m_Parent) return false;
    // Writes the start value at once. m_Started stays set, so the start value read the first time
    // is used again and not read anew.
    if (m_Started) MoveTo(0, false);
    if (!m_Active) return true;
    m_Backwards = false;
    m_Complete = false;
    m_ElapsedDelay = includeDelay ? 0 : m_Delay;
    m_DelayComplete = !includeDelay || m_Delay <= 0;
    m_Playing = true;
    m_PlayFired = false;
    return true;
}

bool Tween::Rewind(bool includeDelay) {
    Sync();
    if (!m_Active || m_Parent) return false;
    float delayTo = includeDelay ? 0 : m_Delay;
    bool changed = m_Position > 0 || m_Playing || m_Complete || m_ElapsedDelay != delayTo;
    if (m_Started && m_Position > 0) MoveTo(0, false);
    if (!m_Active) return true;
    m_Playing = false;
    m_Complete = false;
    m_Backwards = false;
    m_ElapsedDelay = delayTo;
    m_DelayComplete = !includeDelay || m_Delay <= 0;
    if (changed) Fire(m_OnRewind);
    return changed;
}

bool Tween::SmoothRewind() {
    Sync();
    if (!m_Active || m_Parent) return false;
    if (m_Position <= 0) return Rewind(false);
    m_Backwards = true;
    m_Complete = false;
    m_Playing = true;
    m_PlayFired = true;
    return true;
}

bool Tween::Kill(bool complete) {
    Sync();
    // A child lives and dies with its sequence, which still steers it.
    if (!m_Active || m_Parent) return false;
    if (complete) {
        Complete(true);
        // Completing may have killed it already (auto-kill, or a callback).
        if (!m_Active) return true;
    }
    return TweenManager::KillTween(this);
}

// --- tweener ---

void Tweener::ResetFields() noexcept {
    Tween::ResetFields();
    m_Kind = ValueKind::Float;
    m_Shape = TweenShape::Plain;
    m_RotateMode = RotateMode::Fast;
    m_From = m_FromRelative = m_Snapping = false;
    m_FadeOut = true;
    m_Fast = false;
    m_InvDuration = 0;
    m_PathType = PathType::Linear;
    m_PathMode = PathMode::Full3D;
    m_Resolution = 10;
    m_Vibrato = 10;
    m_Jumps = 1;
    m_Waypoint = -1;
    m_Randomness = 90;
    m_Elasticity = 1;
    m_LookAhead = 0;
    m_End = m_Param = {};
    m_StartRotation = Quaternion::identity();
    m_Object = nullptr;
    // clear keeps the vectors' memory, so a recycled path tween can often fill them without
    // allocating again.
    m_Points.clear();
    m_Samples.clear();
    m_Lengths.clear();
    m_SampleWaypoint.clear();
}

void Tweener::Read(TweenValue& v) const {
    if (m_Accessor.get) m_Accessor.get(*this, v);
}

// Tries the custom setter, then the accessor's set function, then the plain field, and stops at
// the first one present. A null field pointer means nothing is written.
void Tweener::Write(const TweenValue& v) const {
    if (m_ValueSetter) {
        m_ValueSetter(v);
        return;
    }
    if (m_Accessor.set) {
        m_Accessor.set(*this, v);
    } else if (m_Accessor.field) {
        // Rotations are written as quaternions: four floats.
        if (float* f = m_Accessor.field(*this)) {
            const int n = m_Kind == ValueKind::Rotation ? 4 : Components(m_Kind);
            for (int i = 0; i < n; ++i) f[i] = v.v[i];
        }
    }
}

namespace {

Quaternion AsQuaternion(const TweenValue& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }
TweenValue OfQuaternion(Quaternion q) { return {{q.x, q.y, q.z, q.w}}; }

float PathLengthOf(const std::vector<float>& lengths) { return lengths.empty() ? 0 : lengths.back(); }

// Catmull-Rom through p1..p2 with neighbours p0 and p3 (uniform, tension 0.5).
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    // At t = 0 this gives p1 and at t = 1 p2, so neighbouring segments meet in the waypoints.
    float t2 = t * t, t3 = t2 * t;
    return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 + (p1 * 3 - p0 - p2 * 3 + p3) * t3) * 0.5f;
}

// A reproducible pseudo-random value in [-1, 1] (splitmix64 finaliser).
float Noise(std::uint64_t seed, std::uint64_t k, std::uint64_t axis) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + k * 0xBF58476D1CE4E5B9ull + axis * 0x94D049BB133111EBull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(static_cast<double>(z >> 11) / static_cast<double>(1ull << 52) - 1.0);
}

}  // namespace

// Turns the tween around: the value it was to reach becomes the start and the target's current
// value the end. With the target at 5 and an end of 2 it runs from 2 to 5, or from 7 to 5 when
// relative. The start is written right away, so it shows even while a delay runs.
Tweener& Tweener::From(bool relative) {
    Sync();
    if (m_Started || m_Shape != TweenShape::Plain) return *this;
    TweenValue current;
    if (m_Kind == ValueKind::Rotation) {
        Read(current);
        // The target holds a quaternion while the tween's ends are Euler angles, so the current
        // value is converted first.
        Quaternion q = AsQuaternion(current);
        Vector3 e = q.eulerAngles();
        current = TweenValue::Of(e);
    } else {
        Read(current);
    }
    TweenValue from = m_End;
    if (relative || m_Relative)
        for (int i = 0; i < 4; ++i) from.v[i] += current.v[i];
    m_From = true;
    m_FromRelative = relative;
    m_Start = from;
    m_End = current;
    m_Relative = false;
    if (m_Kind == ValueKind::Rotation) {
        m_StartRotation = Quaternion::Euler(from.vec3());
        Write(OfQuaternion(m_StartRotation));
    } else {
        TweenValue w = m_Start;
        if (m_Snapping || m_Kind == ValueKind::Int)
            for (float& f : w.v) f = std::round(f);
        Write(w);
    }
    return *this;
}

// Reads the start value unless From has set it, then works out everything that depends on it. The
// order matters: a path's length must be known before a speed can become a duration, and the
// duration before its inverse and the first value.
void Tweener::Startup() {
    const int n = Components(m_Kind);
    if (!m_From) {
        if (m_Kind == ValueKind::Rotation) {
            TweenValue current;
            Read(current);
            m_StartRotation = AsQuaternion(current);
            m_Start = TweenValue::Of(m_StartRotation.eulerAngles());
        } else {
            // Read in place: copying a value the getter just stored component by
            // component would stall on loading it back whole.
            m_Start = {};
            Read(m_Start);
        }
        // These shapes swing around the start value and end on it.
        if (m_Shape == TweenShape::Shake || m_Shape == TweenShape::Punch) {
            m_End = m_Start;
        } else if (m_Relative && m_Shape != TweenShape::Path) {
            for (int i = 0; i < n; ++i) m_End.v[i] += m_Start.v[i];
        }
    }
    for (int i = 0; i < 4; ++i) m_Change.v[i] = m_End.v[i] - m_Start.v[i];
    if (m_Kind == ValueKind::Rotation) {
        switch (m_RotateMode) {
        // The end orientation is prepared once for ApplyAt. A quaternion knows no full turns, so
        // 370 degrees ends as 10 here, while FastBeyond360 blends the angles and turns all the
        // way.
        case RotateMode::Fast: {
            Quaternion endRot = Quaternion::Euler(m_End.vec3());
            m_Param = OfQuaternion(endRot);
            if (m_From) m_Param = OfQuaternion(Quaternion::Euler(m_End.vec3()));
            break;
        }
        case RotateMode::FastBeyond360: break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
            // The end value is the rotation to add, not an orientation.
            if (!m_From) m_Change = m_Relative ? TweenValue::Of(m_End.vec3() - m_Start.vec3()) : m_End;
            break;
        }
    }
    if (m_Shape == TweenShape::Path) BuildPath();
    if (m_SpeedBased) {
        // The duration given was a speed in units (degrees for rotations) per second.
        float distance = 0;
        if (m_Shape == TweenShape::Path) {
            distance = PathLengthOf(m_Lengths);
        } else {
            // Straight-line distance: a change of (3, 4) at speed 5 takes 1 second.
            for (int i = 0; i < n; ++i) distance += m_Change.v[i] * m_Change.v[i];
            distance = std::sqrt(distance);
        }
        m_Duration = m_Duration > 0 ? distance / m_Duration : 0;
    }
    // A tween shows its start value from the moment it starts.
    if (m_Kind != ValueKind::Rotation && !m_From) ApplyAt(0, -1, 0, false);
    m_InvDuration = m_Duration > 0 ? 1 / m_Duration : 0;
    // The conditions fixed for the tween's whole run are gathered here; direction and snapping are
    // tested by MoveForwardFast itself on each step.
    m_Fast = m_Shape == TweenShape::Plain && m_Kind != ValueKind::Rotation && m_Kind != ValueKind::Int && m_Loops == 1 &&
             !m_Parent;
}


// Turns the waypoints into a row of samples with the length travelled up to each one, so that
// PathValue can look a point up by distance. The three sample vectors run in step. Two waypoints
// plus the start make 2 segments; at resolution 10 a curve gets 21 samples.
void Tweener::BuildPath() {
    Vector3 start = m_Start.vec3();
    // Point 0 is where the target is; relative paths are offsets from it.
    if (m_Relative)
        for (Vector3& p : m_Points) p = p + start;
    m_Points.insert(m_Points.begin(), start);
    const int segments = static_cast<int>(m_Points.size()) - 1;
    const int res = m_PathType == PathType::Linear ? 1 : std::max(1, m_Resolution);
    m_Samples.clear();
    m_Lengths.clear();
    m_SampleWaypoint.clear();
    m_Samples.push_back(start);
    m_Lengths.push_back(0);
    m_SampleWaypoint.push_back(0);
    // Past either end the end point is repeated, so the curve has neighbours for its first and
    // last segment.
    auto point = [&](int i) { return m_Points[static_cast<std::size_t>(std::clamp(i, 0, segments))]; };
    for (int s = 0; s < segments; ++s) {
        for (int r = 1; r <= res; ++r) {
            float t = static_cast<float>(r) / static_cast<float>(res);
            Vector3 p = m_PathType == PathType::Linear ? Vector3::Lerp(point(s), point(s + 1), t)
                                                         : CatmullRom(point(s - 1), point(s), point(s + 1), point(s + 2), t);
            m_Lengths.push_back(m_Lengths.back() + (p - m_Samples.back()).magnitude());
            m_Samples.push_back(p);
            m_SampleWaypoint.push_back(s);
        }
    }
    m_End = TweenValue::Of(m_Points.back());
}

void Tweener::PathValue(float eased, Vector3& pos, int& waypoint) const {
    if (m_Samples.size() < 2) {
        pos = m_Samples.empty() ? m_Start.vec3() : m_Samples.front();
        waypoint = 0;
        return;
    }
    // Constant speed: the point at the eased fraction of the path's length.
    float total = m_Lengths.back();
    // Clamped, so an ease that overshoots stays on the path.
    float want = std::clamp(eased, 0.0f, 1.0f) * total;
    auto it = std::lower_bound(m_Lengths.begin(), m_Lengths.end(), want);
    // At least 1, so that the sample before exists even at length 0. With lengths 0, 2 and 6,
    // halfway wants 3, which is sample 2 with f = 0.25.
    std::size_t i = static_cast<std::size_t>(std::max<std::ptrdiff_t>(1, it - m_Lengths.begin()));
    i = std::min(i, m_Samples.size() - 1);
    float seg = m_Lengths[i] - m_Lengths[i - 1];
    float f = seg > 0 ? (want - m_Lengths[i - 1]) / seg : 1;
    pos = Vector3::Lerp(m_Samples[i - 1], m_Samples[i], f);
    waypoint = eased >= 1 ? static_cast<int>(m_Points.size()) - 1 : m_SampleWaypoint[i];
}

// Returns the offset to add to the straight motion or the start value. m_Param holds the strength
// per axis; for a jump its x is the height.
Vector3 Tweener::ShapeOffset(float t, float eased) const {
    Vector3 strength = m_Param.vec3();
    switch (m_Shape) {
    case TweenShape::Shake: {
        // Waypoints `vibrato` a second, each a direction that mostly reverses the
        // last one, turned away by up to `randomness` degrees; the offset moves
        // between them and fades with time when fadeOut is on.
        int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(m_Vibrato) * m_Duration)));
        float x = std::clamp(eased, 0.0f, 1.0f) * static_cast<float>(count);
        // At eased 1, x equals count; the cap keeps k on the last step with f = 1, which ends on
        // the zero waypoint.
        int k = std::min(static_cast<int>(x), count - 1);
        float f = x - static_cast<float>(k);
        bool flat = m_Kind == ValueKind::Vector2;
        // Seeding with m_Serial gives the same directions in every frame; fresh numbers would make
        // the path jump.
        Vector3 base{Noise(m_Serial, 0, 0), Noise(m_Serial, 0, 1), flat ? 0 : Noise(m_Serial, 0, 2)};
        if (base.magnitude() < 1e-3f) base = {1, 0, 0};
        base = base.normalized();
        float w = std::clamp(m_Randomness / 180.0f, 0.0f, 1.0f);
        auto waypoint = [&](int i) -> Vector3 {
            if (i <= 0 || i >= count) return {};
            Vector3 r{Noise(m_Serial, i, 0), Noise(m_Serial, i, 1), flat ? 0 : Noise(m_Serial, i, 2)};
            // A randomness of 90 gives w = 0.5; 0 gives a plain back and forth along base.
            Vector3 d = base * ((i & 1) ? 1.0f : -1.0f) * (1 - w) + r * w;
            if (d.magnitude() < 1e-4f) d = base;
            d = d.normalized();
            // With 5 steps, waypoint 1 keeps 0.8 of the strength and waypoint 4 keeps 0.2.
            float fade = m_FadeOut ? 1 - static_cast<float>(i) / static_cast<float>(count) : 1;
            return {d.x * strength.x * fade, d.y * strength.y * fade, d.z * strength.z * fade};
        };
        return Vector3::Lerp(waypoint(k), waypoint(k + 1), f);
    }
    case TweenShape::Punch: {
        // A sine of `vibrato` half-swings decaying to 0; the swings back are
        // scaled by elasticity (0: never back past the start).
        float s = std::sin(3.14159265f * static_cast<float>(m_Vibrato) * eased) * (1 - eased);
        if (s < 0) s *= std::clamp(m_Elasticity, 0.0f, 1.0f);
        return strength * s;
    }
    case TweenShape::Jump: {
        // `jumps` arcs of height `power` over the straight line.
        float h = std::fabs(std::sin(3.14159265f * static_cast<float>(m_Jumps) * std::clamp(t, 0.0f, 1.0f)));
        return {0, strength.x * h, 0};
    }
    default: return {};
    }
}

float Tweener::Progress(double local) const {
    if (m_Duration <= 0) return 1;
    return static_cast<float>(local / m_Duration);
}

TweenValue Tweener::ValueAt(int loop, double local) const {
    TweenValue out;
    ValueInto(loop, local, out);
    return out;
}

// Into the caller's value rather than returned: the components are stored one
// by one, and a value returned in registers would be loaded back whole right
// after, which stalls the processor's store forwarding every frame.
void Tweener::ValueInto(int loop, double local, TweenValue& out) const {
    const float t = Progress(local);
    const float e = Evaluate(m_Ease, t, m_Overshoot, m_Period);
    out = {};
    const int n = Components(m_Kind);
    // Each Incremental loop starts where the last one ended: start 0, change 10, loop 2 and e =
    // 0.5 give 25.
    const float inc = m_LoopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
    switch (m_Shape) {
    case TweenShape::Plain:
        for (int i = 0; i < n; ++i) out.v[i] = m_Start.v[i] + m_Change.v[i] * (e + inc);
        break;
    case TweenShape::Jump: {
        for (int i = 0; i < n; ++i) out.v[i] = m_Start.v[i] + m_Change.v[i] * (e + inc);
        Vector3 o = ShapeOffset(t, e);
        out.v[1] += o.y;
        break;
    }
    case TweenShape::Shake:
    case TweenShape::Punch: {
        Vector3 o = ShapeOffset(t, e);
        out = m_Start;
        out.v[0] += o.x;
        out.v[1] += o.y;
        if (n > 2) out.v[2] += o.z;
        break;
    }
    case TweenShape::Path: {
        Vector3 p;
        int w;
        PathValue(e, p, w);
        out = TweenValue::Of(p);
        break;
    }
    }
    // Rounded last, so offsets from the shape are rounded too.
    if (m_Kind == ValueKind::Int || m_Snapping)
        for (int i = 0; i < n; ++i) out.v[i] = std::round(out.v[i]);
}

// What MoveTo does, with callbacks, for a plain single-loop tween moving
// forward inside its loop or onto its end: the first and last frame of most
// tweens, without the loop bookkeeping. False when MoveTo must run.
bool Tweener::MoveForwardFast(double to) {
    const double from = m_Position;
    const double dur = m_Duration;
    // Written with negations so that a NaN fails the test and goes to MoveTo.
    if (!m_Fast || m_Backwards || m_Snapping || !(dur > 0) || !(to > from) || !(from < dur)) return false;
    if (to < dur) {
        TweenValue v;
        ValueInto(0, to, v);
        Write(v);
        m_Position = to;
        if (!m_Active) return true;
        m_CompletedLoops = 0;
        m_Complete = false;
        Fire(m_OnUpdate);
        return true;
    }
    TweenValue v;
    // Evaluate gives exactly 1 here, so the tween ends on start plus change.
    ValueInto(0, dur, v);
    Write(v);
    m_Position = dur;
    if (!m_Active) return true;
    m_CompletedLoops = 1;
    Fire(m_OnUpdate);
    if (m_Active) Fire(m_OnStepComplete);
    if (!m_Active) return true;
    if (!m_Complete) {
        m_Complete = true;
        m_Playing = false;
        Fire(m_OnComplete);
    }
    return true;
}

void Tweener::ApplyAt(int loop, double, double local, bool callbacks) {
    if (m_Kind == ValueKind::Rotation) {
        const float e = Evaluate(m_Ease, Progress(local), m_Overshoot, m_Period);
        const float inc = m_LoopType == LoopType::Incremental ? static_cast<float>(loop) : 0.0f;
        Quaternion q;
        switch (m_RotateMode) {
        case RotateMode::Fast: {
            Quaternion a = m_StartRotation, b = AsQuaternion(m_Param);
            q = e >= 1 ? b : Quaternion::Slerp(a, b, e);
            if (inc > 0) q = Quaternion::Euler(m_Change.vec3() * inc) * q;
            break;
        }
        case RotateMode::FastBeyond360: q = Quaternion::Euler(m_Start.vec3() + m_Change.vec3() * (e + inc)); break;
        // Multiplying on the left turns about the world's axes, on the right about the object's
        // own.
        case RotateMode::WorldAxisAdd: q = Quaternion::Euler(m_Change.vec3() * (e + inc)) * m_StartRotation; break;
        case RotateMode::LocalAxisAdd: q = m_StartRotation * Quaternion::Euler(m_Change.vec3() * (e + inc)); break;
        }
        Write(OfQuaternion(q));
        return;
    }
    TweenValue v;
    ValueInto(loop, local, v);
    Write(v);
    if (m_Shape == TweenShape::Path) {
        const float e = Evaluate(m_Ease, Progress(local), m_Overshoot, m_Period);
        Vector3 p;
        int w;
        PathValue(e, p, w);
        if (m_LookAhead > 0 && m_PathMode != PathMode::Ignore) {
            if (auto* t = dynamic_cast<engine::Transform*>(m_Object.get())) {
                Vector3 ahead;
                int unused;
                // At the end of the path both points meet, the direction has no length and the
                // last rotation is kept.
                PathValue(std::min(1.0f, e + m_LookAhead), ahead, unused);
                Vector3 d = ahead - p;
                if (m_PathMode == PathMode::TopDown2D) d.y = 0;
                if (m_PathMode == PathMode::Sidescroller2D) {
                    // atan2 gives radians; a direction of (1, 1) becomes 45 degrees about z.
                    if (d.magnitude() > 1e-5f) t->set_rotation(Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * 57.2957795f));
                } else if (d.magnitude() > 1e-5f) {
                    t->set_rotation(Quaternion::LookRotation(d.normalized()));
                }
            }
        }
        if (w != m_Waypoint) {
            // Remembered on silent moves too, so the value Startup applies takes waypoint 0
            // without a report.
            m_Waypoint = w;
            if (callbacks && m_OnWaypointChange && m_Active) {
                ActionOf<int> keep = m_OnWaypointChange;
                TweenManager::RunCallback(keep, w);
            }
        }
    }
}

}  // namespace vanta::tween
