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

namespace detail {
// The handle table: one slot per engine object, reused once the object is
// destroyed. A handle holds its object's slot and the slot's generation at the
// time; destroying the object moves the generation on, so every handle to it reads
// null while copies stay plain values (no shared control block, no atomic count).
// Slots live in chunks that never move, so reading a slot never races a table
// growing. A slot's generation wraps after 2^32 reuses.
struct HandleSlot {
    std::uint32_t generation = 0;
    std::uint32_t nextFree = 0;
};
inline constexpr std::uint32_t kHandleChunkBits = 12;
inline constexpr std::uint32_t kHandleChunkSize = 1u << kHandleChunkBits;
inline constexpr std::uint32_t kHandleMaxChunks = 1u << 16;
inline HandleSlot* g_HandleChunks[kHandleMaxChunks] = {};

inline std::uint32_t HandleGeneration(std::uint32_t index) noexcept {
    return g_HandleChunks[index >> kHandleChunkBits][index & (kHandleChunkSize - 1)].generation;
}
}  // namespace detail

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const noexcept { return m_InstanceId; }
    // Engine objects that exist right now (created and not yet freed).
    static int liveCount() noexcept;
    // Components report their scene object's name.
    virtual const std::string& name() const noexcept;
    virtual void set_name(std::string name);

    // False once the object has been destroyed (its handles read as null).
    bool alive() const noexcept { return !m_Destroyed; }
    // Its slot in the handle table and the slot's generation while it is alive.
    std::uint32_t handleIndex() const noexcept { return m_HandleIndex; }
    std::uint32_t handleGeneration() const noexcept { return m_HandleGeneration; }
    // True between Engine::Destroy and the end of the frame that carries it out.
    bool destroyPending() const noexcept { return m_DestroyPending; }

protected:
    // What the engine's hot paths ask of an object without a dynamic_cast.
    enum Kind : std::uint8_t { kTransform = 1, kBehaviour = 2, kScene = 4 };
    bool IsKind(Kind k) const noexcept { return (m_Kind & k) != 0; }
    void AddKind(Kind k) noexcept { m_Kind = static_cast<std::uint8_t>(m_Kind | k); }

    Object();
    // Called by the owner when the object is destroyed; handles read null from here on.
    void MarkDestroyed() noexcept;

    // Destruction protocol, run by Engine::DestroyImmediate on a live object: send
    // the lifecycle messages, detach from the owner and free the object (the owner
    // holds it). The default only marks the object destroyed; owners override.
    virtual void DestroyObject() { MarkDestroyed(); }

private:
    friend class Engine;
    friend struct ObjectAccess;

    int m_InstanceId;
    std::uint32_t m_HandleIndex;
    std::uint32_t m_HandleGeneration;
    bool m_Destroyed = false;
    bool m_DestroyPending = false;
    std::uint8_t m_Kind = 0;
    // Made on the first set_name: components never need one (they report their
    // scene object's name) and scene objects keep their own, so the most numerous
    // objects carry a pointer rather than a whole string.
    std::unique_ptr<std::string> m_Name;
};

template <class T>
class ObjRef {
public:
    ObjRef() noexcept = default;
    ObjRef(std::nullptr_t) noexcept {}
    ObjRef(T* p) noexcept : m_Ptr(p) {
        if (p) {
            m_Index = p->handleIndex();
            // A handle made from an object already destroyed reads null at once.
            m_Generation = p->alive() ? p->handleGeneration() : p->handleGeneration() - 1;
        }
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ObjRef(const ObjRef<U>& o) noexcept : ObjRef(static_cast<T*>(o.get())) {}

    T* get() const noexcept {
        return m_Ptr && detail::HandleGeneration(m_Index) == m_Generation ? m_Ptr : nullptr;
    }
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
    T* m_Ptr = nullptr;
    std::uint32_t m_Index = 0;
    std::uint32_t m_Generation = 0;
};

}  // namespace vanta::engine
