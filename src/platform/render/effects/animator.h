// The state-machine animator: plays the states of an AnimatorController, one
// state per layer, each layer applied after the one below it. A state plays its
// clip at the state's speed times the animator's speed; a looping clip repeats,
// any other holds its last frame. Time advances in Update with the scaled frame
// time while the animator is enabled; Advance moves it by hand.
#pragma once

#include <limits>
#include <string_view>
#include <vector>

#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::engine {

struct AnimatorStateInfo {
    int shortNameHash = 0;
    float normalizedTime = 0;  // whole loops in the integer part
    float length = 0;          // seconds of the clip
    float speed = 1;           // the state's own
    bool loop = false;
};

class Animator final : public Behaviour {
public:
    // Play's normalizedTime meaning "restart only when it is another state".
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    static int StringToHash(std::string_view name) noexcept { return AnimatorStringToHash(name); }

    AnimatorController* controller() const noexcept { return m_Controller.get(); }
    // Every layer starts its default state at once.
    void set_controller(AnimatorController* c);
    float speed() const noexcept { return m_Speed; }
    void set_speed(float s) noexcept { m_Speed = s; }
    int layerCount() const noexcept;

    // Plays the state on `layer`, or on every layer that has it when layer is -1,
    // from normalizedTime (a fraction of the clip; kKeepTime keeps a state that is
    // already playing where it is and starts another one from 0), and applies it at
    // once. An unknown state or layer logs a warning and changes nothing.
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime) {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
    bool HasState(int layer, int stateHash) const noexcept;
    // The layer's current state; an all-zero info for an unknown layer.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // Moves every layer on by dt seconds (times the speeds) and applies the result.
    void Advance(float dt);

    static void BindType(ComponentTypeBuilder<Animator>& b);

protected:
    void OnEnable() override;
    void Update() override;

private:
    struct LayerState {
        int state = -1;
        double time = 0;  // seconds of clip time since the state started
    };
    const AnimatorController::State* StateOf(std::size_t layer) const;
    void Sync();
    void Apply();

    ObjRef<AnimatorController> m_Controller;
    float m_Speed = 1;
    std::vector<LayerState> m_Layers;
    const AnimatorController* m_SyncedWith = nullptr;
};

// The plain clip player: one clip, played from its start.
class Animation final : public Behaviour {
public:
    AnimationClip* clip() const noexcept { return m_Clip.get(); }
    void set_clip(AnimationClip* c) noexcept { m_Clip = c; }
    bool playAutomatically() const noexcept { return m_PlayAutomatically; }
    void set_playAutomatically(bool v) noexcept { m_PlayAutomatically = v; }
    float speed() const noexcept { return m_Speed; }
    void set_speed(float s) noexcept { m_Speed = s; }

    // Starts the clip from its beginning and applies its first frame; false
    // without a clip.
    bool Play();
    // Stops where it is (the pose stays) and rewinds to the start.
    void Stop();
    // Playing until Stop; a clip that does not loop stops after its last frame.
    bool isPlaying() const noexcept { return m_Playing; }
    float time() const noexcept { return static_cast<float>(m_Time); }
    void Advance(float dt);

    static void BindType(ComponentTypeBuilder<Animation>& b);

protected:
    void OnEnable() override;
    void Update() override;

private:
    ObjRef<AnimationClip> m_Clip;
    bool m_PlayAutomatically = true;
    float m_Speed = 1;
    bool m_Playing = false;
    double m_Time = 0;
};

}  // namespace vanta::engine
