/*
 * Turns scene object trees into plain data and back, and that data into bytes and back. Capturing
 * goes from live objects to a StoredTree and then through WriteTree; loading goes through ReadTree
 * and then BuildTree, which makes detached objects. Both live directions work in two passes, first
 * the nodes and components, then the field values, because a field may refer to a node that comes
 * later. Parents stand before their children throughout, and a node's position in the list is its
 * identity in references. The writers and readers of values and references must agree byte for
 * byte, so they have to change together.
 */
#include "platform/engine/assets/object_tree.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

namespace {

// No field value needs more numbers than a matrix.
constexpr std::uint32_t kMaxFloats = 16;
// A bound on authored lists, so a damaged count cannot ask for gigabytes.
constexpr std::uint32_t kMaxItems = 65536;

// Writes one kind byte and then only the payload of that kind. The limits are checked here as well
// as in ReadValue, so a value that could not be read back is refused while it is being stored.
void WriteValue(ByteWriter& w, const StoredValue& v) {
    StoredValue::Kind kind = v.kind;
    // ReadStoredRef refuses an empty reference inside a tree, so a Ref value with nothing in it
    // has to go out as a null value.
    if (kind == StoredValue::Kind::Ref && v.ref.kind == StoredRef::Kind::None) kind = StoredValue::Kind::Null;
    w.U8(static_cast<std::uint8_t>(kind));
    switch (kind) {
        case StoredValue::Kind::Null: break;
        case StoredValue::Kind::Bool: w.Bool(v.boolean); break;
        case StoredValue::Kind::Int: w.I64(v.integer); break;
        case StoredValue::Kind::Float: w.F64(v.number); break;
        case StoredValue::Kind::String: w.Str(v.text); break;
        case StoredValue::Kind::Floats:
            if (v.floats.size() > kMaxFloats) throw ArgumentException("A stored value holds at most 16 numbers.", "value");
            w.U32(static_cast<std::uint32_t>(v.floats.size()));
            for (float f : v.floats) w.F32(f);
            break;
        case StoredValue::Kind::Ref: WriteStoredRef(w, v.ref); break;
        case StoredValue::Kind::List:
            if (v.items.size() > kMaxItems) throw ArgumentException("A stored list holds at most 65536 items.", "value");
            w.U32(static_cast<std::uint32_t>(v.items.size()));
            for (const StoredValue& item : v.items) {
                // ReadValue accepts just these three item kinds, so a list holding a number or
                // another list must stop here.
                if (item.kind != StoredValue::Kind::Null && item.kind != StoredValue::Kind::String &&
                    item.kind != StoredValue::Kind::Ref)
                    throw ArgumentException("A stored list holds only strings, references and nulls.", "value");
                WriteValue(w, item);
            }
            break;
    }
}

// Reads the kind byte and the payload that WriteValue put after it. The case numbers are those of
// StoredValue::Kind, which makes that enum's numbering part of the stored format. Kind 0 has no
// payload and leaves the default null value.
StoredValue ReadValue(ByteReader& r, bool inList = false) {
    StoredValue v;
    std::uint8_t k = r.U8();
    switch (k) {
        case 0: break;
        case 1: v = StoredValue::Bool(r.Bool()); break;
        case 2: v = StoredValue::Int(r.I64()); break;
        case 3: v = StoredValue::Float(r.F64()); break;
        case 4: v = StoredValue::String(r.Str()); break;
        case 5: {
            std::uint32_t n = r.U32();
            // The count is tested before the vector is sized, so a damaged one costs no
            // allocation.
            if (n > kMaxFloats) r.Fail("a value holds " + std::to_string(n) + " numbers");
            std::vector<float> f(n);
            for (auto& x : f) x = r.F32();
            v = StoredValue::Floats(std::move(f));
            break;
        }
        case 6: {
            v.kind = StoredValue::Kind::Ref;
            v.ref = ReadStoredRef(r, true);
            break;
        }
        case 7: {
            // Items are read by this same function with inList set, so this test keeps the
            // recursion to one level however the data is nested.
            if (inList) r.Fail("a list inside a list");
            const std::uint32_t n = r.U32();
            if (n > kMaxItems) r.Fail("a list holds " + std::to_string(n) + " items");
            std::vector<StoredValue> items;
            items.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                StoredValue item = ReadValue(r, true);
                if (item.kind != StoredValue::Kind::Null && item.kind != StoredValue::Kind::String &&
                    item.kind != StoredValue::Kind::Ref)
                    r.Fail("a list item of kind " + std::to_string(static_cast<int>(item.kind)));
                items.push_back(std::move(item));
            }
            v = StoredValue::List(std::move(items));
            break;
        }
        default: r.Fail("unknown value kind " + std::to_string(k));
    }
    return v;
}

}  // namespace

