/*
 * Loads a font's bytes into FreeType, which draws glyphs, and into HarfBuzz, which maps code
 * points and gives advances. Load fills one owned buffer that both libraries read in place, so it
 * must outlive their handles and stay unchanged. Measuring goes through cached HarfBuzz fonts, one
 * per pixel size, while Render sets the pixel size on the single shared FreeType face before each
 * glyph. The fallback faces are loaded together on first use and kept until the process ends.
 */
#include "platform/ui/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/exceptions.h"
#include "platform/engine/services/log.h"

namespace vanta::ui {

namespace {

// The handle is created on first use and is not shut down here, so faces held in statics can still
// be released at exit. If the start throws, the static stays uninitialised and the next call tries
// again.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw InvalidOperationException("FreeType could not start.");
        return l;
    }();
    return lib;
}

// Slant of synthesized italics (x grows by this per unit of y).
constexpr double kItalicShear = 0.2;

}  // namespace

std::unique_ptr<FontFace> FontFace::Load(std::span<const std::uint8_t> bytes, std::string name) {
    std::unique_ptr<FontFace> f(new FontFace());
    f->m_Name = std::move(name);
    f->m_Bytes.assign(bytes.begin(), bytes.end());
    if (f->m_Bytes.empty()) throw FormatException("Font '" + f->m_Name + "' has no data.");
    FT_Face face = nullptr;
    // FreeType does not copy memory fonts: it reads m_Bytes for as long as the face lives.
    FT_Error err = FT_New_Memory_Face(Library(), f->m_Bytes.data(), static_cast<FT_Long>(f->m_Bytes.size()), 0, &face);
    if (err != 0 || !face)
        throw FormatException("Font '" + f->m_Name + "' is not a TrueType or OpenType font FreeType can read (error " +
                              std::to_string(err) + ").");
    // The face is not yet stored in f here, so the destructor would not release it and this branch
    // must.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        throw FormatException("Font '" + f->m_Name + "' has no scalable outlines.");
    }
    f->m_Face = face;
    f->m_Family = face->family_name ? face->family_name : "";
    f->m_Bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->m_Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->m_UnitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    f->m_Ascender = face->ascender;
    f->m_Descender = face->descender;
    // The descender is negative, so the fallback adds both extents: 800 and -200 give 1000 font
    // units.
    f->m_Height = face->height > 0 ? face->height : face->ascender - face->descender;
    // The blob only points at m_Bytes. The HarfBuzz face takes its own reference, so dropping ours
    // just below leaves the data reachable.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(f->m_Bytes.data()),
                                     static_cast<unsigned>(f->m_Bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->m_HbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    f->m_HbBase = hb_font_create(f->m_HbFace);
    return f;
}

// The body runs before the members are destroyed, so m_Bytes is still there while the handles that
// read it are released. Fonts handed out by ShapingFont die here too.
FontFace::~FontFace() {
    m_Sized.ForEach([](int, hb_font_t* font) { hb_font_destroy(font); });
    if (m_HbBase) hb_font_destroy(m_HbBase);
    if (m_HbFace) hb_face_destroy(m_HbFace);
    if (m_Face) FT_Done_Face(m_Face);
}

std::uint32_t FontFace::GlyphIndex(char32_t cp) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(m_HbBase, cp, &g) ? g : 0;
}

// Font units times pixels per unit: at 16 pixels and 2048 units per em, an ascender of 1536
// becomes 12 pixels.
FaceMetrics FontFace::Metrics(int pixelSize) const {
    const float s = static_cast<float>(pixelSize) / static_cast<float>(m_UnitsPerEm);
    return {m_Ascender * s, m_Descender * s, m_Height * s};
}

