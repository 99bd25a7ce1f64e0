// GPU resources on the real GL ES path: lazy creation, in-place updates, freeing,
// readback, shader failures, skipped draws, material properties, immediate draws.
#include "platform/engine/assets/texture2d.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"
#include "platform/render/render_texture.h"
#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {

using engine::Engine;
using engine::Material;
using engine::Shader;

// Pixels are stored row by row with row 0 at the bottom of the image, so w must be the width of
// the image that was read: At(t, 8, 4, 16) is index 4 * 16 + 8 = 72. Nothing checks the range
// here; callers make sure the vector is large enough.
Color32 At(const std::vector<Color32>& px, int x, int y, int w = 64) { return px[static_cast<std::size_t>(y) * w + x]; }

// Compares channel by channel with a small tolerance, because a shader's float output has to be
// rounded to 8 bits: 0.5 * 255 = 127.5 may end up as 127 or 128. The int casts make a failure
// print numbers.
void ExpectNear(Color32 a, Color32 b, int tol = 3) {
    EXPECT_LE(std::abs(a.r - b.r), tol) << int(a.r) << " vs " << int(b.r);
    EXPECT_LE(std::abs(a.g - b.g), tol) << int(a.g) << " vs " << int(b.g);
    EXPECT_LE(std::abs(a.b - b.b), tol) << int(a.b) << " vs " << int(b.b);
    EXPECT_LE(std::abs(a.a - b.a), tol) << int(a.a) << " vs " << int(b.a);
}

// Every test in this suite starts with VANTA_REQUIRE_GPU, which attaches the shared device or
// skips the test. The device outlives each test and its counters carry on, so tests compare
// against a snapshot instead of expecting absolute counts.
class GpuResources : public RenderTest {};

// Warms up with a few frames, takes a snapshot of the counters, then animates everything for 20
// frames and expects no new objects, allocations or uploads.
TEST_F(GpuResources, SteadyStateFramesCreateNoGpuObjects) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    auto* tex = SolidTexture(4, 4, Color32(255, 255, 255, 255));
    auto* s = engine::Sprite::Create(tex, Rect(0, 0, 4, 4), {0.5f, 0.5f}, 40);
    std::vector<SpriteRenderer*> sprites;
    for (int i = 0; i < 50; ++i) sprites.push_back(SpriteObject(s, {i * 0.02f - 0.5f, 0, 0}));
    MeshObject(QuadMesh(), Unlit(Color::red()), {0, 0.5f, 0}, {0.3f, 0.3f, 1});
    // Lines, trails and particles rebuild their shapes every frame on the CPU.
    auto* line = engine::SceneObject::Create("line")->AddComponent<LineRenderer>();
    line->SetPositions({{-0.5f, -0.5f, 0}, {0.5f, -0.4f, 0}, {0.5f, 0.5f, 0}});
    line->set_startWidth(0.05f);
    auto* trailObj = engine::SceneObject::Create("trail");
    trailObj->AddComponent<TrailRenderer>()->set_minVertexDistance(0.01f);
    auto* fx = engine::SceneObject::Create("fx");
    auto* ps = fx->AddComponent<engine::ParticleSystem>();
    fx->AddComponent<ParticleSystemRenderer>();
    ps->set_startSpeed(0.5f);
    ps->set_startSize(0.1f);
    ps->set_emissionRate(60);
    // GPU objects are created on first use, so these frames have to run before the snapshot;
    // otherwise the first-time creation would be counted against the loop.
    for (int i = 0; i < 3; ++i) Engine::Step(1.0f / 60);
    GpuCounters before = device->counters();
    EXPECT_GT(before.objectsCreated, 0u);
    for (int f = 0; f < 20; ++f) {
        // Moving sprites rewrite the batch every frame, within the same buffers.
        for (std::size_t i = 0; i < sprites.size(); ++i)
            sprites[i]->transform()->set_position({i * 0.02f - 0.5f, 0.01f * f, 0});
        // Each move of 0.02 is beyond the minimum vertex distance of 0.01, so the trail keeps
        // laying points and its geometry changes size while the buffers must not.
        trailObj->transform()->set_position({0.02f * f, -0.3f, 0});
        line->SetPosition(0, {-0.5f, -0.5f + 0.01f * f, 0});
        Engine::Step(1.0f / 60);
    }
    // 3 + 20 frames of 1/60 s at 60 particles per second emit about 23, well above the bound, so
    // the particle geometry really was in play.
    EXPECT_GT(ps->particleCount(), 10);
    // 50 sprites, the quad, the line, the trail and the particle system make 54 items, so the
    // check fails if one of them drops out.
    EXPECT_GT(device->lastFrame().items, 53);
    EXPECT_EQ(device->counters().objectsCreated, before.objectsCreated);
    EXPECT_EQ(device->counters().bufferAllocations, before.bufferAllocations);
    // No texture or mesh asset changed in the loop, so this count holds still; the batch data
    // rewritten each frame is not part of it.
    EXPECT_EQ(device->counters().uploads, before.uploads);
}

