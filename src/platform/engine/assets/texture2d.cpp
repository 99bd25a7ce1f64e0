/*
 * Decodes and encodes PNG through libpng's simplified API and gives Texture2D its pixel access.
 * Both directions of the codec pass a negative row stride, so memory holds the bottom row first
 * although PNG stores the top row first, and pixel (x, y) sits at y * width + x. CreateFromPNG and
 * LoadImage share DecodePNG: the first passes a format failure on with the texture's name added,
 * the second turns it into false. Writes to the pixels also raise m_Version.
 */
#include "platform/engine/assets/texture2d.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vanta::engine {

namespace {
// Beyond this an image is more likely damage than a texture.
constexpr int kMaxSide = 16384;
// Deflate's best case: a 258-byte match in about two bits.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// Limits decoding only; Create and EncodePNG check just the side length.
std::size_t g_MaxPixels = std::size_t{8192} * 8192;

// The fewest filtered bytes an image of this size has (one filter byte per row,
// one bit per pixel at the smallest depth).
std::uint64_t MinimumRawBytes(std::uint64_t w, std::uint64_t h) { return h * (1 + (w + 7) / 8); }
}  // namespace

std::size_t Texture2D::maxPixelCount() noexcept { return g_MaxPixels; }
void Texture2D::set_maxPixelCount(std::size_t n) noexcept { g_MaxPixels = n; }

PngImage DecodePNG(std::span<const std::uint8_t> png) {
    png_image image;
    // libpng needs the struct zeroed and the version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png.empty()) throw FormatException("PNG data is empty.");
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        throw FormatException(std::string("Not a readable PNG: ") + image.message);
    const std::uint64_t w = image.width, h = image.height;
    // Once the header has been read libpng holds state for the image, so giving up has to free it
    // before throwing. The lambda never returns, so the checks below need no else.
    auto refuse = [&](const std::string& why) {
        png_image_free(&image);
        throw FormatException("PNG size " + std::to_string(w) + "x" + std::to_string(h) + " " + why);
    };
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) refuse("is out of range.");
    // Both sides are at most 16384 here, so the 64-bit product cannot overflow. A count equal to
    // the limit is accepted.
    if (w * h > g_MaxPixels) refuse("is above the limit of " + std::to_string(g_MaxPixels) + " pixels.");
    // For 8192 x 8192 the minimum is 8192 * (1 + 1024) = 8396800 raw bytes; at 1032 to one that
    // takes at least 8137 bytes of file, so anything shorter is refused before the pixels are
    // allocated.
    if (MinimumRawBytes(w, h) > static_cast<std::uint64_t>(png.size()) * kMaxDeflateRatio)
        refuse("cannot be held in " + std::to_string(png.size()) + " bytes (the image data is truncated).");
    image.format = PNG_FORMAT_RGBA;
    PngImage out;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    static_assert(sizeof(Color32) == 4);
    out.pixels.resize(static_cast<std::size_t>(w * h));  // not zeroed: libpng writes every pixel
    // A negative row stride stores the last PNG row first: bottom row first.
    png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), stride, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        throw FormatException("Not a readable PNG: " + why);
    }
    return out;
}

std::vector<std::uint8_t> EncodePNG(int width, int height, std::span<const Color32> pixels) {
    // A side of 0 is refused too, so encoding an empty texture throws.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        throw ArgumentOutOfRangeException(width <= 0 || width > kMaxSide ? "width" : "height");
    if (pixels.size() != static_cast<std::size_t>(width) * height)
        throw ArgumentException("The pixel count does not match the size.", "pixels");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and only reports the size needed; the second call
    // fills a buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), stride, nullptr))
        throw IOException(std::string("PNG encoding failed: ") + image.message);
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), stride, nullptr))
        throw IOException(std::string("PNG encoding failed: ") + image.message);
    // The second call sets size to the bytes really written, so any surplus is cut off.
    out.resize(size);
    return out;
}

// A side of 0 is allowed and gives a texture without pixels, which is why texelSize and the pixel
// readers test for zero.
Texture2D* Texture2D::Create(std::string name, int width, int height) {
    if (width < 0 || width > kMaxSide) throw ArgumentOutOfRangeException("width");
    if (height < 0 || height > kMaxSide) throw ArgumentOutOfRangeException("height");
    std::unique_ptr<Texture2D> t(new Texture2D(width, height));
    t->set_name(std::move(name));
    return Adopt(std::move(t));
}

Texture2D* Texture2D::CreateFromPNG(std::string name, std::span<const std::uint8_t> png) {
    PngImage img;
    try {
        img = DecodePNG(png);
    } catch (const FormatException& e) {
        // name is still intact here, as it is moved only after decoding has succeeded.
        throw FormatException("Texture '" + name + "': " + e.what());
    }
    std::unique_ptr<Texture2D> t(new Texture2D(img.width, img.height, std::move(img.pixels)));
    t->set_name(std::move(name));
    return Adopt(std::move(t));
}

Vector4 Texture2D::texelSize() const {
    return {m_W ? 1.0f / m_W : 0.0f, m_H ? 1.0f / m_H : 0.0f, static_cast<float>(m_W), static_cast<float>(m_H)};
}

// Reads outside the texture return the nearest edge pixel; GetPixelBilinear relies on this for its
// neighbours. SetPixel differs and ignores such coordinates.
Color32 Texture2D::GetPixel(int x, int y) const {
    if (m_W == 0 || m_H == 0) return {};
    x = std::clamp(x, 0, m_W - 1);
    y = std::clamp(y, 0, m_H - 1);
    return m_Pixels[static_cast<std::size_t>(y) * m_W + x];
}

void Texture2D::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= m_W || y >= m_H) return;
    m_Pixels[static_cast<std::size_t>(y) * m_W + x] = c;
    ++m_Version;
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
    if (pixels.size() != m_Pixels.size()) throw ArgumentException("The pixel count does not match the texture size.", "pixels");
    std::copy(pixels.begin(), pixels.end(), m_Pixels.begin());
    ++m_Version;
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (m_W == 0 || m_H == 0) return {};
    // Pixel centres lie at half steps, hence the 0.5. With width 4, u = 0.5 gives fx = 1.5, so
    // columns 1 and 2 are mixed equally; u = 0 gives -0.5, so columns -1 and 0 are read and both
    // clamp to column 0.
    float fx = mathf::Clamp01(u) * m_W - 0.5f, fy = mathf::Clamp01(v) * m_H - 0.5f;
    // floor is needed because a plain cast rounds -0.5 to 0, which would make the weight tx
    // negative.
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    Color a = GetPixel(x0, y0), b = GetPixel(x0 + 1, y0), c = GetPixel(x0, y0 + 1), d = GetPixel(x0 + 1, y0 + 1);
    Color bottom = a * (1 - tx) + b * tx, top = c * (1 - tx) + d * tx;
    return bottom * (1 - ty) + top * ty;
}

bool Texture2D::LoadImage(std::span<const std::uint8_t> png) {
    // Decoding into a local leaves the texture untouched on failure. Only FormatException becomes
    // false; other exceptions pass through.
    PngImage img;
    try {
        img = DecodePNG(png);
    } catch (const FormatException&) {
        return false;
    }
    // Size and pixels must change together, since the accessors index m_Pixels by m_W and m_H.
    // Filter, wrap and mipmap settings are kept.
    m_W = img.width;
    m_H = img.height;
    m_Pixels = std::move(img.pixels);
    ++m_Version;
    return true;
}

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const { return EncodePNG(m_W, m_H, m_Pixels); }

}  // namespace vanta::engine
