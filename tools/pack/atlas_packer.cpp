/*
 * Turns a folder of images into one texture in two stages. ReadAtlasFolder decodes the PNGs in
 * name order and lays the optional atlas.json over the defaults; PackAtlas then trims the images,
 * orders them by size and tries textures from the smallest area up. Every try starts with a new
 * MaxRects, which keeps the free space as overlapping boxes, and the first texture that takes all
 * sprites is filled and returned. Item::input links the size-ordered items back to the
 * name-ordered inputs. Bad settings and sprites that do not fit end in a PackError.
 */
#include "atlas_packer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "pack_manifest.h"

namespace vanta::pack {

namespace fs = std::filesystem;
using namespace detail;

// Starts from an inside-out box and widens it around every pixel whose alpha is not 0, however
// faint. x1 still at -1 means no such pixel was found. Both ends are inclusive, hence the + 1:
// opaque columns 3 to 5 give a width of 3. The vector must hold width * height pixels.
Rect OpaqueBounds(int width, int height, const std::vector<Color32>& pixels) {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const Color32* row = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            if (row[x].a == 0) continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return {0, 0, 0, 0};
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1)};
}

namespace {

// Covers x up to but not including x + w, and likewise for y, so boxes that share just an edge do
// not overlap.
struct Box {
    int x, y, w, h;
};

// One sprite to place: its opaque part (tw x th, cut at (cx, cy) of the source)
// needs room for the padding after it, and the source-sized rect around it must
// stay inside the texture.
struct Item {
    // Index into the inputs after their sort by name; it stays valid because they are not
    // reordered again.
    std::size_t input;
    int cx, cy, tw, th;
    // Together with the opaque part these add up to the source size: left + tw + right is the
    // source width.
    int left, bottom, right, top;  // the trim
};

// MaxRects, best short side fit; ties go to the lowest, then leftmost place.
class MaxRects {
public:
    // The free area is larger than the texture by one padding, because each placed box carries its
    // padding on the right and top. A 64 wide sprite with padding 2 asks for 66 and so can still
    // fill a 64 wide texture.
    MaxRects(int width, int height, int padding) : m_W(width), m_H(height) {
        m_Free.push_back({0, 0, width + padding, height + padding});
    }

    // Tries the lowest left position in each free box and keeps the best one. On failure it
    // returns false and leaves the free list and both outputs as they were.
    bool Place(const Item& it, int padding, int& outX, int& outY) {
        const int bw = it.tw + padding, bh = it.th + padding;
        long best = std::numeric_limits<long>::max(), bestLong = best;
        int bx = 0, by = 0;
        bool found = false;
        for (const Box& f : m_Free) {
            // Moving the sprite in by its trim keeps the source-sized rect from starting below 0:
            // with a left trim of 3, a free box at x 0 gives px 3.
            const int px = std::max(f.x, it.left), py = std::max(f.y, it.bottom);
            if (px + bw > f.x + f.w || py + bh > f.y + f.h) continue;
            // The trimmed right and top edges must also end inside the real texture, without the
            // extra padding. For a 64 wide texture, tw 20 and right 10, px can be at most 34.
            if (px + it.tw + it.right > m_W || py + it.th + it.top > m_H) continue;
            // What is left over beyond the sprite and its padding; neither value is negative once
            // the checks above have passed.
            const long dw = f.x + f.w - (px + bw), dh = f.y + f.h - (py + bh);
            const long shortSide = std::min(dw, dh), longSide = std::max(dw, dh);
            // A smaller short side wins: leftovers of 3 and 10 beat 4 and 4. The long side comes
            // next, then the position, so the result does not hang on the order of the free list.
            if (!found || shortSide < best || (shortSide == best && longSide < bestLong) ||
                (shortSide == best && longSide == bestLong && (py < by || (py == by && px < bx)))) {
                found = true, best = shortSide, bestLong = longSide, bx = px, by = py;
            }
        }
        if (!found) return false;
        // The used box includes the padding, which is what keeps later sprites at a distance.
        Split({bx, by, bw, bh});
        outX = bx, outY = by;
        return true;
    }

private:
    static bool Overlaps(const Box& a, const Box& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    }
    static bool Contains(const Box& outer, const Box& in) {
        return in.x >= outer.x && in.y >= outer.y && in.x + in.w <= outer.x + outer.w && in.y + in.h <= outer.y + outer.h;
    }

