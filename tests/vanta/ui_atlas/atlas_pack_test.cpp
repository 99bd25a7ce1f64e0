// Sprite atlases: the packer's geometry and pixels, and atlas folders through vanta-pack.
#include <algorithm>
#include <random>

#include "../assets/pack_fixture.h"
#include "atlas_packer.h"
#include "platform/engine/assets/sprite.h"

namespace vanta::test {
namespace {

using pack::AtlasInput;

// Checks how sprite images are packed into one atlas texture, first by calling the packer on
// generated images, then by packing folders on disk and loading the sprites back. The generated
// images carry their own coordinates in their pixels, and ExpectSound compares a finished atlas
// with the inputs it came from, so a packer test builds images, packs them and hands both over.
// The folder tests write PNG files and settings into the source tree, run Pack with a manifest and
// then either load the assets or expect an error. Row 0 of an image is its bottom row throughout,
// which matches the padding order left, bottom, right, top.
const Color32 kClear(0, 0, 0, 0);

// A w x h image, transparent but for an opaque box (x, y, bw, bh) whose pixels
// encode their position and `seed`, so that any misplaced pixel shows.
AtlasInput Image(std::string name, int w, int h, int x, int y, int bw, int bh, std::uint8_t seed = 1) {
    AtlasInput in;
    in.name = std::move(name);
    in.width = w, in.height = h;
    // A box of size 0 x 0 leaves the whole image transparent, which the trimming test uses.
    in.pixels.assign(static_cast<std::size_t>(w) * h, kClear);
    // Alpha runs from 128 to 227, so a box pixel is never taken for transparent. With seed 1 the
    // pixel (3, 2) becomes (3, 2, 1, 133). Coordinates are stored in one byte each, so they are
    // unique only in images up to 256 pixels a side.
    for (int j = y; j < y + bh; ++j)
        for (int i = x; i < x + bw; ++i)
            in.pixels[static_cast<std::size_t>(j) * w + i] =
                Color32(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), seed, static_cast<std::uint8_t>(128 + (i + j) % 100));
    return in;
}

// Pixels are stored row by row. The index is not checked, so x and y must lie inside the texture.
Color32 At(const pack::Atlas& a, int x, int y) { return a.pixels[static_cast<std::size_t>(y) * a.width + x]; }

// What every packed atlas must hold: the source-sized rect inside the texture,
// the opaque part copied pixel for pixel to where rect + padding says, the
// opaque parts `padding` apart, and nothing else drawn.
void ExpectSound(const pack::Atlas& a, const std::vector<AtlasInput>& inputs, int padding) {
    // For each texture pixel the index of the sprite that claimed it, or -1 while it is free.
    std::vector<int> owner(a.pixels.size(), -1);
    for (std::size_t k = 0; k < a.sprites.size(); ++k) {
        const auto& s = a.sprites[k];
        // The atlas lists its sprites by name and not in input order, so each one is matched to
        // its source by name.
        auto in = std::find_if(inputs.begin(), inputs.end(), [&](const AtlasInput& i) { return i.name == s.name; });
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // with its next statement.
        ASSERT_NE(in, inputs.end());
        SCOPED_TRACE(s.name);
        // The rect keeps the size of the source image even when its edges were trimmed, so the
        // transparent margins of a sprite may lie over its neighbours.
        EXPECT_EQ(s.rect.width, in->width);
        EXPECT_EQ(s.rect.height, in->height);
        EXPECT_GE(s.rect.x, 0);
        EXPECT_GE(s.rect.y, 0);
        EXPECT_LE(s.rect.x + s.rect.width, a.width);
        EXPECT_LE(s.rect.y + s.rect.height, a.height);
        // Every source pixel outside the trim is transparent; inside it lands at rect + (x, y).
        const int l = static_cast<int>(s.padding.x), b = static_cast<int>(s.padding.y);
        // Size of the part that was kept. An 8 x 6 image with padding (2, 1, 3, 3) keeps 8 - 2 - 3
        // = 3 by 6 - 1 - 3 = 2 pixels.
        const int tw = in->width - l - static_cast<int>(s.padding.z), th = in->height - b - static_cast<int>(s.padding.w);
        ASSERT_GE(tw, 0);
        ASSERT_GE(th, 0);
        for (int y = 0; y < in->height; ++y)
            for (int x = 0; x < in->width; ++x) {
                const Color32 src = in->pixels[static_cast<std::size_t>(y) * in->width + x];
                const bool kept = x >= l && x < l + tw && y >= b && y < b + th;
                if (!kept) {
                    ASSERT_EQ(src.a, 0) << "an opaque pixel was trimmed at " << x << "," << y;
                    continue;
                }
                // x already counts from the source's left edge, so the trim offset is not added
                // again.
                const int ax = static_cast<int>(s.rect.x) + x, ay = static_cast<int>(s.rect.y) + y;
                ASSERT_EQ(At(a, ax, ay), src) << x << "," << y;
            }
        // Claim the opaque box grown by the padding (right and up): no two may meet.
        for (int y = 0; y < th + padding; ++y)
            for (int x = 0; x < tw + padding; ++x) {
                // A fully transparent sprite has no pixels to keep apart; without this its padding
                // alone would claim a strip of the texture.
                if (tw == 0 || th == 0) continue;
                const int ax = static_cast<int>(s.rect.x) + l + x, ay = static_cast<int>(s.rect.y) + b + y;
                // Padding may run over the texture's edge, where there is no neighbour to keep
                // away from.
                if (ax >= a.width || ay >= a.height) continue;
                // Growing in one direction is enough, since of two neighbours the left or lower
                // one covers the gap. With padding 2 a box on columns 0 to 4 claims 0 to 6, and
                // the next may start at 7.
                int& o = owner[static_cast<std::size_t>(ay) * a.width + ax];
                ASSERT_EQ(o, -1) << s.name << " meets " << a.sprites[static_cast<std::size_t>(std::max(o, 0))].name;
                o = static_cast<int>(k);
            }
    }
    for (std::size_t p = 0; p < a.pixels.size(); ++p) {
        // Pixels claimed by a box or its padding are passed over here; all the others must still
        // be clear.
        if (owner[p] != -1) continue;
        ASSERT_EQ(a.pixels[p], kClear) << "a stray pixel at " << p % a.width << "," << p / a.width;
    }
}

TEST(AtlasPacker, TrimsTransparentEdgesAndRemembersThem) {
    struct Case {
        const char* what;
        AtlasInput input;
        Vector4 padding;  // left, bottom, right, top
    };
    AtlasInput sliced = Image("sliced", 10, 10, 3, 3, 4, 4);
    // A border alone is enough to keep the transparent edges: its widths are measured from the
    // edges of the source image, so trimming would shift them.
    sliced.border = {2, 2, 2, 2};
    AtlasInput kept = Image("kept", 10, 8, 2, 2, 3, 3);
    kept.trim = false;
    // The first row works out as right 8 - 2 - 3 = 3 and top 6 - 1 - 2 = 3. A clear image counts
    // all of itself as right and top padding, which leaves a kept part of 0 x 0.
    const Case cases[] = {
        {"an opaque box off centre", Image("box", 8, 6, 2, 1, 3, 2), {2, 1, 3, 3}},
        {"nothing to trim", Image("full", 5, 7, 0, 0, 5, 7), {0, 0, 0, 0}},
        {"one opaque pixel in a corner", Image("corner", 9, 9, 8, 8, 1, 1), {8, 8, 0, 0}},
        {"every pixel transparent", Image("clear", 6, 4, 0, 0, 0, 0), {0, 0, 6, 4}},
        {"a sliced sprite keeps its edges", sliced, {0, 0, 0, 0}},
        {"trim switched off", kept, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AtlasInput> inputs{c.input};
        pack::Atlas a = pack::PackAtlas(inputs, {}, "t.atlas");
        ASSERT_EQ(a.sprites.size(), 1u);
        EXPECT_EQ(a.sprites[0].padding, c.padding);
        EXPECT_EQ(a.sprites[0].border, c.input.border);
        // No input sets a pivot, so the centre is the default.
        EXPECT_EQ(a.sprites[0].pivot, Vector2(0.5f, 0.5f));
        // The 2 is the padding that default settings are expected to give.
        ExpectSound(a, inputs, 2);
    }
}

TEST(AtlasPacker, SpritesStayPaddingApartInsideAPowerOfTwoTexture) {
    struct Case {
        const char* what;
        int padding;
        int count;
        int maxSide;
    };
    const Case cases[] = {{"no padding", 0, 30, 40}, {"two pixels", 2, 30, 40}, {"wide padding", 7, 12, 20}, {"many small", 1, 200, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixed seed per row gives the same images on each run. The numbers are reduced with a
        // remainder because the engine's output is fixed by the standard, while that of the
        // library distributions is not.
        std::mt19937 rng(static_cast<unsigned>(c.count * 31 + c.padding));
        std::vector<AtlasInput> inputs;
        for (int i = 0; i < c.count; ++i) {
            const int w = 1 + static_cast<int>(rng() % c.maxSide), h = 1 + static_cast<int>(rng() % c.maxSide);
            // The box is at least 1 x 1 and at most the image, and its corner is drawn from what
            // is left: with w = 10 and bw = 4, x is 0 to 6. So no image here is fully transparent.
            const int bw = 1 + static_cast<int>(rng() % w), bh = 1 + static_cast<int>(rng() % h);
            const int x = static_cast<int>(rng() % (w - bw + 1)), y = static_cast<int>(rng() % (h - bh + 1));
            // At most 200 images per row, so the one-byte seed differs for each and a pixel copied
            // from the wrong sprite shows.
            inputs.push_back(Image("s" + std::to_string(i), w, h, x, y, bw, bh, static_cast<std::uint8_t>(i)));
        }
        pack::AtlasSettings settings;
        settings.padding = c.padding;
        pack::Atlas a = pack::PackAtlas(inputs, settings, "t.atlas");
        // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is
        // 32.
        EXPECT_EQ(a.width & (a.width - 1), 0);
        EXPECT_EQ(a.height & (a.height - 1), 0);
        ASSERT_EQ(a.sprites.size(), inputs.size());
        // The order is that of strings, so s10 comes before s2.
        EXPECT_TRUE(std::is_sorted(a.sprites.begin(), a.sprites.end(),
                                   [](const auto& x, const auto& y) { return x.name < y.name; }));
        ExpectSound(a, inputs, c.padding);
    }
}

// The trimmed rect must still fit the texture: a sprite with a wide transparent
// left edge cannot sit at the texture's left edge.
TEST(AtlasPacker, TheSourceSizedRectStaysInsideTheTexture) {
    // The opaque part of wideLeft is columns 28 and 29 and that of tallTop rows 0 and 1. Packing
    // the opaque parts alone would allow a rect that starts left of the texture or ends above it.
    std::vector<AtlasInput> inputs{Image("wideLeft", 30, 4, 28, 0, 2, 4), Image("tallTop", 4, 30, 0, 0, 4, 2),
                                   Image("block", 16, 16, 0, 0, 16, 16)};
    pack::Atlas a = pack::PackAtlas(inputs, {}, "t.atlas");
    ExpectSound(a, inputs, 2);
    // Each rect has its source size and lies inside, so the texture needs 30 pixels both ways
    // although the opaque parts are far smaller.
    EXPECT_GE(a.width, 30);
    EXPECT_GE(a.height, 30);
}

TEST(AtlasPacker, TheInputOrderDoesNotChangeTheResult) {
    std::vector<AtlasInput> inputs;
    for (int i = 0; i < 25; ++i) inputs.push_back(Image("n" + std::to_string(i), 4 + i % 7, 3 + i % 5, 1, 1, 2 + i % 3, 2, static_cast<std::uint8_t>(i)));
    // Equal sizes too, so that only the name can order them.
    for (int i = 0; i < 5; ++i) inputs.push_back(Image("same" + std::to_string(i), 6, 6, 0, 0, 6, 6, static_cast<std::uint8_t>(40 + i)));
    // The result for the unshuffled order is the reference for all rounds.
    pack::Atlas first = pack::PackAtlas(inputs, {}, "t.atlas");
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        // Each round shuffles the list the round before left, so the orders differ.
        std::shuffle(inputs.begin(), inputs.end(), rng);
        pack::Atlas again = pack::PackAtlas(inputs, {}, "t.atlas");
        ASSERT_EQ(again.width, first.width);
        ASSERT_EQ(again.height, first.height);
        EXPECT_TRUE(again.pixels == first.pixels);
        // Has to hold before the loop below indexes both lists with the same i.
        ASSERT_EQ(again.sprites.size(), first.sprites.size());
        for (std::size_t i = 0; i < first.sprites.size(); ++i) {
            EXPECT_EQ(again.sprites[i].name, first.sprites[i].name);
            EXPECT_EQ(again.sprites[i].rect, first.sprites[i].rect);
        }
    }
}

TEST(AtlasPacker, RefusesWhatCannotBePacked) {
    struct Case {
        const char* what;
        std::vector<AtlasInput> inputs;
        pack::AtlasSettings settings;
        const char* message;
    };
    pack::AtlasSettings small;
    small.maxSize = 16;
    pack::AtlasSettings odd;
    odd.maxSize = 100;
    pack::AtlasSettings negative;
    negative.padding = -1;
    // The first image has only one opaque pixel but is 17 wide, and the source size is what must
    // fit into 16. In the second row the first image fills the texture, so not even a single pixel
    // more has room.
    const Case cases[] = {
        {"one sprite larger than the texture", {Image("big", 17, 4, 0, 0, 1, 1)}, small, "do not fit into a 16x16 texture"},
        {"more sprites than room", {Image("a", 16, 16, 0, 0, 16, 16), Image("b", 1, 1, 0, 0, 1, 1)}, small, "do not fit"},
        {"two sprites of one name", {Image("a", 2, 2, 0, 0, 2, 2), Image("a", 3, 3, 0, 0, 3, 3)}, {}, "two sprites are named 'a'"},
        {"a size that is no power of two", {Image("a", 2, 2, 0, 0, 2, 2)}, odd, "maxSize must be a power of two"},
        {"negative padding", {Image("a", 2, 2, 0, 0, 2, 2)}, negative, "padding must not be negative"},
    };
    for (const Case& c : cases) {
        // Caught by hand instead of with EXPECT_THROW, because the text of the error is checked
        // too.
        try {
            pack::PackAtlas(c.inputs, c.settings, "UI/t.atlas");
            ADD_FAILURE() << "no error for " << c.what;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << " -> " << e.what();
            // rfind with position 0 tests for a prefix: the message must open with the atlas name
            // that was passed in.
            EXPECT_EQ(std::string(e.what()).rfind("UI/t.atlas", 0), 0u) << e.what();
        }
    }
}

// ---- atlas folders through vanta-pack ----

class AtlasFolder : public PackedWorld {
protected:
    void SourceImage(const std::string& rel, const AtlasInput& in) {
        auto png = engine::EncodePNG(in.width, in.height, in.pixels);
        // The length is passed along because PNG data contains zero bytes, at which a plain C
        // string would end.
        Write(m_Root / "src" / rel, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    }
    void SetUp() override {
        PackedWorld::SetUp();
        // Only the coin has transparent margins to trim; the frame and the gem are opaque up to
        // their edges.
        SourceImage("Art/Icons.atlas/coin.png", Image("coin", 12, 10, 3, 2, 5, 6));
        SourceImage("Art/Icons.atlas/frame.png", Image("frame", 16, 16, 0, 0, 16, 16));
        SourceImage("Art/Icons.atlas/gem.png", Image("gem", 8, 8, 0, 0, 8, 8));
    }
};

// The root is cut off the asset names, so Art/Icons.atlas loads as Icons.atlas. The panel lies in
// another bundle than the sprite it uses, which makes one bundle depend on the other.
constexpr const char* kManifest = R"({"roots": ["Art/"], "bundles": [
    {"name": "icons.awb", "files": ["Art/Icons.atlas"]},
    {"name": "ui.awb", "files": ["Art/Panel.template.json"]}]})";

