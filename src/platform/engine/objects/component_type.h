// Component type registry: type name -> factory, base type and authored fields.
// It is the one description of a component's data that Instantiate copies,
// template readers and writers serialise and the scene dump prints.
//
// A component type registers its fields next to its class:
//
//   class Spinner : public Behaviour {
//   public:
//       static void BindType(ComponentTypeBuilder<Spinner>& b) {
//           b.Name("Spinner").Base<Behaviour>().Field("speed", &Spinner::m_Speed)
//            .Field("target", &Spinner::m_Target);     // ObjRef<Transform>
//       }
//   private:
//       float m_Speed = 90;
//       ObjRef<Transform> m_Target;
//   };
//
// Registration happens on first use (AddComponent<T>, ComponentTypes::Of<T>) or
// explicitly (ComponentTypes::Register<T>(), needed before Find by name). A type
// without BindType still registers, with its C++ class name and no fields; its
// copies are then made by its factory and OnCloned. Fields of registered base types
// are found through the dynamic type, so a derived type copies them even when it
// declares no base.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/math.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {

class Component;
class Behaviour;

// Engine calls a component type overrides, decided once per type at registration:
// the frame loop keeps lists only of the behaviours whose type overrides a phase.
namespace Calls {
enum : std::uint16_t {
    Start = 1 << 0,
    Update = 1 << 1,
    LateUpdate = 1 << 2,
    ApplicationQuit = 1 << 3,
    ApplicationPause = 1 << 4,
    ApplicationFocus = 1 << 5,
    TransformParentChanged = 1 << 6,
    TransformChildrenChanged = 1 << 7,
    All = 0xff,
};
}  // namespace Calls

// Lists: std::vector<std::string> and std::vector<ObjRef<T>> members.
enum class FieldKind { Bool, Int, Float, String, Vector2, Vector3, Vector4, Quaternion, Color, Rect, ObjectRef, StringList, ObjectRefList };

// "bool", "int", "float", "string", "Vector2", "Vector3", "Vector4", "Quaternion",
// "Color", "Rect", "object", "string[]", "object[]".
const char* FieldKindName(FieldKind kind) noexcept;
constexpr bool IsListKind(FieldKind k) noexcept { return k == FieldKind::StringList || k == FieldKind::ObjectRefList; }

// Alternative index == FieldKind.
using FieldValue = std::variant<bool, int, float, std::string, Vector2, Vector3, Vector4, Quaternion, Color, Rect, Object*,
                                std::vector<std::string>, std::vector<Object*>>;

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    std::function<FieldValue(const Component&)> get;
    // Throws ArgumentException when the value's kind differs or an object reference
    // has the wrong type.
    std::function<void(Component&, const FieldValue&)> set;
    // ObjectRef and ObjectRefList fields: whether an object fits the field's (element) type.
    std::function<bool(const Object*)> accepts;
    // String and StringList fields that take only some words (method names, kind
    // names): the words, asked for when a schema is made (other libraries may
    // have added words since registration). Empty: any string.
    std::function<std::vector<std::string>()> words;
};

// Maps the objects of an instantiated tree (scene objects and components) to their copies.
class CloneMap {
public:
    void Add(const Object* original, Object* copy) { m_Map[original] = copy; }
    // The copy of `original` when it belongs to the copied tree, else `original` itself.
    Object* Map(Object* original) const {
        auto it = m_Map.find(original);
        return it == m_Map.end() ? original : it->second;
    }
    template <class T>
    T* MapAs(T* original) const {
        return dynamic_cast<T*>(Map(static_cast<Object*>(original)));
    }
    bool Contains(const Object* original) const { return m_Map.count(original) != 0; }

private:
    std::unordered_map<const Object*, Object*> m_Map;
};

class ComponentType {
public:
    using Matcher = bool (*)(const Component*);
    using Factory = std::unique_ptr<Component> (*)();