// A negative parent marks a root, so this counts roots wherever they stand in the list; a scene
// can have several.
std::size_t StoredTree::rootCount() const noexcept {
    return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const StoredNode& n) { return n.parent < 0; }));
}

// The order of these writes is the format, and ReadTree reads in the same order. Nothing about
// parents, layers or reference targets is checked on this side; ReadTree does that when the bytes
// come back.
void WriteTree(ByteWriter& w, const StoredTree& tree) {
    w.U32(static_cast<std::uint32_t>(tree.nodes.size()));
    for (const StoredNode& n : tree.nodes) {
        w.Str(n.name);
        w.Bool(n.active);
        w.I32(n.layer);
        w.Str(n.tag);
        w.I32(n.parent);
        w.U32(static_cast<std::uint32_t>(n.components.size()));
        for (const StoredComponent& c : n.components) {
            w.Str(c.type);
            w.U32(static_cast<std::uint32_t>(c.fields.size()));
            for (const auto& [name, value] : c.fields) {
                w.Str(name);
                WriteValue(w, value);
            }
        }
    }
}

// Reads the nodes in one pass, checking parents, layers and component counts on the way, and
// checks reference targets in a second pass. The reader is left just behind the tree, so a tree
// can be part of a longer stream.
StoredTree ReadTree(ByteReader& r) {
    StoredTree tree;
    // A node takes at least 25 bytes, a component 8, a field 5.
    std::uint32_t count = r.Count(25);
    if (count == 0) r.Fail("the object tree has no nodes");
    tree.nodes.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        StoredNode& n = tree.nodes[i];
        n.name = r.Str();
        n.active = r.Bool();
        n.layer = r.I32();
        n.tag = r.Str();
        n.parent = r.I32();
        // A parent must already have been read: node 3 may name -1, 0, 1 or 2. Node 0 can
        // therefore only be a root, cycles are impossible, and BuildTree finds each parent already
        // made.
        if (n.parent < -1 || n.parent >= static_cast<std::int32_t>(i))
            r.Fail("node " + std::to_string(i) + " names parent " + std::to_string(n.parent));
        if (n.layer < 0 || n.layer > 31) r.Fail("node " + std::to_string(i) + " has layer " + std::to_string(n.layer));
        std::uint32_t comps = r.Count(8);
        // Only the presence of component 0 is checked here. Whether its type really is a transform
        // needs the type registry and is left to BuildTree.
        if (comps == 0) r.Fail("node " + std::to_string(i) + " has no transform");
        n.components.resize(comps);
        for (auto& c : n.components) {
            c.type = r.Str();
            std::uint32_t fields = r.Count(5);
            c.fields.reserve(fields);
            for (std::uint32_t f = 0; f < fields; ++f) {
                // The name is read in a statement of its own because C++ does not fix the order in
                // which call arguments are evaluated. With both reads inside emplace_back, the
                // value could be read before the name.
                std::string name = r.Str();
                c.fields.emplace_back(std::move(name), ReadValue(r));
            }
        }
    }
    // References may point forward, as from node 0 to node 5, so targets are checked once the
    // whole tree is read. Component selectors are not looked at here; SelectInTree judges them
    // when the tree is built.
    for (std::uint32_t i = 0; i < count; ++i)
        for (const auto& c : tree.nodes[i].components)
            for (const auto& [fieldName, v] : c.fields) {
                const std::string& name = fieldName;  // bindings are not captured by clang 14
                auto check = [&](const StoredValue& x) {
                    if (x.kind == StoredValue::Kind::Ref && x.ref.kind == StoredRef::Kind::Tree && x.ref.node >= count)
                        r.Fail("field '" + name + "' of node " + std::to_string(i) + " refers to node " +
                               std::to_string(x.ref.node));
                };
                check(v);
                // Items are filled for lists alone, so for other kinds this loop does nothing.
                for (const StoredValue& item : v.items) check(item);
            }
    return tree;
}

