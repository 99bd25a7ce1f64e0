/*
 * Turns mesh and sprite components into draw list entries and keeps the two shared lists this
 * relies on: sorting layer names and enabled renderers. Enabling a renderer lists it; Collect then
 * reads its mesh or sprite, takes the world matrix from the transform and adds one entry per
 * sub-mesh or quad. The sorting layer is looked up by name on each Collect, so a changed layer
 * list takes effect the next time draws are collected. Simple sprites reuse a cached local quad,
 * while sliced ones are worked out each time.
 */
#include "platform/render/renderers.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/effects/animator.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"

namespace vanta::render {

using engine::Material;

namespace {
std::vector<std::string>& LayerNames() {
    static std::vector<std::string> names{"Default"};
    return names;
}
std::vector<Renderer*>& EnabledList() {
    static std::vector<Renderer*> list;
    return list;
}
}  // namespace

void SortingLayers::Set(std::vector<std::string> names) {
    // Built aside and moved in at the end, so a duplicate name throws with the current list
    // unchanged. "Default" is skipped wherever it appears: {"Back", "Default", "Front"} gives
    // Default 0, Back 1, Front 2.
    std::vector<std::string> out{"Default"};
    for (auto& n : names) {
        if (n == "Default") continue;
        if (std::find(out.begin(), out.end(), n) != out.end())
            throw ArgumentException("Sorting layer '" + n + "' is named twice.", "names");
        out.push_back(std::move(n));
    }
    LayerNames() = std::move(out);
}

const std::vector<std::string>& SortingLayers::names() { return LayerNames(); }

int SortingLayers::ValueOf(std::string_view name) {
    const auto& l = LayerNames();
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] == name) return static_cast<int>(i);
    return 0;
}

void SortingLayers::Reset() { LayerNames() = {"Default"}; }

// Swap-remove keeps enabling and disabling O(1) with 10,000 renderers.
void Renderer::OnEnable() {
    m_ListIndex = EnabledList().size();
    EnabledList().push_back(this);
}

void Renderer::OnDisable() {
    auto& l = EnabledList();
    // An unlisted renderer has index -1, which as an unsigned value fails the size test, so a
    // second disable changes nothing. With A, B, C listed, disabling A moves C to slot 0 and sets
    // C's index to 0.
    if (m_ListIndex < l.size() && l[m_ListIndex] == this) {
        l[m_ListIndex] = l.back();
        l[m_ListIndex]->m_ListIndex = m_ListIndex;
        l.pop_back();
    }
    // Must follow the swap: when this renderer is the last entry, the swap writes its own old
    // index back into it.
    m_ListIndex = static_cast<std::size_t>(-1);
}

const std::vector<Renderer*>& Renderer::enabledRenderers() { return EnabledList(); }

Material* Renderer::sharedMaterial() const { return m_Materials.empty() ? nullptr : m_Materials[0].get(); }
void Renderer::set_sharedMaterial(Material* m) {
    if (m_Materials.empty() && !m) return;
    if (m_Materials.empty())
        m_Materials.emplace_back(m);
    else
        m_Materials[0] = m;
}
std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    for (auto& m : m_Materials) out.push_back(m.get());
    return out;
}
void Renderer::set_sharedMaterials(const std::vector<Material*>& m) {
    m_Materials.clear();
    for (Material* x : m) m_Materials.emplace_back(x);
}
Material* Renderer::material() {
    Material* m = sharedMaterial();
    // Once the copy sits in slot 0, later calls return it as it is. Setting another material makes
    // the two differ, and the next call copies that one.
    if (!m || m == m_OwnMaterial.get()) return m;
    Material* copy = Material::Create(*m);
    copy->set_name(m->name() + " (Instance)");
    m_OwnMaterial = copy;
    set_sharedMaterial(copy);
    return copy;
}

Material* Renderer::MaterialAt(int i) const {
    if (m_Materials.empty()) return nullptr;
    // With two materials, index 5 is clamped to 1, the last one.
    return m_Materials[std::min<std::size_t>(static_cast<std::size_t>(i), m_Materials.size() - 1)].get();
}

void Renderer::BindType(engine::ComponentTypeBuilder<Renderer>& b) {
    // "material" is bound through materialRef, which reads the shared material, so reading the
    // property makes no private copy as material() would.
    b.Name("Renderer")
        .Base<engine::Behaviour>()
        .Property("material", &Renderer::materialRef, &Renderer::set_materialRef)
        .Field("sortingLayerName", &Renderer::m_SortingLayer)
        .Field("sortingOrder", &Renderer::m_SortingOrder);
}

