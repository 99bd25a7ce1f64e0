/*
 * Loads a character made of textured 2D meshes, bends it by named parameters and draws it.
 * ModelData::Read checks every index, count and range as it parses, and the later code indexes
 * without checking again. The Model constructor lays all meshes end to end in shared vertex
 * arrays, and BuildMesh turns them into one engine mesh with a submesh per model mesh.
 * SetParameter only stores a value; Update turns the stored values into positions and opacities
 * and uploads them, and Draw submits the result. A changed parameter therefore shows only after
 * the next Update.
 */
#include "platform/character/model.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "platform/character/field_reader.h"
#include "platform/core/exceptions.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/engine.h"
#include "platform/render/graphics_device.h"

namespace vanta::character {

namespace {

// Four characters and the terminator; only the four go into the file.
constexpr char kModelMagic[5] = "VCM1";
constexpr int kMaxTextures = 64;
constexpr int kMaxKeys = 256;

bool& Initialized() {
    static bool v = false;
    return v;
}

// Deformation of one mesh: base positions plus each deformer's offsets at the
// parameter's value, opacity times each deformer's factor.
void Deform(const ModelMesh& m, const std::vector<float>& values, Vector2* out, float& opacity) {
    // out needs room for as many points as the mesh has positions. Starting from the base each
    // time means offsets do not pile up from one Update to the next.
    std::copy(m.positions.begin(), m.positions.end(), out);
    opacity = m.opacity;
    const std::size_t n = m.positions.size();
    for (const Deformer& d : m.deformers) {
        const float v = values[static_cast<std::size_t>(d.parameter)];
        const auto& keys = d.keys;
        // Finds the first key at or above v. With keys at 0, 10 and 20, a v of 5 or 10 gives hi =
        // 1, 0 gives hi = 0 and 25 gives hi = 3, past the last key. A deformer with a single key
        // always ends up in the unblended case.
        std::size_t hi = 0;
        while (hi < keys.size() && keys[hi].value < v) ++hi;
        if (hi == 0 || hi == keys.size()) {
            // Outside the keyed range: the nearest end key, unblended.
            const DeformKey& k = keys[hi == 0 ? 0 : keys.size() - 1];
            for (std::size_t i = 0; i < n; ++i) out[i] += k.offsets[i];
            opacity *= k.opacity;
            continue;
        }
        const DeformKey& a = keys[hi - 1];
        const DeformKey& b = keys[hi];
        // Keys rise strictly (Read refuses others), so the divisor is above 0. For keys at 0 and
        // 10 and v = 2.5, t is 0.25 and s is 0.75; x offsets of 4 and 8 then add 3 + 2 = 5.
        const float t = (v - a.value) / (b.value - a.value);
        const float s = 1.0f - t;
        for (std::size_t i = 0; i < n; ++i) {
            out[i].x += a.offsets[i].x * s + b.offsets[i].x * t;
            out[i].y += a.offsets[i].y * s + b.offsets[i].y * t;
        }
        // Factors multiply across deformers while offsets add. A mesh opacity of 0.8 and key
        // opacities 1 and 0.5 at t = 0.25 give 0.8 * 0.875 = 0.7.
        opacity *= a.opacity * s + b.opacity * t;
    }
    // Keeps the result in the range that Update's conversion to a byte needs.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
}

// Both components share one Where, so an error names the point and not whether x or y was bad.
Vector2 ReadVec2(FieldReader& r, std::string_view scope, const char* leaf, long i) {
    Where w{scope, leaf, i};
    float x = r.F32(w);
    float y = r.F32(w);
    return {x, y};
}

}  // namespace

// Only raises the flag that initialized() reports; repeated calls change nothing.
void Initialize() {
    if (Initialized()) return;
    Initialized() = true;
}

bool initialized() noexcept { return Initialized(); }

// Parses the fields in the order Write puts them out and throws FormatException at the first bad
// one, so a caller gets a complete, checked model or none. Each count is held against the
// remaining bytes before memory is reserved for it.
ModelData ModelData::Read(std::span<const std::uint8_t> bytes, std::string_view name) {
    FieldReader r(bytes, "character model '" + std::string(name) + "'");
    r.Magic(kModelMagic);
    ModelData d;
    d.canvasWidth = r.F32({{}, "canvasWidth"});
    if (d.canvasWidth <= 0) r.Fail({{}, "canvasWidth"}, "must be above 0");
    d.canvasHeight = r.F32({{}, "canvasHeight"});
    if (d.canvasHeight <= 0) r.Fail({{}, "canvasHeight"}, "must be above 0");
    d.textureCount = r.U16({{}, "textureCount"});
    if (d.textureCount < 1 || d.textureCount > kMaxTextures)
        r.Fail({{}, "textureCount"}, std::to_string(d.textureCount) + " is not in 1.." + std::to_string(kMaxTextures));

    const std::size_t paramCount = r.U16({{}, "parameterCount"});
    // 14 bytes is the smallest parameter: a length byte, one character of name and three 4-byte
    // floats.
    r.NeedItems({{}, "parameters"}, paramCount, 14);
    d.parameters.resize(paramCount);
    std::unordered_set<std::string> names;
    for (std::size_t i = 0; i < paramCount; ++i) {
        const std::string scope = Scope("parameters", i);
        Parameter& p = d.parameters[i];
        p.name = r.Name({scope, "name"});
        // Unique names let ParameterIndex stop at its first match.
        if (!names.insert(p.name).second) r.Fail({scope, "name"}, "'" + p.name + "' is used by an earlier parameter");
        p.minimum = r.F32({scope, "minimum"});
        p.maximum = r.F32({scope, "maximum"});
        // Equal bounds pass and pin the parameter to one value. The order matters because
        // SetParameter hands both to std::clamp, which requires it.
        if (p.maximum < p.minimum) r.Fail({scope, "maximum"}, "below the minimum");
        p.defaultValue = r.F32({scope, "default"});
        if (p.defaultValue < p.minimum || p.defaultValue > p.maximum)
            r.Fail({scope, "default"}, "outside minimum..maximum");
    }

    const std::size_t meshCount = r.U16({{}, "meshCount"});
    // 20 bytes is the smallest fixed part of a mesh: name 2, texture 2, draw order 4, opacity 4,
    // vertex count 2, index count 4 and deformer count 2.
    r.NeedItems({{}, "meshes"}, meshCount, 20);
    d.meshes.resize(meshCount);
    for (std::size_t mi = 0; mi < meshCount; ++mi) {
        const std::string scope = Scope("meshes", mi);
        ModelMesh& m = d.meshes[mi];
        m.name = r.Name({scope, "name"});
        m.texture = r.U16({scope, "texture"});
        // Draw picks the material with this number and does not check it again.
        if (m.texture >= d.textureCount)
            r.Fail({scope, "texture"}, std::to_string(m.texture) + " is not below the texture count " +
                                           std::to_string(d.textureCount));
        m.drawOrder = r.I32({scope, "drawOrder"});
        m.opacity = r.F32({scope, "opacity"});
        if (m.opacity < 0 || m.opacity > 1) r.Fail({scope, "opacity"}, "outside 0..1");
        const std::size_t vertexCount = r.U16({scope, "vertexCount"});
        if (vertexCount == 0) r.Fail({scope, "vertexCount"}, "a mesh needs vertices");
        const std::size_t indexCount = r.U32({scope, "indexCount"});
        // Indices come in threes, one triangle each.
        if (indexCount == 0 || indexCount % 3 != 0)
            r.Fail({scope, "indexCount"}, std::to_string(indexCount) + " is not a positive multiple of 3");
        // Covers both arrays at once: two floats of position and two of texture coordinates make
        // 16 bytes per vertex.
        r.NeedItems({scope, "positions"}, vertexCount, 16);
        m.positions.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) m.positions[i] = ReadVec2(r, scope, "positions", static_cast<long>(i));
        m.uvs.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) m.uvs[i] = ReadVec2(r, scope, "uvs", static_cast<long>(i));
        // The count is a 32-bit number from the file and could ask for gigabytes, so it is checked
        // before the resize.
        r.NeedItems({scope, "indices"}, indexCount, 2);
        m.indices.resize(indexCount);
        for (std::size_t i = 0; i < indexCount; ++i) {
            Where w{scope, "indices", static_cast<long>(i)};
            m.indices[i] = r.U16(w);
            // Indices count from the mesh's own first vertex; BuildMesh shifts them into the
            // shared array.
            if (m.indices[i] >= vertexCount)
                r.Fail(w, std::to_string(m.indices[i]) + " is not below the vertex count " + std::to_string(vertexCount));
        }
        const std::size_t deformerCount = r.U16({scope, "deformerCount"});
        r.NeedItems({scope, "deformers"}, deformerCount, 4);
        m.deformers.resize(deformerCount);
        // Made anew for each mesh, so one parameter can drive several meshes but only one deformer
        // within each.
        std::vector<bool> used(paramCount, false);
        for (std::size_t di = 0; di < deformerCount; ++di) {
            const std::string ds = scope + "." + Scope("deformers", di);
            Deformer& def = m.deformers[di];
            def.parameter = r.U16({ds, "parameter"});
            if (static_cast<std::size_t>(def.parameter) >= paramCount)
                r.Fail({ds, "parameter"}, std::to_string(def.parameter) + " is not below the parameter count " +
                                              std::to_string(paramCount));
            if (used[static_cast<std::size_t>(def.parameter)])
                r.Fail({ds, "parameter"}, "an earlier deformer of this mesh uses the same parameter");
            used[static_cast<std::size_t>(def.parameter)] = true;
            const std::size_t keyCount = r.U16({ds, "keyCount"});
            if (keyCount < 1 || keyCount > kMaxKeys)
                r.Fail({ds, "keyCount"}, std::to_string(keyCount) + " is not in 1.." + std::to_string(kMaxKeys));
            // A key is its value and opacity, 8 bytes, plus one 8-byte offset per vertex: 328
            // bytes for a mesh of 40 vertices.
            r.NeedItems({ds, "keys"}, keyCount, 8 + vertexCount * 8);
            def.keys.resize(keyCount);
            for (std::size_t ki = 0; ki < keyCount; ++ki) {
                const std::string ks = ds + "." + Scope("keys", ki);
                DeformKey& k = def.keys[ki];
                k.value = r.F32({ks, "value"});
                // Strict order is what Deform's search relies on, and it keeps the distance
                // between neighbouring keys from being 0.
                if (ki > 0 && k.value <= def.keys[ki - 1].value)
                    r.Fail({ks, "value"}, "not above the previous key's value");
                k.opacity = r.F32({ks, "opacity"});
                if (k.opacity < 0 || k.opacity > 1) r.Fail({ks, "opacity"}, "outside 0..1");
                // One offset per vertex, with no count of its own in the file; Deform walks
                // offsets and positions with the same index.
                k.offsets.resize(vertexCount);
                for (std::size_t i = 0; i < vertexCount; ++i) k.offsets[i] = ReadVec2(r, ks, "offsets", static_cast<long>(i));
            }
        }
    }
    // Bytes left over are an error too, so a file longer than its counts say is refused.
    r.End();
    return d;
}

