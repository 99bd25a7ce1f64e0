/*
 * Renders a scene or a single object tree as indented text. Each object gives one line with its
 * name, its unusual settings and its component types, optionally followed by one line per
 * component field, and then its children one level deeper. The recursion appends to a single
 * string, and field values are turned into text according to their kind.
 */
#include "platform/engine/scene/scene_dump.h"

#include <cstdio>

#include "platform/engine/objects/component_type.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

namespace {

// %g keeps six significant digits and drops trailing zeros: 0.5 gives 0.5, 2 gives 2 and 1234567
// gives 1.23457e+06. Values that differ only beyond that look the same in a dump.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// Escapes quotes, backslashes and newlines, so a value stays on one line and its end is
// unambiguous. Other characters pass through unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The variant's index is used directly as the FieldKind, so the enumerators must keep the order of
// the variant's alternatives; on a mismatch std::get throws. An index without a case falls through
// to the question mark.
std::string ValueText(const FieldValue& v) {
    switch (static_cast<FieldKind>(v.index())) {
        case FieldKind::Bool: return std::get<bool>(v) ? "true" : "false";
        case FieldKind::Int: return std::to_string(std::get<int>(v));
        case FieldKind::Float: return Num(std::get<float>(v));
        case FieldKind::String: return Quote(std::get<std::string>(v));
        case FieldKind::Vector2: {
            auto p = std::get<Vector2>(v);
            return "(" + Num(p.x) + ", " + Num(p.y) + ")";
        }
        case FieldKind::Vector3: {
            auto p = std::get<Vector3>(v);
            return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ")";
        }
        case FieldKind::Vector4: {
            auto p = std::get<Vector4>(v);
            return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ", " + Num(p.w) + ")";
        }
        case FieldKind::Quaternion: {
            auto p = std::get<Quaternion>(v);
            return "(" + Num(p.x) + ", " + Num(p.y) + ", " + Num(p.z) + ", " + Num(p.w) + ")";
        }
        case FieldKind::Color: {
            auto c = std::get<Color>(v);
            return "RGBA(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")";
        }
        case FieldKind::Rect: {
            auto r = std::get<Rect>(v);
            return "(x:" + Num(r.x) + ", y:" + Num(r.y) + ", width:" + Num(r.width) + ", height:" + Num(r.height) + ")";
        }
        case FieldKind::ObjectRef: {
            Object* o = std::get<Object*>(v);
            return o ? Quote(o->name()) : "null";
        }
        case FieldKind::StringList: {
            std::string out = "[";
            // A length above 1 means something already follows the opening bracket, so the first
            // item gets no comma: a and b give ["a", "b"].
            for (const std::string& t : std::get<std::vector<std::string>>(v)) out += (out.size() > 1 ? ", " : "") + Quote(t);
            return out + "]";
        }
        case FieldKind::ObjectRefList: {
            std::string out = "[";
            // Null references are printed too, so items keep their positions in the list.
            for (Object* o : std::get<std::vector<Object*>>(v)) out += (out.size() > 1 ? ", " : "") + (o ? Quote(o->name()) : "null");
            return out + "]";
        }
    }
    return "?";
}

// A component without a registered type falls back to the typeid name, whose spelling depends on
// the compiler.
std::string TypeName(const Component& c) {
    const ComponentType* t = ComponentTypes::TypeOf(c);
    return t ? t->name() : typeid(c).name();
}

// Appends one object and then its subtree, parent before children and children in sibling order.
// Recursion goes as deep as the hierarchy.
void Dump(const SceneObject& o, int depth, const DumpOptions& opt, std::string& out) {
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    out += indent + o.name();
    // Tests the object's own flag, so an active child under an inactive parent carries no mark.
    // Layer 0 and the Untagged tag are left out as well.
    if (!o.activeSelf()) out += " [inactive]";
    if (o.layer() != 0) out += " [layer " + std::to_string(o.layer()) + "]";
    if (o.tag() != "Untagged") out += " [tag " + o.tag() + "]";
    out += ":";
    for (int i = 0; i < o.componentCount(); ++i) {
        const Component& c = *o.GetComponentAt(i);
        out += i == 0 ? " " : ", ";
        out += TypeName(c);
        if (auto* b = dynamic_cast<const Behaviour*>(&c); b && !b->enabled()) out += "(disabled)";
    }
    out += "\n";
    if (opt.fields) {
        for (int i = 0; i < o.componentCount(); ++i) {
            const Component& c = *o.GetComponentAt(i);
            // Relies on the transform being the component at index 0.
            if (i == 0 && !opt.includeTransformFields) continue;
            std::string cname = TypeName(c);
            for (const ComponentType* t : ComponentTypes::TypesOf(c)) {
                for (const FieldInfo& f : t->fields()) {
                    // Only a Behaviour has its enabled state in the header line; a field of that
                    // name on another component is still printed.
                    if (f.name == "enabled" && dynamic_cast<const Behaviour*>(&c)) continue;  // shown above
                    // Fields sit four spaces further in than their object: at depth 1 the object
                    // starts after two spaces and its fields after six.
                    out += indent + "    " + cname + "." + f.name + " = " + ValueText(f.get(c)) + "\n";
                }
            }
        }
    }
    for (Transform* child : o.transform()->children()) Dump(*child->sceneObject(), depth + 1, opt, out);
}

}  // namespace

// The given object is printed at depth 0 even when it has a parent.
std::string DumpTree(const SceneObject& root, const DumpOptions& options) {
    std::string out;
    Dump(root, 0, options, out);
    return out;
}

// Roots follow one another without a separator, and a scene without roots gives an empty string.
std::string DumpScene(const Scene& scene, const DumpOptions& options) {
    std::string out;
    for (SceneObject* o : scene.GetRootObjects()) Dump(*o, 0, options, out);
    return out;
}

}  // namespace vanta::engine
