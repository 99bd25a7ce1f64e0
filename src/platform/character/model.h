// 2D character models: textured meshes whose vertex positions and opacity are
// keyed on named parameters (a head-turn parameter moving the face's vertices,
// an eye-open parameter closing the lids). A model is read from the model
// format (docs/character-format.md), deformed from its parameter values by
// Update() and drawn through the renderer by Draw().
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {
class Mesh;
class Material;
class Texture;
}  // namespace vanta::engine

namespace vanta::character {

// One-time set-up of the runtime; later calls do nothing.
void Initialize();
bool initialized() noexcept;

struct Parameter {
    std::string name;
    float minimum = 0;
    float maximum = 1;
    float defaultValue = 0;
};

// Offsets of every vertex of a mesh and an opacity factor at one parameter value.
struct DeformKey {
    float value = 0;
    float opacity = 1;
    std::vector<Vector2> offsets;
};

// How one parameter moves one mesh: keys in increasing value order, blended
// linearly between the two nearest (clamped at the ends).
struct Deformer {
    int parameter = 0;
    std::vector<DeformKey> keys;
};

struct ModelMesh {
    std::string name;
    int texture = 0;
    int drawOrder = 0;
    float opacity = 1;
    std::vector<Vector2> positions;  // canvas units, y down
    std::vector<Vector2> uvs;
    std::vector<std::uint16_t> indices;
    std::vector<Deformer> deformers;
};

// The model format's contents. Read throws FormatException naming the field
// for truncated, inconsistent or out-of-range data; Write is its inverse.
struct ModelData {
    float canvasWidth = 1;
    float canvasHeight = 1;
    int textureCount = 1;
    std::vector<Parameter> parameters;
    std::vector<ModelMesh> meshes;

    static ModelData Read(std::span<const std::uint8_t> bytes, std::string_view name = "model");
    std::vector<std::uint8_t> Write() const;
};

// Where a model is drawn from: after the cameras rendered (each camera's
// post-render callback) or queued during the frame update.
enum class RenderMode { AfterRendering = 0, Update = 1 };

class Model {
public:
    // Throws FormatException (see ModelData::Read).
    static std::unique_ptr<Model> Load(std::span<const std::uint8_t> bytes, std::string_view name = "model");
    explicit Model(ModelData data);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const ModelData& data() const noexcept { return m_Data; }
    // Unique among the models of this run (never 0).
    std::uint64_t id() const noexcept { return m_Id; }
    float canvasWidth() const noexcept { return m_Data.canvasWidth; }
    int textureCount() const noexcept { return m_Data.textureCount; }
    // Texture i of the model (ArgumentOutOfRangeException outside 0..textureCount-1).
    void SetTexture(int i, engine::Texture* texture);
    engine::Texture* texture(int i) const;

    // Canvas coordinates to world space.
    void SetMatrix(const Matrix4x4& m) noexcept { m_Matrix = m; }
    const Matrix4x4& matrix() const noexcept { return m_Matrix; }
    RenderMode renderMode() const noexcept { return m_RenderMode; }
    void set_renderMode(RenderMode m) noexcept { m_RenderMode = m; }

    int parameterCount() const noexcept { return static_cast<int>(m_Values.size()); }
    // -1 when the model has no such parameter.
    int ParameterIndex(std::string_view name) const noexcept;
    float GetParameter(int i) const;
    // Clamped to the parameter's range.
    void SetParameter(int i, float value);
    // False when the model has no such parameter.
    bool SetParameter(std::string_view name, float value);
    void ResetParameters();

    // Deforms every mesh from the current parameter values.
    void Update();
    // Draws the deformed meshes in draw order with the model's matrix: at once
    // into the camera being rendered (AfterRendering) or queued for every camera
    // of the next render phase (Update). Nothing without a graphics device.
    void Draw();

    // Results of the last Update, for tests and tools.
    std::span<const Vector2> deformedPositions(int mesh) const;
    float deformedOpacity(int mesh) const;
    // The engine mesh: one sub-mesh per model mesh, in draw order.
    engine::Mesh* mesh() const noexcept { return m_Mesh.get(); }

private:
    void BuildMesh();

    ModelData m_Data;
    std::uint64_t m_Id;
    std::vector<float> m_Values;
    std::vector<int> m_DrawOrder;          // mesh indices sorted by draw order
    std::vector<std::size_t> m_FirstVertex;  // per mesh, in the engine mesh
    std::vector<Vector2> m_Deformed;       // every mesh's vertices, back to back
    std::vector<float> m_Opacity;
    std::vector<Vector3> m_Vertices;       // scratch for the engine mesh
    std::vector<Color32> m_Colors;
    // The model owns its mesh and materials (destroyed with it); textures are
    // the caller's.
    std::vector<engine::ObjRef<engine::Texture>> m_Textures;
    std::vector<engine::ObjRef<engine::Material>> m_Materials;
    engine::ObjRef<engine::Mesh> m_Mesh;
    Matrix4x4 m_Matrix = Matrix4x4::identity();
    RenderMode m_RenderMode = RenderMode::AfterRendering;
    bool m_OpacityChanged = true;
};

}  // namespace vanta::character
