// The GL ES 3.0 device: owns the context, turns engine assets into GPU objects
// (lazily at first draw, again when their version changes, freed once the
// asset is gone) and draws every enabled camera in Engine::Step's render phase
// while it exists. One device at a time; without one nothing is drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/render/draw_list.h"
#include "platform/render/gpu_context.h"

namespace vanta::render {

class Camera;
class RenderTexture;

// A shader the driver refused; the message names the shader and carries the log.
VANTA_EXCEPTION(ShaderException, Exception);

// GLSL ES 3.00 source (with the property block) of a built-in shader, or null.
const char* BuiltinShaderSource(std::string_view name);

struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;
    int items = 0;    // draw list entries drawn
    int skipped = 0;  // entries without a usable material, shader or mesh
};

struct GpuCounters {
    std::uint64_t objectsCreated = 0;     // textures, buffers, vertex arrays, programs, framebuffers
    std::uint64_t bufferAllocations = 0;  // buffer storage (re)allocated
    std::uint64_t uploads = 0;            // texture and mesh uploads, in place or not
    int liveTextures = 0;
    int liveMeshes = 0;
    int livePrograms = 0;
};

class GraphicsDevice {
public:
    // Makes the context current, compiles the built-in shaders and attaches to
    // the render phase. Throws InvalidOperationException when a device exists.
    explicit GraphicsDevice(std::unique_ptr<GpuContext> context);
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    static GraphicsDevice* current() noexcept;
    GpuContext& context() noexcept { return *m_Context; }

    // The render phase: every enabled camera in depth order, then the overlay.
    void Render();
    // Shows the drawn frame (a window swaps); after any read back of it.
    void Present() { m_Context->Present(); }
    // Whether Engine::Step's render phase calls Render (true from construction).
    bool attached() const noexcept { return m_Attached; }
    void set_attached(bool v);
    // Merging of neighbouring draws that share material and texture (on by default).
    bool batching() const noexcept { return m_Batching; }
    void set_batching(bool v) noexcept { m_Batching = v; }

    const FrameStats& lastFrame() const noexcept { return m_Stats; }
    const GpuCounters& counters() const noexcept { return m_Counters; }

    // The CPU side of drawing one camera, before any GL call: collects the
    // renderers its culling mask lets through, then sorts and batches the list.
    void Collect(Camera& cam, DrawList& list) const;

    // Compiles and links now; throws ShaderException on a driver error.
    void Compile(engine::Shader& shader);

    // The drawn pixels, rows bottom first: the default framebuffer, or a camera's
    // render texture.
    std::vector<Color32> ReadPixels() const;
    std::vector<Color32> ReadPixels(RenderTexture& texture);
    // A texture's GPU copy read back (uploading it first); for tests of uploads.
    std::vector<Color32> ReadTexture(engine::Texture& texture);

    // Draws at once into the bound target with the camera being rendered (in
    // Camera::onPostRender), else the main camera. Missing or destroyed mesh or
    // material: nothing is drawn.
    void DrawMeshNow(const engine::Mesh* mesh, int subMesh, engine::Material* material, const Matrix4x4& matrix);
    // Queued for every camera of the next render phase.
    void DrawMesh(const engine::Mesh* mesh, int subMesh, engine::Material* material, const Matrix4x4& matrix);

    // Extra draws per camera (world-space canvases) and for the screen overlay
    // (screen-space canvases; pixel coordinates, drawn after every camera).
    static inline vanta::Event<Camera*, DrawList*> onCollect;
    static inline vanta::Event<DrawList*> onCollectOverlay;

private:
    struct Uniform;
    struct Program;
    struct GpuTexture;
    struct GpuMesh;

    void RenderCamera(Camera& cam);
    void Submit(const DrawList& list, const Matrix4x4& viewProj);
    bool BindMaterial(engine::Material& m, engine::Texture* mainTexture, const Matrix4x4& viewProj,
                      const Matrix4x4& model);
    Program* ProgramFor(engine::Shader& s);
    unsigned TextureFor(engine::Texture* t, const std::string& fallback);
    GpuTexture* Upload(engine::Texture& t);
    GpuMesh* MeshFor(const engine::Mesh& m);
    unsigned BindTarget(RenderTexture* target);
    void Sweep();
    void ApplyState(const engine::RenderState& s);
    void DrawBatchBuffers(const DrawList& list);

    std::unique_ptr<GpuContext> m_Context;
    bool m_Batching = true;
    FrameStats m_Stats;
    GpuCounters m_Counters;
    std::unordered_map<const engine::Object*, std::unique_ptr<Program>> m_Programs;
    std::unordered_map<const engine::Object*, std::unique_ptr<GpuTexture>> m_Textures;
    std::unordered_map<const engine::Object*, std::unique_ptr<GpuMesh>> m_Meshes;
    unsigned m_White = 0, m_Black = 0, m_Clear = 0;
    unsigned m_BatchVao = 0, m_BatchVbo = 0, m_BatchIbo = 0;
    std::size_t m_BatchVboBytes = 0, m_BatchIboBytes = 0;
    DrawList m_List;
    struct QueuedDraw {
        engine::ObjRef<engine::Mesh> mesh;
        engine::ObjRef<engine::Material> material;
        int subMesh;
        Matrix4x4 matrix;
    };
    std::vector<QueuedDraw> m_Queued;
    Matrix4x4 m_CurrentViewProj = Matrix4x4::identity();
    bool m_HaveCurrentViewProj = false;
    vanta::Action m_RenderHook;
    bool m_Attached = false;
};

}  // namespace vanta::render
