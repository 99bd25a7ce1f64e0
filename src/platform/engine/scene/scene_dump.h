// Text dump of scene trees for debugging and tests. One line per object, two
// spaces of indent per level:
//   Name [inactive] [layer 5] [tag Player]: Transform, Image(disabled), Text
// With fields, each registered field follows its component on its own line:
//   Name: Transform, Text
//       Text.text = "Hello"
#pragma once

#include <string>

namespace vanta::engine {

class Scene;
class SceneObject;

struct DumpOptions {
    bool fields = false;
    bool includeTransformFields = false;
};

std::string DumpTree(const SceneObject& root, const DumpOptions& options = {});
// Every root of the scene in order.
std::string DumpScene(const Scene& scene, const DumpOptions& options = {});

}  // namespace vanta::engine