    const std::string& name() const noexcept { return m_Name; }
    // Declared base type (Base<B>()), null when none was declared.
    const ComponentType* base() const noexcept { return m_Base; }
    std::type_index typeIndex() const noexcept { return m_Type; }
    // Fields declared by this type itself.
    const std::vector<FieldInfo>& fields() const noexcept { return m_Fields; }
    // Own field, then the declared bases'.
    const FieldInfo* FindField(std::string_view name) const;
    bool IsInstance(const Component* c) const { return c && m_Matcher(c); }
    Matcher matcher() const noexcept { return m_Matcher; }
    // Itself or a declared base (directly or further up).
    bool IsSubclassOf(const ComponentType& other) const noexcept;
    bool creatable() const noexcept { return m_Factory != nullptr; }
    // The Calls bits this type overrides.
    std::uint16_t calls() const noexcept { return m_Calls; }
    // Throws InvalidOperationException when the type has no factory (abstract or
    // without a default constructor).
    std::unique_ptr<Component> Create() const;

private:
    friend class ComponentTypes;
    template <class>
    friend class ComponentTypeBuilder;
    ComponentType(std::type_index t, Matcher m, Factory f) : m_Type(t), m_Matcher(m), m_Factory(f) {}

    std::string m_Name;
    std::type_index m_Type;
    Matcher m_Matcher;
    Factory m_Factory;
    const ComponentType* m_Base = nullptr;
    std::vector<FieldInfo> m_Fields;
    std::uint16_t m_Calls = Calls::All;
};

namespace detail {
template <class V>
struct FieldKindOf;
template <> struct FieldKindOf<bool> { static constexpr FieldKind kind = FieldKind::Bool; };
template <> struct FieldKindOf<int> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldKindOf<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldKindOf<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct FieldKindOf<Vector2> { static constexpr FieldKind kind = FieldKind::Vector2; };
template <> struct FieldKindOf<Vector3> { static constexpr FieldKind kind = FieldKind::Vector3; };
template <> struct FieldKindOf<Vector4> { static constexpr FieldKind kind = FieldKind::Vector4; };
template <> struct FieldKindOf<Quaternion> { static constexpr FieldKind kind = FieldKind::Quaternion; };
template <> struct FieldKindOf<Color> { static constexpr FieldKind kind = FieldKind::Color; };
template <> struct FieldKindOf<Rect> { static constexpr FieldKind kind = FieldKind::Rect; };
template <> struct FieldKindOf<std::vector<std::string>> { static constexpr FieldKind kind = FieldKind::StringList; };

template <class V>
struct IsObjRef : std::false_type {};
template <class U>
struct IsObjRef<ObjRef<U>> : std::true_type {
    using Target = U;
};
template <class V>
struct IsObjRefList : std::false_type {};
template <class U>
struct IsObjRefList<std::vector<ObjRef<U>>> : std::true_type {
    using Target = U;
};

[[noreturn]] void ThrowFieldMismatch(const std::string& field, FieldKind expected, std::size_t got);
[[noreturn]] void ThrowFieldRefType(const std::string& field, const Object* value);

// Stored form <-> FieldValue. Enums are stored as int.
template <class V>
FieldValue ToFieldValue(const V& v) {
    if constexpr (IsObjRef<V>::value) {
        return FieldValue(std::in_place_index<static_cast<std::size_t>(FieldKind::ObjectRef)>,
                          static_cast<Object*>(v.get()));
    } else if constexpr (IsObjRefList<V>::value) {
        std::vector<Object*> out;
        out.reserve(v.size());
        for (const auto& r : v) out.push_back(static_cast<Object*>(r.get()));
        return FieldValue(std::in_place_index<static_cast<std::size_t>(FieldKind::ObjectRefList)>, std::move(out));
    } else if constexpr (std::is_enum_v<V>)
        return FieldValue(std::in_place_index<static_cast<std::size_t>(FieldKind::Int)>, static_cast<int>(v));
    else
        return FieldValue(std::in_place_index<static_cast<std::size_t>(FieldKindOf<V>::kind)>, v);
}

template <class V>
constexpr FieldKind KindOf() {
    if constexpr (IsObjRef<V>::value)
        return FieldKind::ObjectRef;
    else if constexpr (IsObjRefList<V>::value)
        return FieldKind::ObjectRefList;
    else if constexpr (std::is_enum_v<V>)
        return FieldKind::Int;
    else
        return FieldKindOf<V>::kind;
}

template <class V>
V FromFieldValue(const std::string& field, const FieldValue& fv) {
    constexpr FieldKind k = KindOf<V>();
    if (fv.index() != static_cast<std::size_t>(k)) ThrowFieldMismatch(field, k, fv.index());
    if constexpr (IsObjRef<V>::value) {
        using U = typename IsObjRef<V>::Target;
        Object* o = std::get<static_cast<std::size_t>(FieldKind::ObjectRef)>(fv);
        if (!o) return V();
        U* u = dynamic_cast<U*>(o);
        if (!u) ThrowFieldRefType(field, o);
        return V(u);
    } else if constexpr (IsObjRefList<V>::value) {
        using U = typename IsObjRefList<V>::Target;
        V out;
        for (Object* o : std::get<static_cast<std::size_t>(FieldKind::ObjectRefList)>(fv)) {
            U* u = o ? dynamic_cast<U*>(o) : nullptr;
            if (o && !u) ThrowFieldRefType(field, o);
            out.emplace_back(u);
        }
        return out;
    } else if constexpr (std::is_enum_v<V>) {
        return static_cast<V>(std::get<static_cast<std::size_t>(FieldKind::Int)>(fv));
    } else {
        return std::get<static_cast<std::size_t>(k)>(fv);
    }
}

template <class V>
std::function<bool(const Object*)> RefAcceptor() {
    if constexpr (IsObjRef<V>::value) {
        using U = typename IsObjRef<V>::Target;
        return [](const Object* o) { return !o || dynamic_cast<const U*>(o) != nullptr; };
    } else if constexpr (IsObjRefList<V>::value) {
        using U = typename IsObjRefList<V>::Target;
        return [](const Object* o) { return !o || dynamic_cast<const U*>(o) != nullptr; };
    } else {
        return {};
    }
}

template <class M>
struct MemberValue;
template <class C, class V>
struct MemberValue<V (C::*)() const> {
    using type = std::remove_cvref_t<V>;
};
template <class C, class V>
struct MemberValue<V (C::*)() const noexcept> {
    using type = std::remove_cvref_t<V>;
};
}  // namespace detail