    // Replaces each free box that the used one cuts by up to four strips, each as long as the free
    // box allows. Cutting 22x12 from the corner of a 66x66 box leaves 44x66 on the right and 66x54
    // above. These overlap on purpose, so a later sprite may use either shape, and every free box
    // has to be tested against every used one.
    void Split(const Box& used) {
        std::vector<Box> next;
        for (const Box& f : m_Free) {
            if (!Overlaps(f, used)) {
                next.push_back(f);
                continue;
            }
            if (used.x > f.x) next.push_back({f.x, f.y, used.x - f.x, f.h});
            if (used.x + used.w < f.x + f.w) next.push_back({used.x + used.w, f.y, f.x + f.w - used.x - used.w, f.h});
            if (used.y > f.y) next.push_back({f.x, f.y, f.w, used.y - f.y});
            if (used.y + used.h < f.y + f.h) next.push_back({f.x, used.y + used.h, f.w, f.y + f.h - used.y - used.h});
        }
        // Drop the free boxes that another one holds (the first of two equal ones stays).
        m_Free.clear();
        for (std::size_t i = 0; i < next.size(); ++i) {
            bool held = false;
            for (std::size_t j = 0; j < next.size() && !held; ++j) {
                if (i == j || !Contains(next[j], next[i])) continue;
                // Equal boxes hold each other; without the index test both would be dropped and
                // their space lost.
                held = !Contains(next[i], next[j]) || j < i;
            }
            if (!held) m_Free.push_back(next[i]);
        }
    }

