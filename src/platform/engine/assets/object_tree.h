// Scene object trees as data: the stored form of templates and scenes.
//
// A StoredTree lists its nodes parents first (each node names the index of its
// parent, -1 for a root). Every node carries its name, active flag, render layer,
// tag and components; component 0 is the transform. Components are stored by
// their registered type name with their authored fields by name (the component
// type registry of component_type.h is the one description of both), so the
// values are generic: flags, integers, numbers, strings, number lists,
// references and lists of strings or references. Values take the field's kind when the tree is built.
//
// References name what they point at: a node of the same tree (and optionally
// one of its components), a stored asset (by bundle, name and type), a built-in
// resource (by path and type) or a shader (by name).
//
// The binary form is in docs/bundle-format.md ("Object trees").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/objects/object.h"

namespace vanta::engine {

class SceneObject;
class Scene;
class ByteReader;
class ByteWriter;

struct StoredRef {
    enum class Kind : std::uint8_t { None = 0, Tree = 1, Asset = 2, Resource = 3, Shader = 4 };
    Kind kind = Kind::None;
    // Tree: node index and component selector: "" = the scene object, "#k" = the
    // component at index k (0 = the transform), a type name = the first component
    // of that registered type (or a type derived from it).
    std::uint32_t node = 0;
    std::string component;
    // Asset: bundle name, "" for the bundle that holds the tree.
    std::string bundle;
    // Asset: object name; Resource: resource path; Shader: shader name.
    std::string name;
    // Asset / Resource: wanted type name ("" = the first object of that name).
    std::string type;

    friend bool operator==(const StoredRef&, const StoredRef&) = default;
};

struct StoredValue {
    enum class Kind : std::uint8_t { Null = 0, Bool = 1, Int = 2, Float = 3, String = 4, Floats = 5, Ref = 6, List = 7 };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double number = 0;
    std::string text;
    std::vector<float> floats;
    StoredRef ref;
    // List: strings, references and nulls (no nested lists).
    std::vector<StoredValue> items;

    static StoredValue Bool(bool v) {
        StoredValue s;
        s.kind = Kind::Bool;
        s.boolean = v;
        return s;
    }
    static StoredValue Int(std::int64_t v) {
        StoredValue s;
        s.kind = Kind::Int;
        s.integer = v;
        return s;
    }
    static StoredValue Float(double v) {
        StoredValue s;
        s.kind = Kind::Float;
        s.number = v;
        return s;
    }
    static StoredValue String(std::string v) {
        StoredValue s;
        s.kind = Kind::String;
        s.text = std::move(v);
        return s;
    }
    static StoredValue Floats(std::vector<float> v) {
        StoredValue s;
        s.kind = Kind::Floats;
        s.floats = std::move(v);
        return s;
    }
    static StoredValue Reference(StoredRef r) {
        StoredValue s;
        s.kind = r.kind == StoredRef::Kind::None ? Kind::Null : Kind::Ref;
        s.ref = std::move(r);
        return s;
    }

    static StoredValue List(std::vector<StoredValue> v) {
        StoredValue s;
        s.kind = Kind::List;
        s.items = std::move(v);
        return s;
    }

    friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

struct StoredComponent {
    std::string type;
    std::vector<std::pair<std::string, StoredValue>> fields;

    friend bool operator==(const StoredComponent&, const StoredComponent&) = default;
};

struct StoredNode {
    std::string name;
    bool active = true;
    std::int32_t layer = 0;
    std::string tag = "Untagged";
    std::int32_t parent = -1;
    std::vector<StoredComponent> components;  // [0] is the transform

    friend bool operator==(const StoredNode&, const StoredNode&) = default;
};

struct StoredTree {
    std::vector<StoredNode> nodes;

    std::size_t rootCount() const noexcept;
    friend bool operator==(const StoredTree&, const StoredTree&) = default;
};

// Binary form. Decoding checks the structure (parents before children, valid
// reference targets, at least a transform per node) and throws FormatException
// naming `what` for anything else.
void WriteTree(class ByteWriter& w, const StoredTree& tree);
StoredTree ReadTree(class ByteReader& r);
std::vector<std::uint8_t> EncodeTree(const StoredTree& tree);
StoredTree DecodeTree(std::span<const std::uint8_t> bytes, const std::string& what);

// Resolves references that leave the tree (assets, resources, shaders).
class StoredRefResolver {
public:
    virtual ~StoredRefResolver() = default;
    // Null when the target cannot be found (the field is then left null).
    virtual Object* Resolve(const StoredRef& ref) = 0;
};

// Builds the tree as detached scene objects (no lifecycle runs) and returns its
// roots in order. Unknown component types and values that do not fit their
// field are a FormatException naming `what`, the object and the field; nothing
// of the tree is left behind then. Fields the type does not have are skipped
// with a warning.
std::vector<SceneObject*> BuildTree(const StoredTree& tree, StoredRefResolver* resolver, const std::string& what);

// The stored form of live objects. `owner` names the bundle the result will be
// stored in: references to objects loaded from it are written without a bundle
// name. Objects the tree cannot name (neither in the tree, nor a stored asset,
// nor a shader) are an InvalidOperationException naming the field.
StoredTree CaptureTree(const SceneObject& root, const std::string& owner = {});
StoredTree CaptureScene(const Scene& scene, const std::string& owner = {});

// One reference in its binary form, shared by object trees and object bodies.
// Inside a tree (inTree) a reference is never empty (empty ones are null values)
// and may point at a node; in an object body it may be empty but has no tree to
// point into. Either misfit reads as an unknown reference kind.
void WriteStoredRef(ByteWriter& w, const StoredRef& r);
StoredRef ReadStoredRef(ByteReader& r, bool inTree);

}  // namespace vanta::engine
