// Small builders for render tests: quads, sprites, solid textures and cameras.
#pragma once

#include <string>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace vanta::render::test {

// A unit quad in the XY plane facing -z (towards a camera at negative z).
inline engine::Mesh* QuadMesh() {
    engine::Mesh* m = engine::Mesh::Create("quad");
    // Corners run counter-clockwise in x and y from the lower left, and the quad is 1 unit wide
    // around the origin, so an object's position is its centre and its scale is its size in world
    // units.
    m->SetVertices({{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}});
    // One UV per vertex in the same order, so (0,0) sits at the lower left corner and (1,1) at the
    // upper right.
    m->SetUVs(0, std::vector<Vector4>{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}});
    // Both triangles share the diagonal 0-2 and run the same way round; reversing one of them
    // would make it face the other way.
    m->SetTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

inline engine::Material* Unlit(Color c) {
    engine::Material* m = engine::Material::Create(engine::Shader::Find("Unlit/Texture Color"));
    m->set_color(c);
    // 2000 here against 3000 in Transparent puts the two kinds of material in different queues,
    // whatever order a test creates them in.
    m->set_renderQueue(2000);
    return m;
}

inline engine::Material* Transparent(Color c) {
    engine::Material* m = engine::Material::Create(engine::Shader::Find("Sprites/Default"));
    m->set_color(c);
    m->set_renderQueue(3000);
    return m;
}

inline engine::SceneObject* MeshObject(engine::Mesh* mesh, engine::Material* mat, Vector3 pos, Vector3 scale = {1, 1, 1},
                                       int layer = 0) {
    auto* o = engine::SceneObject::Create("mesh");
    o->transform()->set_position(pos);
    o->transform()->set_localScale(scale);
    o->set_layer(layer);
    // Setting the shared mesh and material lets several objects be given the same pointers.
    o->AddComponent<MeshFilter>()->set_sharedMesh(mesh);
    o->AddComponent<MeshRenderer>()->set_sharedMaterial(mat);
    return o;
}

inline engine::Texture2D* SolidTexture(int w, int h, Color32 c) {
    auto* t = engine::Texture2D::Create("solid", w, h);
    // The cast comes before the multiplication so that the product is computed in size_t, not in
    // int.
    std::vector<Color32> px(static_cast<std::size_t>(w) * h, c);
    t->SetPixels32(px);
    // Point filtering picks a single texel instead of blending neighbours, so colours read back
    // can be compared exactly.
    t->set_filterMode(engine::FilterMode::Point);
    return t;
}

inline SpriteRenderer* SpriteObject(engine::Sprite* sprite, Vector3 pos, Color tint = Color::white()) {
    auto* o = engine::SceneObject::Create("sprite");
    o->transform()->set_position(pos);
    auto* r = o->AddComponent<SpriteRenderer>();
    r->set_sprite(sprite);
    r->set_color(tint);
    return r;
}

// Orthographic: `size` world units from the centre to the top edge; at z = -10.
inline Camera* OrthoCamera(float size, Color background = Color::black()) {
    auto* o = engine::SceneObject::Create("camera");
    o->set_tag("MainCamera");
    // No rotation is set, so the camera keeps its default direction and sees the quads around z =
    // 0. With size 1 the view runs from y = -1 to 1, and an unscaled QuadMesh fills half its
    // height.
    o->transform()->set_position({0, 0, -10});
    auto* c = o->AddComponent<Camera>();
    c->set_orthographic(true);
    c->set_orthographicSize(size);
    c->set_backgroundColor(background);
    return c;
}

// Leaves the projection mode at the component's default; the caller picks a position from which
// the scene is in view.
inline Camera* PerspectiveCamera(float fov, Vector3 pos, Color background = Color::black()) {
    auto* o = engine::SceneObject::Create("camera");
    o->set_tag("MainCamera");
    o->transform()->set_position(pos);
    auto* c = o->AddComponent<Camera>();
    c->set_fieldOfView(fov);
    c->set_backgroundColor(background);
    return c;
}

}  // namespace vanta::render::test
