// Tweens: a value animated over time by a getter and a setter (Tweener), or a
// timeline of other tweens and callbacks (Sequence). Both come from the pools
// of TweenManager (tween_manager.h), which creates, updates and controls them.
//
// Defaults every new tween takes (TweenDefaults): ease QuadOut (overshoot
// 1.70158, period 0), auto-kill on, loop type Restart, update type Normal on
// scaled time, recyclable on, time scale 1.
//
// Timing: a tween waits `delay` seconds, then plays `duration` seconds per loop
// for `loops` loops (-1 without end). Its position is the time played since the
// delay ended, 0 .. duration * loops. Restart loops start again from the start
// value, Yoyo loops run backwards every second loop, Incremental loops add the
// change of one loop each time.
//
// Callbacks, in this order within one update of a tween:
//   onPlay          when it starts playing (the first update after creation or
//                   Play of a paused tween; after the delay for the first start)
//   onStart         once, the first time it leaves its delay (start values are
//                   read at that moment)
//   onUpdate        every update that moved it
//   onWaypointChange  paths: when the waypoint it passed last changes
//   onStepComplete  each loop it finished (also the last)
//   onComplete      when it reached its end playing forward
//   onKill          when it is killed (completion with auto-kill, Kill, a dead
//                   target, Clear), once; nothing after it
// onPause runs when Pause stops a playing tween and onRewind when Rewind (or
// playing backwards) brings it to its start. A callback may create or kill
// tweens: new tweens are updated from the next frame; a killed one is not
// updated again and its callbacks stop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/engine/objects/object.h"
#include "platform/tween/ease.h"

namespace vanta::tween {

enum class LoopType : int { Restart = 0, Yoyo = 1, Incremental = 2 };
enum class UpdateType : int { Normal = 0, Late = 1, Fixed = 2 };
enum class RotateMode : int { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };
enum class PathType : int { Linear = 0, CatmullRom = 1 };
enum class PathMode : int { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };

struct TweenDefaults {
    Ease ease = Ease::QuadOut;
    float overshoot = kDefaultOvershoot;
    float period = 0;
    bool autoKill = true;
    LoopType loopType = LoopType::Restart;
    UpdateType updateType = UpdateType::Normal;
    bool independentUpdate = false;
    bool recyclable = true;
};

// A target or an id, for global control: a number, a text or an object identity.
struct TweenKey {
    enum class Kind : std::uint8_t { None, Number, Text, Pointer };
    Kind kind = Kind::None;
    double number = 0;
    const void* pointer = nullptr;
    std::string text;

