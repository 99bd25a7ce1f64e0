// Shaders with source through a bundle: compiled at load when a GPU is up, a
// driver error is a load failure naming the shader, and a bundle shader known
// by name only still loads.
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {

using engine::AssetBundle;
using engine::BundleWriter;
namespace codec = engine::codec;

// The fragment stage writes a constant green and uses no material property, so a green pixel can
// come from this source alone. BundleShaderThatDoesNotCompileFailsItsLoad edits this text by
// searching for "vec4(0.0, 1.0", so that spelling has to stay.
constexpr const char* kGreen = R"(@shader Test/Green
@properties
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
precision mediump float;
out vec4 o;
void main() { o = vec4(0.0, 1.0, 0.0, 1.0); }
)";

// Packs two shader entries: S.glsl with the given source, and Named.shader, whose description has
// just a name. The second lets a test check the path without source in the same bundle.
std::vector<std::uint8_t> ShaderBundle(const std::string& name, std::string source) {
    BundleWriter w("shaders.awb");
    codec::ShaderDesc d;
    d.name = name;
    d.source = std::move(source);
    w.Add("Shaders/S.glsl", "Shader", codec::Encode(d));
    w.Add("Shaders/Named.shader", "Shader", codec::Encode(codec::ShaderDesc{"Test/ByName"}));
    return w.Finish();
}

TEST_F(RenderTest, BundleShaderSourceIsCompiledAtLoadAndDraws) {
    VANTA_REQUIRE_GPU(device);
    AssetBundle* b = AssetBundle::LoadFromMemory(ShaderBundle("Test/Green", kGreen), "shaders.awb");
    ASSERT_NE(b, nullptr);
    auto* s = b->LoadAsset<engine::Shader>("Shaders/S.glsl");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->hasSource());
    auto* named = b->LoadAsset<engine::Shader>("Shaders/Named.shader");
    ASSERT_NE(named, nullptr);
    EXPECT_FALSE(named->hasSource());
    OrthoCamera(1);
    engine::Material* m = engine::Material::Create(s);
    // Same queue as the Unlit helper, set by hand because the material is built from the bundle's
    // shader.
    m->set_renderQueue(2000);
    MeshObject(QuadMesh(), m, {});
    engine::Engine::Step(1.0f / 60);
    auto px = device->ReadPixels();
    // Row 32, column 32 in rows of 64 pixels. The quad reaches 0.5 units from the centre and the
    // camera sees 1, so this pixel lies well inside it.
    EXPECT_EQ(px[32 * 64 + 32], Color32(0, 255, 0, 255));
}

TEST_F(RenderTest, BundleShaderThatDoesNotCompileFailsItsLoad) {
    VANTA_REQUIRE_GPU(device);
    std::string broken = kGreen;
    // Swaps the four characters "vec4" for "vec5", which is no GLSL type. The directives stay
    // intact, so the text still splits into stages and the failure comes from the driver.
    broken.replace(broken.find("vec4(0.0, 1.0"), 4, "vec5");
    AssetBundle* b = AssetBundle::LoadFromMemory(ShaderBundle("Test/Broken", broken), "shaders.awb");
    // The bundle itself still opens; the failure belongs to the asset's load.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset<engine::Shader>("Shaders/S.glsl"), nullptr);
    bool named = false;
    // Looks through all logged errors, since the order of messages is not part of the check. The
    // name expected is the bundle entry's, although the source text still says Test/Green.
    for (const auto& e : errors) named |= e.find("Test/Broken") != std::string::npos;
    EXPECT_TRUE(named) << (errors.empty() ? std::string("no error logged") : errors.front());
    // A shader that failed must not stay registered, or a later Find would hand it out.
    EXPECT_EQ(engine::Shader::Find("Test/Broken"), nullptr);
}

}  // namespace
}  // namespace vanta::render::test