TEST_F(AtlasFolder, PacksOneTextureAndASpritePerPng) {
    // The outer values hold for the whole atlas and the entries under sprites override them: the
    // gem gets 8 pixels per unit, the coin keeps 50.
    Source("Art/Icons.atlas/atlas.json", R"({"padding": 1, "pixelsPerUnit": 50, "filter": "Point",
        "sprites": {"frame": {"border": [4, 4, 4, 4]}, "gem": {"pivot": [0, 1], "pixelsPerUnit": 8}}})");
    Source("Art/Icons.atlas/readme.txt", "notes");
    Source("Art/Panel.template.json",
           R"({"components": [{"type": "LoaderTestProbe", "fields": {"sprite": {"asset": "Art/Icons.atlas/coin.png"}}}]})");
    pack::Result r = Pack(kManifest);
    // The text file is reported and left out rather than stopping the pack, and the dependency
    // between the bundles is reported as well.
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(r.warnings[0].find("Art/Icons.atlas/readme.txt: not a PNG file"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[1].find("now depends on 'icons.awb'"), std::string::npos) << r.warnings[1];

    Assets::Initialize(Assets::ResourceLocation::Local);
    // The folder's own name loads the texture; a sprite is loaded by the folder and its file name.
    auto* atlas = Assets::LoadAsset<engine::Texture2D>("Icons.atlas");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->filterMode(), engine::FilterMode::Point);
    auto* coin = Assets::LoadAsset<engine::Sprite>("Icons.atlas/coin.png");
    auto* frame = Assets::LoadAsset<engine::Sprite>("Icons.atlas/frame.png");
    auto* gem = Assets::LoadAsset<engine::Sprite>("Icons.atlas/gem.png");
    ASSERT_TRUE(coin && frame && gem);
    EXPECT_EQ(coin->texture(), atlas);
    EXPECT_EQ(frame->texture(), atlas);
    EXPECT_EQ(coin->name(), "coin") << "a sprite is named after itself, not after the atlas texture";
    EXPECT_EQ(atlas->name(), "Icons");
    EXPECT_EQ(coin->rect().width, 12);
    EXPECT_EQ(coin->rect().height, 10);
    // A 12 x 10 image with a 5 x 6 box at (3, 2) leaves 12 - 3 - 5 = 4 on the right and 10 - 2 - 6
    // = 2 on top.
    EXPECT_EQ(coin->padding(), Vector4(3, 2, 4, 2));
    EXPECT_EQ(coin->pixelsPerUnit(), 50);
    EXPECT_EQ(frame->border(), Vector4(4, 4, 4, 4));
    EXPECT_EQ(gem->normalizedPivot(), Vector2(0, 1));
    EXPECT_EQ(gem->pixelsPerUnit(), 8);
    // The drawn part of the coin is its opaque box, at its place in the atlas texture.
    const Rect drawn = coin->textureRect();
    EXPECT_EQ(drawn.width, 5);
    EXPECT_EQ(drawn.height, 6);
    // The picture is built again to compare with, so the pixels are checked through PNG encoding,
    // packing and loading. Its box starts at (3, 2), hence the offsets in the source index.
    const AtlasInput src = Image("coin", 12, 10, 3, 2, 5, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(atlas->GetPixel(static_cast<int>(drawn.x) + x, static_cast<int>(drawn.y) + y),
                      src.pixels[static_cast<std::size_t>(2 + y) * 12 + 3 + x]);

    auto* panel = Assets::LoadAsset<engine::SceneObject>("Panel.template");
    ASSERT_NE(panel, nullptr);
    // The reference leads to the very sprite object that was loaded above, not to a second copy.
    EXPECT_EQ(panel->GetComponent<Probe>()->sprite.get(), coin);
}

