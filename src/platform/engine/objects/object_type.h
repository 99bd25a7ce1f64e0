// Runtime types for loads: what LoadAsset(path, type) is asked for. A type has a
// name, a declared base (so a bundle can tell from its table which entries can
// satisfy a request without decoding them) and an instance test.
//
// Engine types are registered with their bases on first use of the registry;
// component types get an entry through ForComponent (their bases come from the
// component type registry). ObjectType::Of<T>() works for any engine class: an
// unregistered one is registered on first use under its class name, with Asset or
// Object as its base.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "platform/engine/objects/object.h"

namespace vanta::engine {

class Asset;
class Component;
class ComponentType;

class ObjectType {
public:
    using Matcher = bool (*)(const Object*);

    template <class T>
    static const ObjectType& Of() {
        static_assert(std::is_base_of_v<Object, T>, "ObjectType::Of needs an engine object type");
        static const ObjectType& entry = Ensure<T>();
        return entry;
    }
    // Registers T (and its declared base) under `name`; returns the entry. Registering
    // a type again keeps the first entry.
    template <class T, class Base>
    static const ObjectType& Register(std::string name) {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>);
        // A registered base is looked up, not asked for with Of<Base>(): the
        // built-in registrations run while Of<> of some type is being set up.
        const ObjectType* base = Find(std::type_index(typeid(Base)));
        return Entry(std::type_index(typeid(T)), std::move(name), &Match<T>, base ? base : &Of<Base>(), nullptr);
    }
    static const ObjectType* Find(std::string_view name);
    static const ObjectType* Find(std::type_index type);
    // The entry for a registered component type (created on first request).
    static const ObjectType& ForComponent(const ComponentType& type);

    const std::string& name() const noexcept { return m_Name; }
    std::type_index typeIndex() const noexcept { return m_Type; }
    const ObjectType* base() const noexcept { return m_Base; }
    // The instance test as a plain function; null for component entries (use IsInstance).
    Matcher matcher() const noexcept { return m_Matcher; }
    // The component type behind a component entry, null for other types.
    const ComponentType* componentType() const noexcept { return m_Component; }
    bool IsInstance(const Object* o) const;
    // Itself or a declared base, directly or further up.
    bool IsSubtypeOf(const ObjectType& other) const noexcept;

    ObjectType(const ObjectType&) = delete;
    ObjectType& operator=(const ObjectType&) = delete;

private:
    ObjectType(std::type_index t, std::string name, Matcher m, const ObjectType* base, const ComponentType* c)
        : m_Type(t), m_Name(std::move(name)), m_Matcher(m), m_Base(base), m_Component(c) {}

    template <class T>
    static bool Match(const Object* o) {
        return dynamic_cast<const T*>(o) != nullptr;
    }
    template <class T>
    static const ObjectType& Ensure();
    static const ObjectType& Entry(std::type_index t, std::string name, Matcher m, const ObjectType* base,
                                   const ComponentType* c);
    static const ObjectType* EnsureUnregistered(std::type_index t, const std::type_info& info, Matcher m, bool asset,
                                                bool component, const ComponentType* (*componentEntry)());
    template <class T>
    static const ComponentType* ComponentEntryOf();

    std::type_index m_Type;
    std::string m_Name;
    Matcher m_Matcher;
    const ObjectType* m_Base;
    const ComponentType* m_Component;
};

}  // namespace vanta::engine

#include "platform/engine/objects/component_type.h"

namespace vanta::engine {

template <class T>
const ComponentType* ObjectType::ComponentEntryOf() {
    if constexpr (std::is_base_of_v<Component, T>)
        return &ComponentTypes::Of<T>();
    else
        return nullptr;
}

template <class T>
const ObjectType& ObjectType::Ensure() {
    if (const ObjectType* t = Find(std::type_index(typeid(T)))) return *t;
    return *EnsureUnregistered(std::type_index(typeid(T)), typeid(T), &Match<T>, std::is_base_of_v<Asset, T>,
                               std::is_base_of_v<Component, T>, &ComponentEntryOf<T>);
}

}  // namespace vanta::engine
