/*
 * Evaluates a clip's curves at one time and writes the results to a scene object and its
 * descendants. ClipTime first maps elapsed time into the clip; SampleClip then groups curves by
 * path and property, reads the current value, replaces the animated components and writes the
 * whole value back.
 */
#include "platform/render/effects/clip_sampler.h"

#include <cmath>

#include "platform/engine/objects/transform.h"
#include "platform/render/effects/color_target.h"

namespace vanta::engine {

namespace {

// Returns the first match in component order, so with two colour targets on one object only the
// first is animated. ColorTarget is a separate interface, hence the dynamic_cast.
ColorTarget* ColorTargetOf(SceneObject& o) {
    for (int i = 0, n = o.componentCount(); i < n; ++i)
        if (auto* t = dynamic_cast<ColorTarget*>(o.GetComponentAt(i))) return t;
    return nullptr;
}

// Any index other than 0, 1 or 2 selects w.
float& At(Vector4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }

}  // namespace

// For a looping 2 s clip, 5 gives 1 and -0.5 gives 1.5, since fmod keeps the sign and the length
// is added back. Exactly 2 wraps to 0, whereas a clip that does not loop holds 2. A length of zero
// returns early, as fmod by zero is NaN.
float ClipTime(const AnimationClip& clip, double elapsed) {
    const double len = clip.length();
    if (len <= 0) return 0;
    if (clip.isLooping()) {
        double t = std::fmod(elapsed, len);
        if (t < 0) t += len;
        return static_cast<float>(t);
    }
    return static_cast<float>(elapsed < 0 ? 0 : (elapsed > len ? len : elapsed));
}

void SampleClip(const AnimationClip& clip, SceneObject& root, float time) {
    const auto& curves = clip.curves();
    // Curves of one property on one target are applied together (one read, one
    // write), so a rotation animated on all three axes never goes through Euler
    // angles read back from the quaternion.
    std::vector<bool> done(curves.size(), false);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (done[i]) continue;
        const AnimationCurve& c = curves[i];
        SceneObject* target = &root;
        if (!c.path.empty()) {
            Transform* t = root.transform()->Find(c.path);
            target = t ? t->sceneObject() : nullptr;
        }
        // Starts from the current value so that components without a curve survive: a lone y curve
        // giving 5 turns position (1,2,3) into (1,5,3).
        Vector4 v;
        Transform* tr = target ? target->transform() : nullptr;
        ColorTarget* ct = nullptr;
        if (target) {
            switch (c.property) {
                case AnimatedProperty::LocalPosition: v = Vector4(tr->localPosition()); break;
                case AnimatedProperty::LocalEulerAngles: v = Vector4(tr->localEulerAngles()); break;
                case AnimatedProperty::LocalScale: v = Vector4(tr->localScale()); break;
                case AnimatedProperty::Color: {
                    ct = ColorTargetOf(*target);
                    if (ct) {
                        Color col = ct->color();
                        v = Vector4(col.r, col.g, col.b, col.a);
                    }
                    break;
                }
                case AnimatedProperty::Active: v.x = target->activeSelf() ? 1.0f : 0.0f; break;
            }
        }
        // Runs even without a target, marking the whole group done so that its path is not looked
        // up again. If two curves drive the same component, the later one in the list wins.
        for (std::size_t j = i; j < curves.size(); ++j) {
            if (done[j] || curves[j].property != c.property || curves[j].path != c.path) continue;
            done[j] = true;
            At(v, curves[j].component) = curves[j].Evaluate(time);
        }
        if (!target) continue;
        switch (c.property) {
            case AnimatedProperty::LocalPosition: tr->set_localPosition({v.x, v.y, v.z}); break;
            case AnimatedProperty::LocalEulerAngles: tr->set_localEulerAngles({v.x, v.y, v.z}); break;
            case AnimatedProperty::LocalScale: tr->set_localScale({v.x, v.y, v.z}); break;
            case AnimatedProperty::Color:
                if (ct) ct->set_color(Color(v.x, v.y, v.z, v.w));
                break;
            case AnimatedProperty::Active: {
                const bool on = v.x >= 0.5f;
                // SetActive is called only on a real change, so sampling every frame does not
                // repeat it.
                if (target->activeSelf() != on) target->SetActive(on);
                break;
            }
        }
    }
}

}  // namespace vanta::engine
