// Textures with pixels: RGBA32 images, read from and written to PNG through libpng.
#pragma once

#include <cstdint>
#include <utility>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/uninit_allocator.h"

namespace vanta::engine {

// Pixels: decoding writes every one, so they are not zeroed first.
using PixelBuffer = UninitVector<Color32>;

enum class FilterMode : std::uint8_t { Point, Bilinear, Trilinear };
enum class TextureWrapMode : std::uint8_t { Repeat, Clamp, Mirror };

class Texture2D final : public Texture {
public:
    // The largest pixel count a decoded PNG may have (width x height); larger
    // images are refused before anything is allocated. 8192 x 8192 by default.
    static std::size_t maxPixelCount() noexcept;
    static void set_maxPixelCount(std::size_t n) noexcept;

    // A texture of width x height transparent black pixels.
    static Texture2D* Create(std::string name, int width, int height);
    // A texture decoded from PNG bytes; throws FormatException (naming `name`)
    // when the bytes are not a readable PNG.
    static Texture2D* CreateFromPNG(std::string name, std::span<const std::uint8_t> png);

    int width() const noexcept override { return m_W; }
    int height() const noexcept override { return m_H; }
    FilterMode filterMode() const noexcept { return m_Filter; }
    void set_filterMode(FilterMode f) noexcept { m_Filter = f; ++m_Version; }
    TextureWrapMode wrapMode() const noexcept { return m_Wrap; }
    void set_wrapMode(TextureWrapMode w) noexcept { m_Wrap = w; ++m_Version; }
    // A mip chain is built on the GPU copy (trilinear filtering wants one).
    bool mipmaps() const noexcept { return m_Mipmaps; }
    void set_mipmaps(bool v) noexcept { m_Mipmaps = v; ++m_Version; }
    // Bumped by every change of pixels, size or sampling: a renderer holding a
    // GPU copy re-uploads when it differs from the one it uploaded.
    std::uint32_t version() const noexcept { return m_Version; }
    // 1 / width, 1 / height, width, height.
    Vector4 texelSize() const;

    // Pixels row by row, bottom row first (texture coordinates grow upwards).
    const PixelBuffer& pixels() const noexcept { return m_Pixels; }
    Color32 GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color32 c);
    // Throws ArgumentException when the count differs from width x height.
    void SetPixels32(std::span<const Color32> pixels);
    // Bilinear sample at normalised coordinates (clamped).
    Color GetPixelBilinear(float u, float v) const;
    // Replaces size and pixels with the PNG's; false (texture unchanged) when the
    // bytes are not a readable PNG.
    bool LoadImage(std::span<const std::uint8_t> png);
    std::vector<std::uint8_t> EncodeToPNG() const;

private:
    Texture2D(int w, int h) : Texture(w, h), m_W(w), m_H(h), m_Pixels(static_cast<std::size_t>(w) * h, Color32()) {}
    Texture2D(int w, int h, PixelBuffer pixels) : Texture(w, h), m_W(w), m_H(h), m_Pixels(std::move(pixels)) {}

    int m_W;
    int m_H;
    FilterMode m_Filter = FilterMode::Bilinear;
    TextureWrapMode m_Wrap = TextureWrapMode::Clamp;
    bool m_Mipmaps = false;
    std::uint32_t m_Version = 0;
    PixelBuffer m_Pixels;
};

// PNG codec (libpng). Decoding gives RGBA32 rows bottom first; errors are
// FormatException with libpng's reason. Before allocating, decoding checks the
// size against Texture2D::maxPixelCount() and against what the file's bytes
// could possibly hold (deflate expands at most 1032 times), so a tiny file
// cannot claim gigabytes.
struct PngImage {
    int width = 0;
    int height = 0;
    PixelBuffer pixels;
};
PngImage DecodePNG(std::span<const std::uint8_t> png);
std::vector<std::uint8_t> EncodePNG(int width, int height, std::span<const Color32> pixels);

}  // namespace vanta::engine
