// Animation clips: keyframed curves on a scene object and its children (local
// position, local Euler angles, local scale, a colour, the active flag), and
// animator controllers: named states of clips on layers, which the animator plays.
// Curves interpolate linearly between keys and hold the first and last values
// outside them; the active flag is on where its curve is 0.5 or more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta::engine {

enum class AnimatedProperty : std::uint8_t { LocalPosition, LocalEulerAngles, LocalScale, Color, Active };

// "localPosition", "localEulerAngles", "localScale", "color", "active".
const char* AnimatedPropertyName(AnimatedProperty p) noexcept;
// Components a property has: 3, 3, 3, 4, 1.
int AnimatedPropertyComponents(AnimatedProperty p) noexcept;

struct Keyframe {
    float time = 0;
    float value = 0;
};

struct AnimationCurve {
    // Path from the animated object to the target ("" the object itself, "Arm/Hand" a descendant).
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    int component = 0;  // x, y, z / r, g, b, a
    std::vector<Keyframe> keys;

    float Evaluate(float time) const;
};

class AnimationClip final : public Asset {
public:
    // Throws ArgumentException for a negative or non-finite length, a curve with no
    // keys, keys out of time order or not finite, or a component the property lacks.
    static AnimationClip* Create(std::string name, float length, bool loop, std::vector<AnimationCurve> curves);

    float length() const noexcept { return m_Length; }
    bool isLooping() const noexcept { return m_Loop; }
    const std::vector<AnimationCurve>& curves() const noexcept { return m_Curves; }

private:
    AnimationClip() = default;
    float m_Length = 0;
    bool m_Loop = false;
    std::vector<AnimationCurve> m_Curves;
};

// The hash scripts and data name animator states by (CRC-32 of the UTF-8 name).
int AnimatorStringToHash(std::string_view name) noexcept;

class AnimatorController final : public Asset {
public:
    struct State {
        std::string name;
        ObjRef<AnimationClip> clip;  // may be empty: the state animates nothing
        float speed = 1;
        int hash = 0;  // filled by Create
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        int defaultState = 0;  // index into states
    };

    // Throws ArgumentException for a layer without states, a default state out of
    // range, a state name used twice in a layer, or a non-finite speed.
    static AnimatorController* Create(std::string name, std::vector<Layer> layers);

    const std::vector<Layer>& layers() const noexcept { return m_Layers; }
    // Index of the state with this hash in the layer, -1 when none.
    int FindState(int layer, int hash) const noexcept;
    void CollectReferences(std::vector<Object*>& out) const override;

private:
    AnimatorController() = default;
    std::vector<Layer> m_Layers;
};

}  // namespace vanta::engine