TEST_F(GpuResources, MeshUpdatesInPlaceWhenTheSizeFitsAndGrowsOtherwise) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    engine::Mesh* big = engine::Mesh::Create("big");  // drawn from its own buffers
    // Only the first four vertices are used by triangles. The other 396 sit at the origin and are
    // there for the buffer size alone.
    std::vector<Vector3> v(400, Vector3{});
    for (int i = 0; i < 4; ++i) v[i] = QuadMesh()->vertices()[i];
    big->SetVertices(v);
    big->SetTriangles({0, 1, 2, 0, 2, 3});
    MeshObject(big, Unlit(Color::green()), {0, 0, 0});
    Engine::Step(1.0f / 60);
    GpuCounters c0 = device->counters();
    EXPECT_EQ(device->lastFrame().drawCalls, 1);

    // Still 400 vertices and six indices, so the data fits the existing buffers. Two setters are
    // called, yet one upload is expected, because the changes are sent together when the mesh is
    // next drawn.
    v[0] = {-0.4f, -0.4f, 0};
    big->SetVertices(v);
    big->SetTriangles({0, 1, 2, 0, 2, 3});
    Engine::Step(1.0f / 60);
    EXPECT_EQ(device->counters().uploads, c0.uploads + 1);
    EXPECT_EQ(device->counters().bufferAllocations, c0.bufferAllocations);
    EXPECT_EQ(device->counters().objectsCreated, c0.objectsCreated);

    // 500 vertices do not fit where 400 did, so exactly one allocation is expected. The snapshot
    // is still the one from the first frame, which also proves that the in-place update added
    // none.
    v.resize(500);
    big->SetVertices(v);
    big->SetTriangles({0, 1, 2, 0, 2, 3});
    Engine::Step(1.0f / 60);
    EXPECT_EQ(device->counters().bufferAllocations, c0.bufferAllocations + 1);
    ExpectNear(At(device->ReadPixels(), 32, 32), Color32(0, 255, 0, 255));
}

TEST_F(GpuResources, MeshesPastSixtyFiveThousandVerticesUseWideIndices) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    engine::Mesh* huge = engine::Mesh::Create("huge");
    // The filler vertices lie at (5, 5, 5), outside the view, and the visible quad takes the last
    // four places. A 16-bit index ends at 65535: 69996 would wrap to 4460, a filler vertex, and
    // the centre pixel would not turn green.
    std::vector<Vector3> v(70000, Vector3{5, 5, 5});
    const auto& q = QuadMesh()->vertices();
    for (int i = 0; i < 4; ++i) v[69996 + i] = q[i];
    huge->SetVertices(v);
    huge->set_subMeshCount(2);
    huge->SetTriangles({0, 1, 2}, 0);  // off screen
    huge->SetTriangles({69996, 69997, 69998, 69996, 69998, 69999}, 1);
    auto* o = MeshObject(huge, Unlit(Color::green()), {});
    // Materials pair with sub-meshes by position: red goes to the off-screen triangle, green to
    // the quad. A green centre therefore also shows that the second sub-mesh got the second
    // material.
    o->GetComponent<MeshRenderer>()->set_sharedMaterials({Unlit(Color::red()), Unlit(Color::green())});
    Engine::Step(1.0f / 60);
    ExpectNear(At(device->ReadPixels(), 32, 32), Color32(0, 255, 0, 255));
    EXPECT_EQ(device->lastFrame().drawCalls, 2);  // one per sub-mesh
}

