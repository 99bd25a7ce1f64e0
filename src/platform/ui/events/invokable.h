// The methods an authored event-trigger call may name: a fixed, registered set
// (a template can name nothing else), each with no argument or one constant
// argument given as text. Libraries add theirs when their types register.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/object.h"

namespace vanta::ui {

class InvokableMethods {
public:
    enum class Argument { None, Bool, Int, Float, String };
    struct Method {
        std::string name;  // "Type.member", e.g. "SceneObject.SetActive"
        Argument argument = Argument::None;
        // Runs on the target with the argument already checked against `argument`.
        // Returns false when the target is not of the method's type.
        std::function<bool(engine::Object* target, const std::string& argument)> call;
    };

    // A second method of the same name replaces the first.
    static void Register(Method m);
    static const Method* Find(std::string_view name);
    static std::vector<std::string> Names();
    // Whether `text` is a valid argument of that kind ("" for None; "true"/"false"
    // for Bool; a whole or decimal number).
    static bool ArgumentFits(Argument kind, const std::string& text);
};

}  // namespace vanta::ui
