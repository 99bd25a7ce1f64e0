/*
 * Creates named render textures, refusing a width or height outside 1 to 8192 before anything is
 * allocated, and passes ownership to Adopt, so the caller gets a plain pointer.
 */
#include "platform/render/render_texture.h"

#include <memory>

#include "platform/core/exceptions.h"

namespace vanta::render {

RenderTexture* RenderTexture::Create(std::string name, int width, int height) {
    if (width < 1 || width > 8192) throw ArgumentOutOfRangeException("width", "A render texture is 1 to 8192 pixels wide.");
    if (height < 1 || height > 8192) throw ArgumentOutOfRangeException("height", "A render texture is 1 to 8192 pixels high.");
    std::unique_ptr<RenderTexture> t(new RenderTexture(width, height));
    t->set_name(std::move(name));
    return Adopt(std::move(t));
}

}  // namespace vanta::render