// Draws a mesh and a texture once so that both have GPU copies, destroys the assets and expects
// the live counts to fall by one each.
TEST_F(GpuResources, GpuCopiesAreFreedWhenTheAssetDies) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    engine::Mesh* big = engine::Mesh::Create("big");
    std::vector<Vector3> v(400, Vector3{});
    big->SetVertices(v);
    big->SetTriangles({0, 1, 2});
    auto* tex = SolidTexture(2, 2, Color32(1, 2, 3, 255));
    Material* m = Unlit(Color::white());
    m->set_mainTexture(tex);
    MeshObject(big, m, {});
    Engine::Step(1.0f / 60);
    // Other meshes and textures may be alive on the shared device, so the later checks are
    // relative to these counts.
    int meshes = device->counters().liveMeshes, textures = device->counters().liveTextures;
    EXPECT_GE(meshes, 1);
    EXPECT_GE(textures, 1);
    Engine::DestroyImmediate(big);
    Engine::DestroyImmediate(tex);
    // The object and its material still refer to the destroyed assets during this frame, which has
    // to run without them. The counts are read only after it.
    Engine::Step(1.0f / 60);
    EXPECT_EQ(device->counters().liveMeshes, meshes - 1);
    EXPECT_EQ(device->counters().liveTextures, textures - 1);
}

TEST_F(GpuResources, TextureUploadAndReadback) {
    VANTA_REQUIRE_GPU(device);
    auto* t = engine::Texture2D::Create("t", 3, 2);
    std::vector<Color32> px = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                               {10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}};
    t->SetPixels32(px);
    // No frame has been stepped, so ReadTexture itself has to bring the GPU copy up to date. The
    // comparison is exact, including alpha: the bytes must come back as they went in. The 3 by 2
    // size would expose swapped width and height.
    EXPECT_EQ(device->ReadTexture(*t), px);
    std::uint64_t uploads = device->counters().uploads;
    device->ReadTexture(*t);
    EXPECT_EQ(device->counters().uploads, uploads);  // unchanged: not uploaded again
    t->SetPixel(1, 1, Color32(7, 7, 7, 7));
    // Pixel (1, 1) in a texture three wide is index 1 * 3 + 1 = 4.
    px[4] = Color32(7, 7, 7, 7);
    EXPECT_EQ(device->ReadTexture(*t), px);
    EXPECT_EQ(device->counters().uploads, uploads + 1);
    // Sampling modes change the GPU copy's parameters, not its pixels.
    t->set_wrapMode(engine::TextureWrapMode::Repeat);
    t->set_filterMode(engine::FilterMode::Trilinear);
    EXPECT_EQ(device->ReadTexture(*t), px);
    EXPECT_TRUE(errors.empty());
}

// The vertex stage is valid and the fragment stage uses an undeclared name, so the error has to
// point at the fragment stage.
constexpr const char* kBrokenShader = R"(@properties
color _Color 1 1 1 1
@vertex
#version 300 es
void main() { gl_Position = vec4(0.0); }
@fragment
#version 300 es
precision mediump float;
out vec4 o;
void main() { o = undefined_thing; }
)";

TEST_F(GpuResources, ShaderCompileFailureNamesTheShaderAndTheFrameGoesOn) {
    VANTA_REQUIRE_GPU(device);
    Shader* bad = Shader::Create("Test/Broken");
    try {
        bad->SetSource(kBrokenShader);
        // FAIL also returns from the test, so the drawing part below runs only after SetSource has
        // thrown a ShaderException.
        FAIL() << "no exception";
    } catch (const ShaderException& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("Test/Broken"), std::string::npos) << what;
        EXPECT_NE(what.find("fragment"), std::string::npos) << what;
        EXPECT_NE(what.find("undefined_thing"), std::string::npos) << what;  // the driver's log
        // kind() is read through the base class, as a handler that catches only vanta::Exception
        // would see it.
        const vanta::Exception& base = e;
        EXPECT_STREQ(base.kind(), "ShaderException");
    }
    OrthoCamera(1);
    Material* badMat = Material::Create(bad);
    badMat->set_renderQueue(2000);
    MeshObject(QuadMesh(), badMat, {-0.5f, 0, 0}, {0.8f, 0.8f, 1});
    MeshObject(QuadMesh(), Unlit(Color::blue()), {0.5f, 0, 0}, {0.8f, 0.8f, 1});
    Engine::Step(1.0f / 60);
    // The second frame shows that a bad shader does not upset later frames either. lastFrame()
    // covers one frame, so skipped is 1 below, not 2.
    Engine::Step(1.0f / 60);
    auto px = device->ReadPixels();
    // The view spans -1 to 1 over 64 pixels, so world x 0.5 is pixel (0.5 + 1) * 32 = 48, the
    // middle of the good quad. The broken one would be around x 16, where the background stays.
    ExpectNear(At(px, 48, 32), Color32(0, 0, 255, 255));
    ExpectNear(At(px, 16, 32), Color32(0, 0, 0, 255));
    EXPECT_EQ(device->lastFrame().drawCalls, 1);
    EXPECT_EQ(device->lastFrame().skipped, 1);
}

