// Assets: engine objects that are not in a scene (shaders, materials, textures,
// and what later loaders add: sprites, fonts, meshes, text, audio). All are owned by
// the engine's asset store; bundles and the resource cache hold handles and destroy
// assets through Engine::DestroyImmediate when they unload them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {

class Asset : public Object {
public:
    ~Asset() override;

    // Hands a new asset to the store and returns it.
    template <class T>
    static T* Adopt(std::unique_ptr<T> asset) {
        T* p = asset.get();
        AdoptImpl(std::unique_ptr<Asset>(asset.release()));
        return p;
    }
    static int liveCount() noexcept;

    // Objects this asset uses (a material's shader and textures, a sprite's
    // texture): UnloadUnusedAssets keeps them while this asset is kept.
    virtual void CollectReferences(std::vector<Object*>& /*out*/) const {}

protected:
    Asset() = default;
    void DestroyObject() override;

private:
    static void AdoptImpl(std::unique_ptr<Asset> asset);
};

class Texture : public Asset {
public:
    static Texture* Create(std::string name, int width, int height);
    virtual int width() const noexcept { return m_Width; }
    virtual int height() const noexcept { return m_Height; }

protected:
    Texture(int width, int height) : m_Width(width), m_Height(height) {}

private:
    int m_Width;
    int m_Height;
};

// Fixed-function state a shader asks for and a material may override.
enum class BlendMode : std::uint8_t { Off, Alpha, Premultiplied, Additive };
enum class CullMode : std::uint8_t { Off, Front, Back };
enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class StencilOp : std::uint8_t { Keep, Zero, Replace, IncrementSaturate, DecrementSaturate, Invert };

struct StencilState {
    bool enabled = false;
    std::uint8_t reference = 0;
    std::uint8_t readMask = 0xff;
    std::uint8_t writeMask = 0xff;
    CompareFunction compare = CompareFunction::Always;
    StencilOp pass = StencilOp::Keep;
    StencilOp fail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    friend bool operator==(const StencilState&, const StencilState&) = default;
};

struct RenderState {
    BlendMode blend = BlendMode::Alpha;
    CullMode cull = CullMode::Off;
    bool depthWrite = false;
    CompareFunction depthTest = CompareFunction::LessEqual;
    StencilState stencil;
    friend bool operator==(const RenderState&, const RenderState&) = default;
};

enum class ShaderPropertyType : std::uint8_t { Float, Vector, Color, Matrix, Texture, VectorArray };

// One entry of a shader's property block: what a material that does not set the
// property gets. Textures default to "white", "black" or "clear".
struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 value;            // float in x; vectors and colours
    std::string texture;      // default texture name
    int arraySize = 0;        // vector arrays
};

class Shader final : public Asset {
public:
    // A new shader asset named `name` (findable through Find while it lives).
    static Shader* Create(std::string name);
    // A live shader with this name (the most recently created when several), or null.
    static Shader* Find(std::string_view name);

    // Sets the program from shader source text: a property block, render state and
    // GLSL ES 3.00 vertex and fragment stages in sections (docs/bundle-format.md,
    // "Shader source"). Throws FormatException naming the shader when the text
    // does not parse; the shader is unchanged then. When a GPU context is up the
    // program is compiled at once (onSourceSet), otherwise at its first draw.
    void SetSource(std::string_view text);
    bool hasSource() const noexcept { return !m_Vertex.empty(); }
    const std::string& vertexSource() const noexcept { return m_Vertex; }
    const std::string& fragmentSource() const noexcept { return m_Fragment; }
    const std::vector<ShaderProperty>& properties() const noexcept { return m_Properties; }
    const ShaderProperty* FindProperty(std::string_view name) const;
    const RenderState& renderState() const noexcept { return m_State; }
    int renderQueue() const noexcept { return m_Queue; }
    // Bumped by SetSource: a renderer holding a program relinks when it differs.
    std::uint32_t version() const noexcept { return m_Version; }

    // Called after SetSource; a GPU backend compiles there (and throws its shader
    // exception on a driver error). Empty without a backend.
    static inline void (*onSourceSet)(Shader&) = nullptr;

private:
    Shader() = default;

