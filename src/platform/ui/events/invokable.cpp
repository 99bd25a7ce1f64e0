/*
 * Keeps one table, shared by the whole program, from method name to a callable that acts on an
 * engine object. The table starts with two built-in entries and grows through Register. Find hands
 * out an entry by name, and ArgumentFits tells whether a text suits the entry's argument kind;
 * that check belongs before the call, because the built-in callables do not validate their text.
 */
#include "platform/ui/events/invokable.h"

#include <charconv>
#include <map>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::ui {

namespace {

using MethodTable = std::map<std::string, InvokableMethods::Method, std::less<>>;
MethodTable BuiltIns();

// The engine's own methods are there before any library adds more.
MethodTable& Table() {
    // Built on the first call, so a Register made during another file's static initialisation
    // still finds the built-ins in place.
    static MethodTable t = BuiltIns();
    return t;
}

// Takes the object itself or a component on it; a null target fails both casts and gives null.
engine::SceneObject* ObjectOf(engine::Object* target) {
    if (auto* o = dynamic_cast<engine::SceneObject*>(target)) return o;
    if (auto* c = dynamic_cast<engine::Component*>(target)) return c->sceneObject();
    return nullptr;
}

MethodTable BuiltIns() {
    MethodTable t;
    auto add = [&t](InvokableMethods::Method m) {
        // The key is a copy of its own, because the method is moved into the table together with
        // its name.
        std::string name = m.name;
        t.emplace(std::move(name), std::move(m));
    };
    add({"SceneObject.SetActive", InvokableMethods::Argument::Bool,
                                [](engine::Object* t, const std::string& a) {
                                    engine::SceneObject* o = ObjectOf(t);
                                    if (!o) return false;
                                    // Text other than "true" switches the object off, "True"
                                    // included.
                                    o->SetActive(a == "true");
                                    return true;
                                }});
    add({"Behaviour.enabled", InvokableMethods::Argument::Bool,
                                [](engine::Object* t, const std::string& a) {
                                    auto* b = dynamic_cast<engine::Behaviour*>(t);
                                    if (!b) return false;
                                    b->set_enabled(a == "true");
                                    return true;
                                }});
    return t;
}

}  // namespace

void InvokableMethods::Register(Method m) {
    std::string name = m.name;
    // Overwrites the entry in place, so a pointer Find returned earlier stays valid and sees the
    // new method.
    Table().insert_or_assign(std::move(name), std::move(m));
}

const InvokableMethods::Method* InvokableMethods::Find(std::string_view name) {
    auto it = Table().find(name);
    return it == Table().end() ? nullptr : &it->second;
}

std::vector<std::string> InvokableMethods::Names() {
    std::vector<std::string> out;
    for (const auto& [name, m] : Table()) out.push_back(name);
    return out;
}

bool InvokableMethods::ArgumentFits(Argument kind, const std::string& text) {
    switch (kind) {
        case Argument::None: return text.empty();
        case Argument::Bool: return text == "true" || text == "false";
        case Argument::Int: {
            int v = 0;
            // Parsing must use up the whole text: "12px" stops after 12 and is refused, as are "
            // 12", "+12" and a number too large for int.
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            return ec == std::errc() && p == text.data() + text.size() && !text.empty();
        }
        case Argument::Float: {
            float v = 0;
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            return ec == std::errc() && p == text.data() + text.size() && !text.empty();
        }
        case Argument::String: return true;
    }
    return false;
}

}  // namespace vanta::ui