TEST_F(GpuResources, DrawsWithMissingOrDestroyedPartsAreSkipped) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    MeshObject(QuadMesh(), nullptr, {-0.5f, 0.5f, 0});                      // no material
    Material* gone = Unlit(Color::red());
    MeshObject(QuadMesh(), gone, {0.5f, 0.5f, 0});
    Engine::DestroyImmediate(gone);                                        // destroyed material
    engine::Mesh* goneMesh = QuadMesh();
    MeshObject(goneMesh, Unlit(Color::red()), {-0.5f, -0.5f, 0});
    Engine::DestroyImmediate(goneMesh);                                    // destroyed mesh
    Material* noShader = Material::Create(nullptr);
    MeshObject(QuadMesh(), noShader, {0, 0, 0});                           // no shader
    MeshObject(QuadMesh(), Unlit(Color::green()), {0.5f, -0.5f, 0}, {0.5f, 0.5f, 1});
    Engine::Step(1.0f / 60);
    auto px = device->ReadPixels();
    ExpectNear(At(px, 48, 16), Color32(0, 255, 0, 255));
    ExpectNear(At(px, 48, 48), Color32(0, 0, 0, 255));
    // Of the five objects, the green quad is the one draw. The three skipped are those with a null
    // material, a destroyed material and a material without a shader.
    EXPECT_EQ(device->lastFrame().drawCalls, 1);
    EXPECT_EQ(device->lastFrame().skipped, 3);  // the destroyed mesh's renderer has no mesh: nothing to add
}

// Reads both the first and the last array element, so the result depends on the whole range
// arriving. The 100 vectors, the matrix and the float take about 105 uniform vectors, below the
// 224 that GL ES 3.0 guarantees for a fragment shader. Blending is off, so the output reaches the
// target unmixed.
constexpr const char* kArrayShader = R"(@properties
vectorarray _NumVars 100
float _Gain 1
matrix _Tint
@state
blend off
@vertex
#version 300 es
layout(location = 0) in vec3 a_Position;
uniform mat4 vanta_MatrixVP;
uniform mat4 vanta_ObjectToWorld;
void main() { gl_Position = vanta_MatrixVP * (vanta_ObjectToWorld * vec4(a_Position, 1.0)); }
@fragment
#version 300 es
precision highp float;
uniform vec4 _NumVars[100];
uniform float _Gain;
uniform mat4 _Tint;
out vec4 o;
void main() { o = _Tint * (_NumVars[99] * _Gain) + _NumVars[0]; }
)";

TEST_F(GpuResources, MaterialFloatsMatricesAndHundredVectorArrays) {
    VANTA_REQUIRE_GPU(device);
    Shader* s = Shader::Create("Test/Arrays");
    s->SetSource(kArrayShader);
    Material* m = Material::Create(s);
    m->set_renderQueue(2000);
    std::vector<Vector4> vars(100, Vector4{0, 0, 0, 0});
    vars[99] = {0.5f, 0.25f, 1.0f, 1.0f};
    m->SetVectorArray("_NumVars", vars);
    m->SetFloat("_Gain", 2.0f);
    // The identity with its first two rows exchanged: red and green trade places, blue and alpha
    // pass through.
    Matrix4x4 swapRG = Matrix4x4::identity();
    swapRG.m00 = swapRG.m11 = 0;
    swapRG.m01 = swapRG.m10 = 1;
    m->SetMatrix("_Tint", swapRG);
    OrthoCamera(1);
    MeshObject(QuadMesh(), m, {});
    Engine::Step(1.0f / 60);
    // (0.5, 0.25, 1, 1) * 2 = (1, 0.5, 2, 2), red and green swapped, clamped.
    ExpectNear(At(device->ReadPixels(), 32, 32), Color32(128, 255, 255, 255));
    EXPECT_TRUE(errors.empty());
}