// The mirror of Read: a change to the order or width of a field has to be made in both. Nothing is
// validated here, so a model that breaks Read's rules is written without complaint and refused on
// loading.
std::vector<std::uint8_t> ModelData::Write() const {
    engine::ByteWriter w;
    w.Raw(kModelMagic, 4);
    auto name = [&](const std::string& s) {
        // The length takes one byte and Read refuses 0, so names have to be 1 to 255 bytes long to
        // load again.
        w.U8(static_cast<std::uint8_t>(s.size()));
        w.Raw(s.data(), s.size());
    };
    w.F32(canvasWidth);
    w.F32(canvasHeight);
    w.U16(static_cast<std::uint16_t>(textureCount));
    w.U16(static_cast<std::uint16_t>(parameters.size()));
    for (const Parameter& p : parameters) {
        name(p.name);
        w.F32(p.minimum);
        w.F32(p.maximum);
        w.F32(p.defaultValue);
    }
    w.U16(static_cast<std::uint16_t>(meshes.size()));
    for (const ModelMesh& m : meshes) {
        name(m.name);
        w.U16(static_cast<std::uint16_t>(m.texture));
        w.I32(m.drawOrder);
        w.F32(m.opacity);
        // This count also stands for the uvs and for the offsets of each key, so those arrays must
        // have the same length as positions.
        w.U16(static_cast<std::uint16_t>(m.positions.size()));
        w.U32(static_cast<std::uint32_t>(m.indices.size()));
        for (Vector2 p : m.positions) w.F32(p.x), w.F32(p.y);
        for (Vector2 uv : m.uvs) w.F32(uv.x), w.F32(uv.y);
        for (std::uint16_t i : m.indices) w.U16(i);
        w.U16(static_cast<std::uint16_t>(m.deformers.size()));
        for (const Deformer& d : m.deformers) {
            w.U16(static_cast<std::uint16_t>(d.parameter));
            w.U16(static_cast<std::uint16_t>(d.keys.size()));
            for (const DeformKey& k : d.keys) {
                w.F32(k.value);
                w.F32(k.opacity);
                for (Vector2 o : k.offsets) w.F32(o.x), w.F32(o.y);
            }
        }
    }
    return w.Take();
}

