// Scene objects: a named node of the scene graph with a transform, components,
// an active flag, a render layer and a tag. Owned by their scene (or, for
// templates, by the engine's store of detached objects, which is no scene and
// runs no lifecycle); everyone else holds ObjRef<SceneObject>.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/objects/block_pool.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_list.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {

class Scene;
class Transform;
namespace internal {
struct SceneAccess;
}

class SceneObject final : public Object {
public:
    // Scene objects and transforms are the most numerous objects: they come from
    // a pool of fixed-size blocks (block_pool.h).
    static void* operator new(std::size_t n) { return detail::PooledBlocks<SceneObject>::New(n); }
    static void operator delete(void* p, std::size_t n) noexcept { detail::PooledBlocks<SceneObject>::Delete(p, n); }

    // A new active root object with a Transform, in the active scene.
    static SceneObject* Create(std::string name = "New Game Object");
    // A new root object in `scene` (null = the active scene).
    static SceneObject* Create(std::string name, Scene* scene);
    // A new root object outside every scene (a template): components on it get no
    // lifecycle calls until it is instantiated or moved under a live object.
    static SceneObject* CreateDetached(std::string name);

    ~SceneObject() override;

    const std::string& name() const noexcept override { return m_ObjectName; }
    void set_name(std::string name) override { m_ObjectName = std::move(name); }

    Transform* transform() const noexcept { return m_Transform; }
    // The scene holding the object; null for detached objects.
    Scene* scene() const noexcept;
    // In a loaded scene (lifecycle runs), as opposed to a detached template.
    bool isLive() const noexcept;

    bool activeSelf() const noexcept { return m_ActiveSelf; }
    // activeSelf of this object and all its ancestors.
    bool activeInHierarchy() const noexcept;
    void SetActive(bool active);

    int layer() const noexcept { return m_Layer; }
    void set_layer(int layer) noexcept { m_Layer = layer; }
    const std::string& tag() const noexcept { return *m_Tag; }
    void set_tag(std::string tag);
    bool CompareTag(std::string_view tag) const noexcept { return *m_Tag == tag; }

    // Adds a component of type T (constructed from args). On an object active in a
    // live scene its Awake and OnEnable run before this returns. Adding a Transform
    // type (a RectTransform) replaces the current transform, keeping placement,
    // parent, children and sibling index.
    template <class T, class... A>
    T* AddComponent(A&&... args);
    // Adds a component by registered type; throws InvalidOperationException for a
    // type without a factory.
    Component* AddComponent(const ComponentType& type);

    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(FindComponent(&Matches<T>));
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        out.clear();
        ForEachComponent(&Matches<T>, &Append<T>, &out);
    }
    // Depth first, this object included; inactive objects only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(FindComponentInChildren(&Matches<T>, includeInactive));
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        ForEachComponentInChildren(&Matches<T>, includeInactive, &Append<T>, &out);
    }
    // This object, then each ancestor.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        return static_cast<T*>(FindComponentInParent(&Matches<T>, includeInactive));
    }
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachComponentInParent(&Matches<T>, includeInactive, &Append<T>, &out);
        return out;
    }

    // Lookups by registered type (the binding layer and template readers use these).
    Component* GetComponent(const ComponentType& type) const { return FindComponent(type.matcher()); }
    std::vector<Component*> GetComponents(const ComponentType& type) const;
    Component* GetComponentInChildren(const ComponentType& type, bool includeInactive = false) const {
        return FindComponentInChildren(type.matcher(), includeInactive);
    }
    std::vector<Component*> GetComponentsInChildren(const ComponentType& type, bool includeInactive = false) const;
    Component* GetComponentInParent(const ComponentType& type, bool includeInactive = false) const {
        return FindComponentInParent(type.matcher(), includeInactive);
    }

    int componentCount() const noexcept { return static_cast<int>(m_Components.size()); }
    // Component i in attach order; 0 is the transform.
    Component* GetComponentAt(int index) const;
    int GetComponentIndex(const Component* c) const noexcept;

    // Low-level forms behind the templates.
    using Matcher = bool (*)(const Component*);
    using Visitor = void (*)(Component*, void*);
    Component* FindComponent(Matcher m) const;
    Component* FindComponentInChildren(Matcher m, bool includeInactive) const;
    Component* FindComponentInParent(Matcher m, bool includeInactive) const;
    void ForEachComponent(Matcher m, Visitor v, void* ctx) const;
    void ForEachComponentInChildren(Matcher m, bool includeInactive, Visitor v, void* ctx) const;
    void ForEachComponentInParent(Matcher m, bool includeInactive, Visitor v, void* ctx) const;

    // Attaches an already constructed component (type factories use this).
    Component* AttachComponent(std::unique_ptr<Component> component);

private:
    friend class Scene;
    friend class Transform;
    friend class Engine;
    friend class Lifecycle;
    friend class Component;
    friend class SceneManager;
    friend class Cloner;
    friend struct internal::SceneAccess;

    explicit SceneObject(std::string name);
    void DestroyObject() override;
    Transform* ReplaceTransform(std::unique_ptr<Transform> t);
    // Removes and frees a component (after its lifecycle messages were sent).
    void RemoveComponent(Component* c);

    template <class T>
    static bool Matches(const Component* c) {
        if constexpr (std::is_same_v<T, Component>)
            return c != nullptr;
        else
            return dynamic_cast<const T*>(c) != nullptr;
    }
    template <class T>
    static void Append(Component* c, void* out) {
        static_cast<std::vector<T*>*>(out)->push_back(static_cast<T*>(c));
    }

    std::string m_ObjectName;
    ComponentList m_Components;
    Transform* m_Transform = nullptr;
    Scene* m_Scene = nullptr;  // owner; the detached store for templates
    int m_SceneSlot = -1;      // index in the owner's object list
    int m_Layer = 0;
    bool m_ActiveSelf = true;
    bool m_Destroying = false;  // being destroyed: inactive in the hierarchy from then on
    // Tags are few and shared by many objects: each is kept once (InternTag) and
    // an object holds a pointer to it, a quarter of a string's footprint.
    const std::string* m_Tag = &kUntaggedTag;
    static const std::string kUntaggedTag;
};

template <class T, class... A>
T* SceneObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    if constexpr (std::is_base_of_v<Transform, T>) {
        return static_cast<T*>(ReplaceTransform(std::make_unique<T>(std::forward<A>(args)...)));
    } else {
        ComponentTypes::Of<T>();  // registers the type (and its fields) on first use
        return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
}

template <class T>
T* Component::GetComponent() const {
    return m_SceneObject ? m_SceneObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return m_SceneObject ? m_SceneObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return m_SceneObject ? m_SceneObject->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace vanta::engine

#include "platform/engine/objects/transform.h"
