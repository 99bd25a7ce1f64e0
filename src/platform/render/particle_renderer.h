// Draws the particle system on its object: each particle a quad facing the
// camera (a billboard) around the centre and size the system's mesh carries in
// UV channel 1, back to front within the system, through the draw list as one
// shape. Without a material it uses the built-in "Particles/Default" (a soft
// round spot tinted by the particle's colour, alpha blended, transparent queue),
// so systems that share a material merge into one draw call like sprites.
// Sizes are world units: the emitter's scale moves particles, it does not grow them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/draw_list.h"
#include "platform/render/renderers.h"

namespace vanta::render {

class ParticleSystemRenderer final : public Renderer {
public:
    ParticleSystemRenderer() = default;

    static engine::Material* defaultMaterial();

    // The billboards as `list`'s camera sees them (cleared first): four vertices
    // per particle (bottom left, bottom right, top right, top left on screen).
    void BuildGeometry(const DrawList& list, std::vector<BatchVertex>& vertices, std::vector<std::uint32_t>& indices) const;

    void Collect(DrawList& list) const override;
    static void BindType(engine::ComponentTypeBuilder<ParticleSystemRenderer>& b);

private:
    mutable std::vector<BatchVertex> m_Vertices;
    mutable std::vector<std::uint32_t> m_Indices;
    mutable std::vector<std::pair<float, std::uint32_t>> m_Order;
};

}  // namespace vanta::render
