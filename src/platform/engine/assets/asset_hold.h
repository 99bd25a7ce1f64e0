// Strong holds on engine objects. Everything else in the engine refers to objects
// weakly; a hold tells UnloadUnusedAssets to keep an object (and what it uses)
// although no scene object refers to it: the loader's shared shaders, objects a
// script holds on to.
#pragma once

#include <utility>

#include "platform/engine/objects/object.h"

namespace vanta::engine {

class ObjectHolds {
public:
    // Counted: each Hold needs its Release. Null and destroyed objects are ignored.
    static void Hold(const Object* o);
    static void Release(const Object* o);
    static int Count(const Object* o);
    // Objects with a hold that still exist.
    template <class F>
    static void ForEach(F&& f);

private:
    static void Visit(void (*fn)(Object*, void*), void* ctx);
};

// A handle that holds its object while it points at it.
template <class T>
class Held {
public:
    Held() noexcept = default;
    Held(T* p) : m_Ref(p) { ObjectHolds::Hold(p); }
    Held(const Held& o) : m_Ref(o.m_Ref) { ObjectHolds::Hold(m_Ref.get()); }
    Held(Held&& o) noexcept : m_Ref(std::exchange(o.m_Ref, nullptr)) {}
    Held& operator=(Held o) noexcept {
        std::swap(m_Ref, o.m_Ref);
        return *this;
    }
    ~Held() { ObjectHolds::Release(m_Ref.get()); }

    T* get() const noexcept { return m_Ref.get(); }
    T* operator->() const { return m_Ref.operator->(); }
    explicit operator bool() const noexcept { return static_cast<bool>(m_Ref); }

private:
    ObjRef<T> m_Ref;
};

template <class F>
void ObjectHolds::ForEach(F&& f) {
    Visit([](Object* o, void* ctx) { (*static_cast<F*>(ctx))(o); }, &f);
}

}  // namespace vanta::engine
