/*
 * Plays animation clips on a scene object in two ways: Animator runs one controller state per
 * layer, Animation runs a single clip. Both add scaled frame time to a clock held in seconds, turn
 * it into a time inside the clip with ClipTime and write the pose with SampleClip. Animator's
 * layer list mirrors its controller, so Sync runs before the list is advanced or changed, and
 * Apply then poses the object from it.
 */
#include "platform/render/effects/animator.h"

#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "platform/render/effects/clip_sampler.h"

namespace vanta::engine {

// ---- Animator ----

int Animator::layerCount() const noexcept {
    const AnimatorController* c = m_Controller.get();
    return c ? static_cast<int>(c->layers().size()) : 0;
}

// Clearing m_SyncedWith makes Sync start over even when the same controller is assigned again.
void Animator::set_controller(AnimatorController* c) {
    m_Controller = c;
    m_SyncedWith = nullptr;
    Sync();
    Apply();
}

// Layer states follow the controller; a new (or reassigned) controller starts
// every layer at its default state.
void Animator::Sync() {
    const AnimatorController* c = m_Controller.get();
    // The size test matters when the controller becomes null: set_controller has cleared
    // m_SyncedWith, so the pointers match, but two old layers against a count of 0 still lead to
    // the clear below.
    if (c == m_SyncedWith && m_Layers.size() == static_cast<std::size_t>(layerCount())) return;
    m_SyncedWith = c;
    m_Layers.clear();
    if (!c) return;
    for (const auto& l : c->layers()) m_Layers.push_back({l.defaultState, 0});
}

// Null when there is no controller, the layer is out of range or its state is negative, meaning
// none. It does not call Sync, so it sees the layers as last synced.
const AnimatorController::State* Animator::StateOf(std::size_t layer) const {
    const AnimatorController* c = m_Controller.get();
    if (!c || layer >= m_Layers.size() || m_Layers[layer].state < 0) return nullptr;
    return &c->layers()[layer].states[static_cast<std::size_t>(m_Layers[layer].state)];
}

bool Animator::HasState(int layer, int stateHash) const noexcept {
    const AnimatorController* c = m_Controller.get();
    return c && c->FindState(layer, stateHash) >= 0;
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
    Sync();
    const AnimatorController* c = m_Controller.get();
    if (!c) {
        Log::Warning("Animator on '" + name() + "' has no controller; cannot play a state.");
        return;
    }
    if (layer < -1 || layer >= layerCount()) {
        Log::Warning("Animator on '" + name() + "' has no layer " + std::to_string(layer) + ".");
        return;
    }
    bool found = false;
    // Layer -1 visits every layer, any other value just that one. Layers lacking the state are
    // passed over and keep what they play.
    for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? layerCount() : layer + 1); ++l) {
        const int s = c->FindState(l, stateHash);
        if (s < 0) continue;
        found = true;
        LayerState& ls = m_Layers[static_cast<std::size_t>(l)];
        const bool same = ls.state == s;
        ls.state = s;
        const AnimationClip* clip = StateOf(static_cast<std::size_t>(l))->clip.get();
        // kKeepTime is minus infinity, so it must be tested before isfinite, which would send it
        // to the restart branch with NaN and plus infinity.
        if (normalizedTime == kKeepTime) {
            if (!same) ls.time = 0;
        } else if (std::isfinite(normalizedTime)) {
            // A fraction of the clip: 0.25 of a 2 s clip is 0.5 s. Values above 1 are kept, and
            // ClipTime wraps or holds them when sampling.
            ls.time = static_cast<double>(normalizedTime) * (clip ? clip->length() : 0.0f);
        } else {
            ls.time = 0;
        }
    }
    if (!found) {
        Log::Warning("Animator on '" + name() + "' has no state with hash " + std::to_string(stateHash) + ".");
        return;
    }
    Apply();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0) return info;
    const AnimatorController::State* s = StateOf(static_cast<std::size_t>(layer));
    if (!s) return info;
    info.shortNameHash = s->hash;
    info.speed = s->speed;
    if (const AnimationClip* clip = s->clip.get()) {
        info.length = clip->length();
        info.loop = clip->isLooping();
        const double t = m_Layers[static_cast<std::size_t>(layer)].time;
        // The clock is not clamped, so a 2 s clip that has run for 3 s reports 1.5 whether or not
        // it loops. A clip of zero length reports 1, avoiding a division by zero.
        info.normalizedTime = info.length > 0 ? static_cast<float>(t / info.length) : 1.0f;
    }
    return info;
}

// With dt 0.1, animator speed 2 and state speed 0.5, a layer moves 0.1 s. The pose is written even
// when the speeds leave the clocks still.
void Animator::Advance(float dt) {
    Sync();
    if (!(std::isfinite(dt))) return;
    for (std::size_t l = 0; l < m_Layers.size(); ++l)
        if (const AnimatorController::State* s = StateOf(l))
            m_Layers[l].time += static_cast<double>(dt) * m_Speed * s->speed;
    Apply();
}

// Goes from layer 0 up, so where two layers animate the same property the higher one overwrites
// the lower. Layers without a state or clip write nothing.
void Animator::Apply() {
    SceneObject* o = sceneObject();
    for (std::size_t l = 0; l < m_Layers.size() && o; ++l) {
        const AnimatorController::State* s = StateOf(l);
        const AnimationClip* clip = s ? s->clip.get() : nullptr;
        if (clip) SampleClip(*clip, *o, ClipTime(*clip, m_Layers[l].time));
    }
}

// With an unchanged controller Sync keeps the clocks, so a re-enabled animator carries on from
// where it was.
void Animator::OnEnable() {
    Sync();
    Apply();
}

void Animator::Update() { Advance(Time::deltaTime()); }

// The controller is bound as a plain member, bypassing set_controller; the pointer comparison in
// Sync picks up such a change.
void Animator::BindType(ComponentTypeBuilder<Animator>& b) {
    b.Name("Animator").Base<Behaviour>().Field("controller", &Animator::m_Controller).Field("speed", &Animator::m_Speed);
}

// ---- Animation ----

bool Animation::Play() {
    if (!m_Clip.get()) return false;
    m_Playing = true;
    m_Time = 0;
    SampleClip(*m_Clip.get(), *sceneObject(), 0);
    return true;
}

void Animation::Stop() {
    m_Playing = false;
    m_Time = 0;
}

void Animation::Advance(float dt) {
    AnimationClip* clip = m_Clip.get();
    if (!m_Playing || !clip || !std::isfinite(dt)) return;
    m_Time += static_cast<double>(dt) * m_Speed;
    SampleClip(*clip, *sceneObject(), ClipTime(*clip, m_Time));
    // Tested after sampling so that the end pose is written first: a 1 s clip stepped from 0.95 by
    // 0.1 is sampled at 1 and then stops. A negative speed ends below 0 in the same way.
    if (!clip->isLooping() && (m_Time >= clip->length() || m_Time < 0)) m_Playing = false;
}

void Animation::OnEnable() {
    // A clip still playing when the component was disabled continues; one that has finished or
    // been stopped starts again from 0.
    if (m_PlayAutomatically && !m_Playing) Play();
}

void Animation::Update() { Advance(Time::deltaTime()); }

void Animation::BindType(ComponentTypeBuilder<Animation>& b) {
    b.Name("Animation")
        .Base<Behaviour>()
        .Field("clip", &Animation::m_Clip)
        .Field("playAutomatically", &Animation::m_PlayAutomatically)
        .Field("speed", &Animation::m_Speed);
}

}  // namespace vanta::engine
