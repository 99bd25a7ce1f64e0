// The tween engine's home: pools of tweens and sequences, their per-frame
// update in the engine's update, late-update and fixed phases, and global
// control by target, id or over every tween.
//
// Killed tweens stay in the active list, inactive, until the current update or
// control pass is over; then they go back to their pool (recyclable) or are
// freed. A pooled tween keeps its storage, so a warm create-complete-recycle
// cycle allocates nothing.
//
// A tween whose engine target (SetTarget with an object, or the object a
// shortcut animates) was destroyed is killed at its next update.
#pragma once

#include <cstddef>
#include <exception>
#include <span>
#include <vector>

#include "platform/tween/tween.h"

namespace vanta::tween {

// Which tweens a control call means: every one, those whose target or id is
// `key`, or (with `id` too) those whose target is `key` and whose id is `id`.
struct TweenFilter {
    const TweenKey* key = nullptr;
    const TweenKey* id = nullptr;
    static TweenFilter All() { return {}; }
    static TweenFilter Of(const TweenKey& k) { return {&k, nullptr}; }
    static TweenFilter Of(const TweenKey& target, const TweenKey& id) { return {&target, &id}; }
    bool Matches(const Tween& t) const noexcept;
};

class TweenManager {
public:
    // What every new tween starts with; changing them changes later tweens only.
    static TweenDefaults& defaults() noexcept;

    // --- creating (each returns a playing tween, or a sequence) ---

    // A tweener driven by an accessor over an engine object and/or a context.
    static Tweener* To(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, TweenValue end,
                       float duration);
    // A tweener whose getter always answers `start` (restarts and relative ends
    // start from it again) and whose setter is `setter`.
    static Tweener* To(ActionOf<const TweenValue&> setter, ValueKind kind, TweenValue start, TweenValue end, float duration);
    static Tweener* ToFloat(ActionOf<float> setter, float start, float end, float duration);
    static Tweener* ToInt(ActionOf<int> setter, int start, int end, float duration);
    // Rotations: the accessor reads and writes quaternions; `end` is in Euler degrees.
    static Tweener* Rotate(TweenAccessor accessor, engine::Object* object, void* context, Vector3 end, float duration,
                           RotateMode mode);
    // Shakes and punches return to where they started. kind: Vector2 or Vector3.
    static Tweener* Shake(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, float duration,
                          Vector3 strength, int vibrato, float randomness, bool fadeOut);
    static Tweener* Punch(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, Vector3 punch,
                          float duration, int vibrato, float elasticity);
    // Jumps `jumps` arcs of `power` high (on y) while moving to `end`.
    static Tweener* Jump(TweenAccessor accessor, engine::Object* object, void* context, ValueKind kind, Vector3 end,
                         float power, int jumps, float duration);
    // Moves through the points (from where the target is) at constant speed.
    static Tweener* Path(TweenAccessor accessor, engine::Object* object, void* context, std::span<const Vector3> points,
                         float duration, PathType type, PathMode mode, int resolution);
    static Sequence* NewSequence();

    // --- global control (counts of tweens affected) ---
    static int Clear(bool destroy = false);  // kills every tween; destroy also empties the pools
    static int Complete(const TweenFilter& f, bool withCallbacks = false);
    static int Flip(const TweenFilter& f);
    static int Goto(const TweenFilter& f, float to, bool andPlay = false);
    static bool IsTweening(const TweenFilter& f);  // any such tween alive and playing
    static int Kill(const TweenFilter& f, bool complete = false);
    // Kills all but those whose target or id is one of `exclude`.
    static int KillAll(bool complete, std::span<const TweenKey> exclude);
    static int Pause(const TweenFilter& f);
    static int Play(const TweenFilter& f);
    static int PlayBackwards(const TweenFilter& f);
    static int PlayForward(const TweenFilter& f);
    static int Restart(const TweenFilter& f, bool includeDelay = true);
    static int Rewind(const TweenFilter& f, bool includeDelay = true);
    static int SmoothRewind(const TweenFilter& f);
    static int TogglePause(const TweenFilter& f);
    static int TotalPlayingTweens();
    static int TotalActiveTweens();
    static std::size_t PooledTweeners();
    static std::size_t PooledSequences();

    // Advances every tween of the update type; the engine's phase hooks call it
    // (installed by the first tween made). Public for tests and benchmarks.
    static void Update(UpdateType type, float deltaTime, float unscaledDeltaTime);

    // Callbacks run protected: a throwing one is logged and the tween goes on.
    static void RunCallback(const Action& a) noexcept;
    static void RunCallback(const ActionOf<int>& a, int value) noexcept;

    // Kills every tween, empties the pools, restores the defaults.
    static void ResetForTests();

private:
    friend class Tween;
    friend class Sequence;
    // An update or control pass; the outermost one compacts when it ends.
    struct Pass {
        Pass();
        ~Pass();
    };
    static bool KillTween(Tween* t);
    static Tweener* NewTweener(ValueKind kind, float duration);
    static void Activate(Tween* t);
    static void EnterLane(Tween* t);
    static bool EndInLane(std::size_t i);
    static void Compact();
    static void Recycle(Tween* t);
    static void ReportFailure(std::exception_ptr e) noexcept;
    template <class Op>
    static int ForEach(const TweenFilter& f, Op op);
};

}  // namespace vanta::tween
