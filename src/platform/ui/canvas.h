// Canvases: the roots of UI drawing. A root canvas (or a nested one that
// overrides sorting) is a draw unit: it keeps its graphics in hierarchy order,
// batches neighbours that share material and texture (a graphic may move to an
// earlier batch when it overlaps nothing drawn in between), and hands the
// batches to the renderer: screen overlay canvases after every camera, camera
// and world canvases in the camera's list. Only what changed is rebuilt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/vertex_helper.h"

namespace vanta::render {
class Camera;
class DrawList;
}  // namespace vanta::render

namespace vanta::ui {

class Graphic;
class RectTransform;
class Mask;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// One draw call of a canvas.
struct CanvasBatch {
    engine::ObjRef<engine::Material> material;
    engine::ObjRef<engine::Texture> texture;
    engine::ObjRef<engine::Mesh> mesh;  // canvas space
    Rect bounds;
    // Each graphic's bounds, for the overlap tests of graphics that would move
    // before this batch to join an earlier one.
    std::vector<Rect> rects;
    // What moved before this batch: a graphic of it that moves must stay clear
    // of these to be patched in place.
    Rect passedOver;
    bool hasPassedOver = false;
    int graphics = 0;
    // CPU copy of the mesh streams, patched in place for graphics that only recoloured.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Color32> colors;
    std::vector<Vector2> uv0, uv1;
    std::vector<std::int32_t> indices;
    bool meshDirty = true;
};

class Canvas : public engine::Behaviour {
public:
    Canvas() = default;
    ~Canvas() override;

    RenderMode renderMode() const noexcept { return m_RenderMode; }
    void set_renderMode(RenderMode m);
    // The camera of a camera canvas (none: drawn as an overlay) or of a world
    // canvas's events (none: the main camera).
    render::Camera* worldCamera() const;
    void set_worldCamera(render::Camera* c);
    float planeDistance() const noexcept { return m_PlaneDistance; }
    void set_planeDistance(float d);
    int sortingOrder() const noexcept { return m_SortingOrder; }
    void set_sortingOrder(int o);
    const std::string& sortingLayerName() const noexcept { return m_SortingLayer; }
    void set_sortingLayerName(std::string n);
    // A nested canvas that overrides sorting draws as a unit of its own.
    bool overrideSorting() const noexcept { return m_OverrideSorting; }
    void set_overrideSorting(bool v);
    bool pixelPerfect() const noexcept { return m_PixelPerfect; }
    void set_pixelPerfect(bool v) noexcept { m_PixelPerfect = v; }
    // Canvas units per screen pixel's inverse: a root screen canvas of size S at
    // scale k covers S*k pixels (the scaler sets it).
    float scaleFactor() const noexcept { return m_ScaleFactor; }
    void set_scaleFactor(float f);
    float referencePixelsPerUnit() const noexcept { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float v);

    // No enabled canvas above it.
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas that draws this one's graphics: itself when root or overriding sorting.
    Canvas* drawUnit() const;
    // The render mode of the root canvas (a nested canvas follows its root).
    RenderMode effectiveRenderMode() const;
    // Null for overlays (and camera canvases without a camera).
    render::Camera* eventCamera() const;
    // The camera whose draw list receives this canvas; null for overlays.
    render::Camera* renderCamera() const;
    // Position among the units drawn into the same list (after sorting).
    int renderOrder() const noexcept { return m_RenderOrder; }
    // Screen pixels covered by the canvas rectangle (overlays and camera canvases).
    Rect pixelRect() const;

    // The graphics whose canvas is this one, in hierarchy order.
    const std::vector<Graphic*>& graphics();
    // Units: the batches last built (empty on nested canvases that do not override).
    const std::vector<CanvasBatch>& batches() const noexcept { return m_Batches; }
    int drawCalls() const noexcept;
    // How many full re-batches and in-place patches ran (tests of dirty tracking).
    int fullRebatches() const noexcept { return m_FullRebatches; }
    int patchedGraphics() const noexcept { return m_PatchedGraphics; }

    // The enabled canvases, in enable order.
    static const std::vector<Canvas*>& allCanvases();
    // Runs just before canvases are batched and drawn (after the graphic rebuild).
    static inline vanta::Event<> willRenderCanvases;
    // Runs the layout and graphic queues and batches every canvas now.
    static void ForceUpdateCanvases();

    // Something under this canvas changed order, visibility, masking or material.
    void MarkOrderDirty();
    void MarkBatchesDirty();

    // Places root screen canvases (screen size, camera plane); batches the units.
    static void UpdatePlacements();
    static void UpdateAllBatches();
    // Adds the units drawn into `list`: cam null for the screen overlay.
    static void CollectDraws(render::Camera* cam, render::DrawList& list);

    static void BindType(engine::ComponentTypeBuilder<Canvas>& b);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void OnDestroy() override;

private:
    friend class Graphic;

    struct Entry {
        engine::ObjRef<Graphic> graphic;
        Graphic* raw = nullptr;
        enum Kind : std::uint8_t { Draw, MaskPop } kind = Draw;
        int batch = -1;
        int firstVertex = 0;
        int vertexCount = 0;
        int firstIndex = 0;
        int indexCount = 0;
        Rect bounds;
        bool reordered = false;  // joined a batch before the last one
        bool hasClip = false;
        Rect clip;
        float alpha = 1;
    };

    void NotifyGraphicsOfHierarchy();
    void RebuildOrder();
    // Forgets the order (graphics keep what another unit gave them).
    void RebuildOrderReset();
    void CollectOrder(engine::Transform* t, int& depth);
    void RebuildBatches();
    void UpdateBatches();
    bool Patch();
    void FlushMeshes();
    engine::Material* EntryMaterial(const Entry& e) const;
    bool Hidden(const Entry& e) const;
    bool IsBarrier(const Entry& e) const;
    // The entry's vertices in canvas space (group alpha, clipping applied).
    bool MakeCanvasGeometry(Entry& e, std::vector<UIVertex>& verts, std::vector<int>& indices, Rect& bounds);
    void GraphicChanged(Graphic& g, bool geometry);
    void PlaceRoot();
    void FreeMeshes();

    RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
    engine::ObjRef<render::Camera> m_WorldCamera;
    float m_PlaneDistance = 100;
    int m_SortingOrder = 0;
    std::string m_SortingLayer = "Default";
    bool m_OverrideSorting = false;
    bool m_PixelPerfect = false;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;

    int m_RenderOrder = 0;
    bool m_OrderDirty = true;
    bool m_BatchesDirty = true;
    std::vector<Graphic*> m_OwnGraphics;
    // graphics() is kept until an order change anywhere: which canvas a graphic
    // belongs to can change with any canvas's hierarchy.
    static inline std::uint64_t s_OrderGeneration = 1;
    std::uint64_t m_OwnGraphicsAt = 0;
    std::vector<Entry> m_Entries;
    std::vector<CanvasBatch> m_Batches;
    std::vector<engine::ObjRef<Graphic>> m_Changed;  // geometry changed since the last batching
    std::vector<engine::ObjRef<engine::Mesh>> m_SpareMeshes;
    Matrix4x4 m_WorldToCanvas = Matrix4x4::identity();
    int m_FullRebatches = 0;
    int m_PatchedGraphics = 0;
};

}  // namespace vanta::ui
