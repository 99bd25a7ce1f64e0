/*
 * Keeps the table of component types and uses it to look up, create and copy components by their
 * dynamic type. Entry files a type under its type_index and its name, and Rename moves the name,
 * so both maps lead to the same entry. TypesOf works out which registered types an object matches
 * and caches the list until Changed drops it; CopyFields walks that list to carry field values
 * from one component to another. Nothing here locks, so calls must not overlap across threads.
 */
#include "platform/engine/objects/component_type.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/engine/objects/component.h"

namespace vanta::engine {

namespace {

struct Registry {
    std::map<std::type_index, std::unique_ptr<ComponentType>> byType;
    std::map<std::string, ComponentType*, std::less<>> byName;
    // Dynamic type -> registered types it is an instance of (rebuilt on registration).
    std::map<std::type_index, std::vector<const ComponentType*>> applicable;
};

// Allocated once and not deleted, so entries and the pointers handed out stay valid during static
// destruction.
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

std::string Demangle(const std::type_info& info) {
    int status = 0;
    char* d = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : info.name();
    // __cxa_demangle returns malloc memory, hence free. On failure d is null, which free accepts,
    // and out already holds the raw name.
    std::free(d);
    return out;
}

// "a::b::Name<x::Y>" -> "Name<x::Y>"
std::string Unqualified(const std::string& full) {
    // For the example above, cut becomes 3, then 6; '<' raises depth to 1, so the "::" inside the
    // argument is skipped and substr(6) remains.
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i + 1 < full.size(); ++i) {
        char c = full[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && full[i + 1] == ':') cut = i + 2;
    }
    return full.substr(cut);
}

}  // namespace

const char* FieldKindName(FieldKind kind) noexcept {
    switch (kind) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "int";
        case FieldKind::Float: return "float";
        case FieldKind::String: return "string";
        case FieldKind::Vector2: return "Vector2";
        case FieldKind::Vector3: return "Vector3";
        case FieldKind::Vector4: return "Vector4";
        case FieldKind::Quaternion: return "Quaternion";
        case FieldKind::Color: return "Color";
        case FieldKind::Rect: return "Rect";
        case FieldKind::ObjectRef: return "object";
        case FieldKind::StringList: return "string[]";
        case FieldKind::ObjectRefList: return "object[]";
    }
    return "?";
}

namespace detail {
void ThrowFieldMismatch(const std::string& field, FieldKind expected, std::size_t got) {
    // got is a variant index and can be variant_npos for a valueless variant, so its range is
    // checked before the cast.
    const char* gotName = got <= static_cast<std::size_t>(FieldKind::ObjectRefList) ? FieldKindName(static_cast<FieldKind>(got)) : "?";
    throw ArgumentException("Field '" + field + "' holds a " + FieldKindName(expected) + ", not a " + gotName + ".",
                            "value");
}
void ThrowFieldRefType(const std::string& field, const Object* value) {
    throw ArgumentException("Field '" + field + "' cannot refer to an object of type " + Demangle(typeid(*value)) + ".",
                            "value");
}
}  // namespace detail

// The walk starts at this type, so its own field hides a base's field of the same name. The result
// points into m_Fields and goes stale if a later Field call grows that vector.
const FieldInfo* ComponentType::FindField(std::string_view name) const {
    for (const ComponentType* t = this; t; t = t->m_Base)
        for (const auto& f : t->m_Fields)
            if (f.name == name) return &f;
    return nullptr;
}

bool ComponentType::IsSubclassOf(const ComponentType& other) const noexcept {
    for (const ComponentType* t = this; t; t = t->m_Base)
        if (t == &other) return true;
    return false;
}

std::unique_ptr<Component> ComponentType::Create() const {
    if (!m_Factory) throw InvalidOperationException("The component type '" + m_Name + "' cannot be created.");
    return m_Factory();
}

ComponentType& ComponentTypes::Entry(std::type_index t, const std::type_info& info, ComponentType::Matcher m,
                                     ComponentType::Factory f, bool& created) {
    Registry& r = R();
    auto it = r.byType.find(t);
    if (it != r.byType.end()) {
        created = false;
        return *it->second;
    }
    created = true;
    // The constructor is private, so make_unique cannot reach it. p stays valid after the move
    // because the map owns the same heap object.
    std::unique_ptr<ComponentType> entry(new ComponentType(t, m, f));
    ComponentType* p = entry.get();
    r.byType.emplace(t, std::move(entry));
    std::string full = Demangle(info);
    std::string name = Unqualified(full);
    // Two classes may share a short name: with a::Door and b::Door, the first keeps "Door" and the
    // second is filed as "b::Door".
    if (r.byName.count(name)) name = full;
    p->m_Name = name;
    r.byName[name] = p;
    // Cached lists may lack the new type, even for objects that are instances of it.
    Changed();
    return *p;
}