TEST_F(GpuResources, BatchingMergesRenderersSharingMaterialAndTexture) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    auto* a = engine::Sprite::Create(SolidTexture(2, 2, Color32(255, 255, 255, 255)), Rect(0, 0, 2, 2), {0.5f, 0.5f}, 40);
    auto* b = engine::Sprite::Create(SolidTexture(2, 2, Color32(255, 0, 0, 255)), Rect(0, 0, 2, 2), {0.5f, 0.5f}, 40);
    // A 10 by 10 grid with a spacing of 0.1. Each sprite is 2 / 40 = 0.05 units wide, so none
    // overlap.
    for (int i = 0; i < 100; ++i) SpriteObject(a, {(i % 10) * 0.1f - 0.5f, (i / 10) * 0.1f - 0.5f, 0});
    Engine::Step(1.0f / 60);
    EXPECT_EQ(device->lastFrame().drawCalls, 1);
    EXPECT_EQ(device->lastFrame().items, 100);
    device->set_batching(false);
    Engine::Step(1.0f / 60);
    EXPECT_EQ(device->lastFrame().drawCalls, 100);
    // The device is shared with later tests, so the switch is put back; SetUp turns it on again as
    // well.
    device->set_batching(true);
    // A second texture in between breaks the run only where the order needs it.
    SpriteObject(b, {0, 0, 0})->set_sortingOrder(1);
    Engine::Step(1.0f / 60);
    // The 100 sprites with the first texture still form one draw, and the sprite with sorting
    // order 1 is the second.
    EXPECT_EQ(device->lastFrame().drawCalls, 2);
}

TEST_F(GpuResources, PostRenderCallbackDrawsMeshesImmediately) {
    VANTA_REQUIRE_GPU(device);
    Camera* cam = OrthoCamera(1);
    engine::Mesh* quad = QuadMesh();
    Material* m = Unlit(Color(1, 1, 0, 1));
    std::vector<Camera*> seen;
    // The callback captures locals by reference, so it must not be called after the test body
    // ends. It is cleared below, and TearDown clears it again before any other test steps a frame.
    Camera::onPostRender.Add([&](Camera* c) {
        seen.push_back(c);
        device->DrawMeshNow(quad, 0, m, Matrix4x4::TRS({0.5f, 0.5f, 0}, {}, {0.5f, 0.5f, 1}));
        device->DrawMeshNow(nullptr, 0, m, Matrix4x4::identity());  // ignored
        device->DrawMeshNow(quad, 3, m, Matrix4x4::identity());     // no such sub-mesh: ignored
    });
    Engine::Step(1.0f / 60);
    // An ASSERT, because seen[0] is read next and an empty vector must stop the test here.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], cam);
    auto px = device->ReadPixels();
    ExpectNear(At(px, 48, 48), Color32(255, 255, 0, 255));
    // This pixel would be yellow if either ignored call had drawn: an unscaled quad at the origin
    // covers pixels 16 to 48 in both directions.
    ExpectNear(At(px, 16, 16), Color32(0, 0, 0, 255));

    // Queued from an update: drawn by every camera of the next render phase.
    Camera::onPostRender.Clear();
    device->DrawMesh(quad, 0, Unlit(Color::blue()), Matrix4x4::TRS({-0.5f, -0.5f, 0}, {}, {0.5f, 0.5f, 1}));
    Engine::Step(1.0f / 60);
    px = device->ReadPixels();
    ExpectNear(At(px, 16, 16), Color32(0, 0, 255, 255));
    Engine::Step(1.0f / 60);
    ExpectNear(At(device->ReadPixels(), 16, 16), Color32(0, 0, 0, 255));  // once only
}