std::vector<std::uint8_t> EncodeTree(const StoredTree& tree) {
    ByteWriter w;
    WriteTree(w, tree);
    return w.Take();
}

// For bytes that hold one tree and nothing else: unlike ReadTree, it also requires the data to end
// where the tree ends.
StoredTree DecodeTree(std::span<const std::uint8_t> bytes, const std::string& what) {
    ByteReader r(bytes, what);
    StoredTree t = ReadTree(r);
    r.ExpectEnd();
    return t;
}

// ---- building ----

namespace {

// Climbs the parent links and puts each name in front until it meets a negative parent. A node
// Hand under Arm under Body gives Body/Arm/Hand, which error messages and warnings use to point at
// the object.
std::string NodePath(const StoredTree& tree, std::size_t i) {
    std::string path = tree.nodes[i].name;
    for (std::int32_t p = tree.nodes[i].parent; p >= 0; p = tree.nodes[static_cast<std::size_t>(p)].parent)
        path = tree.nodes[static_cast<std::size_t>(p)].name + "/" + path;
    return path;
}

// Searches the component's types from the back, so when two of them declare a field of the same
// name, the later type wins. Capture::Fields makes the same choice, which keeps a captured value
// going back into the field it came from. Null means no type has the field.
const FieldInfo* FindFieldOf(const Component& c, const std::string& name) {
    auto types = ComponentTypes::TypesOf(c);
    for (auto it = types.rbegin(); it != types.rend(); ++it)
        for (const FieldInfo& f : (*it)->fields())
            if (f.name == name) return &f;
    return nullptr;
}

// Picks the variant alternative by index instead of by type, so no implicit conversion can choose
// the wrong one.
template <std::size_t K, class T>
FieldValue Make(T v) {
    return FieldValue(std::in_place_index<K>, v);
}

// The FieldKind numbers double as alternative indexes of FieldValue, and Capture::Value relies on
// this in the other direction. Reordering either one alone breaks both.
constexpr std::size_t Idx(FieldKind k) { return static_cast<std::size_t>(k); }

// The field's value from a stored one; throws ArgumentException with the reason.
FieldValue Convert(const StoredValue& v, FieldKind kind, Object* ref, const std::vector<Object*>& refs) {
    using K = StoredValue::Kind;
    // The count has to match exactly; two numbers for a Vector3 are an error, not padded. The
    // message is a fragment that BuildTree completes with the object and field.
    auto floats = [&](std::size_t n) {
        if (v.kind != K::Floats || v.floats.size() != n)
            throw ArgumentException("expects " + std::to_string(n) + " numbers", "value");
        return v.floats;
    };
    switch (kind) {
        case FieldKind::Bool:
            if (v.kind != K::Bool) throw ArgumentException("expects true or false", "value");
            return Make<Idx(FieldKind::Bool)>(v.boolean);
        case FieldKind::Int:
            if (v.kind != K::Int) throw ArgumentException("expects a whole number", "value");
            // Stored integers have 64 bits and the field has 32. Without this test 2147483648
            // would be narrowed to a different number instead of being reported.
            if (v.integer < INT32_MIN || v.integer > INT32_MAX) throw ArgumentException("is out of the 32-bit range", "value");
            return Make<Idx(FieldKind::Int)>(static_cast<int>(v.integer));
        case FieldKind::Float:
            // A whole number is accepted for a float field, so a stored 3 becomes 3.0. The reverse
            // is refused: an Int field does not take a Float value.
            if (v.kind == K::Int) return Make<Idx(FieldKind::Float)>(static_cast<float>(v.integer));
            if (v.kind != K::Float) throw ArgumentException("expects a number", "value");
            return Make<Idx(FieldKind::Float)>(static_cast<float>(v.number));
        case FieldKind::String:
            if (v.kind != K::String) throw ArgumentException("expects a string", "value");
            return Make<Idx(FieldKind::String)>(v.text);
        case FieldKind::Vector2: {
            auto f = floats(2);
            return Make<Idx(FieldKind::Vector2)>(Vector2(f[0], f[1]));
        }
        case FieldKind::Vector3: {
            auto f = floats(3);
            return Make<Idx(FieldKind::Vector3)>(Vector3(f[0], f[1], f[2]));
        }
        case FieldKind::Vector4: {
            auto f = floats(4);
            return Make<Idx(FieldKind::Vector4)>(Vector4(f[0], f[1], f[2], f[3]));
        }
        case FieldKind::Quaternion: {
            auto f = floats(4);
            return Make<Idx(FieldKind::Quaternion)>(Quaternion(f[0], f[1], f[2], f[3]));
        }
        case FieldKind::Color: {
            // Three numbers are a colour without alpha, which gets alpha 1: 0.2, 0.4, 0.6 becomes
            // (0.2, 0.4, 0.6, 1). Any other count goes on to the test for exactly four.
            if (v.kind == K::Floats && v.floats.size() == 3)
                return Make<Idx(FieldKind::Color)>(Color(v.floats[0], v.floats[1], v.floats[2], 1));
            auto f = floats(4);
            return Make<Idx(FieldKind::Color)>(Color(f[0], f[1], f[2], f[3]));
        }
        case FieldKind::Rect: {
            auto f = floats(4);
            return Make<Idx(FieldKind::Rect)>(Rect(f[0], f[1], f[2], f[3]));
        }
        case FieldKind::ObjectRef:
            // The caller has already resolved the reference; here only the stored kind is checked.
            // A null value, or a target that was not found, arrives as a null pointer and is set
            // as such.
            if (v.kind != K::Null && v.kind != K::Ref) throw ArgumentException("expects a reference", "value");
            return Make<Idx(FieldKind::ObjectRef)>(ref);
        case FieldKind::StringList: {
            if (v.kind == K::Null) return Make<Idx(FieldKind::StringList)>(std::vector<std::string>());
            if (v.kind != K::List) throw ArgumentException("expects a list of strings", "value");
            std::vector<std::string> out;
            for (std::size_t i = 0; i < v.items.size(); ++i) {
                if (v.items[i].kind != K::String)
                    throw ArgumentException("expects a list of strings (item " + std::to_string(i) + " is not one)", "value");
                out.push_back(v.items[i].text);
            }
            return Make<Idx(FieldKind::StringList)>(std::move(out));
        }
        case FieldKind::ObjectRefList: {
            if (v.kind == K::Null) return Make<Idx(FieldKind::ObjectRefList)>(std::vector<Object*>());
            if (v.kind != K::List) throw ArgumentException("expects a list of references", "value");
            // The resolve step in BuildTree turns every item that is not a reference into a null
            // pointer without complaint. This loop is what reports a string in a reference list
            // instead of letting it pass as null.
            for (std::size_t i = 0; i < v.items.size(); ++i)
                if (v.items[i].kind != K::Null && v.items[i].kind != K::Ref)
                    throw ArgumentException("expects a list of references (item " + std::to_string(i) + " is not one)",
                                            "value");
            // Holds one entry per stored item, nulls included, so positions in the list survive.
            return Make<Idx(FieldKind::ObjectRefList)>(refs);
        }
    }
    throw ArgumentException("has an unknown kind", "value");
}

// Finds the object or component a tree reference selects. The caller must have checked the node
// index. An empty selector means the object itself, #2 the component at index 2, and anything else
// is a registered type name. A selector that finds nothing throws rather than giving null.
Object* SelectInTree(const std::vector<SceneObject*>& objs, const StoredRef& ref) {
    SceneObject* o = objs[ref.node];
    const std::string& sel = ref.component;
    if (sel.empty()) return o;
    if (sel[0] == '#') {
        int k = -1;
        try {
            k = std::stoi(sel.substr(1));
        } catch (...) {
            throw ArgumentException("names component '" + sel + "'", "value");
        }
        if (k < 0 || k >= o->componentCount()) throw ArgumentException("names component " + sel + ", which is missing", "value");
        return o->GetComponentAt(k);
    }
    const ComponentType* t = ComponentTypes::Find(sel);
    if (!t) throw ArgumentException("names component type '" + sel + "', which is not registered", "value");
    Component* c = o->GetComponent(*t);
    if (!c) throw ArgumentException("names a " + sel + " on '" + o->name() + "', which has none", "value");
    return c;
}

// Without a bundle: shaders by name and built-in resources still resolve.
Object* ResolveOutside(const StoredRef& ref) {
    // An asset reference cannot be resolved without a resolver, so it falls through to null, and
    // BuildTree warns and leaves the field null.
    if (ref.kind == StoredRef::Kind::Shader) return Shader::Find(ref.name);
    if (ref.kind == StoredRef::Kind::Resource) return Resources::Load(ref.name);
    return nullptr;
}

}  // namespace