std::unique_ptr<Model> Model::Load(std::span<const std::uint8_t> bytes, std::string_view name) {
    return std::make_unique<Model>(ModelData::Read(bytes, name));
}

// Takes over the data and builds the tables that the rest relies on: current values, draw order,
// and each mesh's place in the shared vertex array. The steps depend on each other, with BuildMesh
// after the tables and Update last.
Model::Model(ModelData data) : m_Data(std::move(data)) {
    static std::uint64_t s_NextId = 0;
    // Ids start at 1 and rise with each model built, so 0 is not given to a model.
    m_Id = ++s_NextId;
    m_Values.reserve(m_Data.parameters.size());
    for (const Parameter& p : m_Data.parameters) m_Values.push_back(p.defaultValue);
    m_Textures.resize(static_cast<std::size_t>(m_Data.textureCount));
    m_DrawOrder.resize(m_Data.meshes.size());
    // Holds mesh numbers, sorted from lowest to highest draw order: draw orders 5, 1, 5 give 1, 0,
    // 2.
    std::iota(m_DrawOrder.begin(), m_DrawOrder.end(), 0);
    // Equal draw orders keep file order.
    std::stable_sort(m_DrawOrder.begin(), m_DrawOrder.end(),
                     [&](int a, int b) { return m_Data.meshes[a].drawOrder < m_Data.meshes[b].drawOrder; });
    std::size_t total = 0;
    m_FirstVertex.reserve(m_Data.meshes.size());
    for (const ModelMesh& m : m_Data.meshes) {
        // The running sum before this mesh: meshes of 4, 3 and 5 vertices start at 0, 4 and 7, and
        // total ends at 12.
        m_FirstVertex.push_back(total);
        total += m.positions.size();
    }
    m_Deformed.resize(total);
    // Matches the alpha of 255 that BuildMesh uploads, so Update sends colours only for a mesh
    // that differs from 1.
    m_Opacity.assign(m_Data.meshes.size(), 1.0f);
    // Sizes m_Vertices and creates the engine mesh, both of which Update writes to.
    BuildMesh();
    Update();
}

