// The frame's draw list: what one camera (or the screen overlay) draws, sorted
// and merged into batches on the CPU before any GL call. Renderers add items;
// UI canvases add theirs through the same calls (world-space canvases into the
// camera's list, screen-space ones into the overlay list), so world and UI
// meet by the same ordering rules.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"

namespace vanta::render {

// Render queues from here up are transparent: sorted back to front.
inline constexpr int kTransparentQueue = 2500;

// Items hold handles, not pointers: an asset destroyed between collecting and
// building the list reads as null and its item is skipped.
struct DrawItem {
    engine::ObjRef<engine::Material> material;
    engine::ObjRef<engine::Texture> texture;  // replaces the material's "_MainTex" when set
    engine::ObjRef<const engine::Mesh> mesh;  // when isMesh; otherwise a quad (quad, uv, color)
    bool isMesh = false;
    int subMesh = 0;
    Matrix4x4 matrix;
    Vector3 quad[4];
    Vector2 uv[4];
    Color32 color;
    int queue = 2000;
    int sortingLayer = 0;
    int sortingOrder = 0;
    float distance = 0;  // along the camera's forward
    std::uint32_t sequence = 0;
};

// One draw call: a run of items sharing material, texture and state merged into
// the list's vertex arrays, or one mesh drawn from its own GPU buffers.
struct Batch {
    engine::Material* material = nullptr;
    engine::Texture* texture = nullptr;
    const engine::Mesh* mesh = nullptr;  // set: draw this sub-mesh with `matrix`
    int subMesh = 0;
    Matrix4x4 matrix;
    std::uint32_t firstIndex = 0;  // into indices() otherwise
    std::uint32_t indexCount = 0;
    int items = 0;
};

// Interleaved vertex of merged batches (world space).
struct BatchVertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
    float uv0[2];
    float uv1[2];
};

class DrawList {
public:
    // Meshes of at most this many vertices are merged into batches; larger ones
    // are drawn from their own buffers.
    static constexpr int kMaxMergedVertices = 300;

    // Distances are measured from this eye along this forward.
    void Begin(Vector3 eye, Vector3 forward);
    // Null material or mesh, or a destroyed one: the item is dropped when batched.
    void AddMesh(engine::Material* material, const engine::Mesh* mesh, int subMesh, const Matrix4x4& matrix,
                 int sortingLayer = 0, int sortingOrder = 0);
    // A mesh drawn with `texture` in place of the material's main texture, at a
    // distance the caller gives: a UI canvas's batches share one, so they keep
    // the order they were added in.
    void AddMesh(engine::Material* material, engine::Texture* texture, const engine::Mesh* mesh, const Matrix4x4& matrix,
                 float distance, int sortingLayer, int sortingOrder);
    void AddQuad(engine::Material* material, engine::Texture* texture, const Vector3 (&world)[4],
                 const Vector2 (&uv)[4], Color32 color, int sortingLayer = 0, int sortingOrder = 0);

    // Sorts the items (opaque by queue then material and texture, transparent by
    // queue, sorting layer, order in layer, then back to front) and merges
    // neighbours into batches; `merge` false makes one batch per item.
    void Build(bool merge = true);

    const std::vector<DrawItem>& items() const noexcept { return m_Items; }
    const std::vector<Batch>& batches() const noexcept { return m_Batches; }
    const std::vector<BatchVertex>& vertices() const noexcept { return m_Vertices; }
    const std::vector<std::uint32_t>& indices() const noexcept { return m_Indices; }
    // Items dropped by the last Build (missing material, shader or mesh).
    int skipped() const noexcept { return m_Skipped; }
    void Clear();

private:
    void AppendItem(const DrawItem& item);

    Vector3 m_Eye;
    Vector3 m_Forward{0, 0, 1};
    std::vector<DrawItem> m_Items;
    std::vector<std::uint32_t> m_Order;
    std::vector<Batch> m_Batches;
    std::vector<BatchVertex> m_Vertices;
    std::vector<std::uint32_t> m_Indices;
    int m_Skipped = 0;
};

}  // namespace vanta::render