    std::string m_Vertex;
    std::string m_Fragment;
    std::vector<ShaderProperty> m_Properties;
    RenderState m_State;
    int m_Queue = 3000;
    std::uint32_t m_Version = 0;
};

class Material final : public Asset {
public:
    // A material using `shader`, named after it.
    static Material* Create(Shader* shader);
    // A copy of `source`: same name, shader, properties and keywords.
    static Material* Create(const Material& source);

    Shader* shader() const noexcept { return m_Shader.get(); }
    void set_shader(Shader* s) { m_Shader = s; }

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void set_color(Color c) { SetColor("_Color", c); }
    Texture* mainTexture() const { return GetTexture("_MainTex"); }
    void set_mainTexture(Texture* t) { SetTexture("_MainTex", t); }
    int renderQueue() const noexcept { return m_RenderQueue; }
    void set_renderQueue(int q) noexcept { m_RenderQueue = q; }
    // The material's own blend, cull, depth and stencil state, else its shader's.
    RenderState renderState() const;
    void set_renderState(const RenderState& s) { m_State = s; }
    void ResetRenderState() { m_State.reset(); }
    void SetMatrix(std::string_view name, const Matrix4x4& m);
    // Identity when the material has no matrix of that name.
    Matrix4x4 GetMatrix(std::string_view name) const;
    // Read access for renderers (sorted by name).
    const std::map<std::string, float, std::less<>>& floats() const noexcept { return m_Floats; }
    const std::map<std::string, Vector4, std::less<>>& vectors() const noexcept { return m_Vectors; }
    const std::map<std::string, Matrix4x4, std::less<>>& matrices() const noexcept { return m_Matrices; }
    const std::map<std::string, ObjRef<Texture>, std::less<>>& textures() const noexcept { return m_Textures; }
    const std::map<std::string, std::vector<Vector4>, std::less<>>& vectorArrays() const noexcept { return m_VectorArrays; }

    bool HasProperty(std::string_view name) const;
    void SetFloat(std::string_view name, float v);
    float GetFloat(std::string_view name) const;
    void SetInt(std::string_view name, int v) { SetFloat(name, static_cast<float>(v)); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetVector(std::string_view name, Vector4 v);
    Vector4 GetVector(std::string_view name) const;
    void SetColor(std::string_view name, Color c);
    Color GetColor(std::string_view name) const;
    void SetTexture(std::string_view name, Texture* t);
    Texture* GetTexture(std::string_view name) const;
    // Vector arrays (shader uniform arrays such as "_NumVars").
    void SetVectorArray(std::string_view name, std::vector<Vector4> values);
    // Empty when the material has no array of that name.
    const std::vector<Vector4>& GetVectorArray(std::string_view name) const;
    // Texture property names, sorted; vector array names, sorted.
    std::vector<std::string> GetTexturePropertyNames() const;
    std::vector<std::string> GetVectorArrayNames() const;
    void CollectReferences(std::vector<Object*>& out) const override;
    // Property names of each kind, sorted.
    std::vector<std::string> GetPropertyNames() const;

    void EnableKeyword(std::string_view k);
    void DisableKeyword(std::string_view k);
    bool IsKeywordEnabled(std::string_view k) const;
    const std::vector<std::string>& shaderKeywords() const noexcept { return m_Keywords; }
    void CopyPropertiesFromMaterial(const Material& other);

private:
    Material() = default;

    ObjRef<Shader> m_Shader;
    int m_RenderQueue = 3000;
    std::map<std::string, float, std::less<>> m_Floats;
    std::map<std::string, Vector4, std::less<>> m_Vectors;  // colours too
    std::map<std::string, ObjRef<Texture>, std::less<>> m_Textures;
    std::map<std::string, std::vector<Vector4>, std::less<>> m_VectorArrays;
    std::map<std::string, Matrix4x4, std::less<>> m_Matrices;
    std::vector<std::string> m_Keywords;
    std::optional<RenderState> m_State;
};

}  // namespace vanta::engine
