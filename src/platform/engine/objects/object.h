// Engine objects and weak handles.
//
// Every engine object (scene object, component, asset) is owned by the engine:
// scene objects by their scene, components by their scene object, assets by their
// bundle or the resource cache. Everyone else holds an ObjRef<T>, a weak handle
// that reads as null once the object is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/core/exceptions.h"

namespace vanta::engine {

class Object;

// Shared by an object and its handles; `object` goes null when it is destroyed.
struct ObjectLife {
    Object* object = nullptr;
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const noexcept { return m_InstanceId; }
    // Components report their scene object's name.
    virtual const std::string& name() const noexcept { return m_Name; }
    virtual void set_name(std::string name) { m_Name = std::move(name); }

    // False once the object has been destroyed (its handles read as null).
    bool alive() const noexcept { return m_Life->object != nullptr; }
    const std::shared_ptr<ObjectLife>& life() const noexcept { return m_Life; }
    // True between Engine::Destroy and the end of the frame that carries it out.
    bool destroyPending() const noexcept { return m_DestroyPending; }

protected:
    // What the engine's hot paths ask of an object without a dynamic_cast.
    enum Kind : std::uint8_t { kTransform = 1, kBehaviour = 2, kScene = 4 };
    bool IsKind(Kind k) const noexcept { return (m_Kind & k) != 0; }
    void AddKind(Kind k) noexcept { m_Kind = static_cast<std::uint8_t>(m_Kind | k); }

    Object();
    // Called by the owner when the object is destroyed; handles read null from here on.
    void MarkDestroyed() noexcept { m_Life->object = nullptr; }

    // Destruction protocol, run by Engine::DestroyImmediate on a live object: send
    // the lifecycle messages, detach from the owner and free the object (the owner
    // holds it). The default only marks the object destroyed; owners override.
    virtual void DestroyObject() { MarkDestroyed(); }

private:
    friend class Engine;
    friend struct ObjectAccess;

    int m_InstanceId;
    bool m_DestroyPending = false;
    std::uint8_t m_Kind = 0;
    std::string m_Name;
    std::shared_ptr<ObjectLife> m_Life;
};

template <class T>
class ObjRef {
public:
    ObjRef() noexcept = default;
    ObjRef(std::nullptr_t) noexcept {}
    ObjRef(T* p) : m_Life(p ? p->life() : nullptr), m_Ptr(p) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ObjRef(const ObjRef<U>& o) : ObjRef(static_cast<T*>(o.get())) {}

    T* get() const noexcept { return m_Life && m_Life->object ? m_Ptr : nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) throw NullReferenceException("The object has been destroyed but you are still trying to access it.");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const noexcept { return get() != nullptr; }

    // Handles compare by the live object they point at; every destroyed handle equals null.
    friend bool operator==(const ObjRef& a, const ObjRef& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const ObjRef& a, std::nullptr_t) noexcept { return a.get() == nullptr; }

    template <class U>
    ObjRef<U> As() const {
        return ObjRef<U>(dynamic_cast<U*>(get()));
    }

private:
    std::shared_ptr<ObjectLife> m_Life;
    T* m_Ptr = nullptr;
};

}  // namespace vanta::engine