// Destroys the materials and the mesh, which this model created. Textures handed in through
// SetTexture are not destroyed here.
Model::~Model() {
    for (auto& m : m_Materials)
        if (m) engine::Engine::DestroyImmediate(m.get());
    if (m_Mesh) engine::Engine::DestroyImmediate(m_Mesh.get());
}

void Model::BuildMesh() {
    engine::Mesh* mesh = engine::Mesh::Create("character");
    mesh->MarkDynamic();
    m_Mesh = mesh;
    // Texture coordinates are uploaded once from a local array, since deforming moves positions
    // only.
    std::vector<Vector2> uvs(m_Deformed.size());
    // Zero points for now; the constructor's Update call fills in the real ones.
    m_Vertices.resize(m_Deformed.size());
    m_Colors.assign(m_Deformed.size(), Color32{255, 255, 255, 255});
    for (std::size_t mi = 0; mi < m_Data.meshes.size(); ++mi) {
        const ModelMesh& m = m_Data.meshes[mi];
        std::copy(m.uvs.begin(), m.uvs.end(), uvs.begin() + static_cast<std::ptrdiff_t>(m_FirstVertex[mi]));
    }
    mesh->SetVertices(m_Vertices);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, std::span<const Vector2>(uvs));
    // A model without meshes still gets one submesh.
    mesh->set_subMeshCount(std::max<int>(1, static_cast<int>(m_Data.meshes.size())));
    // Submesh s holds mesh m_DrawOrder[s], so submeshes in rising order are already in draw order.
    // Draw uses the same mapping, and the two have to stay in step.
    for (std::size_t s = 0; s < m_DrawOrder.size(); ++s) {
        const int mi = m_DrawOrder[s];
        const ModelMesh& m = m_Data.meshes[static_cast<std::size_t>(mi)];
        std::vector<std::int32_t> tris(m.indices.size());
        const auto first = static_cast<std::int32_t>(m_FirstVertex[static_cast<std::size_t>(mi)]);
        // Shifts a local index into the shared array: index 2 of a mesh starting at 7 becomes 9.
        // The sum can pass 65535 when there are many meshes, hence 32-bit indices.
        for (std::size_t i = 0; i < m.indices.size(); ++i) tris[i] = first + m.indices[i];
        mesh->SetTriangles(std::move(tris), static_cast<int>(s), false);
    }
    // One material per texture, on the sprite shader (vertex alpha carries opacity).
    engine::Shader* shader = engine::Shader::Find("Sprites/Default");
    m_Materials.clear();
    // Materials are numbered like textures, so meshes with the same texture share one.
    for (int i = 0; i < m_Data.textureCount; ++i) {
        engine::Material* mat = engine::Material::Create(shader);
        mat->set_name("character texture " + std::to_string(i));
        m_Materials.emplace_back(mat);
    }
}

