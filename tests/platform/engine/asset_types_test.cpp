/*
 * Checks the engine's asset types through their public calls: PNG textures, resource loads,
 * sprites, meshes, WAV headers and the type registry. Inputs are built in memory, some by patching
 * or cutting a valid encoding, so that a refusal can be tied to one defect. A refusal may be a
 * thrown exception, a false result that leaves the object as it was, or a logged error on a
 * finished request. The pixel cap and the resource loader are static settings, so the tests that
 * change them reset them before they end.
 */
#include "asset_fixture.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/object_type.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/sprite.h"
#include "ui_components.h"

namespace vanta::engine::test {
namespace {

class AssetTypes : public EngineTest {};

TEST_F(AssetTypes, PngRoundTripKeepsPixelsBottomRowFirst) {
    std::vector<Color32> px(3 * 2);
    // Red is the pixel's index times 40, so a misplaced pixel shows: column 2 of row 1 is index 1
    // * 3 + 2 = 5 and must read back as 200.
    for (int i = 0; i < 6; ++i) px[static_cast<std::size_t>(i)] = Color32(static_cast<std::uint8_t>(i * 40), 0, 0, 255);
    auto png = EncodePNG(3, 2, px);
    Texture2D* t = Texture2D::CreateFromPNG("t", png);
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(std::vector<Color32>(t->pixels().begin(), t->pixels().end()), px);
    EXPECT_EQ(t->GetPixel(2, 1).r, 200);
    EXPECT_EQ(t->GetPixel(99, -4), t->GetPixel(2, 0)) << "reads clamp to the edge";
    auto again = t->EncodeToPNG();
    auto decoded = DecodePNG(again).pixels;
    EXPECT_EQ(std::vector<Color32>(decoded.begin(), decoded.end()), px);

    EXPECT_FALSE(t->LoadImage(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(t->width(), 3) << "a failed load leaves the texture";
    EXPECT_TRUE(t->LoadImage(Png(5, 1)));
    EXPECT_EQ(t->width(), 5);
    EXPECT_THROW(Texture2D::CreateFromPNG("bad", std::vector<std::uint8_t>(40, 0x89)), FormatException);
    auto cut = Png(4, 4);
    cut.resize(cut.size() / 2);
    EXPECT_THROW(DecodePNG(cut), FormatException);
    // px holds 6 pixels and a 2 by 2 image needs 4; a surplus is refused, not cut off.
    EXPECT_THROW(EncodePNG(2, 2, px), ArgumentException);
}

// The size in IHDR, patched with its chunk CRC recomputed.
std::vector<std::uint8_t> WithDeclaredSize(std::vector<std::uint8_t> png, std::uint32_t w, std::uint32_t h) {
    // PNG numbers are big-endian, so the top byte goes first. After the 8-byte signature come a
    // 4-byte length and a 4-byte type, which puts the width at 16, the height at 20 and the CRC
    // behind the 13 data bytes at 29.
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(16, w);
    put(20, h);
    // The CRC covers bytes 12 to 28 but not the chunk length before them. 0u - (crc & 1u) is all
    // ones when the low bit is set and zero otherwise, so the polynomial is applied without a
    // branch.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) {  // chunk type and data
        crc ^= png[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return png;
}

TEST_F(AssetTypes, PngSizesAreCheckedBeforeAllocating) {
    const auto small = Png(2, 2);
    struct Case {
        std::uint32_t w, h;
        const char* why;
    } cases[] = {
        {8000, 8000, "cannot be held"},  // a tiny file claiming 256 MB of pixels
        {16384, 16384, "above the limit"},
        {16385, 1, "out of range"},
    };
    // The sizes meet different checks. 8000 x 8000 is 64,000,000 pixels, still under the cap of
    // 67,108,864, so something other than the cap must refuse it. 16384 x 16384 passes the side
    // check but exceeds the cap, and 16385 x 1 has few pixels but too long a side.
    for (const Case& c : cases) {
        auto png = WithDeclaredSize(small, c.w, c.h);
        try {
            DecodePNG(png);
            ADD_FAILURE() << c.w << "x" << c.h << " was accepted";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    // The pixel cap is a setting.
    const std::size_t before = Texture2D::maxPixelCount();
    EXPECT_EQ(before, std::size_t{8192} * 8192);
    // A 2 by 2 image has 4 pixels: a cap of 3 refuses it and a cap of 4 lets it through, so the
    // cap is inclusive.
    Texture2D::set_maxPixelCount(3);
    EXPECT_THROW(DecodePNG(small), FormatException);
    Texture2D::set_maxPixelCount(4);
    EXPECT_EQ(DecodePNG(small).pixels.size(), 4u);
    Texture2D::set_maxPixelCount(before);
}

// A load request whose loader refuses the path ends with no asset and one error;
// it is not stepped (and refused) again every frame.
TEST_F(AssetTypes, AnAsyncResourceLoadThatThrowsEndsOnce) {
    int calls = 0;
    Resources::SetLoader(Resources::Loader([&](std::string_view) -> Object* {
        ++calls;
        throw ArgumentException("The resource path \"/etc/x\" must be relative.", "path");
    }));
    auto req = Resources::LoadAsync<Texture>("/etc/x");
    int completed = 0;
    req->AddCompleted([&](AsyncOperation&) { ++completed; });
    for (int i = 0; i < 10; ++i) Engine::Step(0.02f);
    // The loader captures the local counter by reference, so it must be replaced before this
    // function returns.
    Resources::SetLoader(Resources::Loader());
    EXPECT_TRUE(req->isDone());
    EXPECT_EQ(req->asset(), nullptr);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CountLogs(LogType::Error), 1);
    EXPECT_EQ(CountLogs(LogType::Exception), 0);
}

TEST_F(AssetTypes, SpriteGeometry) {
    Texture2D* t = Texture2D::Create("atlas", 100, 50);
    Sprite* s = Sprite::Create(t, Rect(10, 20, 40, 20), {0.5f, 0}, 20, {2, 3, 4, 5}, {1, 1, 1, 1});
    // The pivot is given as a fraction and kept in pixels, 0.5 * 40 = 20. The size is in units, 40
    // / 20 = 2 wide and 20 / 20 = 1 high.
    EXPECT_EQ(s->pivot(), Vector2(20, 0));
    EXPECT_EQ(s->size(), Vector2(2, 1));
    EXPECT_EQ(s->textureRect().width, 38);
    // Padding trims the outer edges: left 10 + 1 = 11, right 50 - 1 = 49. The border is counted
    // from the untrimmed rect, so the inner left is 10 + 2 = 12 and the inner right 50 - 4 = 46.
    EXPECT_EQ(s->outerUV(), Vector4(11 / 100.0f, 21 / 50.0f, 49 / 100.0f, 39 / 50.0f));
    EXPECT_EQ(s->innerUV(), Vector4(12 / 100.0f, 23 / 50.0f, 46 / 100.0f, 35 / 50.0f));
    struct Case {
        const char* what;
        Rect rect;
        float ppu;
        Vector4 border;
    };
    const Case bad[] = {
        {"outside", Rect(90, 0, 20, 10), 100, {}},
        {"negative", Rect(-1, 0, 5, 5), 100, {}},
        {"zero ppu", Rect(0, 0, 5, 5), 0, {}},
        {"border too wide", Rect(0, 0, 10, 10), 100, {6, 0, 6, 0}},
    };
    for (const Case& c : bad) EXPECT_THROW(Sprite::Create(t, c.rect, {}, c.ppu, c.border), ArgumentException) << c.what;
}

TEST_F(AssetTypes, MeshStreamsMustMatch) {
    Mesh* m = Mesh::Create("m");
    m->SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 4, -2}});
    EXPECT_EQ(m->bounds().center, Vector3(1, 2, -1));
    // With three vertices set, one normal is too few, two indices make no whole triangle, and
    // index 3 is past the last vertex. Sub-mesh 1 does not exist until the count is raised to 2.
    EXPECT_THROW(m->SetNormals({{0, 0, 1}}), ArgumentException);
    EXPECT_THROW(m->SetTriangles({0, 1}), ArgumentException);
    EXPECT_THROW(m->SetTriangles({0, 1, 3}), ArgumentException);
    EXPECT_THROW(m->SetTriangles({0, 1, 2}, 1), ArgumentOutOfRangeException);
    m->set_subMeshCount(2);
    m->SetTriangles({0, 1, 2}, 1);
    EXPECT_EQ(m->triangles().size(), 3u);
    std::vector<Vector2> uv{{0, 0}, {1, 0}, {0, 1}};
    m->SetUVs(1, uv);
    EXPECT_EQ(m->GetUVs2(1)[1], Vector2(1, 0));
    m->SetVertices({{0, 0, 0}});
    EXPECT_TRUE(m->GetUVs(1).empty()) << "streams of the old size are dropped";
}

TEST_F(AssetTypes, WaveHeaders) {
    // Builds a 44-byte header followed by zeroed samples. Numbers are little-endian, and the RIFF
    // size leaves out the first 8 bytes, hence 36 plus the data.
    auto wav = [](std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint32_t dataBytes) {
        std::vector<std::uint8_t> b;
        auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
        auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        u32(36 + dataBytes);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        u32(16);
        u16(1);
        u16(channels);
        u32(rate);
        u32(rate * channels * bits / 8);
        u16(static_cast<std::uint16_t>(channels * bits / 8));
        u16(bits);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(dataBytes);
        b.resize(b.size() + dataBytes);
        return b;
    };
    // A frame of two 16-bit channels takes 4 bytes, so 32000 bytes are 8000 frames, or one second
    // at 8000 per second.
    AudioClipInfo i = ReadWaveInfo(wav(2, 8000, 16, 32000));
    EXPECT_EQ(i.channels, 2);
    EXPECT_EQ(i.frequency, 8000);
    EXPECT_EQ(i.samples, 8000);
    EXPECT_FLOAT_EQ(i.length, 1.0f);
    auto truncated = wav(1, 8000, 8, 100);
    // The header still claims 100 data bytes, but only 60 - 44 = 16 remain.
    truncated.resize(60);
    EXPECT_THROW(ReadWaveInfo(truncated), FormatException);
    EXPECT_THROW(ReadWaveInfo(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}), FormatException);
    EXPECT_THROW(AudioClip::Create("c", AudioClipInfo{-1, 1, 8000, 0, AudioClipLoadType::Streaming, ""}), ArgumentException);
}

TEST_F(AssetTypes, ObjectTypesKnowTheirBases) {
    const ObjectType& tex = ObjectType::Of<Texture2D>();
    EXPECT_EQ(tex.name(), "Texture2D");
    EXPECT_TRUE(tex.IsSubtypeOf(ObjectType::Of<Texture>()));
    EXPECT_TRUE(tex.IsSubtypeOf(ObjectType::Of<Asset>()));
    EXPECT_TRUE(tex.IsSubtypeOf(ObjectType::Of<Object>()));
    EXPECT_FALSE(tex.IsSubtypeOf(ObjectType::Of<Sprite>()));
    // Types are compared by address: a lookup by name, by C++ type or by component type must reach
    // the same object.
    EXPECT_EQ(ObjectType::Find("Sprite"), &ObjectType::Of<Sprite>());
    const ObjectType& img = ObjectType::ForComponent(ComponentTypes::Of<Image>());
    EXPECT_EQ(&img, &ObjectType::Of<Image>());
    EXPECT_TRUE(img.IsSubtypeOf(ObjectType::Of<Graphic>()));
    EXPECT_TRUE(img.IsSubtypeOf(ObjectType::Of<Component>()));
    SceneObject* o = SceneObject::Create("o");
    auto* i = o->AddComponent<Image>();
    EXPECT_TRUE(ObjectType::Of<Graphic>().IsInstance(i));
    EXPECT_FALSE(ObjectType::Of<Text>().IsInstance(i));
}

}  // namespace
}  // namespace vanta::engine::test