class ComponentTypes {
public:
    // The type's entry, registering it (and running T::BindType) on first use.
    template <class T>
    static const ComponentType& Of() {
        static const ComponentType& entry = Ensure<T>();
        return entry;
    }
    // Same as Of<T>(); reads better where a module registers its types up front.
    template <class T>
    static const ComponentType& Register() {
        return Of<T>();
    }
    static const ComponentType* Find(std::string_view name);
    // The entry of c's exact dynamic type, null when that type never registered.
    static const ComponentType* TypeOf(const Component& c);
    static std::vector<const ComponentType*> All();
    // Copies every registered field of src (its type's and each registered type it
    // is an instance of) into dst, mapping object references through `map`.
    static void CopyFields(const Component& src, Component& dst, const CloneMap* map);
    // Registered entries that c is an instance of, most general first.
    static std::vector<const ComponentType*> TypesOf(const Component& c);
    // The Calls bits of c's dynamic type; every bit for a type that never registered.
    static std::uint16_t CallsOf(const Component& c);

private:
    template <class>
    friend class ComponentTypeBuilder;

    template <class T>
    static bool Matches(const Component* c) {
        return dynamic_cast<const T*>(c) != nullptr;
    }
    template <class T>
    static std::unique_ptr<Component> Make() {
        return std::make_unique<T>();
    }

    template <class T>
    static const ComponentType& Ensure();
    // Which engine calls T overrides. A call T does not override names the base
    // class's member (reachable here as a friend); an override names T's own, or is
    // out of reach when T declares it protected or private.
    template <class T>
    static std::uint16_t OverriddenCalls();