    static TweenKey Number(double n) {
        TweenKey k;
        k.kind = Kind::Number;
        k.number = n;
        return k;
    }
    static TweenKey Text(std::string_view s) {
        TweenKey k;
        k.kind = Kind::Text;
        k.text = s;
        return k;
    }
    static TweenKey Pointer(const void* p) {
        TweenKey k;
        if (p) {
            k.kind = Kind::Pointer;
            k.pointer = p;
        }
        return k;
    }
    bool empty() const noexcept { return kind == Kind::None; }
    friend bool operator==(const TweenKey& a, const TweenKey& b) noexcept {
        if (a.kind != b.kind) return false;
        switch (a.kind) {
        case Kind::None: return true;
        case Kind::Number: return a.number == b.number;
        case Kind::Text: return a.text == b.text;
        case Kind::Pointer: return a.pointer == b.pointer;
        }
        return false;
    }
};

// Up to four floats: a float, an int, a 2/3/4-vector, a colour, or Euler angles.
struct TweenValue {
    float v[4] = {0, 0, 0, 0};
    static TweenValue Of(float a, float b = 0, float c = 0, float d = 0) { return {{a, b, c, d}}; }
    static TweenValue Of(Vector2 a) { return {{a.x, a.y, 0, 0}}; }
    static TweenValue Of(Vector3 a) { return {{a.x, a.y, a.z, 0}}; }
    static TweenValue Of(Vector4 a) { return {{a.x, a.y, a.z, a.w}}; }
    static TweenValue Of(Color a) { return {{a.r, a.g, a.b, a.a}}; }
    Vector2 vec2() const { return {v[0], v[1]}; }
    Vector3 vec3() const { return {v[0], v[1], v[2]}; }
    Vector4 vec4() const { return {v[0], v[1], v[2], v[3]}; }
    Color color() const { return {v[0], v[1], v[2], v[3]}; }
};

enum class ValueKind : std::uint8_t { Float, Int, Vector2, Vector3, Vector4, Color, Rotation };
constexpr int Components(ValueKind k) noexcept {
    switch (k) {
    case ValueKind::Float:
    case ValueKind::Int: return 1;
    case ValueKind::Vector2: return 2;
    case ValueKind::Vector3:
    case ValueKind::Rotation: return 3;
    case ValueKind::Vector4:
    case ValueKind::Color: return 4;
    }
    return 1;
}

class Tween;
class Tweener;
class Sequence;
class TweenManager;

// How a tweener reads and writes its value. The functions take the tween's
// context: an engine object (checked alive before every call; a dead one kills
// the tween) and/or a pointer of the caller's. Rotation values are quaternions
// (x, y, z, w) here; the tweener turns them into Euler angles and back.
//
// `field`, when given, says the value is plain floats in memory (as many as the
// kind has components) that nothing needs to hear about: running tweens then
// store into it directly, without a call per frame. `set` is still used when
// given; without it the tweener writes the field.
struct TweenAccessor {
    void (*get)(const Tweener&, TweenValue&) = nullptr;
    void (*set)(const Tweener&, const TweenValue&) = nullptr;
    float* (*field)(const Tweener&) = nullptr;

    // The floats at the tweener's context pointer.
    static TweenAccessor ContextFloats();
};

// A kill hook that costs no allocation: a function and a context (handles use it).
struct KillHook {
    void (*fn)(void* context, Tween& tween) = nullptr;
    void* context = nullptr;
};

class Tween {
public:
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    bool isSequence() const noexcept { return m_IsSequence; }
    bool active() const noexcept { return m_Active; }  // alive, not killed
    bool isPlaying() const noexcept { return m_Playing; }
    bool isBackwards() const noexcept { return m_Backwards; }
    bool isComplete() const noexcept { return m_Complete; }
    bool inSequence() const noexcept { return m_Parent != nullptr; }
    // A new number each time this object is handed out by the pool.
    std::uint32_t generation() const noexcept { return m_Generation; }

    float delay() const noexcept { return m_Delay; }
    float duration() const noexcept { return m_Duration; }
    int loops() const noexcept { return m_Loops; }
    LoopType loopType() const noexcept { return m_LoopType; }
    int completedLoops() const noexcept { return m_CompletedLoops; }
    // Time played since the delay ended (0 .. duration * loops).
    double position() const noexcept;
    float elapsedDelay() const noexcept { return m_ElapsedDelay; }
    Ease ease() const noexcept { return m_Ease; }
    float overshoot() const noexcept { return m_Overshoot; }
    float period() const noexcept { return m_Period; }
    bool autoKill() const noexcept { return m_AutoKill; }
    bool recyclable() const noexcept { return m_Recyclable; }
    UpdateType updateType() const noexcept { return m_UpdateType; }
    bool independentUpdate() const noexcept { return m_Independent; }
    float timeScale() const noexcept { return m_TimeScale; }
    void set_timeScale(float s) noexcept {
        Sync();
        m_TimeScale = s;
    }
    const TweenKey& id() const noexcept { return m_Id; }
    const TweenKey& target() const noexcept { return m_Target; }
    engine::Object* targetObject() const noexcept { return m_TargetObject.get(); }
    bool isRelative() const noexcept { return m_Relative; }
    bool isSpeedBased() const noexcept { return m_SpeedBased; }

