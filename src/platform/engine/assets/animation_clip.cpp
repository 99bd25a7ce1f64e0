/*
 * Builds animation clips and animator controllers, samples curves at a time and looks up
 * controller states by hash. Both Create functions check all their input first, throw
 * ArgumentException on the first problem, and only then allocate the object, move the data in and
 * pass ownership on through Adopt. Evaluate relies on the strict key order that clip creation
 * enforces. FindState relies on the hashes that controller creation computes with
 * AnimatorStringToHash.
 */
#include "platform/engine/assets/animation_clip.h"

#include <cmath>
#include <set>

namespace vanta::engine {

const char* AnimatedPropertyName(AnimatedProperty p) noexcept {
    switch (p) {
        case AnimatedProperty::LocalPosition: return "localPosition";
        case AnimatedProperty::LocalEulerAngles: return "localEulerAngles";
        case AnimatedProperty::LocalScale: return "localScale";
        case AnimatedProperty::Color: return "color";
        case AnimatedProperty::Active: return "active";
    }
    return "?";
}

int AnimatedPropertyComponents(AnimatedProperty p) noexcept {
    switch (p) {
        case AnimatedProperty::Color: return 4;
        case AnimatedProperty::Active: return 1;
        default: return 3;
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    // Written as a negated comparison so that a NaN time also lands here and yields the first
    // value.
    if (!(time > keys.front().time)) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // First key after `time`.
    std::size_t lo = 0, hi = keys.size() - 1;
    // Keeps keys[lo].time <= time < keys[hi].time until the two are neighbours. With keys at 0, 1,
    // 2 and 4 and time 1.5, mid 1 raises lo to 1, mid 2 lowers hi to 2, and the result lies
    // halfway between those two values.
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (keys[mid].time <= time) lo = mid;
        else hi = mid;
    }
    const Keyframe& a = keys[lo];
    const Keyframe& b = keys[hi];
    const float span = b.time - a.time;
    return span > 0 ? a.value + (b.value - a.value) * ((time - a.time) / span) : b.value;
}

AnimationClip* AnimationClip::Create(std::string name, float length, bool loop, std::vector<AnimationCurve> curves) {
    // The negated test refuses NaN as well as negatives; a length of 0 is accepted.
    if (!(length >= 0) || !std::isfinite(length)) throw ArgumentException("The clip length must not be negative.", "length");
    for (const AnimationCurve& c : curves) {
        const std::string what = std::string("The ") + AnimatedPropertyName(c.property) + " curve";
        // Must come before the component check, because AnimatedPropertyComponents answers 3 for a
        // value outside the enum.
        if (static_cast<int>(c.property) > static_cast<int>(AnimatedProperty::Active))
            throw ArgumentException("A curve names an unknown property.", "curves");
        if (c.component < 0 || c.component >= AnimatedPropertyComponents(c.property))
            throw ArgumentException(what + " animates component " + std::to_string(c.component) + ", which it does not have.",
                                    "curves");
        if (c.keys.empty()) throw ArgumentException(what + " has no keys.", "curves");
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            if (!std::isfinite(c.keys[i].time) || !std::isfinite(c.keys[i].value))
                throw ArgumentException(what + " has a key that is not a finite number.", "curves");
            // Strictly increasing, so two keys at the same time are refused too.
            if (i > 0 && !(c.keys[i].time > c.keys[i - 1].time))
                throw ArgumentException(what + " has keys out of time order.", "curves");
        }
    }
    std::unique_ptr<AnimationClip> clip(new AnimationClip());
    clip->m_Length = length;
    clip->m_Loop = loop;
    clip->m_Curves = std::move(curves);
    clip->set_name(std::move(name));
    return Adopt(std::move(clip));
}

// Bitwise CRC-32, low bit first. The result is the same 32 bits seen as a signed int, so negative
// hashes are normal.
int AnimatorStringToHash(std::string_view name) noexcept {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char ch : name) {
        crc ^= ch;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return static_cast<int>(~crc);
}

AnimatorController* AnimatorController::Create(std::string name, std::vector<Layer> layers) {
    for (Layer& l : layers) {
        if (l.states.empty()) throw ArgumentException("Layer '" + l.name + "' has no states.", "layers");
        if (l.defaultState < 0 || l.defaultState >= static_cast<int>(l.states.size()))
            throw ArgumentException("Layer '" + l.name + "' has no state " + std::to_string(l.defaultState) + ".", "layers");
        // One set per layer: the same state name may appear in different layers. Uniqueness is
        // tested on the hash because FindState searches by nothing else.
        std::set<int> hashes;
        for (State& s : l.states) {
            if (!std::isfinite(s.speed)) throw ArgumentException("State '" + s.name + "' has a speed that is not finite.", "layers");
            // Overwrites whatever hash the caller supplied, so it always matches the name.
            s.hash = AnimatorStringToHash(s.name);
            if (!hashes.insert(s.hash).second)
                throw ArgumentException("Layer '" + l.name + "' has two states named '" + s.name + "'.", "layers");
        }
    }
    std::unique_ptr<AnimatorController> c(new AnimatorController());
    c->m_Layers = std::move(layers);
    c->set_name(std::move(name));
    return Adopt(std::move(c));
}

int AnimatorController::FindState(int layer, int hash) const noexcept {
    // A layer out of range gives the same -1 as an unknown hash.
    if (layer < 0 || layer >= static_cast<int>(m_Layers.size())) return -1;
    const auto& states = m_Layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash) return static_cast<int>(i);
    return -1;
}

// A clip used by several states is added once for each of them, so receivers must accept
// duplicates.
void AnimatorController::CollectReferences(std::vector<Object*>& out) const {
    for (const Layer& l : m_Layers)
        for (const State& s : l.states)
            if (AnimationClip* c = s.clip.get()) out.push_back(c);
}

}  // namespace vanta::engine