// The settings example of docs/bundle-format.md packs as it says.
TEST_F(AtlasFolder, TheDocumentedSettingsExample) {
    const std::string doc = Read(fs::path(VANTA_SOURCE_DIR) / "docs" / "bundle-format.md");
    const std::size_t section = doc.find("### Sprite atlases");
    ASSERT_NE(section, std::string::npos);
    // The first fence after the heading must carry no language tag, or this search would not match
    // it. The offset 4 skips the three fence characters and the line break, and close stands on
    // the line break before the closing fence.
    const std::size_t open = doc.find("```\n", section), close = doc.find("\n```", open + 4);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    Source("Art/Doc.atlas/atlas.json", doc.substr(open + 4, close - open - 4));
    // The file names have to be those the example gives settings for, since an entry without a PNG
    // is an error. Both images have transparent margins, so a padding of zero proves that they
    // were not trimmed.
    SourceImage("Art/Doc.atlas/Frame.png", Image("Frame", 24, 24, 2, 2, 20, 20));
    SourceImage("Art/Doc.atlas/Arrow.png", Image("Arrow", 16, 8, 4, 0, 8, 8));
    pack::Result r = Pack(R"({"roots": ["Art/"], "bundles": [{"name": "doc.awb", "files": ["Art/Doc.atlas"]}]})");
    EXPECT_TRUE(r.warnings.empty());
    Assets::Initialize(Assets::ResourceLocation::Local);
    auto* frame = Assets::LoadAsset<engine::Sprite>("Doc.atlas/Frame.png");
    auto* arrow = Assets::LoadAsset<engine::Sprite>("Doc.atlas/Arrow.png");
    ASSERT_TRUE(frame && arrow);
    EXPECT_EQ(frame->border(), Vector4(8, 8, 8, 8));
    EXPECT_EQ(frame->padding(), Vector4()) << "a sliced sprite is not trimmed";
    EXPECT_EQ(arrow->normalizedPivot(), Vector2(0, 0.5f));
    EXPECT_EQ(arrow->pixelsPerUnit(), 50);
    EXPECT_EQ(arrow->padding(), Vector4()) << "trim is off for the arrow";
}

