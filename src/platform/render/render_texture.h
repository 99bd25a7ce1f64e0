// Textures a camera draws into (Camera::targetTexture); the GPU side holds the
// pixels, so reading them back needs the graphics device.
#pragma once

#include <string>

#include "platform/engine/assets/asset.h"

namespace vanta::render {

class RenderTexture final : public engine::Texture {
public:
    // Throws ArgumentOutOfRangeException for a size outside 1..8192.
    static RenderTexture* Create(std::string name, int width, int height);

private:
    RenderTexture(int w, int h) : engine::Texture(w, h) {}
};

}  // namespace vanta::render