// Works in three steps: create objects and components, set fields, then switch off the inactive
// objects. A failure in any of them destroys everything made so far and rethrows, so the caller
// gets either the complete tree or an exception.
std::vector<SceneObject*> BuildTree(const StoredTree& tree, StoredRefResolver* resolver, const std::string& what) {
    if (tree.nodes.empty()) throw FormatException(what + ": the object tree has no nodes.");
    std::vector<SceneObject*> objs;
    std::vector<std::vector<Component*>> comps;
    std::vector<SceneObject*> roots;
    std::vector<ObjRef<SceneObject>> made;  // for the clean-up: pointers die with their tree
    objs.reserve(tree.nodes.size());
    comps.reserve(tree.nodes.size());
    // Returns the exception instead of throwing it, so that each call site says throw and visibly
    // ends there.
    auto fail = [&](std::size_t node, const std::string& why) -> FormatException {
        return FormatException(what + ": '" + NodePath(tree, node) + "' " + why + ".");
    };
    try {
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            const StoredNode& n = tree.nodes[i];
            if (n.parent >= static_cast<std::int32_t>(i) || n.parent < -1) throw fail(i, "names a parent after itself");
            if (n.components.empty()) throw fail(i, "has no transform");
            SceneObject* o = SceneObject::CreateDetached(n.name);
            // Recorded before any later step for this node can throw, since the clean-up destroys
            // only what is in this list.
            made.emplace_back(o);
            if (n.parent < 0) roots.push_back(o);
            objs.push_back(o);
            comps.emplace_back();
            const ComponentType* tt = ComponentTypes::Find(n.components[0].type);
            const ComponentType& base = ComponentTypes::Of<Transform>();
            if (!tt || !tt->IsSubclassOf(base))
                throw fail(i, "has '" + n.components[0].type + "' where its transform type belongs");
            // CreateDetached already supplies a plain transform, so only a derived type has to be
            // added. The pointer kept below is read from the object after this step, so it is the
            // transform in use.
            if (tt != &base) {
                if (!tt->creatable()) throw fail(i, "has transform type '" + tt->name() + "', which cannot be created");
                o->AddComponent(*tt);
            }
            // comps[i][c] has to line up with tree.nodes[i].components[c], as the field pass pairs
            // them by index. Each stored component therefore adds exactly one entry, the transform
            // first.
            comps.back().push_back(o->transform());
            if (n.parent >= 0) o->transform()->SetParent(objs[static_cast<std::size_t>(n.parent)]->transform(), false);
            o->set_layer(n.layer);
            o->set_tag(n.tag);
            for (std::size_t c = 1; c < n.components.size(); ++c) {
                const std::string& type = n.components[c].type;
                const ComponentType* ct = ComponentTypes::Find(type);
                if (!ct) throw fail(i, "has component type '" + type + "', which is not registered");
                if (ct->IsSubclassOf(base)) throw fail(i, "has a second transform ('" + type + "')");
                if (!ct->creatable()) throw fail(i, "has component type '" + type + "', which cannot be created");
                comps.back().push_back(o->AddComponent(*ct));
            }
        }
        // Fields are set only now, when every object and component exists. A field on the first
        // node can thus refer to a component on the last.
        for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
            const StoredNode& n = tree.nodes[i];
            for (std::size_t c = 0; c < n.components.size(); ++c) {
                Component* comp = comps[i][c];
                for (const auto& [name, value] : n.components[c].fields) {
                    const FieldInfo* f = FindFieldOf(*comp, name);
                    if (!f) {
                        // A field the type does not know is no error, so a tree stored with a
                        // field that its type has since lost still loads.
                        Log::Warning(what + ": '" + NodePath(tree, i) + "': " + n.components[c].type + " has no field '" +
                                     name + "'; it is skipped.");
                        continue;
                    }
                    try {
                        const std::string& fieldName = name;  // bindings are not captured by clang 14
                        // Gives null for a value that is not a reference and leaves it to Convert
                        // to decide whether that kind fits the field.
                        auto resolve = [&](const StoredValue& v) -> Object* {
                            if (v.kind != StoredValue::Kind::Ref) return nullptr;
                            Object* target = nullptr;
                            if (v.ref.kind == StoredRef::Kind::Tree) {
                                // ReadTree has checked this for decoded trees, but a tree put
                                // together in memory arrives here unchecked.
                                if (v.ref.node >= objs.size())
                                    throw ArgumentException("refers to a node outside the tree", "value");
                                target = SelectInTree(objs, v.ref);
                            } else {
                                // When a resolver is given, it answers for shaders and resources
                                // too; ResolveOutside is used only without one. A missing target
                                // costs a warning, while one of the wrong type, tested below,
                                // fails the build.
                                target = resolver ? resolver->Resolve(v.ref) : ResolveOutside(v.ref);
                                if (!target)
                                    Log::Warning(what + ": '" + NodePath(tree, i) + "': " + n.components[c].type + "." +
                                                 fieldName + " refers to '" + v.ref.name + "', which was not found.");
                            }
                            if (target && f->accepts && !f->accepts(target))
                                throw ArgumentException("cannot refer to '" + target->name() + "'", "value");
                            return target;
                        };
                        Object* target = resolve(value);
                        std::vector<Object*> targets;
                        if (f->kind == FieldKind::ObjectRefList)
                            for (const StoredValue& item : value.items) targets.push_back(resolve(item));
                        f->set(*comp, Convert(value, f->kind, target, targets));
                    } catch (const FormatException&) {
                        throw;
                    } catch (const std::exception& e) {
                        // Completes the fragments thrown above. A string stored in a float field
                        // called range reads like "'Root/Lamp' has Light.range that expects a
                        // number".
                        throw fail(i, "has " + n.components[c].type + "." + name + " that " + e.what());
                    }
                }
            }
        }
        // Activation last: inactive objects were built like the others.
        for (std::size_t i = 0; i < tree.nodes.size(); ++i)
            if (!tree.nodes[i].active) objs[i]->SetActive(false);
    } catch (...) {
        // Nodes that failed before they got their parent are roots of their own.
        for (auto& o : made) Engine::DestroyImmediate(o);
        throw;
    }
    return roots;
}