// Keeps the texture for texture() and passes it to the matching material, so the next Draw uses it
// without an Update.
void Model::SetTexture(int i, engine::Texture* texture) {
    if (i < 0 || i >= m_Data.textureCount) throw ArgumentOutOfRangeException("index");
    m_Textures[static_cast<std::size_t>(i)] = texture;
    if (engine::Material* m = m_Materials[static_cast<std::size_t>(i)].get()) m->set_mainTexture(texture);
}

engine::Texture* Model::texture(int i) const {
    if (i < 0 || i >= m_Data.textureCount) throw ArgumentOutOfRangeException("index");
    return m_Textures[static_cast<std::size_t>(i)].get();
}

// Compares names exactly, one after another, and returns -1 if none matches. Callers that set a
// parameter every frame can keep the index.
int Model::ParameterIndex(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < m_Data.parameters.size(); ++i)
        if (m_Data.parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

float Model::GetParameter(int i) const {
    if (i < 0 || i >= parameterCount()) throw ArgumentOutOfRangeException("index");
    return m_Values[static_cast<std::size_t>(i)];
}

// Stores the value held within the parameter's range: with -30..30, 45 becomes 30. The mesh does
// not move until Update.
void Model::SetParameter(int i, float value) {
    if (i < 0 || i >= parameterCount()) throw ArgumentOutOfRangeException("index");
    const Parameter& p = m_Data.parameters[static_cast<std::size_t>(i)];
    // NaN is the one value unequal to itself. It would pass through std::clamp unchanged and then
    // spoil every position that Deform computes from it.
    if (!(value == value)) value = p.defaultValue;  // NaN
    m_Values[static_cast<std::size_t>(i)] = std::clamp(value, p.minimum, p.maximum);
}

// An unknown name changes nothing and returns false, whereas the overload taking an index throws.
bool Model::SetParameter(std::string_view name, float value) {
    int i = ParameterIndex(name);
    if (i < 0) return false;
    SetParameter(i, value);
    return true;
}

// Needs no clamping, as Read accepts only defaults within the range. Like SetParameter, it shows
// after the next Update.
void Model::ResetParameters() {
    for (std::size_t i = 0; i < m_Values.size(); ++i) m_Values[i] = m_Data.parameters[i].defaultValue;
}

// Recomputes every mesh from the current values, then uploads positions each time and colours only
// when an opacity changed.
void Model::Update() {
    for (std::size_t mi = 0; mi < m_Data.meshes.size(); ++mi) {
        float opacity = 1;
        Deform(m_Data.meshes[mi], m_Values, m_Deformed.data() + m_FirstVertex[mi], opacity);
        if (opacity != m_Opacity[mi]) {
            m_Opacity[mi] = opacity;
            m_OpacityChanged = true;
        }
    }
    engine::Mesh* mesh = m_Mesh.get();
    // The deformed positions and opacities are already up to date here, so their getters work even
    // without an engine mesh.
    if (!mesh) return;
    for (std::size_t i = 0; i < m_Deformed.size(); ++i) m_Vertices[i] = {m_Deformed[i].x, m_Deformed[i].y, 0};
    mesh->SetVertices(m_Vertices);
    if (m_OpacityChanged) {
        for (std::size_t mi = 0; mi < m_Data.meshes.size(); ++mi) {
            // Adding 0.5 rounds to the nearest step: opacity 0.5 gives 127.5 + 0.5 = 128, and 1
            // gives 255.5, cut to 255.
            const auto a = static_cast<std::uint8_t>(m_Opacity[mi] * 255.0f + 0.5f);
            const std::size_t first = m_FirstVertex[mi], n = m_Data.meshes[mi].positions.size();
            for (std::size_t i = 0; i < n; ++i) m_Colors[first + i] = Color32{255, 255, 255, a};
        }
        // The array covers all meshes and is sent whole, even if just one opacity changed.
        mesh->SetColors(m_Colors);
        m_OpacityChanged = false;
    }
}

// Submits the submeshes from lowest to highest draw order, so later meshes come after those they
// should cover. Does nothing without a current device or an engine mesh.
void Model::Draw() {
    render::GraphicsDevice* device = render::GraphicsDevice::current();
    engine::Mesh* mesh = m_Mesh.get();
    if (!device || !mesh) return;
    for (std::size_t s = 0; s < m_DrawOrder.size(); ++s) {
        const ModelMesh& m = m_Data.meshes[static_cast<std::size_t>(m_DrawOrder[s])];
        // A fully transparent mesh would add nothing to the picture, so it costs no draw call.
        if (m_Opacity[static_cast<std::size_t>(m_DrawOrder[s])] <= 0) continue;
        engine::Material* mat = m_Materials[static_cast<std::size_t>(m.texture)].get();
        if (m_RenderMode == RenderMode::AfterRendering)
            device->DrawMeshNow(mesh, static_cast<int>(s), mat, m_Matrix);
        else
            device->DrawMesh(mesh, static_cast<int>(s), mat, m_Matrix);
    }
}

// The mesh number follows file order, not draw order. The span looks straight into m_Deformed, so
// its contents change with the next Update and it must not outlive the model.
std::span<const Vector2> Model::deformedPositions(int mesh) const {
    if (mesh < 0 || mesh >= static_cast<int>(m_Data.meshes.size())) throw ArgumentOutOfRangeException("mesh");
    const auto mi = static_cast<std::size_t>(mesh);
    return {m_Deformed.data() + m_FirstVertex[mi], m_Data.meshes[mi].positions.size()};
}

// The opacity as of the last Update, with the deformers applied and clamped to 0..1; also numbered
// in file order.
float Model::deformedOpacity(int mesh) const {
    if (mesh < 0 || mesh >= static_cast<int>(m_Data.meshes.size())) throw ArgumentOutOfRangeException("mesh");
    return m_Opacity[static_cast<std::size_t>(mesh)];
}

}  // namespace vanta::character