    // The real texture size, without the padding that the free boxes include.
    int m_W, m_H;
    // Free boxes may overlap, but after a Split none lies wholly inside another.
    std::vector<Box> m_Free;
};

// Returns a power of two unchanged, which is how callers test for one; 5 gives 8, and 1 or less
// gives 1. The value must not be above 2^30, since the next doubling overflows an int.
int NextPow2(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

}  // namespace

// Takes the inputs by value because it sorts them. Without any inputs the result is a 1x1
// transparent texture with no sprites.
Atlas PackAtlas(std::vector<AtlasInput> inputs, const AtlasSettings& settings, const std::string& where) {
    if (settings.padding < 0) throw PackError(where + ": padding must not be negative.");
    if (settings.maxSize < 1 || NextPow2(settings.maxSize) != settings.maxSize)
        throw PackError(where + ": maxSize must be a power of two.");
    std::sort(inputs.begin(), inputs.end(), [](const AtlasInput& a, const AtlasInput& b) { return a.name < b.name; });
    // After the sort equal names are neighbours, so comparing each with the one before finds every
    // duplicate.
    for (std::size_t i = 1; i < inputs.size(); ++i)
        if (inputs[i].name == inputs[i - 1].name) throw PackError(where + ": two sprites are named '" + inputs[i].name + "'.");

    std::vector<Item> items;
    long area = 0;
    int minW = 1, minH = 1;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const AtlasInput& in = inputs[i];
        // A sliced sprite keeps its edges: its border insets count from them.
        const bool sliced = in.border.x > 0 || in.border.y > 0 || in.border.z > 0 || in.border.w > 0;
        Rect box = in.trim && !sliced ? OpaqueBounds(in.width, in.height, in.pixels)
                                      : Rect(0, 0, static_cast<float>(in.width), static_cast<float>(in.height));
        Item it{i, static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width), static_cast<int>(box.height), 0, 0, 0, 0};
        if (it.tw == 0 || it.th == 0) it.cx = it.cy = it.tw = it.th = 0;  // nothing opaque: nothing to place
        // For a 10x8 image whose opaque part is 4x3 at (2, 1), the trim is left 2, bottom 1, right
        // 4 and top 4. With nothing opaque, right and top take the whole source size.
        it.left = it.cx, it.bottom = it.cy;
        it.right = in.width - it.cx - it.tw, it.top = in.height - it.cy - it.th;
        // Uses the source size, not the trimmed one, because the full rect must lie inside the
        // texture.
        minW = std::max(minW, in.width), minH = std::max(minH, in.height);
        area += static_cast<long>(it.tw + settings.padding) * (it.th + settings.padding);
        items.push_back(it);
    }
    // Big sprites first; the name breaks ties, so the order never depends on the input order.
    std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        // The longer side decides first, so a 20x5 sprite goes before a 12x12 one although its
        // area is smaller.
        const int ma = std::max(a.tw, a.th), mb = std::max(b.tw, b.th);
        if (ma != mb) return ma > mb;
        if (a.tw * a.th != b.tw * b.th) return a.tw * a.th > b.tw * b.th;
        return inputs[a.input].name < inputs[b.input].name;
    });

    // Candidate sizes: powers of two up to 2:1, by area, the wider first. A
    // longer strip never holds what its 2:1 superset cannot.
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= settings.maxSize; w *= 2)
        for (int h = 1; h <= settings.maxSize; h *= 2)
            if (w >= minW && h >= minH && static_cast<long>(w) * h >= area && h <= w * 2 && w <= h * 2) sizes.emplace_back(w, h);
    std::sort(sizes.begin(), sizes.end(), [](auto a, auto b) {
        long aa = static_cast<long>(a.first) * a.second, ab = static_cast<long>(b.first) * b.second;
        return aa != ab ? aa < ab : a.first > b.first;
    });

    // The sizes are in order of area, so the first that takes every sprite is the smallest that
    // works. Packer and positions are made anew, and a failed try leaves nothing behind.
    for (auto [w, h] : sizes) {
        MaxRects packer(w, h, settings.padding);
        std::vector<std::pair<int, int>> at(inputs.size(), {0, 0});
        bool ok = true;
        for (const Item& it : items) {
            // A fully transparent sprite takes no space. Its rect sits at the origin and fits,
            // since every candidate is at least as large as the largest source image.
            if (it.tw == 0) {
                at[it.input] = {0, 0};
                continue;
            }
            if (!packer.Place(it, settings.padding, at[it.input].first, at[it.input].second)) {
                ok = false;
                break;
            }
        }
        if (!ok) continue;
        Atlas out;
        out.width = w, out.height = h;
        out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Color32(0, 0, 0, 0));
        // Back from size order to name order for the output. The pointers reach into items, which
        // must not change from here on.
        std::vector<const Item*> byInput(inputs.size());
        for (const Item& it : items) byInput[it.input] = &it;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const AtlasInput& in = inputs[i];
            const Item& it = *byInput[i];
            const auto [px, py] = at[i];
            // Copies just the opaque box; the gaps keep the transparent fill.
            for (int y = 0; y < it.th; ++y)
                for (int x = 0; x < it.tw; ++x)
                    out.pixels[static_cast<std::size_t>(py + y) * w + static_cast<std::size_t>(px + x)] =
                        in.pixels[static_cast<std::size_t>(it.cy + y) * in.width + static_cast<std::size_t>(it.cx + x)];
            AtlasSprite s;
            s.name = in.name;
            // Moves back by the trim to get the source-sized rect. Place reserves no room for
            // trimmed edges, so the rects of two sprites may overlap even though their opaque
            // parts do not.
            s.rect = Rect(static_cast<float>(px - it.left), static_cast<float>(py - it.bottom), static_cast<float>(in.width),
                          static_cast<float>(in.height));
            s.pivot = in.pivot;
            s.border = in.border;
            s.padding = Vector4(static_cast<float>(it.left), static_cast<float>(it.bottom), static_cast<float>(it.right),
                                static_cast<float>(it.top));
            s.pixelsPerUnit = in.pixelsPerUnit;
            out.sprites.push_back(std::move(s));
        }
        return out;
    }
    throw PackError(where + ": the sprites do not fit into a " + std::to_string(settings.maxSize) + "x" +
                    std::to_string(settings.maxSize) + " texture (raise \"maxSize\" or split the atlas).");
}

