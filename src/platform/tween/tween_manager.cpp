#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"

namespace vanta::tween {

namespace {

// What the update needs of a running tween in its plain stretch (a plain,
// single-loop value going forward, no update callback, inside its duration),
// kept in flat arrays beside the active list (same index) so that a frame
// reads a few bytes per tween instead of the tween itself: LaneHot (half a
// cache line) and the field pointer always, LaneRest only for vectors and for
// curves with overshoot or period. While `on`, the position here is the
// tween's; Tween::Sync puts it back.
struct LaneHot {
    enum : std::uint8_t { kOn = 1, kIndependent = 4, kCheckTarget = 8, kTypeShift = 4 };
    static constexpr std::uint8_t SimpleKey(std::uint8_t type, Ease e) noexcept {
        return static_cast<std::uint8_t>(type << 6 | static_cast<int>(e));
    }
    double position = 0;
    double duration = 0;     // as the tween compares it
    float* field = nullptr;  // direct store; null: the tween writes
    float invDuration = 0;
    float start = 0, change = 0;  // the first component
    // kOn: in the lane; bits 4-5: the UpdateType.
    std::uint8_t flags = 0;
    std::uint8_t components = 0;
    std::uint8_t ease = 0;  // Ease
    // The case RunSimple runs, as UpdateType << 6 | Ease, else 0: one component
    // stored in a field, a curve EvaluateCheap answers, scaled time at time
    // scale 1, no target to check.
    std::uint8_t simple = 0;
    bool on() const noexcept { return flags & kOn; }
    bool independent() const noexcept { return flags & kIndependent; }
    bool checkTarget() const noexcept { return flags & kCheckTarget; }
    std::uint8_t type() const noexcept { return static_cast<std::uint8_t>(flags >> kTypeShift); }
};
static_assert(sizeof(LaneHot) == 40);
struct LaneRest {
    float start[3] = {}, change[3] = {};  // components 2..4
    float overshoot = 0, period = 0;
    float timeScale = 1;
};

struct ManagerState {
    TweenDefaults defaults;
    std::vector<Tween*> active;  // in creation order; killed ones until Compact
    // One per active entry, same index.
    std::vector<LaneHot> laneHot;
    std::vector<LaneRest> laneRest;
    std::vector<Tweener*> freeTweeners;
    std::vector<Sequence*> freeSequences;
    int busy = 0;                // update or control passes running
    bool needsCompact = false;
    bool hooksInstalled = false;
    std::uint32_t serial = 0;
};

// Constant-initialised, so usable from any static initialiser and read
// without the guard a function-local static costs on every call.
constinit ManagerState g_State;
inline ManagerState& S() { return g_State; }

void InstallHooks() {
    ManagerState& s = S();
    if (s.hooksInstalled) return;
    s.hooksInstalled = true;
    using engine::Engine;
    using engine::Time;
    Engine::onUpdate.Add([] { TweenManager::Update(UpdateType::Normal, Time::deltaTime(), Time::unscaledDeltaTime()); });
    Engine::onLateUpdate.Add([] { TweenManager::Update(UpdateType::Late, Time::deltaTime(), Time::unscaledDeltaTime()); });
    Engine::onFixedUpdate.Add([] {
        TweenManager::Update(UpdateType::Fixed, Engine::kFixedStep * Time::timeScale(), Engine::kFixedStep);
    });
    // The manager owns its tweens by pointer, and a bound script handle owns
    // itself: killed while the scripts still run, every one is freed.
    engine::Application::quitting.Add([] { TweenManager::Clear(true); });
}

[[maybe_unused]] const bool kReset = TestResets::Add("Tween", 95, &TweenManager::ResetForTests);

}  // namespace

TweenManager::Pass::Pass() { ++S().busy; }
TweenManager::Pass::~Pass() {
    if (--S().busy == 0 && S().needsCompact) Compact();
}

bool TweenFilter::Matches(const Tween& t) const noexcept {
    if (!key) return true;
    if (id) return t.target() == *key && t.id() == *id;
    return (!t.target().empty() && t.target() == *key) || (!t.id().empty() && t.id() == *key);
}

TweenDefaults& TweenManager::defaults() noexcept { return S().defaults; }

void TweenManager::ReportFailure(std::exception_ptr e) noexcept {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        engine::Log::Error(std::string("A tween callback failed: ") + ex.what());
    } catch (...) {
        engine::Log::Error("A tween callback failed.");
    }
}

