// Renderers: components that put something into each camera's draw list.
// Mesh renderers draw their object's mesh filter, sprite renderers a sprite's
// quad. Order: render queue, then for transparent queues (>= 2500) sorting
// layer, order in layer and distance back to front; opaque ones by material.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::render {

// Named sorting layers, drawn in list order; "Default" (value 0) is always there.
class SortingLayers {
public:
    // Replaces the list after "Default"; names must be unique (ArgumentException).
    static void Set(std::vector<std::string> names);
    static const std::vector<std::string>& names();
    // The layer's position in the list (its draw order), 0 for unknown names.
    static int ValueOf(std::string_view name);
    static void Reset();
};

class DrawList;

class Renderer : public engine::Behaviour {
public:
    // The first material (null when none).
    engine::Material* sharedMaterial() const;
    void set_sharedMaterial(engine::Material* m);
    // One material per sub-mesh (the last repeats for further sub-meshes).
    std::vector<engine::Material*> sharedMaterials() const;
    void set_sharedMaterials(const std::vector<engine::Material*>& m);
    // This renderer's own copy of the first material, made on first use (and
    // again once another material was set), so edits reach no other renderer.
    // Null when there is no material.
    engine::Material* material();

    const std::string& sortingLayerName() const noexcept { return m_SortingLayer; }
    void set_sortingLayerName(std::string name) { m_SortingLayer = std::move(name); }
    int sortingOrder() const noexcept { return m_SortingOrder; }
    void set_sortingOrder(int o) noexcept { m_SortingOrder = o; }

    // Every enabled renderer on an active object, in enable order.
    static const std::vector<Renderer*>& enabledRenderers();

    // Adds this renderer's draws to `list` (the camera culled by layer already).
    virtual void Collect(DrawList& list) const = 0;

    static void BindType(engine::ComponentTypeBuilder<Renderer>& b);

protected:
    Renderer() = default;
    void OnEnable() override;
    void OnDisable() override;
    engine::Material* MaterialAt(int i) const;
    // The first material as templates author it ("material").
    engine::ObjRef<engine::Material> materialRef() const { return sharedMaterial(); }
    void set_materialRef(engine::ObjRef<engine::Material> m) { set_sharedMaterial(m.get()); }

    std::vector<engine::ObjRef<engine::Material>> m_Materials;
    std::string m_SortingLayer = "Default";
    int m_SortingOrder = 0;

private:
    std::size_t m_ListIndex = static_cast<std::size_t>(-1);
    engine::ObjRef<engine::Material> m_OwnMaterial;
};

class MeshFilter : public engine::Component {
public:
    MeshFilter() = default;
    engine::Mesh* sharedMesh() const { return m_Mesh.get(); }
    void set_sharedMesh(engine::Mesh* m) { m_Mesh = m; }
    static void BindType(engine::ComponentTypeBuilder<MeshFilter>& b);

private:
    engine::ObjRef<engine::Mesh> m_Mesh;
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer() = default;
    void Collect(DrawList& list) const override;
    static void BindType(engine::ComponentTypeBuilder<MeshRenderer>& b);
};

enum class SpriteDrawMode { Simple, Sliced };

class SpriteRenderer : public Renderer {
public:
    SpriteRenderer() = default;

    // The built-in sprite material ("Sprites/Default" shader), made on first use.
    static engine::Material* defaultMaterial();

    engine::Sprite* sprite() const { return m_Sprite.get(); }
    void set_sprite(engine::Sprite* s) { m_Sprite = s; }
    Color color() const noexcept { return m_Color; }
    void set_color(Color c) noexcept { m_Color = c; }
    bool flipX() const noexcept { return m_FlipX; }
    void set_flipX(bool v) noexcept { m_FlipX = v; }
    bool flipY() const noexcept { return m_FlipY; }
    void set_flipY(bool v) noexcept { m_FlipY = v; }
    // Sliced: the sprite's border keeps its size in pixels-per-unit while the
    // middle stretches to `size` (world units, around the pivot).
    SpriteDrawMode drawMode() const noexcept { return m_DrawMode; }
    void set_drawMode(SpriteDrawMode m) noexcept { m_DrawMode = m; }
    Vector2 size() const noexcept { return m_Size; }
    void set_size(Vector2 s) noexcept { m_Size = s; }

    // The quad's four corners in local space (bottom left, bottom right, top
    // right, top left) and their UVs, flips applied.
    void LocalQuad(Vector3 (&pos)[4], Vector2 (&uv)[4]) const;

    void Collect(DrawList& list) const override;
    static void BindType(engine::ComponentTypeBuilder<SpriteRenderer>& b);

private:
    engine::ObjRef<engine::Sprite> m_Sprite;
    Color m_Color = Color::white();
    bool m_FlipX = false;
    bool m_FlipY = false;
    SpriteDrawMode m_DrawMode = SpriteDrawMode::Simple;
    Vector2 m_Size{1, 1};

    // The local quad and tint as last computed: most sprites change neither
    // between frames, and working them out is most of a sprite's draw cost.
    struct QuadCache {
        const engine::Sprite* sprite = nullptr;
        int textureWidth = -1, textureHeight = -1;
        bool flipX = false, flipY = false;
        Vector3 pos[4];
        Vector2 uv[4];
        Color color{-1, -1, -1, -1};
        Color32 color32;
    };
    mutable QuadCache m_Cache;
};


// Registers the render component types (cameras, renderers, mesh filters,
// lines, trails, particle systems and their renderer, animators and clip
// players) so templates and scenes can name them.
void RegisterComponentTypes();

}  // namespace vanta::render
