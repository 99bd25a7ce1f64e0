/*
 * Keeps the engine's store of assets and implements textures, shaders and materials on top of it.
 * Each Create here builds an object under a unique_ptr and passes it through Adopt to AdoptImpl,
 * which makes State().assets its owner; callers get a plain pointer. DestroyObject takes the asset
 * back out of that store. Shaders are also listed by handle in State().shaders, which Find
 * searches by name. Materials keep their values in maps by name, one map per kind, and getters
 * return a default when a name is missing.
 */
#include "platform/engine/assets/asset.h"

#include <algorithm>

#include "platform/engine/objects/engine_internal.h"

namespace vanta::engine {

using internal::State;

Asset::~Asset() = default;

void Asset::AdoptImpl(std::unique_ptr<Asset> asset) {
    if (!asset) throw ArgumentNullException("asset");
    // The asset's own address is the key, which lets DestroyObject find the entry from `this`.
    const Asset* key = asset.get();
    State().assets.emplace(key, std::move(asset));
}

int Asset::liveCount() noexcept { return static_cast<int>(State().assets.size()); }

void Asset::DestroyObject() {
    auto& assets = State().assets;
    auto it = assets.find(this);
    MarkDestroyed();
    // An asset that is not in the store is marked destroyed and nothing more.
    if (it == assets.end()) return;
    // Ownership leaves the map before the entry is erased; otherwise erase would delete this
    // object while its own method is still running.
    std::unique_ptr<Asset> owned = std::move(it->second);
    assets.erase(it);
    internal::Bury(std::move(owned));
}

Texture* Texture::Create(std::string name, int width, int height) {
    // Zero sizes are accepted. When both are negative, the exception names the width.
    if (width < 0 || height < 0) throw ArgumentOutOfRangeException(width < 0 ? "width" : "height");
    std::unique_ptr<Texture> t(new Texture(width, height));
    t->set_name(std::move(name));
    return Adopt(std::move(t));
}

Shader* Shader::Create(std::string name) {
    std::unique_ptr<Shader> s(new Shader());
    s->set_name(std::move(name));
    Shader* p = Adopt(std::move(s));
    // The sweep below runs only when the list is full and the append would have to grow it. With
    // 64 entries at capacity 64 and 10 of them dead, 54 remain and the new handle fits without
    // reallocation.
    auto& list = State().shaders;
    // Shaders of unloaded bundles leave dead handles: drop them now and then.
    if (list.size() >= 64 && list.size() == list.capacity())
        list.erase(std::remove_if(list.begin(), list.end(), [](const ObjRef<Shader>& h) { return !h; }), list.end());
    list.emplace_back(p);
    return p;
}

Shader* Shader::Find(std::string_view name) {
    auto& list = State().shaders;
    // Dead handles go first, so the loop below can dereference every entry without a check.
    list.erase(std::remove_if(list.begin(), list.end(), [](const ObjRef<Shader>& s) { return !s; }), list.end());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->name() == name) return it->get();
    return nullptr;
}

Material* Material::Create(Shader* shader) {
    std::unique_ptr<Material> m(new Material());
    // A null shader is allowed: the material then gets an empty name, and renderState() falls back
    // to defaults.
    m->m_Shader = shader;
    m->set_name(shader ? shader->name() : std::string());
    m->SetColor("_Color", Color::white());
    return Adopt(std::move(m));
}

Material* Material::Create(const Material& source) {
    // A destroyed source is reported in the same way as a null argument.
    if (!source.alive()) throw ArgumentNullException("source");
    std::unique_ptr<Material> m(new Material());
    m->set_name(source.name());
    m->m_Shader = source.m_Shader;
    m->m_RenderQueue = source.m_RenderQueue;
    m->m_Floats = source.m_Floats;
    m->m_Vectors = source.m_Vectors;
    // Copies handles, not textures: both materials refer to the same texture objects.
    m->m_Textures = source.m_Textures;
    m->m_VectorArrays = source.m_VectorArrays;
    m->m_Matrices = source.m_Matrices;
    m->m_Keywords = source.m_Keywords;
    m->m_State = source.m_State;
    return Adopt(std::move(m));
}

// Tests for the entry, not its value, so a texture property set to null still counts. Colours are
// found among the vectors.
bool Material::HasProperty(std::string_view name) const {
    return m_Floats.find(name) != m_Floats.end() || m_Vectors.find(name) != m_Vectors.end() ||
           m_Textures.find(name) != m_Textures.end() || m_Matrices.find(name) != m_Matrices.end();
}