TEST_F(GpuResources, CameraDrawsIntoItsTargetTextureAndViewport) {
    VANTA_REQUIRE_GPU(device);
    RenderTexture* rt = RenderTexture::Create("rt", 16, 8);
    Camera* off = OrthoCamera(1, Color(0, 0, 1, 1));
    off->set_targetTexture(rt);
    off->set_depth(-1);
    Camera* half = OrthoCamera(1, Color(1, 1, 1, 1));
    // The viewport is columns 32 to 63, so the world origin falls on column 48 instead of 32.
    half->set_rect({0.5f, 0, 0.5f, 1});  // right half only
    MeshObject(QuadMesh(), Unlit(Color::red()), {}, {0.5f, 0.5f, 1});
    Engine::Step(1.0f / 60);
    auto t = device->ReadPixels(*rt);
    // Stops the test on a wrong size, since At would otherwise read past the end.
    ASSERT_EQ(t.size(), 16u * 8u);
    // Eight rows show two world units, so the quad of height 0.5 fills rows 3 and 4. Pixel (8, 4)
    // is inside it and the corner (0, 0) shows this camera's blue background.
    ExpectNear(At(t, 8, 4, 16), Color32(255, 0, 0, 255));
    ExpectNear(At(t, 0, 0, 16), Color32(0, 0, 255, 255));
    auto px = device->ReadPixels();
    ExpectNear(At(px, 48, 32), Color32(255, 0, 0, 255));   // centre of the right half
    ExpectNear(At(px, 60, 60), Color32(255, 255, 255, 255));
    // Compared only with white, because neither camera draws to the left half of the screen and
    // the test fixes no colour for it.
    EXPECT_NE(At(px, 10, 10), Color32(255, 255, 255, 255));  // the left half is not this camera's
}

// Where UI canvases come in: world-space ones into each camera's list,
// screen-space ones into the overlay, in pixels, over everything.
TEST_F(GpuResources, CanvasHooksAddToTheCameraListAndTheOverlay) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    MeshObject(QuadMesh(), Unlit(Color::red()), {}, {2, 2, 1});  // fills the screen
    Material* ui = engine::Material::Create(engine::Shader::Find("UI/Default"));
    int cameras = 0;
    GraphicsDevice::onCollect.Add([&](Camera*, DrawList* list) {
        ++cameras;
        Vector3 w[4] = {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1}};  // bottom left quarter
        Vector2 uv[4] = {};
        // With a null texture and all-zero coordinates, the quad should come out in its vertex
        // colour.
        list->AddQuad(ui, nullptr, w, uv, Color32(0, 0, 255, 255));
    });
    GraphicsDevice::onCollectOverlay.Add([&](DrawList* list) {
        Vector3 w[4] = {{48, 48, 0}, {64, 48, 0}, {64, 64, 0}, {48, 64, 0}};  // top right corner, pixels
        Vector2 uv[4] = {};
        list->AddQuad(ui, nullptr, w, uv, Color32(255, 255, 0, 255));
    });
    Engine::Step(1.0f / 60);
    // The camera hook runs once for each camera that renders, and there is one.
    EXPECT_EQ(cameras, 1);
    auto px = device->ReadPixels();
    ExpectNear(At(px, 8, 8), Color32(0, 0, 255, 255));
    ExpectNear(At(px, 56, 56), Color32(255, 255, 0, 255));
    // Right of the blue quad, which ends at column 32, and below the yellow one, which starts at
    // row 48, so the red mesh is still visible.
    ExpectNear(At(px, 40, 20), Color32(255, 0, 0, 255));
}

TEST_F(GpuResources, NothingRendersWithoutAnAttachedDevice) {
    VANTA_REQUIRE_GPU(device);
    OrthoCamera(1);
    MeshObject(QuadMesh(), Unlit(Color::red()), {});
    Engine::Step(1.0f / 60);
    // Taken after an attached frame has drawn, so the counters already include the first quad's
    // resources and any later rise comes from the detached frames.
    GpuCounters c = device->counters();
    // No need to attach again at the end: TearDown detaches anyway, and the next RequireGpu
    // attaches.
    device->set_attached(false);
    MeshObject(QuadMesh(), Unlit(Color::green()), {0.5f, 0, 0});
    for (int i = 0; i < 3; ++i) Engine::Step(1.0f / 60);
    EXPECT_EQ(device->counters().objectsCreated, c.objectsCreated);
    EXPECT_EQ(device->counters().uploads, c.uploads);
}

}  // namespace
}  // namespace vanta::render::test