void MeshFilter::BindType(engine::ComponentTypeBuilder<MeshFilter>& b) {
    b.Name("MeshFilter").Field("mesh", &MeshFilter::m_Mesh);
}

void MeshRenderer::Collect(DrawList& list) const {
    auto* filter = sceneObject()->GetComponent<MeshFilter>();
    engine::Mesh* mesh = filter ? filter->sharedMesh() : nullptr;
    if (!mesh) return;
    const Matrix4x4& m = transform()->localToWorldMatrix();
    int layer = SortingLayers::ValueOf(m_SortingLayer);
    for (int i = 0; i < mesh->subMeshCount(); ++i) list.AddMesh(MaterialAt(i), mesh, i, m, layer, m_SortingOrder);
}

void MeshRenderer::BindType(engine::ComponentTypeBuilder<MeshRenderer>& b) {
    b.Name("MeshRenderer").Base<Renderer>();
}

Material* SpriteRenderer::defaultMaterial() {
    static engine::ObjRef<Material> mat;
    if (!mat) {
        engine::Shader* s = engine::Shader::Find("Sprites/Default");
        if (!s) s = engine::Shader::Create("Sprites/Default");
        Material* m = Material::Create(s);
        m->set_name("Sprites-Default");
        mat = m;
    }
    return mat.get();
}

// Needs a sprite; Collect returns earlier when there is none. If the trimmed rectangle starts 10
// pixels right of the full one, the pivot is at 30 and a unit is 10 pixels, x0 is (10 - 30) / 10 =
// -2.
void SpriteRenderer::LocalQuad(Vector3 (&pos)[4], Vector2 (&uv)[4]) const {
    engine::Sprite* s = m_Sprite.get();
    Rect r = s->rect();
    Rect tr = s->textureRect();
    float ppu = s->pixelsPerUnit();
    Vector2 pivot = s->pivot();
    // The drawn rectangle (padding removed) relative to the pivot, in units.
    float x0 = (tr.x - r.x - pivot.x) / ppu, y0 = (tr.y - r.y - pivot.y) / ppu;
    float x1 = x0 + tr.width / ppu, y1 = y0 + tr.height / ppu;
    // Mirrors around the pivot at x = 0: edges -1 and 3 become -3 and 1.
    if (m_FlipX) {
        std::swap(x0, x1);
        x0 = -x0;
        x1 = -x1;
    }
    if (m_FlipY) {
        std::swap(y0, y1);
        y0 = -y0;
        y1 = -y1;
    }
    Vector4 o = s->outerUV();
    float u0 = o.x, v0 = o.y, u1 = o.z, v1 = o.w;
    if (m_FlipX) std::swap(u0, u1);
    if (m_FlipY) std::swap(v0, v1);
    // Corners keep their winding when flipped: the UVs carry the mirror.
    float lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1), hy = std::max(y0, y1);
    pos[0] = {lx, ly, 0};
    pos[1] = {hx, ly, 0};
    pos[2] = {hx, hy, 0};
    pos[3] = {lx, hy, 0};
    uv[0] = {u0, v0};
    uv[1] = {u1, v0};
    uv[2] = {u1, v1};
    uv[3] = {u0, v1};
}

