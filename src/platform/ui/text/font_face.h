// Font faces: one FreeType face and one HarfBuzz face over the bytes of a TTF/OTF
// file, and the default fallback faces (DejaVu Sans for Latin, then Droid Sans
// Fallback for CJK, from their Debian font folders).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/open_hash.h"

// FreeType and HarfBuzz stay out of the headers: their handles are opaque here.
struct FT_FaceRec_;
struct hb_face_t;
struct hb_font_t;

namespace vanta::ui {

enum class FontStyle : std::uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

inline bool HasBold(FontStyle s) noexcept { return (static_cast<int>(s) & 1) != 0; }
inline bool HasItalic(FontStyle s) noexcept { return (static_cast<int>(s) & 2) != 0; }

// Vertical metrics of a face at one pixel size (y up, descender negative).
struct FaceMetrics {
    float ascender = 0;
    float descender = 0;
    float lineHeight = 0;
};

// A glyph drawn into 8-bit coverage, rows top first.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // pen origin to the bitmap's left edge
    int top = 0;   // baseline to the bitmap's top edge (up)
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // Copies the bytes (the face outlives the asset that held them). Throws
    // FormatException naming `name` when FreeType cannot read them.
    static std::unique_ptr<FontFace> Load(std::span<const std::uint8_t> bytes, std::string name);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& name() const noexcept { return m_Name; }
    const std::string& familyName() const noexcept { return m_Family; }
    std::span<const std::uint8_t> bytes() const noexcept { return m_Bytes; }
    // The face's own design style: synthesis is only applied for what it lacks.
    bool isBold() const noexcept { return m_Bold; }
    bool isItalic() const noexcept { return m_Italic; }

    // 0 when the face has no glyph for the code point (glyph 0 is the missing box).
    std::uint32_t GlyphIndex(char32_t cp) const;
    FaceMetrics Metrics(int pixelSize) const;
    // HarfBuzz font scaled so positions come in 1/64 pixel (one per size, cached).
    hb_font_t* ShapingFont(int pixelSize);
    // Unshaped advance of a glyph, in pixels.
    float Advance(std::uint32_t glyph, int pixelSize);
    // Extra advance of synthesized bold at this size, in pixels.
    static float EmboldenAdvance(int pixelSize) noexcept;
    // Renders the glyph, emboldening or slanting the outline where the style asks
    // for what the face lacks. False when FreeType cannot load it.
    bool Render(std::uint32_t glyph, int pixelSize, FontStyle style, GlyphBitmap& out);

    FT_FaceRec_* ftFace() const noexcept { return m_Face; }

private:
    FontFace() = default;

    std::string m_Name;
    std::string m_Family;
    std::vector<std::uint8_t> m_Bytes;
    FT_FaceRec_* m_Face = nullptr;
    hb_face_t* m_HbFace = nullptr;
    hb_font_t* m_HbBase = nullptr;  // unscaled parent of the sized fonts
    OpenHashMap<int, hb_font_t*> m_Sized;
    bool m_Bold = false;
    bool m_Italic = false;
    int m_UnitsPerEm = 1000;
    int m_Ascender = 0;
    int m_Descender = 0;
    int m_Height = 0;
};

// The default faces, read once from their files. A missing file leaves its face
// out of the chain (and logs one warning); both missing gives an empty chain.
class DefaultFaces {
public:
    static constexpr const char* kLatinPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kCjkPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

    // Latin face first, then CJK.
    static const std::vector<FontFace*>& Chain();
    // The bytes of the Latin face (the default font asset is made from them); empty when missing.
    static std::span<const std::uint8_t> LatinBytes();
    static std::span<const std::uint8_t> CjkBytes();
};

}  // namespace vanta::ui