void ComponentTypes::Rename(ComponentType& t, std::string name) {
    Registry& r = R();
    if (t.m_Name == name) return;
    auto it = r.byName.find(name);
    // Refuses before m_Name or the map changes, so a failed rename leaves the old name working.
    if (it != r.byName.end() && it->second != &t)
        throw InvalidOperationException("A component type named '" + name + "' is already registered.");
    // The old key goes while m_Name still holds it. Cached lists store pointers, not names, so
    // they need no Changed here.
    r.byName.erase(t.m_Name);
    t.m_Name = std::move(name);
    r.byName[t.m_Name] = &t;
}

void ComponentTypes::Changed() noexcept { R().applicable.clear(); }

const ComponentType* ComponentTypes::Find(std::string_view name) {
    Registry& r = R();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentTypes::TypeOf(const Component& c) {
    Registry& r = R();
    // typeid gives the exact class: an unregistered subclass of a registered type yields null, not
    // its base's entry.
    auto it = r.byType.find(std::type_index(typeid(c)));
    return it == r.byType.end() ? nullptr : it->second.get();
}

std::uint16_t ComponentTypes::CallsOf(const Component& c) {
    const ComponentType* t = TypeOf(c);
    // With no entry the overrides are unknown, so every bit is set and no engine call is missed.
    return t ? t->calls() : static_cast<std::uint16_t>(Calls::All);
}

std::vector<const ComponentType*> ComponentTypes::All() {
    std::vector<const ComponentType*> out;
    for (auto& [name, t] : R().byName) out.push_back(t);
    return out;
}

std::vector<const ComponentType*> ComponentTypes::TypesOf(const Component& c) {
    Registry& r = R();
    std::type_index key(typeid(c));
    auto it = r.applicable.find(key);
    // Matching depends only on the dynamic type, so one list serves all objects of that class. It
    // is returned by value and outlives a later Changed.
    if (it != r.applicable.end()) return it->second;
    std::vector<const ComponentType*> list;
    for (auto& [k, t] : r.byType)
        if (t->IsInstance(&c)) list.push_back(t.get());
    // More general types first: a type that another listed type is an instance of
    // cannot be checked without an object, so order by how many others match it.
    std::vector<std::pair<int, const ComponentType*>> ranked;
    for (const ComponentType* t : list) {
        // Counts declared bases only. If Spinner declares Base<Behaviour>, Behaviour ranks 0 and
        // Spinner 1; types without a declared base tie at 0 and keep their byType order.
        int bases = 0;
        for (const ComponentType* o : list)
            if (o != t && t->IsSubclassOf(*o)) ++bases;
        ranked.emplace_back(bases, t);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first < b.first; });
    list.clear();
    for (auto& [n, t] : ranked) list.push_back(t);
    r.applicable.emplace(key, list);
    return list;
}

void ComponentTypes::CopyFields(const Component& src, Component& dst, const CloneMap* map) {
    // General types come first, so where two types set the same data the more derived one has the
    // last word.
    for (const ComponentType* t : TypesOf(src)) {
        // The getters and setters static_cast to the registering class, so dst must be an instance
        // of it too.
        if (!t->IsInstance(&dst)) continue;
        for (const FieldInfo& f : t->fields()) {
            FieldValue v = f.get(src);
            if (map && f.kind == FieldKind::ObjectRef) {
                Object*& o = std::get<static_cast<std::size_t>(FieldKind::ObjectRef)>(v);
                if (o) {
                    Object* mapped = map->Map(o);
                    // A copy that does not fit the field would make set throw, so the reference to
                    // the original is kept instead.
                    if (!f.accepts || f.accepts(mapped)) o = mapped;
                }
            } else if (map && f.kind == FieldKind::ObjectRefList) {
                for (Object*& o : std::get<static_cast<std::size_t>(FieldKind::ObjectRefList)>(v)) {
                    if (!o) continue;
                    Object* mapped = map->Map(o);
                    if (!f.accepts || f.accepts(mapped)) o = mapped;
                }
            }
            f.set(dst, v);
        }
    }
}

}  // namespace vanta::engine