// ---- capturing ----

namespace {

// Collects one tree in two steps. Walk must have run over every root before Finish, because RefTo
// recognises objects of the tree only through the map that Walk fills. The owner string is held by
// reference and must outlive the capture.
struct Capture {
    const std::string& owner;
    StoredTree tree;
    std::unordered_map<const Object*, std::pair<std::uint32_t, std::string>> where;

    // Appends the object and then its children, depth first, so a parent always gets a lower index
    // than its children, as ReadTree and BuildTree require.
    void Walk(const SceneObject& o, std::int32_t parent) {
        auto index = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes.emplace_back();
        where[&o] = {index, ""};
        // Components are recorded by index rather than by type name, so two of the same type on
        // one object stay distinct.
        for (int c = 0; c < o.componentCount(); ++c) where[o.GetComponentAt(c)] = {index, "#" + std::to_string(c)};
        // This reference is good only until the recursive calls below, which grow the vector and
        // may move its nodes. Everything is filled in first, and the children are given the index
        // instead.
        StoredNode& n = tree.nodes.back();
        n.name = o.name();
        n.active = o.activeSelf();
        n.layer = o.layer();
        n.tag = o.tag();
        n.parent = parent;
        for (Transform* child : o.transform()->children()) Walk(*child->sceneObject(), static_cast<std::int32_t>(index));
    }

