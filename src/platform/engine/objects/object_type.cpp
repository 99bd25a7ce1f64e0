/*
 * Keeps one registry entry per runtime type, found by type index or by name, and answers instance
 * and subtype questions from those entries. Lookups first register Object and then the built-in
 * types when that has not happened yet, so later registrations find their bases in place. Types
 * without an entry are added on demand: component types through the component type registry,
 * others with Asset or Object as base. Entries are not removed, so pointers to them may be kept.
 */
#include "platform/engine/objects/object_type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/assets/font.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture2d.h"

namespace vanta::engine {

namespace {

struct Registry {
    std::map<std::type_index, std::unique_ptr<ObjectType>> byType;
    std::map<std::string, const ObjectType*, std::less<>> byName;
    bool builtins = false;
};

Registry& R() {
    // Allocated and not deleted, so entry references stay usable while other statics are destroyed
    // at exit.
    static Registry* r = new Registry;
    return *r;
}

std::string ClassName(const std::type_info& info) {
    int status = 0;
    char* d = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
    // "vanta::engine::Mesh" ends up as "Mesh". If demangling fails, the raw type name is used
    // instead, and free accepts the null result.
    std::string full = status == 0 && d ? d : info.name();
    std::free(d);
    auto cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

}  // namespace

// Engine types in base-first order, so each base exists before its subtypes.
static void RegisterBuiltins() {
    Registry& r = R();
    if (r.builtins) return;
    // Set before the registrations, because Register calls Find, which would otherwise enter this
    // function again without end.
    r.builtins = true;
    ObjectType::Register<Asset, Object>("Asset");
    ObjectType::Register<Texture, Asset>("Texture");
    ObjectType::Register<Texture2D, Texture>("Texture2D");
    ObjectType::Register<Sprite, Asset>("Sprite");
    ObjectType::Register<Material, Asset>("Material");
    ObjectType::Register<Shader, Asset>("Shader");
    ObjectType::Register<Mesh, Asset>("Mesh");
    ObjectType::Register<Font, Asset>("Font");
    ObjectType::Register<AudioClip, Asset>("AudioClip");
    ObjectType::Register<TextAsset, Asset>("TextAsset");
    ObjectType::Register<SceneAsset, Asset>("SceneAsset");
    ObjectType::Register<AssetsManifest, Asset>("AssetsManifest");
    ObjectType::Register<SceneObject, Object>("SceneObject");
    ObjectType::Register<Component, Object>("Component");
    ObjectType::Register<Scene, Object>("Scene");
    ObjectType::Register<AssetBundle, Object>("AssetBundle");
}

const ObjectType& ObjectType::Entry(std::type_index t, std::string name, Matcher m, const ObjectType* base,
                                    const ComponentType* c) {
    Registry& r = R();
    auto it = r.byType.find(t);
    // A type already present keeps its entry; the new name, matcher and base are ignored.
    if (it != r.byType.end()) return *it->second;
    std::unique_ptr<ObjectType> e(new ObjectType(t, std::move(name), m, base, c));
    const ObjectType* p = e.get();
    r.byType.emplace(t, std::move(e));
    r.byName.emplace(p->name(), p);  // the first type of a name keeps it
    return *p;
}

const ObjectType* ObjectType::Find(std::string_view name) {
    Registry& r = R();
    if (!r.builtins) {
        (void)Of<Object>();
        RegisterBuiltins();
    }
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const ObjectType* ObjectType::Find(std::type_index type) {
    Registry& r = R();
    if (!r.builtins) {
        // Of<Object>() reaches this lookup while its own static entry is being initialised.
        // Calling it again from here would re-enter that initialisation, so a lookup of Object
        // skips the built-ins.
        if (type != std::type_index(typeid(Object))) {
            (void)Of<Object>();
            RegisterBuiltins();
        }
    }
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second.get();
}

const ObjectType* ObjectType::EnsureUnregistered(std::type_index t, const std::type_info& info, Matcher m, bool asset,
                                                 bool component, const ComponentType* (*componentEntry)()) {
    if (t == std::type_index(typeid(Object))) return &Entry(t, "Object", m, nullptr, nullptr);
    if (const ObjectType* e = Find(t)) return e;
    if (component) return &ForComponent(*componentEntry());
    // The Find above has already registered the built-ins, so both possible bases exist here.
    const ObjectType* base = asset ? Find(std::type_index(typeid(Asset))) : Find(std::type_index(typeid(Object)));
    return &Entry(t, ClassName(info), m, base, nullptr);
}

const ObjectType& ObjectType::ForComponent(const ComponentType& type) {
    if (const ObjectType* e = Find(type.typeIndex())) return *e;
    // Recursion enters the base chain first: for a type C with base B, where B has none, B goes in
    // under Component and then C under B.
    const ObjectType* base = type.base() ? &ForComponent(*type.base()) : Find(std::type_index(typeid(Component)));
    return Entry(type.typeIndex(), type.name(), nullptr, base, &type);
}

bool ObjectType::IsInstance(const Object* o) const {
    if (!o) return false;
    // Component entries have no matcher and fall through to the component type's own test.
    if (m_Matcher) return m_Matcher(o);
    if (!m_Component) return false;
    auto* c = dynamic_cast<const Component*>(o);
    return c && m_Component->IsInstance(c);
}

bool ObjectType::IsSubtypeOf(const ObjectType& other) const noexcept {
    // One entry per type makes comparing addresses enough. Texture2D reaches Asset in two steps,
    // through Texture.
    for (const ObjectType* t = this; t; t = t->m_Base)
        if (t == &other) return true;
    return false;
}

}  // namespace vanta::engine
