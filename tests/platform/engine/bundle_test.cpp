/*
 * Exercises asset bundles end to end: a bundle is written in memory, opened from bytes or from a
 * file, and its objects are loaded, compared and unloaded. Opening checks the header and the
 * table, while an object's body is checked when that object is loaded, so damage there spoils that
 * object alone. Such failures appear as a null result plus an entry in the fixture's log. The same
 * bundle cannot be open twice, so a test unloads it before opening it again. Two further tests
 * compare the CRC-32C routines with known values and with each other.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "asset_fixture.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/assets/font.h"
#include "ui_components.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

// Where a test's bundle is loaded from: bytes in memory, or a file whose bodies
// are read as their objects load.
enum class Via { Memory, File };
const char* Name(Via v) { return v == Via::Memory ? "memory" : "file"; }

// Adds to the engine fixture what bundle tests share: the registered Holder component, a temporary
// folder made on first use, and helpers to open a bundle either way and to search the log.
class Bundles : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Templates name this component as AssetTestHolder; a component type that is not
        // registered makes the whole template fail to load.
        ComponentTypes::Register<Holder>();
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of TearDown. The folder
        // goes after the engine's own teardown, and a test that wrote nothing has none to remove.
        if (!m_Dir.empty()) std::filesystem::remove_all(m_Dir, ec);
    }
    // A folder of this test's own, removed after it.
    const std::filesystem::path& Dir() {
        // Made on the first call and reused for the rest of the test; the random suffix keeps test
        // processes that run side by side in separate folders.
        if (m_Dir.empty()) {
            std::random_device rd;
            m_Dir = std::filesystem::temp_directory_path() / ("vanta-bundle-" + std::to_string(rd()));
            std::filesystem::create_directories(m_Dir);
        }
        return m_Dir;
    }
    std::string WriteBundle(const std::vector<std::uint8_t>& bytes, const std::string& name) {
        auto path = (Dir() / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller opens the path. Truncating matters when a name is written again with
        // fewer bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // The name serves both ways: as the label of bytes in memory, or as the file name inside the
    // test's folder. Messages end with it in either case, so one expected text fits both.
    AssetBundle* Load(Via via, const std::vector<std::uint8_t>& bytes, const std::string& name) {
        return via == Via::Memory ? AssetBundle::LoadFromMemory(bytes, name)
                                  : AssetBundle::LoadFromFile(WriteBundle(bytes, name));
    }
    // Searches the entries logged since the last clear. A loop has to clear the log before each
    // case, or a message from an earlier case would satisfy it.
    bool Logged(LogType t, const std::string& part) const {
        for (auto& e : logs)
            if (e.type == t && e.message.find(part) != std::string::npos) return true;
        return false;
    }

private:
    std::filesystem::path m_Dir;
};

// Four names but five entries, because AddPng stores a texture and a sprite under one name. Tests
// find entries by position, with the texture at 0, the sprite at 1 and Data/a.txt at 2, so the
// order of these calls must stay.
std::vector<std::uint8_t> SampleBundle() {
    BundleWriter w("ui/sample.awb");
    w.AddDependency("shared.awb");
    AddPng(w, "UI/Icon.png", 8, 4);
    w.Add("Data/a.txt", "TextAsset", codec::Encode(codec::TextDesc{{'h', 'i'}}));
    w.Add("Shaders/Glow.shader", "Shader", codec::Encode(codec::ShaderDesc{"Custom/Glow"}));
    codec::MaterialDesc m;
    m.name = "Glow";
    // A reference given without a bundle name is looked up in the bundle that holds the material.
    m.shader = Ref("Shaders/Glow.shader", "Shader");
    m.renderQueue = 3100;
    m.floats = {{"_Power", 2.5f}};
    m.vectors = {{"_Color", {1, 0.5f, 0, 1}}};
    m.textures = {{"_MainTex", Ref("UI/Icon.png", "Texture2D")}};
    m.vectorArrays = {{"_NumVars", {{1, 2, 3, 4}, {5, 6, 7, 8}}}};
    m.keywords = {"GLOW_ON"};
    w.Add("Mat/Glow.mat", "Material", codec::Encode(m));
    return w.Finish();
}

TEST_F(Bundles, TableRoundTripsThroughTheFile) {
    auto bytes = SampleBundle();
    BundleTable t = ReadBundleTable(bytes, "sample.awb");
    EXPECT_EQ(t.name, "ui/sample.awb");
    EXPECT_EQ(t.dependencies, std::vector<std::string>{"shared.awb"});
    // An assertion rather than an expectation, since the lines below index into the entries.
    ASSERT_EQ(t.entries.size(), 5u);
    EXPECT_EQ(t.entries[0].name, "UI/Icon.png");
    EXPECT_EQ(t.entries[0].type, "Texture2D");
    EXPECT_EQ(t.entries[1].type, "Sprite");

    AssetBundle* b = AssetBundle::LoadFromMemory(bytes, "sample.awb");
    ASSERT_NE(b, nullptr);
    // The name stored in the table wins over the label passed to LoadFromMemory, and it is also
    // the key for GetLoaded.
    EXPECT_EQ(b->name(), "ui/sample.awb");
    EXPECT_TRUE(b->Contains("Data/a.txt"));
    EXPECT_FALSE(b->Contains("Data/b.txt"));
    // The texture and the sprite share a name, so five entries give four names, in the order they
    // were added.
    EXPECT_EQ(b->GetAllAssetNames(), (std::vector<std::string>{"UI/Icon.png", "Data/a.txt", "Shaders/Glow.shader", "Mat/Glow.mat"}));
    EXPECT_EQ(AssetBundle::GetLoaded("ui/sample.awb"), b);
}

// Every damage to header, table or size is refused at open, naming the file.
TEST_F(Bundles, DamagedFilesAreRefusedNamingTheFile) {
    const auto good = SampleBundle();
    // Flips a single bit in a copy, leaving the good bytes unchanged for the next case.
    auto flip = [&](std::size_t at) {
        auto b = good;
        b[at] ^= 0x40;
        return b;
    };
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // Overwrites two header bytes: the cases use offset 4 for the format version and 6 for the
    // flags. The checksum covers the first 52 bytes and is stored right behind them.
    auto patch16 = [&](std::size_t at, std::uint16_t v) {
        auto b = good;
        std::memcpy(&b[at], &v, 2);
        // keep the header checksum right so the version check itself is reached
        std::uint32_t crc = Crc32c(std::span<const std::uint8_t>(b.data(), 52));
        std::memcpy(&b[52], &crc, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    // The reasons also pin the order of the checks. A file of 100 'x' bytes is reported as no
    // bundle rather than as a damaged header, so the leading mark is tested before the checksum. A
    // missing last byte is reported as truncated, not as a damaged table, so the size is tested
    // before the table, which lies at the end of the file.
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"short header", cut(20), "truncated"},
        {"header only", cut(BundleTable::kHeaderSize), "truncated"},
        {"cut in the data", cut(good.size() / 2), "truncated"},
        {"last byte missing", cut(good.size() - 1), "truncated"},
        {"not a bundle", std::vector<std::uint8_t>(100, 'x'), "not a bundle"},
        {"header bit", flip(13), "damaged header"},
        {"table bit", flip(good.size() - 3), "damaged table"},
        {"newer version", patch16(4, 2), "format version 2"},
        {"unknown flags", patch16(6, 1), "flags"},
    };
    for (Via via : {Via::Memory, Via::File})
        for (const Case& c : cases) {
            logs.clear();
            EXPECT_EQ(Load(via, c.bytes, "damaged.awb"), nullptr) << c.what << Name(via);
            EXPECT_TRUE(Logged(LogType::Error, "damaged.awb'")) << c.what << Name(via);
            EXPECT_TRUE(Logged(LogType::Error, c.reason))
                << c.what << Name(via) << ": " << (logs.empty() ? "" : logs.back().message);
            // The table reader throws for the same bytes that the bundle loaders answer with a log
            // entry and null.
            EXPECT_THROW(ReadBundleTable(c.bytes, "damaged.awb"), FormatException) << c.what;
        }
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(Bundles, DamagedBodyFailsOnlyThatObject) {
    auto bytes = SampleBundle();
    BundleTable t = ReadBundleTable(bytes, "x");
    const BundleEntry& text = t.entries[2];
    // An entry's offset counts from dataOffset, not from the start of the file. A text body begins
    // with a 4-byte length, so adding 4 hits the first character and turns 'h' into 'i'; the
    // length stays valid and only the checksum can tell.
    bytes[static_cast<std::size_t>(t.dataOffset + text.offset + 4)] ^= 1;
    for (Via via : {Via::Memory, Via::File}) {
        logs.clear();
        AssetBundle* b = Load(via, bytes, "body.awb");
        ASSERT_NE(b, nullptr) << Name(via);
        EXPECT_EQ(b->LoadAsset<TextAsset>("Data/a.txt"), nullptr) << Name(via);
        EXPECT_TRUE(Logged(LogType::Error, "body.awb' has a damaged object 'Data/a.txt'")) << Name(via);
        EXPECT_NE(b->LoadAsset<Texture2D>("UI/Icon.png"), nullptr) << Name(via);
        // Needed before the next turn, which opens a bundle of the same name and would otherwise
        // be refused.
        b->Unload(true);
    }
}

// Bodies are checked while they decode; a large blob is checked piece by piece as
// it is copied out (from a file: as it is read, past the first few kilobytes that
// the reader's window holds). Damage anywhere in a body, in its length field too,
// fails that object with the checksum message, and nothing of it is left.
TEST_F(Bundles, DamageAnywhereInALargeBodyIsFound) {
    codec::TextDesc big;
    // 307,207 bytes, with the odd 7 so that the blob does not end on a round block size.
    // Neighbouring bytes differ by 31, so data copied to a slightly wrong place would not compare
    // equal.
    big.bytes.resize(300 * 1024 + 7);
    for (std::size_t i = 0; i < big.bytes.size(); ++i) big.bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    BundleWriter w("big.awb");
    w.Add("Data/big.bytes", "TextAsset", codec::Encode(big));
    const std::vector<std::uint8_t> good = w.Finish();
    const BundleTable t = ReadBundleTable(good, "x");
    // body is a position in the file, while end is the body's size, so body + end - 1 is the last
    // byte of the object.
    const std::size_t body = static_cast<std::size_t>(t.dataOffset + t.entries[0].offset);
    const std::size_t end = static_cast<std::size_t>(t.entries[0].size);
    for (Via via : {Via::Memory, Via::File}) {
        {
            // The undamaged bundle must load first; otherwise the failures below could have a
            // cause other than the flipped bit.
            AssetBundle* b = Load(via, good, "big.awb");
            ASSERT_NE(b, nullptr);
            auto* text = b->LoadAsset<TextAsset>("Data/big.bytes");
            ASSERT_NE(text, nullptr) << Name(via);
            EXPECT_EQ(text->bytes(), big.bytes) << Name(via);
            b->Unload(true);
        }
        const std::size_t first = ByteReader::kFirstRead;
        // Offsets into the body: 1 lies in the 4-byte length, 4 is the first byte of the blob,
        // first - 1 and first sit on either side of the reader's first read, the next two lie
        // deeper inside, and end - 1 is the last byte.
        for (std::size_t at : {std::size_t{1}, std::size_t{4}, first - 1, first, std::size_t{40000},
                               std::size_t{4 + 256 * 1024}, end - 1}) {
            auto bytes = good;
            bytes[body + at] ^= 0x10;
            // Counted before the load, so a partly built asset that outlives the failure would
            // raise the later count.
            const int assets = Asset::liveCount();
            logs.clear();
            AssetBundle* b = Load(via, bytes, "big.awb");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->LoadAsset<TextAsset>("Data/big.bytes"), nullptr) << at << Name(via);
            EXPECT_TRUE(Logged(LogType::Error, "big.awb' has a damaged object 'Data/big.bytes' (checksum mismatch)"))
                << at << Name(via);
            // A frame runs before the count, so that objects whose destruction waits for a frame
            // are gone by then.
            Engine::Step(0);
            EXPECT_EQ(Asset::liveCount(), assets) << "nothing of the damaged object is left";
            b->Unload(true);
        }
    }
}

// From a file, small fields come through a window that slides over the body:
// fields and strings that straddle its edges, and blobs that end inside it or
// past it, decode as they do from memory.
TEST_F(Bundles, LargeBodiesReadFromAFileDecodeAsFromMemory) {
    codec::MeshDesc mesh;
    constexpr std::size_t first = ByteReader::kFirstRead;
    mesh.name = std::string(first + 1, 'm');  // longer than the first window
    for (int i = 0; i < 20011; ++i) mesh.vertices.push_back({float(i), float(i) * 0.5f, -float(i)});
    mesh.subMeshes = {{0, 1, 2}};
    codec::FontDesc font;
    font.name = "Big";
    // The first string is 5000 characters long and stands before a 70000-byte blob, so a body
    // mixes long strings, short ones and bulk data.
    font.fontNames = {std::string(5000, 'n'), "Arial"};
    font.data.resize(70000);
    for (std::size_t i = 0; i < font.data.size(); ++i) font.data[i] = static_cast<std::uint8_t>(i * 7);
    BundleWriter w("large.awb");
    w.Add("M/Big.mesh", "Mesh", codec::Encode(mesh));
    w.Add("F/Big.ttf", "Font", codec::Encode(font));
    // Blobs that end before, at and after the first window's end.
    const std::size_t sizes[] = {0, first - 5, first - 4, first - 3, 65536};
    // The 4-byte length in front of the blob explains the sizes: with n = first - 4 the body is
    // exactly first bytes long, with first - 5 it ends one byte earlier and with first - 3 one
    // byte later. Zero covers the empty blob, and 65536 one that runs far past the window.
    for (std::size_t n : sizes) {
        codec::TextDesc text;
        // The fill byte is the size cut to 8 bits, so 65536 gives 0; the comparison below makes
        // the same cut.
        text.bytes.assign(n, static_cast<std::uint8_t>(n));
        w.Add("T/" + std::to_string(n) + ".bytes", "TextAsset", codec::Encode(text));
    }
    AssetBundle* b = Load(Via::File, w.Finish(), "large.awb");
    ASSERT_NE(b, nullptr);
    auto* m = b->LoadAsset<Mesh>("M/Big.mesh");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), mesh.name);
    EXPECT_EQ(m->vertices(), mesh.vertices);
    auto* f = b->LoadAsset<Font>("F/Big.ttf");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->fontNames(), font.fontNames);
    EXPECT_EQ(f->data(), font.data);
    for (std::size_t n : sizes) {
        auto* t = b->LoadAsset<TextAsset>("T/" + std::to_string(n) + ".bytes");
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->bytes(), std::vector<std::uint8_t>(n, static_cast<std::uint8_t>(n))) << n;
    }
    EXPECT_EQ(CountLogs(LogType::Error), 0);
}

// A bundle reads its bodies from the file it opened: a file replaced meanwhile
// (written elsewhere and renamed over, as updates are) still gives the opened
// bytes; a file cut short in place fails the objects it no longer holds, with
// an error and nothing left behind.
TEST_F(Bundles, FilesChangedAfterOpeningAreReadSafely) {
    codec::TextDesc big;
    big.bytes.assign(200000, 'a');
    BundleWriter w("live.awb");
    // The small object has to be added first: its body then lies near the start of the file and
    // survives the later cut to 1000 bytes, while the 200000-byte one does not.
    w.Add("Data/small.txt", "TextAsset", codec::Encode(codec::TextDesc{{'x'}}));
    w.Add("Data/big.bytes", "TextAsset", codec::Encode(big));
    const auto bytes = w.Finish();
    const std::string path = WriteBundle(bytes, "live.awb");

    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    BundleWriter other("live.awb");
    other.Add("Data/small.txt", "TextAsset", codec::Encode(codec::TextDesc{{'y'}}));
    // Puts a bundle with 'y' at the same path while b is still open. The object is first loaded
    // after this, so reading 'x' shows that the bytes come from the file b opened and not from a
    // fresh look at the path.
    other.WriteFile(path);
    auto* small = b->LoadAsset<TextAsset>("Data/small.txt");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->bytes(), std::vector<std::uint8_t>{'x'});
    b->Unload(true);

    // This rewrites the file in place, which is why the first bundle is unloaded before it.
    WriteBundle(bytes, "live.awb");
    b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    // The cut removes the table at the end of the file as well. The small object still loads
    // afterwards because the table was read when the bundle was opened and is not needed from the
    // file again.
    std::filesystem::resize_file(path, 1000);
    const int assets = Asset::liveCount();
    EXPECT_EQ(b->LoadAsset<TextAsset>("Data/big.bytes"), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "live.awb' is truncated"));
    Engine::Step(0);
    EXPECT_EQ(Asset::liveCount(), assets);
    EXPECT_NE(b->LoadAsset<TextAsset>("Data/small.txt"), nullptr);
    b->Unload(true);
}

TEST_F(Bundles, FileLoadsAndTheirFailures) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("vanta-bundle-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "sample.awb").string();
    BundleWriter w("ui/sample.awb");
    w.Add("Data/a.txt", "TextAsset", codec::Encode(codec::TextDesc{{'x'}}));
    w.WriteFile(path);

    AssetBundle* b = AssetBundle::LoadFromFile(path);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->path(), path);
    // The same bundle twice is refused; the first stays.
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "another AssetBundle with the same files is already loaded"));
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    // Unload(false) also takes the bundle off the loaded list, so its name no longer finds it.
    b->Unload(false);
    EXPECT_EQ(AssetBundle::GetLoaded("ui/sample.awb"), nullptr);

    // A missing file is handled like a damaged one: null and an error that names it, with no
    // exception.
    EXPECT_EQ(AssetBundle::LoadFromFile((dir / "missing.awb").string()), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "missing.awb"));
    std::filesystem::remove_all(dir);
}

TEST_F(Bundles, StoredObjectsOfEveryKind) {
    BundleWriter w("kinds.awb");
    AddPng(w, "UI/Icon.png", 8, 4);
    codec::MeshDesc mesh;
    mesh.name = "Quad";
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.uv[0] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    mesh.colors = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    // Two triangles that share the diagonal from vertex 0 to vertex 2, hence the 6 indices checked
    // below.
    mesh.subMeshes = {{0, 1, 2, 0, 2, 3}};
    w.Add("M/Quad.mesh", "Mesh", codec::Encode(mesh));
    codec::FontDesc font;
    font.name = "Title";
    font.data = {0, 1, 0, 0};
    font.fontNames = {"Title", "Arial"};
    w.Add("F/Title.ttf", "Font", codec::Encode(font));
    codec::AudioClipDesc clip;
    clip.name = "Music";
    clip.info.length = 2.5f;
    clip.info.channels = 2;
    clip.info.loadType = AudioClipLoadType::Streaming;
    clip.info.format = "ogg";
    clip.data = {1, 2, 3};
    w.Add("A/Music.ogg", "AudioClip", codec::Encode(clip));
    codec::ManifestDesc index;
    index.directories = {"Assets/Res/"};
    index.bundles.push_back({"kinds.awb", {{"UI/Icon.png", 1}}, {"Battle"}, {}, 0});
    w.Add("VantaAssetIndex.awb", "AssetsManifest", codec::Encode(index));
    const std::vector<std::uint8_t> bytes = w.Finish();
    for (Via via : {Via::Memory, Via::File}) {
        SCOPED_TRACE(Name(via));
        AssetBundle* b = Load(via, bytes, "kinds.awb");
        ASSERT_NE(b, nullptr);

        auto* tex = b->LoadAsset<Texture2D>("UI/Icon.png");
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->width(), 8);
        EXPECT_EQ(tex->height(), 4);
        EXPECT_EQ(tex->GetPixel(3, 2), (Color32{255, 0, 0, 255}));
        // The object's own name is Icon, while its key in the bundle stays the full UI/Icon.png.
        EXPECT_EQ(tex->name(), "Icon");
        // One name, two objects: the first that fits the type.
        EXPECT_EQ(b->LoadAsset("UI/Icon.png", ObjectType::Of<Object>()), tex);
        EXPECT_EQ(b->LoadAsset<Texture>("UI/Icon.png"), tex);
        auto* sprite = b->LoadAsset<Sprite>("UI/Icon.png");
        ASSERT_NE(sprite, nullptr);
        // Loading the sprite resolves its texture to the object already loaded, not to a second
        // copy.
        EXPECT_EQ(sprite->texture(), tex);
        EXPECT_EQ(b->LoadAssetWithSubAssets("UI/Icon.png", ObjectType::Of<Asset>()).size(), 2u);
        // The name exists but neither of its objects is a Material, so the type filter leaves
        // nothing.
        EXPECT_EQ(b->LoadAsset<Material>("UI/Icon.png"), nullptr);
        EXPECT_EQ(b->LoadAsset<Texture2D>("UI/icon.png"), nullptr);  // names are exact

        auto* m = b->LoadAsset<Mesh>("M/Quad.mesh");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->vertexCount(), 4);
        EXPECT_EQ(m->GetTriangles(0).size(), 6u);
        EXPECT_EQ(m->bounds().size(), Vector3(1, 1, 0));
        auto* f = b->LoadAsset<Font>("F/Title.ttf");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->data().size(), 4u);
        EXPECT_EQ(f->fontNames(), (std::vector<std::string>{"Title", "Arial"}));
        auto* a = b->LoadAsset<AudioClip>("A/Music.ogg");
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->length(), 2.5f);
        EXPECT_TRUE(a->streaming());
        auto* idx = b->LoadAsset<AssetsManifest>("VantaAssetIndex.awb");
        ASSERT_NE(idx, nullptr);
        EXPECT_EQ(idx->directories, index.directories);
        EXPECT_EQ(idx->bundles, index.bundles);

        // Loading again gives the same objects.
        EXPECT_EQ(b->LoadAsset<Mesh>("M/Quad.mesh"), m);
        // The six are the texture, the sprite, the mesh, the font, the clip and the manifest. The
        // repeated loads above do not add to the count because loaded objects are kept and handed
        // out again.
        EXPECT_EQ(b->loadedObjectCount(), 6);
        // The way back from an object to its entry. The type is part of the answer because the
        // sprite shares its name with the texture.
        const AssetOrigin* o = AssetBundle::OriginOf(sprite);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->bundle, "kinds.awb");
        EXPECT_EQ(o->type, "Sprite");
        b->Unload(true);
    }
}

TEST_F(Bundles, MaterialsResolveShadersTexturesAndArrays) {
    AssetBundle* b = AssetBundle::LoadFromMemory(SampleBundle(), "sample.awb");
    ASSERT_NE(b, nullptr);
    // This one call also brings in the shader and the texture that the material refers to. The
    // pointer comparisons below show that loading those by name gives the same objects.
    auto* m = b->LoadAsset<Material>("Mat/Glow.mat");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), "Glow");
    ASSERT_NE(m->shader(), nullptr);
    EXPECT_EQ(m->shader()->name(), "Custom/Glow");
    EXPECT_EQ(m->shader(), b->LoadAsset<Shader>("Shaders/Glow.shader"));
    EXPECT_EQ(m->renderQueue(), 3100);
    EXPECT_FLOAT_EQ(m->GetFloat("_Power"), 2.5f);
    EXPECT_EQ(m->color(), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(m->mainTexture(), b->LoadAsset<Texture2D>("UI/Icon.png"));
    EXPECT_EQ(m->GetVectorArray("_NumVars").size(), 2u);
    EXPECT_EQ(m->GetVectorArray("_NumVars")[1], Vector4(5, 6, 7, 8));
    EXPECT_TRUE(m->IsKeywordEnabled("GLOW_ON"));
    // Every shader of a bundle at once (the shared shader bundle is read that way).
    auto shaders = b->LoadAllAssets<Shader>();
    ASSERT_EQ(shaders.size(), 1u);
    // Find goes by the shader's own name, Custom/Glow, not by its asset name in the bundle.
    EXPECT_EQ(Shader::Find("Custom/Glow"), shaders[0]);
}

TEST_F(Bundles, UnloadKeepsOrDestroysLoadedObjects) {
    for (bool all : {false, true}) {
        AssetBundle* b = AssetBundle::LoadFromMemory(SampleBundle(), "sample.awb");
        ASSERT_NE(b, nullptr);
        // These references test false once their object is destroyed, so they can be checked after
        // Unload, where a plain pointer could dangle.
        ObjRef<Material> m = b->LoadAsset<Material>("Mat/Glow.mat");
        ObjRef<Texture2D> t = b->LoadAsset<Texture2D>("UI/Icon.png");
        ObjRef<AssetBundle> handle = b;
        b->Unload(all);
        // The bundle itself goes in both cases; the flag only decides about the objects loaded
        // from it.
        EXPECT_FALSE(handle) << all;
        EXPECT_EQ(static_cast<bool>(m), !all);
        EXPECT_EQ(static_cast<bool>(t), !all);
        if (!all) {
            // A kept material must still reach its texture, although the bundle both came from is
            // gone.
            EXPECT_EQ(m->mainTexture(), t.get());
        }
        EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    }
}

TEST_F(Bundles, AsynchronousLoadsCompleteOnALaterFrame) {
    for (Via via : {Via::Memory, Via::File}) {
        SCOPED_TRACE(Name(via));
        AssetBundle* b = Load(via, SampleBundle(), "sample.awb");
        ASSERT_NE(b, nullptr);
        // Three requests are started in one frame: one that succeeds, one for a missing name and
        // one for a whole type. None may finish inside the call, even for a bundle in memory, and
        // a single step completes them.
        auto one = b->LoadAssetAsync("Mat/Glow.mat", ObjectType::Of<Material>());
        auto missing = b->LoadAssetAsync("Mat/None.mat", ObjectType::Of<Material>());
        auto all = b->LoadAllAssetsAsync(ObjectType::Of<Shader>());
        EXPECT_FALSE(one->isDone());
        EXPECT_EQ(one->asset(), nullptr);
        Engine::Step(0.1f);
        EXPECT_TRUE(one->isDone());
        EXPECT_EQ(one->asset(), b->LoadAsset<Material>("Mat/Glow.mat"));
        EXPECT_TRUE(missing->isDone());
        // A name that is not in the bundle finishes the request with no asset instead of leaving
        // it waiting.
        EXPECT_EQ(missing->asset(), nullptr);
        EXPECT_EQ(all->allAssets().size(), 1u);

        // A bundle unloaded while a request waits completes it empty.
        auto late = b->LoadAssetAsync("Data/a.txt", ObjectType::Of<TextAsset>());
        b->Unload(true);
        // The request outlives the bundle it came from; the next step must finish it without
        // touching the destroyed bundle.
        Engine::Step(0.1f);
        EXPECT_TRUE(late->isDone());
        EXPECT_EQ(late->asset(), nullptr);
    }
}

// ---- templates ----

StoredTree SampleTemplate() {
    StoredTree t;
    StoredComponent image{"Image", {{"color", StoredValue::Floats({0, 1, 0, 1})},
                                    {"sprite", StoredValue::Reference(Ref("UI/Icon.png", "Sprite"))}}};
    // target and peer point to nodes 1 and 2, which come later in the list, so references can be
    // filled in only once those nodes exist. A TreeRef without a type means the scene object; with
    // a type it means that component on the node.
    StoredComponent holder{"AssetTestHolder",
                           {{"count", StoredValue::Int(7)},
                            {"label", StoredValue::String("hi")},
                            {"offset", StoredValue::Floats({1, 2, 3})},
                            {"tint", StoredValue::Floats({1, 0, 0})},
                            {"area", StoredValue::Floats({0, 0, 10, 20})},
                            {"target", StoredValue::Reference(TreeRef(1))},
                            {"peer", StoredValue::Reference(TreeRef(2, "AssetTestHolder"))},
                            {"asset", StoredValue::Reference(Ref("Mat/Glow.mat", "Material"))}}};
    t.nodes.push_back(Node("Login", -1, {image, holder}));
    t.nodes[0].layer = 5;
    t.nodes.push_back(Node("Title", 0, {{"Text", {{"text", StoredValue::String("Hello")}, {"fontSize", StoredValue::Int(20)}}}}));
    t.nodes.back().active = false;
    t.nodes.push_back(Node("Inner", 1, {{"AssetTestHolder", {{"count", StoredValue::Int(3)}}}}));
    // Goes to the transform that Node added to Title.
    t.nodes[1].components[0].fields.push_back({"localPosition", StoredValue::Floats({5, 6, 0})});
    return t;
}

// Packs the tree together with the sprite, shader and material it refers to, so that its asset
// references can be resolved inside this one bundle.
std::vector<std::uint8_t> TemplateBundle(const StoredTree& t) {
    BundleWriter w("tmpl.awb");
    AddPng(w, "UI/Icon.png");
    w.Add("Shaders/Glow.shader", "Shader", codec::Encode(codec::ShaderDesc{"Custom/Glow"}));
    codec::MaterialDesc m;
    m.shader = Ref("Shaders/Glow.shader", "Shader");
    w.Add("Mat/Glow.mat", "Material", codec::Encode(m));
    w.Add("UI/Login.template", "SceneObject", EncodeTree(t));
    return w.Finish();
}

TEST_F(Bundles, TemplatesAreBuiltWithTheirFieldsAndReferences) {
    AssetBundle* b = AssetBundle::LoadFromMemory(TemplateBundle(SampleTemplate()), "tmpl.awb");
    ASSERT_NE(b, nullptr);
    auto* root = b->LoadAsset<SceneObject>("UI/Login.template");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->scene(), nullptr);  // a template lives outside every scene
    EXPECT_EQ(root->name(), "Login");
    EXPECT_EQ(root->layer(), 5);
    auto* img = root->GetComponent<Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->color(), Color(0, 1, 0, 1));
    EXPECT_EQ(img->sprite(), b->LoadAsset<Sprite>("UI/Icon.png"));
    auto* h = root->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->count, 7);
    EXPECT_EQ(h->label, "hi");
    EXPECT_EQ(h->offset, Vector3(1, 2, 3));
    // Only three numbers were stored for this colour; the missing alpha is filled in as 1, giving
    // an opaque red.
    EXPECT_EQ(h->tint, Color(1, 0, 0, 1));
    EXPECT_FLOAT_EQ(h->area.height, 20);
    Transform* title = root->transform()->Find("Title");
    ASSERT_NE(title, nullptr);
    // Title is stored as inactive, and Find must reach it all the same.
    EXPECT_FALSE(title->sceneObject()->activeSelf());
    EXPECT_EQ(title->localPosition(), Vector3(5, 6, 0));
    EXPECT_EQ(title->sceneObject()->GetComponent<Text>()->text(), "Hello");
    EXPECT_EQ(h->target.get(), title->sceneObject());
    auto* inner = title->Find("Inner")->sceneObject()->GetComponent<Holder>();
    EXPECT_EQ(h->peer.get(), inner);
    EXPECT_EQ(inner->count, 3);
    EXPECT_EQ(h->asset.get(), b->LoadAsset<Material>("Mat/Glow.mat"));
    // A component type is served from the template's root.
    EXPECT_EQ(b->LoadAsset<Image>("UI/Login.template"), img);
    // The Text sits on the child Title, not on the root, so asking for it finds nothing.
    EXPECT_EQ(b->LoadAsset("UI/Login.template", ObjectType::ForComponent(ComponentTypes::Of<Text>())), nullptr);

    // Instances copy the tree with its fields; references inside follow the copy.
    SceneObject* copy = Engine::Instantiate(root);
    auto* ch = copy->GetComponent<Holder>();
    EXPECT_EQ(ch->target.get(), copy->transform()->Find("Title")->sceneObject());
    // The material lies outside the tree, so the copy shares it with the template.
    EXPECT_EQ(ch->asset.get(), h->asset.get());
}

TEST_F(Bundles, TemplateValuesThatDoNotFitAreErrorsAndLeaveNothing) {
    struct Case {
        const char* what;
        void (*change)(StoredTree&);
        const char* reason;
    };
    // A case edits one spot of a fresh sample tree by position; in Login's holder, fields 0, 2, 5
    // and 6 are count, offset, target and peer. 1ll << 40 is a valid stored integer but far above
    // the 32-bit maximum of 2,147,483,647. Node 1 carries a transform and a Text but no holder, so
    // a peer reference to it names a component that is missing there.
    const Case cases[] = {
        {"unknown component", [](StoredTree& t) { t.nodes[1].components.push_back({"NoSuchComponent", {}}); },
         "'Login/Title' has component type 'NoSuchComponent', which is not registered"},
        {"bool for int", [](StoredTree& t) { t.nodes[0].components[2].fields[0].second = StoredValue::Bool(true); },
         "AssetTestHolder.count that expects a whole number"},
        {"two numbers for a vector3",
         [](StoredTree& t) { t.nodes[0].components[2].fields[2].second = StoredValue::Floats({1, 2}); }, "expects 3 numbers"},
        {"int beyond 32 bits",
         [](StoredTree& t) { t.nodes[0].components[2].fields[0].second = StoredValue::Int(1ll << 40); }, "32-bit range"},
        {"reference of the wrong type",
         [](StoredTree& t) { t.nodes[0].components[2].fields[5].second = StoredValue::Reference(TreeRef(1, "Text")); },
         "cannot refer to"},
        {"missing component on target",
         [](StoredTree& t) { t.nodes[0].components[2].fields[6].second = StoredValue::Reference(TreeRef(1, "AssetTestHolder")); },
         "which has none"},
        {"second transform", [](StoredTree& t) { t.nodes[2].components.push_back({"Transform", {}}); }, "second transform"},
        {"no transform type", [](StoredTree& t) { t.nodes[2].components[0].type = "Image"; }, "where its transform type belongs"},
    };
    for (const Case& c : cases) {
        logs.clear();
        StoredTree t = SampleTemplate();
        c.change(t);
        // The bad tree is encoded and the bundle opens without complaint; the values are judged
        // when the template is built.
        AssetBundle* b = AssetBundle::LoadFromMemory(TemplateBundle(t), "tmpl.awb");
        ASSERT_NE(b, nullptr);
        int before = SceneManager::GetActiveScene()->objectCount();
        EXPECT_EQ(b->LoadAsset<SceneObject>("UI/Login.template"), nullptr) << c.what;
        EXPECT_TRUE(Logged(LogType::Error, c.reason)) << c.what << ": " << (logs.empty() ? "" : logs.back().message);
        EXPECT_EQ(SceneManager::GetActiveScene()->objectCount(), before);
        b->Unload(true);
        Engine::Step(0);
        // Templates are built in the detached scene, so a tree abandoned halfway would still be
        // counted as a root there.
        EXPECT_EQ(internal::State().detached->rootCount(), 0) << c.what << ": no half-built tree stays";
    }
}

TEST_F(Bundles, UnknownFieldsAreSkippedWithAWarning) {
    StoredTree t = SampleTemplate();
    // Unlike an unknown component, an unknown field costs only a warning: the fields around it are
    // still applied and the template loads.
    t.nodes[0].components[2].fields.push_back({"removedField", StoredValue::Int(1)});
    AssetBundle* b = AssetBundle::LoadFromMemory(TemplateBundle(t), "tmpl.awb");
    auto* root = b->LoadAsset<SceneObject>("UI/Login.template");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<Holder>()->count, 7);
    EXPECT_TRUE(Logged(LogType::Warning, "AssetTestHolder has no field 'removedField'"));
}

TEST_F(Bundles, ReferencesBetweenBundles) {
    BundleWriter shared("shared.awb");
    AddPng(shared, "Common/Frame.png");
    StoredTree t;
    t.nodes.push_back(Node("Panel", -1, {{"Image", {{"sprite", StoredValue::Reference(Ref("Common/Frame.png", "Sprite", "shared.awb"))}}}}));
    BundleWriter ui("ui.awb");
    // Declaring a dependency does not load it, as the first half of the test shows.
    ui.AddDependency("shared.awb");
    ui.Add("UI/Panel.template", "SceneObject", EncodeTree(t));
    auto uiBytes = ui.Finish();

    // Without the dependency loaded the reference stays empty, with a warning.
    AssetBundle* u = AssetBundle::LoadFromMemory(uiBytes, "ui.awb");
    auto* lonely = u->LoadAsset<SceneObject>("UI/Panel.template");
    ASSERT_NE(lonely, nullptr);
    EXPECT_EQ(lonely->GetComponent<Image>()->sprite(), nullptr);
    EXPECT_TRUE(Logged(LogType::Warning, "bundle 'shared.awb', which is not loaded"));
    // The panel loaded above keeps its empty sprite. The bundle is dropped and opened again so
    // that the template is rebuilt with shared.awb present.
    u->Unload(true);

    AssetBundle* s = AssetBundle::LoadFromMemory(shared.Finish(), "shared.awb");
    u = AssetBundle::LoadFromMemory(uiBytes, "ui.awb");
    auto* panel = u->LoadAsset<SceneObject>("UI/Panel.template");
    ASSERT_NE(panel, nullptr);
    // The reference must lead to the very object that shared.awb hands out for this name.
    EXPECT_EQ(panel->GetComponent<Image>()->sprite(), s->LoadAsset<Sprite>("Common/Frame.png"));
}

TEST_F(Bundles, SelfReferencingTemplateIsAnErrorNotARecursion) {
    StoredTree t;
    // This refers to the template by its asset name, not to a node with TreeRef. Resolving it asks
    // for the object that is still being built, so the field is left empty, an error is logged and
    // the rest loads.
    t.nodes.push_back(Node("Loop", -1, {{"AssetTestHolder", {{"target", StoredValue::Reference(Ref("Loop.template", "SceneObject"))}}}}));
    BundleWriter w("loop.awb");
    w.Add("Loop.template", "SceneObject", EncodeTree(t));
    AssetBundle* b = AssetBundle::LoadFromMemory(w.Finish(), "loop.awb");
    auto* root = b->LoadAsset<SceneObject>("Loop.template");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<Holder>()->target.get(), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "refers to itself"));
}

TEST_F(Bundles, UnknownObjectTypesAreReportedWhenLoaded) {
    BundleWriter w("odd.awb");
    w.Add("x.bin", "FutureKind", {1, 2, 3});
    AssetBundle* b = AssetBundle::LoadFromMemory(w.Finish(), "odd.awb");
    // The table accepts type names it does not know, so the bundle opens and only loading the
    // object fails.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset("x.bin", ObjectType::Of<Object>()), nullptr);
    EXPECT_TRUE(Logged(LogType::Error, "type FutureKind, which this runtime cannot read"));
    EXPECT_EQ(b->LoadAsset<TextAsset>("x.bin"), nullptr);
}

TEST(BundleChecksum, Crc32cKnownAnswers) {
    std::string longer;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 256; ++i) longer.push_back(static_cast<char>(i));
    longer += "abc";  // not a multiple of 8: the tail path too
    // The value for the digits 1 to 9 is the standard check value of CRC-32C. The longer text has
    // 4 * 256 + 3 = 1027 bytes, which leaves a tail of 3 after 128 groups of 8.
    const std::pair<std::string, std::uint32_t> cases[] = {{"", 0u}, {"123456789", 0xE3069283u}, {longer, 0x084A7877u}};
    for (const auto& [text, crc] : cases) {
        std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(Crc32c(bytes), crc) << text.size();
        for (Crc32cWay way : {Crc32cWay::Table, Crc32cWay::Instruction, Crc32cWay::Folding})
            EXPECT_EQ(Crc32cUsing(way, bytes), crc) << text.size() << " way " << static_cast<int>(way);
    }
}

// Every way the processor offers agrees with the table-driven form: at every
// length up to a few fold steps, around the three-stream block sizes, at every
// alignment, and when a buffer is checksummed in parts.
TEST(BundleChecksum, EveryWayAgreesAtEveryLengthAndAlignment) {
    // 74752 bytes. The longest length tested is 8 less, so even at offset 7 the span ends at
    // 74751, inside the buffer.
    std::vector<std::uint8_t> data(3 * 8192 * 3 + 1024);
    std::uint32_t x = 12345;
    // A fixed seed and wrapping unsigned arithmetic give the same bytes on every run, so a
    // reported length and offset can be reproduced.
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 1600; ++n) lengths.push_back(n);
    for (std::size_t n : {std::size_t{3 * 8192 - 1}, std::size_t{3 * 8192}, std::size_t{3 * 8192 + 7},
                          std::size_t{6 * 8192}, std::size_t{9 * 8192 + 5}, std::size_t{65536}, std::size_t{65540},
                          data.size() - 8})
        lengths.push_back(n);
    for (Crc32cWay way : {Crc32cWay::Table, Crc32cWay::Instruction, Crc32cWay::Folding}) {
        // Ways this processor lacks are skipped, which is why the last line insists that the table
        // way is available.
        if (!Crc32cWayAvailable(way)) continue;
        for (std::size_t n : lengths)
            for (std::size_t align = 0; align < 8; ++align) {
                std::span<const std::uint8_t> bytes(data.data() + align, n);
                // An assertion stops at the first mismatch; 1609 lengths at 8 offsets could
                // otherwise report thousands.
                ASSERT_EQ(Crc32cUsing(way, bytes), Crc32cPortable(bytes))
                    << "way " << static_cast<int>(way) << " length " << n << " offset " << align;
            }
    }
    const std::span<const std::uint8_t> all(data);
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{511}, std::size_t{512}, std::size_t{40001}}) {
        // Update works on the raw state: the caller starts it at all ones and inverts the final
        // result, and in between the state is passed on unchanged. A cut of 0 checks that an empty
        // first part leaves it alone.
        std::uint32_t state = Crc32cUpdate(0xFFFFFFFFu, all.subspan(0, cut));
        EXPECT_EQ(~Crc32cUpdate(state, all.subspan(cut)), Crc32cPortable(all)) << cut;
    }
    EXPECT_TRUE(Crc32cWayAvailable(Crc32cWay::Table));
}

TEST_F(Bundles, WriterRefusesAmbiguousEntries) {
    // An entry is identified by its name and type together: the same name is accepted under a
    // second type, as a texture and its sprite need, but not twice under one type. Neither part
    // may be empty, while an empty body is accepted.
    BundleWriter w("w.awb");
    w.Add("a", "TextAsset", {});
    EXPECT_THROW(w.Add("a", "TextAsset", {}), ArgumentException);
    EXPECT_NO_THROW(w.Add("a", "Sprite", {}));
    EXPECT_THROW(w.Add("", "TextAsset", {}), ArgumentException);
    EXPECT_THROW(w.Add("b", "", {}), ArgumentException);
}

}  // namespace
}  // namespace vanta::engine::test