    // Tries the possible names in order: a place in this tree, a shader by name, a stored asset.
    // The tree comes first, so an object inside it is stored as a node even if it was loaded from
    // a bundle. A null target gives an empty reference, which StoredValue::Reference turns into a
    // null value.
    StoredRef RefTo(Object* target, const std::string& context) {
        StoredRef r;
        if (!target) return r;
        auto it = where.find(target);
        if (it != where.end()) {
            r.kind = StoredRef::Kind::Tree;
            r.node = it->second.first;
            r.component = it->second.second;
            return r;
        }
        if (auto* s = dynamic_cast<Shader*>(target)) {
            // A shader that came from a bundle is skipped here and is named as an asset of that
            // bundle further down.
            if (!AssetBundle::OriginOf(s)) {
                r.kind = StoredRef::Kind::Shader;
                r.name = s->name();
                return r;
            }
        }
        const Object* named = target;
        std::string type;
        // A component is named through its scene object, with the component's own type as the
        // wanted type, so that a search by that name can tell it from the object.
        if (auto* c = dynamic_cast<Component*>(target)) {
            named = c->sceneObject();
            const ComponentType* t = ComponentTypes::TypeOf(*c);
            type = t ? t->name() : std::string();
        }
        // Only an object without a parent can be named as an asset. A child, or a component on a
        // child, ends in the exception below.
        if (auto* o = dynamic_cast<const SceneObject*>(named); o && o->transform()->parent()) named = nullptr;
        if (const AssetOrigin* origin = named ? AssetBundle::OriginOf(named) : nullptr) {
            r.kind = StoredRef::Kind::Asset;
            // A reference into the owning bundle is stored without its name: with owner "props",
            // an origin in "props" is written as empty and one in "common" as "common".
            r.bundle = origin->bundle == owner ? std::string() : origin->bundle;
            r.name = origin->name;
            r.type = type.empty() ? origin->type : type;
            return r;
        }
        throw InvalidOperationException(context + " refers to '" + target->name() +
                                        "', which is neither in the tree nor a stored asset.");
    }

