/*
 * Keeps a sprite quad in step with its settings: setters only raise m_MeshDirty, and Rebuild, run
 * from LateUpdate, turns any number of changes in a frame into one BuildMesh. Awake must run
 * first, since it finds or adds the filter and renderer that receive the result.
 */
#include "vanta/ui/controls/combined_sprite_renderer.h"

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta {

void CombinedSpriteRenderer::Awake() {
    engine::SceneObject* o = sceneObject();
    m_MeshFilter = o->GetComponent<render::MeshFilter>();
    if (!m_MeshFilter) m_MeshFilter = o->AddComponent<render::MeshFilter>();
    m_MeshRenderer = o->GetComponent<render::MeshRenderer>();
    if (!m_MeshRenderer) m_MeshRenderer = o->AddComponent<render::MeshRenderer>();
    m_MeshDirty = true;
    // Authored with an atlas and a name: the sprite comes from the atlas.
    if (m_Atlas && !m_SpriteName.empty()) LookUpSprite();
}

// The mesh is created by this component, so it is destroyed here; sprite, atlas and material are
// assigned from outside and left alone.
void CombinedSpriteRenderer::OnDestroy() {
    if (engine::Mesh* m = m_Mesh.get()) engine::Engine::Destroy(m);
}

// Without an atlas the current sprite stays, so clearing the atlas keeps the last one found until
// set_sprite replaces it.
void CombinedSpriteRenderer::LookUpSprite() {
    if (!m_Atlas) return;
    m_Sprite = m_SpriteName.empty() ? nullptr : m_Atlas->GetSprite(m_SpriteName);
}

void CombinedSpriteRenderer::set_atlas(UIAtlas* a) {
    if (m_Atlas.get() == a) return;
    m_Atlas = a;
    LookUpSprite();
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_spriteName(std::string name) {
    if (m_SpriteName == name) return;
    m_SpriteName = std::move(name);
    LookUpSprite();
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_sprite(engine::Sprite* s) {
    if (m_Atlas || m_Sprite.get() == s) return;
    m_Sprite = s;
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_color(Color c) {
    if (m_Color == c) return;
    m_Color = c;
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_flipX(bool v) {
    if (m_FlipX == v) return;
    m_FlipX = v;
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_flipY(bool v) {
    if (m_FlipY == v) return;
    m_FlipY = v;
    m_MeshDirty = true;
}

void CombinedSpriteRenderer::set_material(engine::Material* m) {
    if (m_Material.get() == m) return;
    m_Material = m;
    m_MeshDirty = true;
}

// Uses the full rect, trimmed edges included: 100 pixels at 100 per unit give 1, even where
// padding makes the quad narrower.
float CombinedSpriteRenderer::preferredWidth() const {
    engine::Sprite* s = m_Sprite.get();
    return s ? s->rect().width / s->pixelsPerUnit() : 0;
}

float CombinedSpriteRenderer::preferredHeight() const {
    engine::Sprite* s = m_Sprite.get();
    return s ? s->rect().height / s->pixelsPerUnit() : 0;
}

void CombinedSpriteRenderer::Rebuild() {
    if (!m_MeshDirty) return;
    // Cleared even if BuildMesh finds no sprite or material; the setter that later supplies one
    // raises it again.
    m_MeshDirty = false;
    BuildMesh();
}

void CombinedSpriteRenderer::BuildMesh() {
    // The old mesh is emptied before the check below, so losing the sprite or material leaves
    // nothing drawn.
    if (engine::Mesh* m = m_Mesh.get())
        m->Clear();
    else
        m_Mesh = engine::Mesh::Create("CombinedSpriteRenderer");
    engine::Sprite* s = m_Sprite.get();
    engine::Material* mat = m_Material.get();
    if (!s || !mat) return;
    const Vector2 p = s->pivot();
    const Rect r = s->rect();
    const Vector4 pad = s->padding();  // the trimmed transparent edges
    const float u = s->pixelsPerUnit();
    const float fx = m_FlipX ? -1.0f : 1.0f, fy = m_FlipY ? -1.0f : 1.0f;
    // Corners are pixel offsets from the pivot, scaled to units. Width 100, pivot x 50, left and
    // right padding 10 and 20, 100 pixels per unit: x0 = (10 - 50) / 100 = -0.4 and x1 = (100 - 20
    // - 50) / 100 = 0.3. With flipX they become 0.4 and -0.3, mirrored about the pivot.
    const float x0 = (pad.x - p.x) * fx / u, y0 = (pad.y - p.y) * fy / u;
    const float x1 = (r.width - pad.z - p.x) * fx / u, y1 = (r.height - pad.w - p.y) * fy / u;
    const Vector4 uv = s->outerUV();
    engine::Mesh* mesh = m_Mesh.get();
    mesh->SetVertices({{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}});
    // Must follow the vertex order above: x0y0, x0y1, x1y1, x1y0.
    const Vector2 uv0[4] = {{uv.x, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}};
    mesh->SetUVs(0, std::span<const Vector2>(uv0));
    const Vector2 marker[4] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    mesh->SetUVs(1, std::span<const Vector2>(marker));
    const Color32 c(m_Color);
    mesh->SetColors({c, c, c, c});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    if (m_MeshFilter) m_MeshFilter->set_sharedMesh(mesh);
    // Written into the assigned material itself, so renderers sharing that material share this
    // texture.
    mat->set_mainTexture(s->texture());
    if (m_MeshRenderer) m_MeshRenderer->set_sharedMaterial(mat);
}

void CombinedSpriteRenderer::BindType(engine::ComponentTypeBuilder<CombinedSpriteRenderer>& b) {
    b.Name("CombinedSpriteRenderer")
        .Base<engine::Behaviour>()
        .Field("m_Atlas", &CombinedSpriteRenderer::m_Atlas)
        .Field("m_SpriteName", &CombinedSpriteRenderer::m_SpriteName)
        .Field("m_Sprite", &CombinedSpriteRenderer::m_Sprite)
        .Field("m_Color", &CombinedSpriteRenderer::m_Color)
        .Field("m_FlipX", &CombinedSpriteRenderer::m_FlipX)
        .Field("m_FlipY", &CombinedSpriteRenderer::m_FlipY)
        .Field("m_Material", &CombinedSpriteRenderer::m_Material);
}

}  // namespace vanta