hb_font_t* FontFace::ShapingFont(int pixelSize) {
    if (hb_font_t** f = m_Sized.Find(pixelSize)) return *f;
    hb_font_t* f = hb_font_create_sub_font(m_HbBase);
    // The scale is the em size in 1/64 pixel: 16 pixels give 1024, so an advance of half an em
    // comes back as 512, which Advance turns into 8 pixels.
    hb_font_set_scale(f, pixelSize * 64, pixelSize * 64);
    m_Sized.Insert(pixelSize, f);
    return f;
}

float FontFace::Advance(std::uint32_t glyph, int pixelSize) {
    return static_cast<float>(hb_font_get_glyph_h_advance(ShapingFont(pixelSize), glyph)) / 64.0f;
}

// One sixteenth of the size, rounded, but at least one pixel: 8 gives 1, 32 gives 2 and 40 gives
// 3. Render thickens the outline by the same amount, so drawing and spacing agree.
float FontFace::EmboldenAdvance(int pixelSize) noexcept {
    return std::max(1.0f, std::round(pixelSize / 16.0f));
}

// The output is cleared first, so a failure leaves an empty bitmap. A glyph without ink, such as a
// space, succeeds with no coverage.
bool FontFace::Render(std::uint32_t glyph, int pixelSize, FontStyle style, GlyphBitmap& out) {
    out = GlyphBitmap{};
    if (FT_Set_Pixel_Sizes(m_Face, 0, static_cast<FT_UInt>(std::max(1, pixelSize))) != 0) return false;
    // Embedded bitmaps are skipped because emboldening and slanting need an outline.
    if (FT_Load_Glyph(m_Face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_GlyphSlot slot = m_Face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (HasBold(style) && !m_Bold)
            FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(EmboldenAdvance(pixelSize) * 64));
        if (HasItalic(style) && !m_Italic) {
            // The matrix is in 16.16 fixed point, where 0x10000 is one. A point 10 pixels above
            // the baseline moves 2 pixels right; points on the baseline stay.
            FT_Matrix shear{0x10000, static_cast<FT_Fixed>(kItalicShear * 0x10000), 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Rows are pitch bytes apart in FreeType's buffer, which may differ from the width, so
        // they are copied one by one into tightly packed coverage.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::memcpy(out.coverage.data() + static_cast<std::size_t>(y) * out.width, row, static_cast<std::size_t>(out.width));
    }
    return true;
}

// --- default faces ------------------------------------------------------------

namespace {

struct Defaults {
    std::unique_ptr<FontFace> latin;
    std::unique_ptr<FontFace> cjk;
    std::vector<FontFace*> chain;
};

std::unique_ptr<FontFace> LoadFile(const char* path, const char* name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        engine::Log::Warning(std::string("Default font '") + name + "' not found at " + path +
                             "; texts fall back to the other faces.");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // An empty or unreadable file throws here and ends as a warning and a null face, as a
        // missing file does.
        return FontFace::Load(bytes, name);
    } catch (const Exception& e) {
        engine::Log::Warning(e.what());
        return nullptr;
    }
}

Defaults& TheDefaults() {
    static Defaults d = [] {
        Defaults r;
        r.latin = LoadFile(DefaultFaces::kLatinPath, "DejaVu Sans");
        r.cjk = LoadFile(DefaultFaces::kCjkPath, "Droid Sans Fallback");
        // The chain borrows the faces. Moving the struct out moves the owning pointers but not the
        // faces, so these addresses stay valid.
        if (r.latin) r.chain.push_back(r.latin.get());
        if (r.cjk) r.chain.push_back(r.cjk.get());
        return r;
    }();
    return d;
}

}  // namespace

const std::vector<FontFace*>& DefaultFaces::Chain() { return TheDefaults().chain; }

// The span views the face's own buffer, so it stays valid as long as the default faces do.
std::span<const std::uint8_t> DefaultFaces::LatinBytes() {
    auto& d = TheDefaults();
    return d.latin ? d.latin->bytes() : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> DefaultFaces::CjkBytes() {
    auto& d = TheDefaults();
    return d.cjk ? d.cjk->bytes() : std::span<const std::uint8_t>{};
}

}  // namespace vanta::ui
