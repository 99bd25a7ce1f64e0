// Applies a clip's curves at a time to a scene object and its descendants.
#pragma once

#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

// `time` in seconds of the clip (callers wrap or clamp it). Curves whose path
// names no descendant are skipped; a colour curve on an object without a
// ColorTarget does nothing.
void SampleClip(const AnimationClip& clip, SceneObject& root, float time);

// Time inside the clip for a time since its start: wrapped for a looping clip,
// held at the ends otherwise.
float ClipTime(const AnimationClip& clip, double elapsed);

}  // namespace vanta::engine