TEST_F(AtlasFolder, PackingTwiceGivesTheSameBundle) {
    Pack(R"({"bundles": [{"name": "icons.awb", "files": ["Art/Icons.atlas"]}]})");
    const std::string first = Read(statics() / "icons.awb");
    // Removed so that the second run has to write the bundle anew and the comparison cannot read
    // the first one again.
    fs::remove_all(statics());
    Pack(R"({"bundles": [{"name": "icons.awb", "files": ["Art/Icons.atlas"]}]})");
    EXPECT_EQ(Read(statics() / "icons.awb"), first);
}

TEST_F(AtlasFolder, BadFoldersStopItBeforeAnythingIsWritten) {
    Source("Bad.atlas/broken.png", "not a png");
    Source("Empty.atlas/atlas.json", "{}");
    SourceImage("Keys.atlas/a.png", Image("a", 2, 2, 0, 0, 2, 2));
    Source("Keys.atlas/atlas.json", R"({"padding": 1, "spacing": 2})");
    SourceImage("Names.atlas/a.png", Image("a", 2, 2, 0, 0, 2, 2));
    // The error names column 19 of this text, the opening brace of the settings for b.
    Source("Names.atlas/atlas.json", R"({"sprites": {"b": {"border": [1, 1, 1, 1]}}})");
    SourceImage("Border.atlas/a.png", Image("a", 4, 4, 0, 0, 4, 4));
    // Left 3 and right 2 add up to 5, more than the 4 pixels of the image.
    Source("Border.atlas/atlas.json", R"({"sprites": {"a": {"border": [3, 0, 2, 0]}}})");
    SourceImage("Size.atlas/a.png", Image("a", 2, 2, 0, 0, 2, 2));
    Source("Size.atlas/atlas.json", R"({"maxSize": 48})");
    SourceImage("Big.atlas/a.png", Image("a", 40, 4, 0, 0, 40, 4));
    Source("Big.atlas/atlas.json", R"({"maxSize": 32})");
    SourceImage("Filter.atlas/a.png", Image("a", 2, 2, 0, 0, 2, 2));
    Source("Filter.atlas/atlas.json", R"({"filter": "Smooth"})");
    SourceImage("Clash.atlas/a.png", Image("a", 2, 2, 0, 0, 2, 2));
    // The names differ only in the case of the extension, and both give the sprite name a. This
    // needs a file system that tells the two files apart.
    SourceImage("Clash.atlas/a.PNG", Image("a", 3, 3, 0, 0, 3, 3));
    // A plain file where a folder is expected gets the same error as a path that does not exist.
    Source("File.atlas", "a file");
    struct Case {
        const char* folder;
        const char* message;
    };
    const Case cases[] = {
        {"Missing.atlas", "Missing.atlas: an atlas is a folder of PNG files"},
        {"File.atlas", "File.atlas: an atlas is a folder of PNG files"},
        {"Bad.atlas", "Bad.atlas/broken.png: Not a readable PNG"},
        {"Empty.atlas", "Empty.atlas: the atlas folder holds no PNG file"},
        {"Keys.atlas", "Keys.atlas/atlas.json"},
        {"Names.atlas", "sprite 'b' at line 1, column 19: no PNG of the atlas has that name"},
        {"Border.atlas", "the border does not fit the 4x4 image"},
        {"Size.atlas", "\"maxSize\" must be a power of two"},
        {"Big.atlas", "Big.atlas: the sprites do not fit into a 32x32 texture"},
        {"Filter.atlas", "unknown filter \"Smooth\""},
        {"Clash.atlas", "two sprites are named 'a'"},
    };
    for (const Case& c : cases) {
        const std::string manifest = std::string(R"({"bundles": [{"name": "a.awb", "files": [")") + c.folder + "\"]}]}";
        try {
            Pack(manifest);
            ADD_FAILURE() << "no error for " << c.folder;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.folder << " -> " << e.what();
        }
        // Checked after each row: the output directory itself must not exist, so the error came
        // before the first write.
        EXPECT_FALSE(fs::exists(statics())) << c.folder;
    }
}

}  // namespace
}  // namespace vanta::test