void TweenManager::RunCallback(const Action& a) noexcept {
    try {
        a();
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void TweenManager::RunCallback(const ActionOf<int>& a, int value) noexcept {
    try {
        a(value);
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

// --- pools ---

void TweenManager::Activate(Tween* t) {
    ManagerState& s = S();
    InstallHooks();
    t->ApplyDefaults();  // the rest was cleared when it was made or recycled
    t->m_Active = true;
    t->m_Playing = true;
    ++t->m_Generation;
    t->m_Serial = ++s.serial;
    t->m_Slot = static_cast<std::uint32_t>(s.active.size());
    s.active.push_back(t);
    s.laneHot.emplace_back();
    s.laneRest.emplace_back();
}

void Tween::LeaveLane() noexcept {
    LaneHot& l = S().laneHot[m_Slot];
    m_Position = l.position;
    l.flags = 0;
    l.simple = 0;
    m_InLane = false;
}

double Tween::position() const noexcept { return m_InLane ? S().laneHot[m_Slot].position : m_Position; }

TweenAccessor TweenAccessor::ContextFloats() {
    TweenAccessor a;
    a.get = [](const Tweener& t, TweenValue& v) {
        const float* f = static_cast<const float*>(t.context());
        const int n = t.kind() == ValueKind::Rotation ? 4 : Components(t.kind());  // rotations: quaternions
        for (int i = 0; i < n; ++i) v.v[i] = f[i];
    };
    a.field = [](const Tweener& t) { return static_cast<float*>(t.context()); };
    return a;
}

Tweener* TweenManager::NewTweener(ValueKind kind, float duration) {
    ManagerState& s = S();
    Tweener* t;
    if (!s.freeTweeners.empty()) {
        t = s.freeTweeners.back();
        s.freeTweeners.pop_back();
    } else {
        t = new Tweener();
        t->ResetFields();
    }
    Activate(t);
    t->m_Kind = kind;
    t->m_Duration = std::isfinite(duration) ? std::max(0.0f, duration) : 0.0f;
    return t;
}

Sequence* TweenManager::NewSequence() {
    ManagerState& s = S();
    Sequence* q;
    if (!s.freeSequences.empty()) {
        q = s.freeSequences.back();
        s.freeSequences.pop_back();
    } else {
        q = new Sequence();
        q->ResetFields();
    }
    Activate(q);
    return q;
}

void TweenManager::Recycle(Tween* t) {
    ManagerState& s = S();
    if (!t->m_Recyclable) {
        delete t;
        return;
    }
    t->ResetFields();
    if (t->m_IsSequence)
        s.freeSequences.push_back(static_cast<Sequence*>(t));
    else
        s.freeTweeners.push_back(static_cast<Tweener*>(t));
}

void TweenManager::Compact() {
    ManagerState& s = S();
    s.needsCompact = false;
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.active.size(); ++i) {
        Tween* t = s.active[i];
        if (t->m_Active) {
            t->m_Slot = static_cast<std::uint32_t>(w);
            s.laneHot[w] = s.laneHot[i];
            s.laneRest[w] = s.laneRest[i];
            s.active[w++] = t;
        } else {
            Recycle(t);
        }
    }
    s.active.resize(w);
    s.laneHot.resize(w);
    s.laneRest.resize(w);
}

bool TweenManager::KillTween(Tween* t) {
    if (!t->m_Active) return false;
    t->Sync();
    {
        Pass pass;
        t->m_Playing = false;
        if (t->m_IsSequence) static_cast<Sequence*>(t)->KillChildren();
        // onKill, then the owner's hook (handles go back to their pool there);
        // the tween is inactive once both ran.
        if (t->m_HasCallbacks && t->m_OnKill) {
            Action keep = t->m_OnKill;
            RunCallback(keep);
        }
        t->m_Active = false;
        KillHook hook = t->m_KillHook;
        t->m_KillHook = {};
        if (t->m_HasCallbacks) t->m_OnKill = nullptr;
        if (hook.fn) hook.fn(hook.context, *t);
        S().needsCompact = true;
    }
    return true;
}

// --- creating ---

Tweener* TweenManager::To(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, TweenValue end,
                          float duration) {
    Tweener* t = NewTweener(kind, duration);
    t->m_Accessor = accessor;
    t->m_Object = object;
    t->m_Context = context;
    t->m_End = end;
    if (object) t->SetTarget(object);
    return t;
}

Tweener* TweenManager::To(ActionOf<const TweenValue&> setter, ValueKind kind, TweenValue start, TweenValue end,
                          float duration) {
    Tweener* t = NewTweener(kind, duration);
    // The getter answers the value given at creation, kept in m_Param.
    t->m_Param = start;
    t->m_Accessor.get = [](const Tweener& tw, TweenValue& v) { v = tw.m_Param; };
    t->m_ValueSetter = std::move(setter);
    t->m_End = end;
    return t;
}

Tweener* TweenManager::ToFloat(ActionOf<float> setter, float start, float end, float duration) {
    return To([setter = std::move(setter)](const TweenValue& v) { setter(v.v[0]); }, ValueKind::Float,
              TweenValue::Of(start), TweenValue::Of(end), duration);
}

Tweener* TweenManager::ToInt(ActionOf<int> setter, int start, int end, float duration) {
    return To([setter = std::move(setter)](const TweenValue& v) { setter(static_cast<int>(std::lround(v.v[0]))); },
              ValueKind::Int, TweenValue::Of(static_cast<float>(start)), TweenValue::Of(static_cast<float>(end)), duration);
}

Tweener* TweenManager::Rotate(TweenAccessor accessor, engine::Object* object, void* context, Vector3 end, float duration,
                              RotateMode mode) {
    Tweener* t = To(accessor, object, context, ValueKind::Rotation, TweenValue::Of(end), duration);
    t->m_RotateMode = mode;
    return t;
}

Tweener* TweenManager::Shake(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind,
                             float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
    Tweener* t = To(accessor, object, context, kind, {}, duration);
    t->m_Shape = TweenShape::Shake;
    t->m_Param = TweenValue::Of(strength);
    t->m_Vibrato = std::max(1, vibrato);
    t->m_Randomness = randomness;
    t->m_FadeOut = fadeOut;
    t->m_Ease = Ease::Linear;
    return t;
}

Tweener* TweenManager::Punch(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, Vector3 punch,
                             float duration, int vibrato, float elasticity) {
    Tweener* t = To(accessor, object, context, kind, {}, duration);
    t->m_Shape = TweenShape::Punch;
    t->m_Param = TweenValue::Of(punch);
    t->m_Vibrato = std::max(1, vibrato);
    t->m_Elasticity = elasticity;
    t->m_Ease = Ease::Linear;
    return t;
}

Tweener* TweenManager::Jump(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, Vector3 end,
                            float power, int jumps, float duration) {
    Tweener* t = To(accessor, object, context, kind, TweenValue::Of(end), duration);
    t->m_Shape = TweenShape::Jump;
    t->m_Param = TweenValue::Of(power);
    t->m_Jumps = std::max(1, jumps);
    t->m_Ease = Ease::Linear;
    return t;
}

Tweener* TweenManager::Path(TweenAccessor accessor, engine::Object* object, void* context, std::span<const Vector3> points,
                            float duration, PathType type, PathMode mode, int resolution) {
    Tweener* t = To(accessor, object, context, ValueKind::Vector3, {}, duration);
    t->m_Shape = TweenShape::Path;
    t->m_Points.assign(points.begin(), points.end());
    t->m_PathType = type;
    t->m_PathMode = mode;
    t->m_Resolution = std::max(1, resolution);
    return t;
}

// --- update ---

// Here, beside the loop that calls it, so that it inlines there.
inline bool Tweener::AdvanceFast(double dt) {
    if (!m_Fast || m_Backwards || m_Snapping || !m_PlayFired || !m_DelayComplete) return false;
    const double to = m_Position + dt;
    if (!(to < m_Duration) || dt < 0) return false;
    m_Position = to;
    const float e = Evaluate(m_Ease, static_cast<float>(to) * m_InvDuration, m_Overshoot, m_Period);
    TweenValue v;
    for (int i = 0; i < 4; ++i) v.v[i] = m_Start.v[i] + m_Change.v[i] * e;
    Write(v);
    if (m_HasOnUpdate) Fire(m_OnUpdate);
    return true;
}

namespace {

// Advances the run of simple lane entries of curve E from `i` on and answers
// where it stopped: at `n`, or at an entry of another curve or one the
// caller's loop must look at.
template <Ease E>
std::size_t RunSimple(LaneHot* __restrict hot, std::size_t i, std::size_t n,
                      std::uint8_t type, double dt) {
    const std::uint8_t want = LaneHot::SimpleKey(type, E);
    for (; i < n; ++i) {
        LaneHot& l = hot[i];
        if (l.simple != want) break;
        const double to = l.position + dt;
        if (!(to < l.duration)) break;
        l.position = to;
        float e = 0;
        EvaluateCheap(E, static_cast<float>(to) * l.invDuration, e);
        l.field[0] = l.start + l.change * e;
    }
    return i;
}

// Runs of simple entries, each curve's loop chosen once per run.
std::size_t RunSimpleRuns(ManagerState& s, std::size_t i, std::size_t n, std::uint8_t type, double dt) {
    LaneHot* hot = s.laneHot.data();
    while (i < n) {
        std::size_t j = i;
        switch (static_cast<Ease>(hot[i].ease)) {
        case Ease::Linear: j = RunSimple<Ease::Linear>(hot, i, n, type, dt); break;
        case Ease::QuadIn: j = RunSimple<Ease::QuadIn>(hot, i, n, type, dt); break;
        case Ease::QuadOut: j = RunSimple<Ease::QuadOut>(hot, i, n, type, dt); break;
        default: break;
        }
        if (j == i) break;
        i = j;
    }
    return i;
}

}  // namespace

// Whether the tween's next updates can run in its lane, and if so puts it there.
void TweenManager::EnterLane(Tween* t) {
    if (t->m_IsSequence || !t->m_Active || !t->m_Playing || t->m_HasOnUpdate || t->m_Complete) return;
    auto* w = static_cast<Tweener*>(t);
    if (!w->m_Fast || w->m_Backwards || w->m_Snapping || !w->m_PlayFired || !w->m_DelayComplete) return;
    if (!(w->m_Position < w->m_Duration) || !(w->m_TimeScale >= 0)) return;  // the lane only moves forward
    ManagerState& s = S();
    LaneHot& l = s.laneHot[t->m_Slot];
    LaneRest& r = s.laneRest[t->m_Slot];
    l.position = w->m_Position;
    l.duration = w->m_Duration;
    l.invDuration = w->m_InvDuration;
    r.timeScale = w->m_TimeScale;
    l.start = w->m_Start.v[0];
    l.change = w->m_Change.v[0];
    std::uint8_t flags = static_cast<std::uint8_t>(static_cast<int>(w->m_UpdateType) << LaneHot::kTypeShift);
    if (w->m_Independent) flags |= LaneHot::kIndependent;
    if (w->m_HasTargetObject) flags |= LaneHot::kCheckTarget;
    l.components = static_cast<std::uint8_t>(Components(w->m_Kind));
    l.ease = static_cast<std::uint8_t>(w->m_Ease);
    for (int i = 0; i < 3; ++i) {
        r.start[i] = w->m_Start.v[i + 1];
        r.change[i] = w->m_Change.v[i + 1];
    }
    r.overshoot = w->m_Overshoot;
    r.period = w->m_Period;
    // A setter of the caller's or an accessor's set wins over the field, as in Write.
    l.field =
        !w->m_ValueSetter && !w->m_Accessor.set && w->m_Accessor.field ? w->m_Accessor.field(*w) : nullptr;
    l.flags = flags | LaneHot::kOn;
    const bool simple = l.components == 1 && l.field && !w->m_HasTargetObject && !w->m_Independent &&
                        w->m_TimeScale == 1 &&
                        (w->m_Ease == Ease::Linear || w->m_Ease == Ease::QuadIn || w->m_Ease == Ease::QuadOut);
    l.simple = simple ? LaneHot::SimpleKey(static_cast<std::uint8_t>(w->m_UpdateType), w->m_Ease) : 0;
    w->m_InLane = true;
}

// The end of a lane entry that writes a field and has no callback: what
// leaving the lane, Tweener::MoveForwardFast and the auto-kill would do, from
// the lane's copy of the values. False when the general path must run.
bool TweenManager::EndInLane(std::size_t i) {
    ManagerState& s = S();
    auto* w = static_cast<Tweener*>(s.active[i]);
    if (w->m_HasCallbacks || !w->m_AutoKill) return false;
    LaneHot& l = s.laneHot[i];
    const LaneRest& r = s.laneRest[i];
    // As Tweener::ValueInto at the end of loop 0 (progress exactly 1, no increment).
    const float e = Evaluate(static_cast<Ease>(l.ease), 1.0f, r.overshoot, r.period) + 0.0f;
    float* f = l.field;
    f[0] = l.start + l.change * e;
    for (int c = 1; c < l.components; ++c) f[c] = r.start[c - 1] + r.change[c - 1] * e;
    l.flags = 0;
    l.simple = 0;
    w->m_InLane = false;
    w->m_Position = w->m_Duration;
    w->m_CompletedLoops = 1;
    w->m_Complete = true;
    w->m_Playing = false;
    KillTween(w);
    return true;
}

void TweenManager::Update(UpdateType type, float deltaTime, float unscaledDeltaTime) {
    ManagerState& s = S();
    // The engine never passes negative or non-finite times; callers that do get none.
    if (!(deltaTime >= 0) || !std::isfinite(deltaTime)) deltaTime = 0;
    if (!(unscaledDeltaTime >= 0) || !std::isfinite(unscaledDeltaTime)) unscaledDeltaTime = 0;
    const float deltas[2] = {deltaTime, unscaledDeltaTime};
    {
        Pass pass;
        // Tweens made by callbacks during this pass wait for the next one.
        const std::size_t n = s.active.size();
        // Simple entries run at time scale 1 on scaled time: dt * 1.0 is dt.
        const double simpleDt = static_cast<double>(deltaTime);
        for (std::size_t i = 0; i < n; ++i) {
            i = RunSimpleRuns(s, i, n, static_cast<std::uint8_t>(type), simpleDt);
            if (i >= n) break;
            {
                // The plain stretch: what AdvanceFast does, from the lane alone.
                LaneHot& l = s.laneHot[i];
                if (l.on() && l.type() == static_cast<std::uint8_t>(type)) {
                    const double dt = static_cast<double>(deltas[l.independent()]) * s.laneRest[i].timeScale;
                    const double to = l.position + dt;
                    if (to < l.duration && dt >= 0 && (!l.checkTarget() || s.active[i]->m_TargetObject)) {
                        l.position = to;
                        const float x = static_cast<float>(to) * l.invDuration;
                        const Ease ease = static_cast<Ease>(l.ease);
                        float e;
                        if (!EvaluateCheap(ease, x, e)) e = Evaluate(ease, x, s.laneRest[i].overshoot, s.laneRest[i].period);
                        float* f = l.field;
                        if (f) {
                            f[0] = l.start + l.change * e;
                            if (l.components > 1) {
                                const LaneRest& r = s.laneRest[i];
                                for (int c = 1; c < l.components; ++c) f[c] = r.start[c - 1] + r.change[c - 1] * e;
                            }
                        } else {
                            const LaneRest& r = s.laneRest[i];
                            TweenValue v;
                            v.v[0] = l.start + l.change * e;
                            for (int c = 1; c < 4; ++c) v.v[c] = r.start[c - 1] + r.change[c - 1] * e;
                            static_cast<Tweener*>(s.active[i])->Write(v);  // may create tweens: no reference used after
                        }
                        continue;
                    }
                    if (!(to < l.duration) && dt >= 0 && l.field && (!l.checkTarget() || s.active[i]->m_TargetObject) &&
                        EndInLane(i))
                        continue;
                    s.active[i]->LeaveLane();  // the general path takes the end, a dead target, ...
                }
            }
            Tween* t = s.active[i];
            if (!t->m_Active || t->m_Parent || t->m_UpdateType != type) continue;
            if (t->m_HasTargetObject && !t->m_TargetObject) {
                KillTween(t);
                continue;
            }
            if (!t->m_Playing) continue;
            double dt = static_cast<double>(t->m_Independent ? unscaledDeltaTime : deltaTime) * t->m_TimeScale;
            if (!t->m_IsSequence && static_cast<Tweener*>(t)->AdvanceFast(dt)) {
                EnterLane(t);
                continue;
            }
            t->Advance(dt);
            if (t->m_Active && t->m_Complete && !t->m_Backwards && t->m_AutoKill) KillTween(t);
            EnterLane(t);
        }
    }  // the pass's end compacts
}

// --- control ---

template <class Op>
int TweenManager::ForEach(const TweenFilter& f, Op op) {
    ManagerState& s = S();
    Pass pass;
    int count = 0;
    const std::size_t n = s.active.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween* t = s.active[i];
        if (!t->m_Active || t->m_Parent || !f.Matches(*t)) continue;
        if (op(*t)) ++count;
    }
    return count;
}

int TweenManager::Clear(bool destroy) {
    int n = ForEach(TweenFilter::All(), [](Tween& t) { return KillTween(&t); });
    if (destroy) {
        ManagerState& s = S();
        for (Tweener* t : s.freeTweeners) delete t;
        for (Sequence* q : s.freeSequences) delete q;
        s.freeTweeners.clear();
        s.freeSequences.clear();
        s.freeTweeners.shrink_to_fit();
        s.freeSequences.shrink_to_fit();
    }
    return n;
}
int TweenManager::Complete(const TweenFilter& f, bool withCallbacks) {
    return ForEach(f, [withCallbacks](Tween& t) { return t.Complete(withCallbacks); });
}
int TweenManager::Flip(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.Flip(); }); }
int TweenManager::Goto(const TweenFilter& f, float to, bool andPlay) {
    return ForEach(f, [to, andPlay](Tween& t) { return t.Goto(to, andPlay); });
}
bool TweenManager::IsTweening(const TweenFilter& f) {
    for (Tween* t : S().active)
        if (t->m_Active && !t->m_Parent && t->m_Playing && f.Matches(*t)) return true;
    return false;
}
int TweenManager::Kill(const TweenFilter& f, bool complete) {
    return ForEach(f, [complete](Tween& t) { return t.Kill(complete); });
}
int TweenManager::KillAll(bool complete, std::span<const TweenKey> exclude) {
    return ForEach(TweenFilter::All(), [complete, exclude](Tween& t) {
        for (const TweenKey& k : exclude)
            if (TweenFilter::Of(k).Matches(t)) return false;
        return t.Kill(complete);
    });
}
int TweenManager::Pause(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.Pause(); }); }
int TweenManager::Play(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.Play(); }); }
int TweenManager::PlayBackwards(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.PlayBackwards(); }); }
int TweenManager::PlayForward(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.PlayForward(); }); }
int TweenManager::Restart(const TweenFilter& f, bool includeDelay) {
    return ForEach(f, [includeDelay](Tween& t) { return t.Restart(includeDelay); });
}
int TweenManager::Rewind(const TweenFilter& f, bool includeDelay) {
    return ForEach(f, [includeDelay](Tween& t) { return t.Rewind(includeDelay); });
}
int TweenManager::SmoothRewind(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.SmoothRewind(); }); }
int TweenManager::TogglePause(const TweenFilter& f) { return ForEach(f, [](Tween& t) { return t.TogglePause(); }); }

int TweenManager::TotalPlayingTweens() {
    int n = 0;
    for (Tween* t : S().active)
        if (t->m_Active && !t->m_Parent && t->m_Playing) ++n;
    return n;
}
int TweenManager::TotalActiveTweens() {
    int n = 0;
    for (Tween* t : S().active)
        if (t->m_Active && !t->m_Parent) ++n;
    return n;
}
std::size_t TweenManager::PooledTweeners() { return S().freeTweeners.size(); }
std::size_t TweenManager::PooledSequences() { return S().freeSequences.size(); }

void TweenManager::ResetForTests() {
    ManagerState& s = S();
    Clear(true);
    Compact();
    s.defaults = TweenDefaults();
    s.busy = 0;
    // The engine's reset keeps phase hook handlers, so ours stay installed.
}

}  // namespace vanta::tween
