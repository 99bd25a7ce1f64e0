// Colliders authored in a template: vanta-pack checks their fields against the
// registered types, the bundle loader builds them, and ray casts hit them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "pack.h"
#include "platform/core/test_resets.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/render/physics/physics.h"

namespace vanta::engine {
namespace {

namespace fs = std::filesystem;

// Each test writes sources under m_Root/src, and Pack turns them into a bundle under m_Root/out.
// The directory belongs to one test and is removed with it.
class ColliderTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestResets::RunAll();
        Log::set_consoleEnabled(false);
        // Registered after the reset and before Pack, so that the field check and the loader know
        // these types.
        ComponentTypes::Register<BoxCollider>();
        ComponentTypes::Register<SphereCollider>();
        ComponentTypes::Register<MeshCollider>();
        std::random_device rd;
        m_Root = fs::temp_directory_path() / ("vanta-colliders-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    }
    void TearDown() override {
        // The engine is reset before the directory goes, since a test may have loaded a bundle
        // from it. The error_code overload keeps a failed removal from throwing out of TearDown.
        TestResets::RunAll();
        Log::set_consoleEnabled(true);
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    void Source(const std::string& rel, std::string_view text) {
        const fs::path p = m_Root / "src" / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Call Source first: it creates m_Root, which the manifest stream does not. The manifest names
    // both files, so a test has to write both even if it needs only one. The temporary stream
    // closes at the end of its statement, so the manifest is on disk before packing starts.
    void Pack() {
        std::ofstream(m_Root / "manifest.json", std::ios::binary)
            << R"({"bundles": [{"name": "world.awb", "files": ["World/Quad.mesh.json", "World/Props.template.json"]}]})";
        pack::Options o;
        o.source = (m_Root / "src").string();
        o.manifest = (m_Root / "manifest.json").string();
        o.out = (m_Root / "out").string();
        pack::Pack(o);
    }

    fs::path m_Root;
};

TEST_F(ColliderTemplateTest, AuthoredCollidersAreHit) {
    Source("World/Quad.mesh.json",
           R"({"vertices": [[-1, -1, 0], [1, -1, 0], [1, 1, 0], [-1, 1, 0]], "triangles": [0, 1, 2, 0, 2, 3]})");
    Source("World/Props.template.json", R"({
      "children": [
        {"name": "Crate", "layer": 3, "transform": {"position": [0, 0, 10]},
         "components": [{"type": "BoxCollider", "fields": {"center": [0, 0, 1], "size": [2, 2, 2]}}]},
        {"name": "Ball", "transform": {"position": [0, 0, 5]},
         "components": [{"type": "SphereCollider", "fields": {"radius": 0.25, "enabled": false}}]},
        {"name": "Sign", "transform": {"position": [0, 0, 3]},
         "components": [{"type": "MeshCollider", "fields": {"sharedMesh": {"asset": "World/Quad.mesh.json"}}}]}
      ]
    })");
    Pack();
    AssetBundle* b = AssetBundle::LoadFromFile((m_Root / "out" / "world.awb").string());
    ASSERT_NE(b, nullptr);
    // The asset is asked for without the .json ending that its source file has.
    auto* tmpl = b->LoadAsset<SceneObject>("World/Props.template");
    ASSERT_NE(tmpl, nullptr);
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(ray, hit)) << "a template outside the scene is not hit";

    SceneObject* props = Engine::Instantiate(tmpl);
    auto all = Physics::RaycastAll(ray);
    // Instantiating puts a copy in the scene, and only then do the two enabled colliders show up,
    // nearest first whatever their order in the template.
    ASSERT_EQ(all.size(), 2u);  // the ball's collider is disabled
    EXPECT_EQ(all[0].collider->sceneObject()->name(), "Sign");
    EXPECT_NEAR(all[0].distance, 3, 1e-5f);
    EXPECT_EQ(all[1].collider->sceneObject()->name(), "Crate");
    EXPECT_NEAR(all[1].distance, 10, 1e-5f);  // centre z 11, half size 1

    props->transform()->Find("Ball")->sceneObject()->GetComponent<SphereCollider>()->set_enabled(true);
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_NEAR(hit.distance, 3, 1e-5f);  // the sign is still nearer than the ball at 4.75
    // The mask keeps layer 3 alone. The sign and the ball have no layer set in the template, so
    // the ray passes them and reaches the crate.
    ASSERT_TRUE(Physics::Raycast(ray, hit, Physics::kInfinity, 1 << 3));
    EXPECT_EQ(hit.collider->sceneObject()->name(), "Crate");
}

TEST_F(ColliderTemplateTest, UnknownColliderFieldsAreRefused) {
    Source("World/Quad.mesh.json", R"({"vertices": [], "triangles": []})");
    // The radius field exists on SphereCollider, so this checks that names are looked up per type
    // and not across all colliders.
    Source("World/Props.template.json", R"({"components": [{"type": "BoxCollider", "fields": {"radius": 1}}]})");
    try {
        Pack();
        // Reached only when packing did not throw. An exception of another type is not caught here
        // and fails the test as well.
        ADD_FAILURE() << "packed a box collider with a radius";
    } catch (const pack::PackError& e) {
        EXPECT_NE(std::string(e.what()).find("\"BoxCollider\" has no field \"radius\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line 1, column"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace vanta::engine