void Material::SetFloat(std::string_view name, float v) { m_Floats.insert_or_assign(std::string(name), v); }
float Material::GetFloat(std::string_view name) const {
    auto it = m_Floats.find(name);
    return it == m_Floats.end() ? 0.0f : it->second;
}
void Material::SetVector(std::string_view name, Vector4 v) { m_Vectors.insert_or_assign(std::string(name), v); }
Vector4 Material::GetVector(std::string_view name) const {
    auto it = m_Vectors.find(name);
    return it == m_Vectors.end() ? Vector4() : it->second;
}
// Colours share the vector map, with r, g, b, a in x, y, z, w, so SetColor and SetVector on one
// name overwrite each other.
void Material::SetColor(std::string_view name, Color c) { SetVector(name, {c.r, c.g, c.b, c.a}); }
Color Material::GetColor(std::string_view name) const {
    Vector4 v = GetVector(name);
    return {v.x, v.y, v.z, v.w};
}
void Material::SetTexture(std::string_view name, Texture* t) { m_Textures.insert_or_assign(std::string(name), ObjRef<Texture>(t)); }
Texture* Material::GetTexture(std::string_view name) const {
    auto it = m_Textures.find(name);
    return it == m_Textures.end() ? nullptr : it->second.get();
}

std::vector<std::string> Material::GetPropertyNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : m_Floats) out.push_back(k);
    for (auto& [k, v] : m_Vectors) out.push_back(k);
    for (auto& [k, v] : m_Textures) out.push_back(k);
    // Sorting brings equal names together, which std::unique needs: a name set both as a float and
    // as a texture is then listed once.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Material::EnableKeyword(std::string_view k) {
    // Keeps each keyword at most once in the list.
    if (!IsKeywordEnabled(k)) m_Keywords.emplace_back(k);
}
void Material::DisableKeyword(std::string_view k) {
    m_Keywords.erase(std::remove(m_Keywords.begin(), m_Keywords.end(), k), m_Keywords.end());
}
bool Material::IsKeywordEnabled(std::string_view k) const {
    return std::find(m_Keywords.begin(), m_Keywords.end(), k) != m_Keywords.end();
}

// Name, shader and the m_State override stay this material's own; the copying Create takes those
// as well.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    if (&other == this) return;
    m_Floats = other.m_Floats;
    m_Vectors = other.m_Vectors;
    m_Textures = other.m_Textures;
    m_VectorArrays = other.m_VectorArrays;
    m_Matrices = other.m_Matrices;
    m_Keywords = other.m_Keywords;
    m_RenderQueue = other.m_RenderQueue;
}

// The material's override replaces the shader's state as a whole, not field by field. With
// neither, the RenderState defaults apply: alpha blending, no culling, no depth writes.
RenderState Material::renderState() const {
    if (m_State) return *m_State;
    if (Shader* s = m_Shader.get()) return s->renderState();
    return {};
}

void Material::SetMatrix(std::string_view name, const Matrix4x4& m) { m_Matrices.insert_or_assign(std::string(name), m); }
Matrix4x4 Material::GetMatrix(std::string_view name) const {
    auto it = m_Matrices.find(name);
    return it == m_Matrices.end() ? Matrix4x4::identity() : it->second;
}

void Material::SetVectorArray(std::string_view name, std::vector<Vector4> values) {
    m_VectorArrays.insert_or_assign(std::string(name), std::move(values));
}

const std::vector<Vector4>& Material::GetVectorArray(std::string_view name) const {
    // A shared empty vector that outlives the call, since the result is a reference. A found array
    // is the map's own entry, so a later SetVectorArray on that name changes what the caller sees.
    static const std::vector<Vector4> none;
    auto it = m_VectorArrays.find(name);
    return it == m_VectorArrays.end() ? none : it->second;
}

std::vector<std::string> Material::GetTexturePropertyNames() const {
    std::vector<std::string> out;
    // The map iterates in key order, so the names come out sorted without a sort.
    for (auto& [k, v] : m_Textures) out.push_back(k);
    return out;
}

std::vector<std::string> Material::GetVectorArrayNames() const {
    std::vector<std::string> out;
    for (auto& [k, v] : m_VectorArrays) out.push_back(k);
    return out;
}

// Empty handles are skipped. A texture set under two names is added twice.
void Material::CollectReferences(std::vector<Object*>& out) const {
    if (Shader* s = m_Shader.get()) out.push_back(s);
    for (auto& [k, t] : m_Textures)
        if (Texture* p = t.get()) out.push_back(p);
}

}  // namespace vanta::engine