    // Stores components in index order, which is what the # selectors written by Walk count on.
    void Fields(const SceneObject& o, StoredNode& n) {
        for (int ci = 0; ci < o.componentCount(); ++ci) {
            const Component& c = *o.GetComponentAt(ci);
            const ComponentType* t = ComponentTypes::TypeOf(c);
            if (!t) throw InvalidOperationException("'" + o.name() + "' has a component of an unregistered type.");
            StoredComponent sc;
            sc.type = t->name();
            for (const ComponentType* type : ComponentTypes::TypesOf(c)) {
                for (const FieldInfo& f : type->fields()) {
                    StoredValue v = Value(f.get(c), sc.type + "." + f.name + " on '" + o.name() + "'");
                    // When two types of one component declare the same field name, the later value
                    // replaces the earlier one in place. Each name is therefore stored once, with
                    // the value that FindFieldOf will look for.
                    auto same = std::find_if(sc.fields.begin(), sc.fields.end(), [&](auto& p) { return p.first == f.name; });
                    if (same != sc.fields.end())
                        same->second = std::move(v);
                    else
                        sc.fields.emplace_back(f.name, std::move(v));
                }
            }
            n.components.push_back(std::move(sc));
        }
    }

    // The reverse of Convert. Numbers are listed in the order in which Convert passes them to the
    // constructors, so the two must change together. The context text only serves the exception
    // thrown by RefTo.
    StoredValue Value(const FieldValue& fv, const std::string& context) {
        switch (static_cast<FieldKind>(fv.index())) {
            case FieldKind::Bool: return StoredValue::Bool(std::get<bool>(fv));
            case FieldKind::Int: return StoredValue::Int(std::get<int>(fv));
            case FieldKind::Float: return StoredValue::Float(std::get<float>(fv));
            case FieldKind::String: return StoredValue::String(std::get<std::string>(fv));
            case FieldKind::Vector2: {
                auto v = std::get<Vector2>(fv);
                return StoredValue::Floats({v.x, v.y});
            }
            case FieldKind::Vector3: {
                auto v = std::get<Vector3>(fv);
                return StoredValue::Floats({v.x, v.y, v.z});
            }
            case FieldKind::Vector4: {
                auto v = std::get<Vector4>(fv);
                return StoredValue::Floats({v.x, v.y, v.z, v.w});
            }
            case FieldKind::Quaternion: {
                auto v = std::get<Quaternion>(fv);
                return StoredValue::Floats({v.x, v.y, v.z, v.w});
            }
            case FieldKind::Color: {
                auto v = std::get<Color>(fv);
                return StoredValue::Floats({v.r, v.g, v.b, v.a});
            }
            case FieldKind::Rect: {
                auto v = std::get<Rect>(fv);
                return StoredValue::Floats({v.x, v.y, v.width, v.height});
            }
            case FieldKind::ObjectRef: return StoredValue::Reference(RefTo(std::get<Object*>(fv), context));
            case FieldKind::StringList: {
                std::vector<StoredValue> items;
                for (const std::string& t : std::get<std::vector<std::string>>(fv)) items.push_back(StoredValue::String(t));
                return StoredValue::List(std::move(items));
            }
            case FieldKind::ObjectRefList: {
                std::vector<StoredValue> items;
                for (Object* o : std::get<std::vector<Object*>>(fv)) items.push_back(StoredValue::Reference(RefTo(o, context)));
                return StoredValue::List(std::move(items));
            }
        }
        return {};
    }