AtlasSource ReadAtlasFolder(const fs::path& folder, const std::string& shown, std::vector<std::string>& warnings,
                            std::string* filter) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) throw PackError(shown + ": an atlas is a folder of PNG files; this is no folder.");
    AtlasSource src;
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string file = e.path().filename().string();
        if (file == "atlas.json" || file.empty() || file[0] == '.') continue;
        // The extension is compared in lower case, so "A.PNG" counts as well.
        if (!e.is_regular_file() || Lower(e.path().extension().string()) != ".png") {
            warnings.push_back(shown + "/" + file + ": not a PNG file; the atlas leaves it out.");
            continue;
        }
        names.push_back(file);
    }
    // If the folder cannot be opened, the loop has nothing to visit. This check must come before
    // the one for an empty list, or the error would read as a folder without PNGs.
    if (ec) throw PackError(shown + ": the folder cannot be read (" + ec.message() + ").");
    // The order of a directory listing is unspecified; sorting makes it the same on every machine.
    std::sort(names.begin(), names.end());
    if (names.empty()) throw PackError(shown + ": the atlas folder holds no PNG file.");

    for (const std::string& file : names) {
        const std::string where = shown + "/" + file;
        Bytes bytes = ReadFile(folder / file, where);
        engine::PngImage img;
        // Decoder errors are rethrown as PackError with the name of the file in front.
        try {
            img = engine::DecodePNG(bytes);
        } catch (const std::exception& e) {
            throw PackError(where + ": " + e.what());
        }
        AtlasInput in;
        in.name = Stem(file);
        in.width = img.width, in.height = img.height;
        in.pixels.assign(img.pixels.begin(), img.pixels.end());
        src.inputs.push_back(std::move(in));
        src.files.push_back(file);
    }

    const fs::path settingsFile = folder / "atlas.json";
    // Without settings the defaults of the structs hold: padding 2, maxSize 2048, 100 pixels per
    // unit, trimming on.
    if (!fs::exists(settingsFile, ec)) return src;
    const std::string where = shown + "/atlas.json";
    JsonValue v = ParseJson(ReadFile(settingsFile, where), where);
    if (!v.IsObject()) throw PackError(where + At(v) + ": the atlas settings are an object.");
    CheckKeys(v, {"padding", "maxSize", "pixelsPerUnit", "trim", "filter", "sprites"}, where);
    Json j{v, where};
    // Checks the range before the cast to int, with 65536 as the upper limit. The defaults pass,
    // so a failure means the key is present and Find gives something to point at.
    auto whole = [&](std::string_view key, double def, double min) {
        double n = j.Num(key, def);
        if (n != std::floor(n) || n < min || n > 1 << 16)
            j.FailAt(*v.Find(key), "\"" + std::string(key) + "\" must be a whole number of at least " + std::to_string(int(min)));
        return static_cast<int>(n);
    };
    src.settings.padding = whole("padding", src.settings.padding, 0);
    src.settings.maxSize = whole("maxSize", src.settings.maxSize, 1);
    if (NextPow2(src.settings.maxSize) != src.settings.maxSize) j.FailAt(*v.Find("maxSize"), "\"maxSize\" must be a power of two");
    const float ppu = static_cast<float>(j.Num("pixelsPerUnit", 100));
    // Written as a negated test so that NaN fails too, as does a number so small that it becomes 0
    // as a float.
    if (!(ppu > 0)) j.FailAt(*v.Find("pixelsPerUnit"), "\"pixelsPerUnit\" must be positive");
    const bool trim = j.Bool("trim", true);
    if (filter) *filter = j.Str("filter", "Bilinear");
    // Must run before the sprite entries, which take these values as their defaults and override
    // them.
    for (AtlasInput& in : src.inputs) in.pixelsPerUnit = ppu, in.trim = trim;
    if (const JsonValue* sprites = v.Find("sprites"); sprites && !sprites->IsNull()) {
        if (!sprites->IsObject()) j.FailAt(*sprites, "\"sprites\" must be an object of sprite names");
        for (const auto& m : sprites->members()) {
            const std::string name(m.name());
            const std::string sw = where + " sprite '" + name + "'";
            auto it = std::find_if(src.inputs.begin(), src.inputs.end(), [&](const AtlasInput& in) { return in.name == name; });
            if (it == src.inputs.end()) throw PackError(sw + At(m.value) + ": no PNG of the atlas has that name.");
            if (!m.value.IsObject()) throw PackError(sw + At(m.value) + ": sprite settings are an object.");
            CheckKeys(m.value, {"pivot", "border", "pixelsPerUnit", "trim"}, sw);
            Json sj{m.value, sw};
            auto p = sj.Floats("pivot", 2, {it->pivot.x, it->pivot.y});
            it->pivot = {p[0], p[1]};
            auto b = sj.Floats("border", 4, {0, 0, 0, 0});
            // Opposite insets may meet but not cross: in a 10 wide image left 6 and right 4 pass,
            // 6 and 5 do not.
            if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > it->width || b[1] + b[3] > it->height)
                sj.FailAt(*m.value.Find("border"), "the border does not fit the " + std::to_string(it->width) + "x" +
                                                      std::to_string(it->height) + " image");
            it->border = {b[0], b[1], b[2], b[3]};
            it->pixelsPerUnit = static_cast<float>(sj.Num("pixelsPerUnit", it->pixelsPerUnit));
            if (!(it->pixelsPerUnit > 0)) sj.FailAt(*m.value.Find("pixelsPerUnit"), "\"pixelsPerUnit\" must be positive");
            // PackAtlas still leaves a sprite untrimmed when it has a border, whatever is set
            // here.
            it->trim = sj.Bool("trim", it->trim);
        }
    }
    return src;
}

}  // namespace vanta::pack
