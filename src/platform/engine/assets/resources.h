// Built-in resources: assets and templates registered by path (the application
// package's resource folder, the engine's own built-ins). Paths are relative and
// carry no extension ("Materials/UIDefaultGray"). A template is a scene object tree
// kept outside every scene; instantiate it to use it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"

namespace vanta::engine {

class SceneObject;

class ResourceRequest final : public AsyncOperation {
public:
    Object* asset() const noexcept { return m_Asset.get(); }

private:
    friend class Resources;
    ObjRef<Object> m_Asset;
    int m_FramesLeft = 1;
    std::string m_Path;
    bool (*m_Match)(const Object*) = nullptr;
    void Step() override;
};

class Resources {
public:
    // Registers an asset (or a scene object template) under `path`. A scene object
    // is moved out of its scene into the detached store. Several objects may share a
    // path when their types differ; Load picks the first of the requested type.
    static void Add(std::string_view path, Object* obj);
    // Removes the registration (the object itself stays).
    static bool Remove(std::string_view path, Object* obj = nullptr);

    template <class T>
    static T* Load(std::string_view path) {
        return static_cast<T*>(LoadMatching(path, &Matches<T>));
    }
    static Object* Load(std::string_view path) { return LoadMatching(path, nullptr); }
    // Completes on the next frame; its asset() is null when nothing matched.
    template <class T>
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path) {
        return LoadAsyncMatching(path, &Matches<T>);
    }
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path) {
        return LoadAsyncMatching(path, nullptr);
    }
    static std::vector<std::string> paths();

    // Consulted for paths with nothing registered (the package folder loader);
    // it returns the object (already registered or not) or null.
    using Loader = vanta::Delegate<Object*(std::string_view path)>;
    static void SetLoader(Loader loader);

    // Destroys every registered template and forgets every registration.
    static void Clear();
    // Every registered object that still exists (each once).
    static std::vector<Object*> registeredObjects();

    // Frees, on the next frame, every object loaded from a bundle that nothing
    // uses any more: no object of a loaded scene, no registered resource, no held
    // object (asset_hold.h) and no object kept by one of those refers to it,
    // directly or through other objects. The operation is done once they are gone.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();
    // The same at once; returns how many objects were freed.
    static int UnloadUnusedAssetsNow();

    static Object* LoadMatching(std::string_view path, bool (*match)(const Object*));
    static std::shared_ptr<ResourceRequest> LoadAsyncMatching(std::string_view path, bool (*match)(const Object*));

private:
    template <class T>
    static bool Matches(const Object* o) {
        return dynamic_cast<const T*>(o) != nullptr;
    }
};

}  // namespace vanta::engine