    // Pairs order[i] with tree.nodes[i], so the list must have been gathered in exactly the order
    // in which Walk added the nodes.
    void Finish(const std::vector<const SceneObject*>& order) {
        for (std::size_t i = 0; i < order.size(); ++i) Fields(*order[i], tree.nodes[i]);
    }
};

// Visits an object before its children, like Capture::Walk. A change to the traversal of one has
// to be made in the other, or fields end up on the wrong nodes.
void Order(const SceneObject& o, std::vector<const SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform()->children()) Order(*c->sceneObject(), out);
}

}  // namespace

StoredTree CaptureTree(const SceneObject& root, const std::string& owner) {
    if (!root.alive()) throw ArgumentNullException("root");
    Capture cap{owner, {}, {}};
    cap.Walk(root, -1);
    std::vector<const SceneObject*> order;
    Order(root, order);
    cap.Finish(order);
    // The tree is a member of a local, which a plain return would copy; the move avoids that.
    return std::move(cap.tree);
}

StoredTree CaptureScene(const Scene& scene, const std::string& owner) {
    Capture cap{owner, {}, {}};
    std::vector<const SceneObject*> order;
    // All roots go into one capture before any field is read, so a reference from one root's
    // objects to another's is stored as a node of the tree.
    for (SceneObject* r : scene.GetRootObjects()) {
        cap.Walk(*r, -1);
        Order(*r, order);
    }
    cap.Finish(order);
    return std::move(cap.tree);
}

// Writes only the members that the kind uses; anything set in the others is lost. An asset takes
// bundle, name and type, a shader just its name.
void WriteStoredRef(ByteWriter& w, const StoredRef& r) {
    w.U8(static_cast<std::uint8_t>(r.kind));
    switch (r.kind) {
        case StoredRef::Kind::None: break;
        case StoredRef::Kind::Tree:
            w.U32(r.node);
            w.Str(r.component);
            break;
        case StoredRef::Kind::Asset:
            w.Str(r.bundle);
            w.Str(r.name);
            w.Str(r.type);
            break;
        case StoredRef::Kind::Resource:
            w.Str(r.name);
            w.Str(r.type);
            break;
        case StoredRef::Kind::Shader: w.Str(r.name); break;
    }
}

StoredRef ReadStoredRef(ByteReader& r, bool inTree) {
    StoredRef out;
    std::uint8_t k = r.U8();
    // In a tree an empty reference is stored as a null value, and only a tree has nodes to point at.
    if ((k == 0 && inTree) || (k == 1 && !inTree)) r.Fail("unknown reference kind " + std::to_string(k));
    // The numbers are those of StoredRef::Kind, and the strings must be read in the order
    // WriteStoredRef wrote them. Case 0 is reached only outside a tree, where an empty reference
    // is allowed.
    switch (k) {
        case 0: break;
        case 1:
            out.kind = StoredRef::Kind::Tree;
            out.node = r.U32();
            out.component = r.Str();
            break;
        case 2:
            out.kind = StoredRef::Kind::Asset;
            out.bundle = r.Str();
            out.name = r.Str();
            out.type = r.Str();
            break;
        case 3:
            out.kind = StoredRef::Kind::Resource;
            out.name = r.Str();
            out.type = r.Str();
            break;
        case 4:
            out.kind = StoredRef::Kind::Shader;
            out.name = r.Str();
            break;
        default: r.Fail("unknown reference kind " + std::to_string(k));
    }
    return out;
}

}  // namespace vanta::engine