    // Settings; each returns the tween for chaining. Settings that shape the
    // start are refused (ignored) once the tween has started, as they would
    // not take effect; a tween inside a sequence takes no update settings.
    Tween& SetAutoKill(bool autoKill = true);
    Tween& SetDelay(float delay);
    // Throws ArgumentOutOfRangeException for a code outside 1..35.
    Tween& SetEase(int ease);
    Tween& SetEase(int ease, float overshoot);
    Tween& SetEase(int ease, float amplitude, float period);
    Tween& SetId(TweenKey id);
    Tween& SetLoops(int loops);
    Tween& SetLoops(int loops, LoopType type);
    Tween& SetRecyclable(bool recyclable = true);
    Tween& SetRelative(bool relative = true);
    Tween& SetSpeedBased(bool speedBased = true);
    Tween& SetTarget(TweenKey target);
    Tween& SetTarget(engine::Object* target);
    Tween& SetUpdate(bool independentUpdate);
    Tween& SetUpdate(UpdateType type, bool independentUpdate = false);

    Tween& OnComplete(Action a) { m_OnComplete = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnKill(Action a) { m_OnKill = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnPause(Action a) { m_OnPause = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnPlay(Action a) { m_OnPlay = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnRewind(Action a) { m_OnRewind = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnStart(Action a) { m_OnStart = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnStepComplete(Action a) { m_OnStepComplete = std::move(a); m_HasCallbacks = true; return *this; }
    Tween& OnUpdate(Action a) {
        Sync();
        m_OnUpdate = std::move(a);
        m_HasOnUpdate = static_cast<bool>(m_OnUpdate);
        m_HasCallbacks = true;
        return *this;
    }
    Tween& OnWaypointChange(ActionOf<int> a) {
        m_OnWaypointChange = std::move(a);
        m_HasCallbacks = true;
        return *this;
    }
    // Runs just before onKill's slot is cleared, after the user's onKill.
    void SetKillHook(KillHook h) noexcept { m_KillHook = h; }

    // Control of this one tween (the manager's global control calls these).
    // Each returns whether it changed anything.
    bool Play();
    bool Pause();
    bool PlayForward();
    bool PlayBackwards();
    bool Flip();
    bool TogglePause();
    // To `to` seconds of play (delay excluded; clamped); playing afterwards when andPlay.
    bool Goto(float to, bool andPlay = false);
    bool Complete(bool withCallbacks = false);
    bool Restart(bool includeDelay = true);
    bool Rewind(bool includeDelay = true);
    // Plays backwards to the start from where it is.
    bool SmoothRewind();
    // Kills it (completing first when complete is true); false when it was
    // killed already or sits in a sequence (it dies with the sequence).
    bool Kill(bool complete = false);

    double fullDuration() const noexcept;  // duration * loops, infinite for -1

protected:
    explicit Tween(bool isSequence) noexcept : m_IsSequence(isSequence) {}
    virtual ~Tween() = default;

    // Hooks of the two kinds.
    virtual void Startup() = 0;  // first start: read values, compute speed-based durations
    // Applies the loop-local time `local` of loop `loop` (Yoyo already folded),
    // moving from `fromLocal` (for sequences, whose callbacks lie in between).
    virtual void ApplyAt(int loop, double fromLocal, double local, bool callbacks) = 0;
    virtual void ResetFields() noexcept;  // everything cleared, the defaults applied
    void ApplyDefaults() noexcept;        // the settings TweenDefaults gives

    // A running tween the manager advances in its flat arrays (see
    // TweenManager::Update) keeps its position there; anything else that
    // reads or changes the tween takes it out first.
    void Sync() noexcept {
        if (m_InLane) LeaveLane();
    }
    void LeaveLane() noexcept;

    // Moves to position `to` (clamped), firing callbacks when asked; the
    // heart of update and control.
    void MoveTo(double to, bool callbacks);
    void EnsureStarted(bool callbacks);
    // The flag first: most tweens set no callback, and their slots stay unread.
    void Fire(const Action& a) {
        if (m_HasCallbacks) FireNow(a);
    }
    void FireNow(const Action& a);
    bool Alive() const noexcept { return m_Active; }
    // Advances by dt seconds of this tween's own time (delay first).
    void Advance(double dt);

    friend class TweenManager;
    friend class Sequence;

    bool m_IsSequence;
    bool m_Active = false;
    bool m_Playing = false;
    bool m_Backwards = false;
    bool m_Complete = false;
    bool m_Started = false;       // start values read (onStart ran)
    bool m_PlayFired = false;     // onPlay ran for the current play
    bool m_DelayComplete = false;
    bool m_AutoKill = true;
    bool m_Recyclable = true;
    bool m_Relative = false;
    bool m_SpeedBased = false;
    bool m_Independent = false;
    bool m_HasTargetObject = false;
    bool m_HasOnUpdate = false;   // read every frame: kept beside the other hot fields
    bool m_InLane = false;        // advanced in the manager's flat arrays
    bool m_HasCallbacks = false;  // a callback slot was set: the reset clears them
    std::uint32_t m_Slot = 0;     // index in the manager's active list
    UpdateType m_UpdateType = UpdateType::Normal;
    LoopType m_LoopType = LoopType::Restart;
    Ease m_Ease = Ease::QuadOut;
    float m_Overshoot = kDefaultOvershoot;
    float m_Period = 0;
    float m_Delay = 0;
    float m_ElapsedDelay = 0;
    float m_Duration = 0;
    float m_TimeScale = 1;
    int m_Loops = 1;
    int m_CompletedLoops = 0;
    double m_Position = 0;
    std::uint32_t m_Generation = 0;
    std::uint32_t m_Serial = 0;   // seeds shakes
    Sequence* m_Parent = nullptr;
    // A tweener's value and accessor, read every frame: here, beside the timing
    // fields, rather than after the callbacks (sequences leave them unused).
    TweenValue m_Start, m_Change;
    TweenAccessor m_Accessor;
    void* m_Context = nullptr;
    ActionOf<const TweenValue&> m_ValueSetter;
    TweenKey m_Id;
    TweenKey m_Target;
    engine::ObjRef<engine::Object> m_TargetObject;

    Action m_OnComplete, m_OnKill, m_OnPause, m_OnPlay, m_OnRewind, m_OnStart, m_OnStepComplete, m_OnUpdate;
    ActionOf<int> m_OnWaypointChange;
    KillHook m_KillHook;
};

// The shape a tweener's value follows from start to end.
enum class TweenShape : std::uint8_t { Plain, Shake, Punch, Jump, Path };

class Tweener final : public Tween {
public:
    ValueKind kind() const noexcept { return m_Kind; }
    const TweenValue& startValue() const noexcept { return m_Start; }
    const TweenValue& endValue() const noexcept { return m_End; }
    bool isFrom() const noexcept { return m_From; }
    bool snapping() const noexcept { return m_Snapping; }
    TweenShape shape() const noexcept { return m_Shape; }
    int waypoint() const noexcept { return m_Waypoint; }

    // Starts from the given end value and plays to the value it has now; the
    // from value applies at once. relative: the from value is an offset from now.
    Tweener& From(bool relative = false);
    Tweener& SetSnapping(bool snapping = true) {
        Sync();
        m_Snapping = snapping;
        return *this;
    }
    // Paths: turns the target along the path, looking `lookAhead` of the path
    // ahead (0 < lookAhead <= 1), in the plane its PathMode gives.
    Tweener& SetLookAhead(float lookAhead) { m_LookAhead = lookAhead; return *this; }

    // The context the accessor reads.
    engine::Object* object() const noexcept { return m_Object.get(); }
    void* context() const noexcept { return m_Context; }
    // A value setter of the caller's (script setters): used when set.
    const ActionOf<const TweenValue&>& valueSetter() const noexcept { return m_ValueSetter; }

    // The value the tween would set at loop-local time `local` of `loop`.
    TweenValue ValueAt(int loop, double local) const;
    void ValueInto(int loop, double local, TweenValue& out) const;

private:
    Tweener() noexcept : Tween(false) {}
    ~Tweener() override = default;
    void Startup() override;
    void ApplyAt(int loop, double fromLocal, double local, bool callbacks) override;
    void ResetFields() noexcept override;
    void Write(const TweenValue& v) const;
    void Read(TweenValue& v) const;
    float Progress(double local) const;
    Vector3 ShapeOffset(float t, float eased) const;
    void PathValue(float eased, Vector3& pos, int& waypoint) const;
    void BuildPath();
    // The common case in one step: a plain value inside its single loop, going
    // forward. False when the general path must run.
    bool AdvanceFast(double dt);
    bool MoveForwardFast(double to);

    friend class TweenManager;
    friend class Tween;

    ValueKind m_Kind = ValueKind::Float;
    TweenShape m_Shape = TweenShape::Plain;
    RotateMode m_RotateMode = RotateMode::Fast;
    bool m_From = false;
    bool m_FromRelative = false;
    bool m_Snapping = false;
    bool m_FadeOut = true;
    bool m_Fast = false;  // AdvanceFast applies (set when it starts)
    float m_InvDuration = 0;
    PathType m_PathType = PathType::Linear;
    PathMode m_PathMode = PathMode::Full3D;
    int m_Resolution = 10;
    int m_Vibrato = 10;
    int m_Jumps = 1;
    int m_Waypoint = -1;
    float m_Randomness = 90;
    float m_Elasticity = 1;
    float m_LookAhead = 0;
    TweenValue m_End, m_Param;  // m_Param: shake strength, punch, jump power
    Quaternion m_StartRotation;
    engine::ObjRef<engine::Object> m_Object;
    // Paths (capacity kept across reuse): the points, the samples' cumulative
    // lengths and the sample positions.
    std::vector<Vector3> m_Points;
    std::vector<Vector3> m_Samples;
    std::vector<float> m_Lengths;
    std::vector<int> m_SampleWaypoint;
};

class Sequence final : public Tween {
public:
    // Each returns the sequence; a null tween, a tween already in a sequence, a
    // killed one or the sequence itself is refused with a warning (the call
    // does nothing). A sequence that has started takes nothing more.
    Sequence& Append(Tween* t);
    Sequence& Join(Tween* t);  // at the start of the last appended or joined
    Sequence& Insert(float at, Tween* t);
    Sequence& Prepend(Tween* t);  // at 0, everything else moved later by its length
    Sequence& AppendCallback(Action a);
    Sequence& InsertCallback(float at, Action a);
    Sequence& PrependCallback(Action a);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);

    std::size_t childCount() const noexcept;

private:
    Sequence() noexcept : Tween(true) {}
    ~Sequence() override = default;
    void Startup() override;
    void ApplyAt(int loop, double fromLocal, double local, bool callbacks) override;
    void ResetFields() noexcept override;
    bool CanAdd(Tween* t, const char* what) const;
    void Place(float at, Tween* t);
    void Shift(float by);
    void Grow(float end) { if (end > m_Duration) m_Duration = end; }
    void KillChildren();

    friend class TweenManager;
    friend class Tween;

    struct Item {
        float at = 0;
        std::uint32_t order = 0;  // insertion order, for equal positions
        Tween* tween = nullptr;   // null: a callback
        Action callback;
    };
    std::vector<Item> m_Items;  // kept sorted by (at, order)
    float m_LastAppendAt = 0;
    std::uint32_t m_NextOrder = 0;
};

}  // namespace vanta::tween