void SpriteRenderer::Collect(DrawList& list) const {
    engine::Sprite* s = m_Sprite.get();
    if (!s) return;
    // No material (or none left): the built-in sprite material.
    Material* mat = MaterialAt(0);
    if (!mat) mat = defaultMaterial();
    const Matrix4x4& m = transform()->localToWorldMatrix();
    int layer = SortingLayers::ValueOf(m_SortingLayer);
    QuadCache& c = m_Cache;
    // Alpha is also compared on its own, so a fade that leaves the other channels alone still
    // refreshes the tint.
    if (!(c.color == m_Color) || c.color.a != m_Color.a) {
        c.color = m_Color;
        c.color32 = Color32(m_Color);
    }
    Color32 tint = c.color32;
    if (m_DrawMode == SpriteDrawMode::Sliced) {
        // Three columns and rows: border, stretched middle, border.
        float ppu = s->pixelsPerUnit();
        Vector4 b = s->border();
        Vector2 piv = s->normalizedPivot();
        float x0 = -piv.x * m_Size.x, y0 = -piv.y * m_Size.y;
        // A width of 4 with a centred pivot and 1-unit borders gives -2, -1, 1, 2; only the middle
        // column grows with m_Size.
        float xs[4] = {x0, x0 + b.x / ppu, x0 + m_Size.x - b.z / ppu, x0 + m_Size.x};
        float ys[4] = {y0, y0 + b.y / ppu, y0 + m_Size.y - b.w / ppu, y0 + m_Size.y};
        Vector4 o = s->outerUV(), in = s->innerUV();
        float us[4] = {o.x, in.x, in.z, o.z}, vs[4] = {o.y, in.y, in.w, o.w};
        // Negating reverses the order, so the swaps bring the edges back to ascending, which the
        // cell test below depends on: -1, 0, 2, 3 becomes -3, -2, 0, 1. The UVs are only swapped,
        // which mirrors the image.
        if (m_FlipX) {
            for (float& x : xs) x = -x;
            std::swap(xs[0], xs[3]);
            std::swap(xs[1], xs[2]);
            std::swap(us[0], us[3]);
            std::swap(us[1], us[2]);
        }
        if (m_FlipY) {
            for (float& y : ys) y = -y;
            std::swap(ys[0], ys[3]);
            std::swap(ys[1], ys[2]);
            std::swap(vs[0], vs[3]);
            std::swap(vs[1], vs[2]);
        }
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // A border of zero is skipped here too, as its two edges are equal: at a positive
                // size, a sprite without borders draws just the middle cell.
                if (xs[c + 1] <= xs[c] || ys[r + 1] <= ys[r]) continue;  // a border wider than the size
                Vector3 world[4] = {m.MultiplyPoint3x4({xs[c], ys[r], 0}), m.MultiplyPoint3x4({xs[c + 1], ys[r], 0}),
                                    m.MultiplyPoint3x4({xs[c + 1], ys[r + 1], 0}), m.MultiplyPoint3x4({xs[c], ys[r + 1], 0})};
                Vector2 uv[4] = {{us[c], vs[r]}, {us[c + 1], vs[r]}, {us[c + 1], vs[r + 1]}, {us[c], vs[r + 1]}};
                list.AddQuad(mat, s->texture(), world, uv, tint, layer, m_SortingOrder);
            }
        }
        return;
    }
    engine::Texture* tex = s->texture();
    int tw = tex ? tex->width() : 0, th = tex ? tex->height() : 0;
    // The cache starts with a null sprite, so the first draw fills it. A new renderer setting that
    // LocalQuad reads needs a key here as well, or the old corners would go on being drawn.
    if (c.sprite != s || c.flipX != m_FlipX || c.flipY != m_FlipY || c.textureWidth != tw || c.textureHeight != th) {
        LocalQuad(c.pos, c.uv);
        c.sprite = s;
        c.flipX = m_FlipX;
        c.flipY = m_FlipY;
        c.textureWidth = tw;
        c.textureHeight = th;
    }
    // Only local corners are cached; the world matrix is applied on each call, so moving the
    // object needs no refresh.
    Vector3 world[4];
    for (int i = 0; i < 4; ++i) world[i] = m.MultiplyPoint3x4(c.pos[i]);
    list.AddQuad(mat, tex, world, c.uv, tint, layer, m_SortingOrder);
}

void SpriteRenderer::BindType(engine::ComponentTypeBuilder<SpriteRenderer>& b) {
    b.Name("SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::m_Sprite)
        .Field("color", &SpriteRenderer::m_Color)
        .Field("flipX", &SpriteRenderer::m_FlipX)
        .Field("flipY", &SpriteRenderer::m_FlipY)
        .Field("drawMode", &SpriteRenderer::m_DrawMode)
        .Field("size", &SpriteRenderer::m_Size);
}

// Renderer is registered ahead of MeshRenderer and SpriteRenderer, whose BindType names it as
// their base.
void RegisterComponentTypes() {
    engine::ComponentTypes::Register<Camera>();
    engine::ComponentTypes::Register<Renderer>();
    engine::ComponentTypes::Register<MeshFilter>();
    engine::ComponentTypes::Register<MeshRenderer>();
    engine::ComponentTypes::Register<SpriteRenderer>();
    engine::ComponentTypes::Register<RibbonRenderer>();
    engine::ComponentTypes::Register<LineRenderer>();
    engine::ComponentTypes::Register<TrailRenderer>();
    engine::ComponentTypes::Register<engine::ParticleSystem>();
    engine::ComponentTypes::Register<ParticleSystemRenderer>();
    engine::ComponentTypes::Register<engine::Animator>();
    engine::ComponentTypes::Register<engine::Animation>();
}

}  // namespace vanta::render
