// A graphic whose mesh code supplies (particles drawn in the UI, charts): the
// vertices are in the graphic's local space and drawn with its texture,
// material, colour tint, masks and groups like any other graphic.
#pragma once

#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/mesh.h"
#include "platform/ui/graphic.h"

namespace vanta::ui {

class MeshGraphic : public MaskableGraphic {
public:
    MeshGraphic() = default;

    // Replaces the geometry; indices are triangles over `vertices`. Throws
    // ArgumentException for an index outside the vertices or a count that is not
    // a multiple of three (the mesh is unchanged then).
    void SetMesh(std::vector<UIVertex> vertices, std::vector<int> indices);
    // The mesh's positions, colours, uv0, uv1 and first sub-mesh.
    void SetMesh(const engine::Mesh& mesh);
    void Clear();
    const std::vector<UIVertex>& vertices() const noexcept { return m_Vertices; }
    const std::vector<int>& indices() const noexcept { return m_Indices; }

    engine::Texture* texture() const noexcept { return m_Texture.get(); }
    void set_texture(engine::Texture* t);
    engine::Texture* mainTexture() const override;

    static void BindType(engine::ComponentTypeBuilder<MeshGraphic>& b);

protected:
    // The supplied vertices, their colours multiplied by the graphic's colour.
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::vector<UIVertex> m_Vertices;
    std::vector<int> m_Indices;
    engine::ObjRef<engine::Texture> m_Texture;
};

}  // namespace vanta::ui