    // Returns the entry for t; `created` tells whether it is new.
    static ComponentType& Entry(std::type_index t, const std::type_info& info, ComponentType::Matcher m,
                                ComponentType::Factory f, bool& created);
    static void Rename(ComponentType& t, std::string name);
    static void Changed() noexcept;
};

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& t) : m_Type(t) {}

    // The registered (and serialised) name; defaults to the class name.
    ComponentTypeBuilder& Name(std::string name) {
        ComponentTypes::Rename(m_Type, std::move(name));
        return *this;
    }
    template <class B>
    ComponentTypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>);
        m_Type.m_Base = &ComponentTypes::Of<B>();
        return *this;
    }
    // A data member of T (or of a base of T).
    template <class C, class V>
        requires std::is_base_of_v<C, T>
    ComponentTypeBuilder& Field(std::string name, V C::*member) {
        FieldInfo f;
        f.name = name;
        f.kind = detail::KindOf<V>();
        f.get = [member](const Component& c) {
            return detail::ToFieldValue<V>(static_cast<const T&>(c).*member);
        };
        f.set = [member, name](Component& c, const FieldValue& v) {
            static_cast<T&>(c).*member = detail::FromFieldValue<V>(name, v);
        };
        f.accepts = detail::RefAcceptor<V>();
        Add(std::move(f));
        return *this;
    }
    // A value read and written through member functions: getter `V (C::*)() const`,
    // setter `void (C::*)(V)` (by value or const reference).
    template <class G, class S>
    ComponentTypeBuilder& Property(std::string name, G getter, S setter) {
        using V = typename detail::MemberValue<G>::type;
        FieldInfo f;
        f.name = name;
        f.kind = detail::KindOf<V>();
        f.get = [getter](const Component& c) { return detail::ToFieldValue<V>((static_cast<const T&>(c).*getter)()); };
        f.set = [setter, name](Component& c, const FieldValue& v) {
            (static_cast<T&>(c).*setter)(detail::FromFieldValue<V>(name, v));
        };
        f.accepts = detail::RefAcceptor<V>();
        Add(std::move(f));
        return *this;
    }

    // Limits the named field (declared before) to the words `words` returns.
    ComponentTypeBuilder& Words(std::string_view field, std::function<std::vector<std::string>()> words) {
        for (auto& f : m_Type.m_Fields)
            if (f.name == field) f.words = std::move(words);
        return *this;
    }

private:
    void Add(FieldInfo f) {
        for (auto& existing : m_Type.m_Fields) {
            if (existing.name == f.name) {
                existing = std::move(f);
                ComponentTypes::Changed();
                return;
            }
        }
        m_Type.m_Fields.push_back(std::move(f));
        ComponentTypes::Changed();
    }
    ComponentType& m_Type;
};

template <class T>
const ComponentType& ComponentTypes::Ensure() {
    ComponentType::Factory factory = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) factory = &Make<T>;
    bool created = false;
    ComponentType& t = Entry(std::type_index(typeid(T)), typeid(T), &Matches<T>, factory, created);
    if (created) {
        t.m_Calls = OverriddenCalls<T>();
        if constexpr (requires(ComponentTypeBuilder<T>& b) { T::BindType(b); }) {
            ComponentTypeBuilder<T> b(t);
            T::BindType(b);
        }
    }
    return t;
}

template <class T>
std::uint16_t ComponentTypes::OverriddenCalls() {
    std::uint16_t calls = 0;
    if constexpr (requires { { &T::OnTransformParentChanged } -> std::same_as<void (Component::*)()>; }) {
    } else {
        calls |= Calls::TransformParentChanged;
    }
    if constexpr (requires { { &T::OnTransformChildrenChanged } -> std::same_as<void (Component::*)()>; }) {
    } else {
        calls |= Calls::TransformChildrenChanged;
    }
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        using Plain = void (Behaviour::*)();
        using Flag = void (Behaviour::*)(bool);
        if constexpr (!requires { { &T::Start } -> std::same_as<Plain>; }) calls |= Calls::Start;
        if constexpr (!requires { { &T::Update } -> std::same_as<Plain>; }) calls |= Calls::Update;
        if constexpr (!requires { { &T::LateUpdate } -> std::same_as<Plain>; }) calls |= Calls::LateUpdate;
        if constexpr (!requires { { &T::OnApplicationQuit } -> std::same_as<Plain>; }) calls |= Calls::ApplicationQuit;
        if constexpr (!requires { { &T::OnApplicationPause } -> std::same_as<Flag>; }) calls |= Calls::ApplicationPause;
        if constexpr (!requires { { &T::OnApplicationFocus } -> std::same_as<Flag>; }) calls |= Calls::ApplicationFocus;
    }
    return calls;
}

}  // namespace vanta::engine
