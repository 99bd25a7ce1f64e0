// Arbitrary bytes as a PNG image (textures in bundles, in the package's
// Resources folder, from Texture2D.LoadImage): decoding must refuse damage
// cleanly and never allocate more than the image data could hold.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/texture2d.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vanta::engine::PngImage img = vanta::engine::DecodePNG(std::span<const std::uint8_t>(data, size));
        if (img.width <= 0 || img.height <= 0 ||
            img.pixels.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height))
            __builtin_trap();
        // What decodes also encodes.
        (void)vanta::engine::EncodePNG(img.width, img.height, img.pixels);
    } catch (const vanta::FormatException&) {
    }
    return 0;
}
