// vanta-pack: what it writes, and the errors that stop it before it writes.
#include <cstdlib>

#include "pack_fixture.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_format.h"
#include "vanta/assets/list/asset_list.h"

namespace vanta::test {
namespace {

class VantaPack : public PackedWorld {
protected:
    void SetUp() override {
        PackedWorld::SetUp();
        SourcePng("Art/Icon.png", 8, 8);
        Source("Art/Panel.template.json", R"({"components": [{"type": "Image", "fields": {"sprite": {"asset": "Art/Icon.png"}}}]})");
        Source("Art/Map.kiln.json", R"({"roots": [{"name": "Ground"}, {"name": "Sky"}]})");
        Source("Lua/Main.lua", "return 0");
    }
    engine::AssetsManifest* Index() {
        auto* b = engine::AssetBundle::LoadFromFile((statics() / "VantaAssetIndex.awb").string());
        return b ? b->LoadAsset<engine::AssetsManifest>("VantaAssetIndex.awb") : nullptr;
    }
};

TEST_F(VantaPack, WritesBundlesTheIndexAndThePackagedList) {
    auto r = Pack(R"({"roots": ["Art/"], "bundles": [
        {"name": "art.awb", "files": ["Art/Icon.png"], "copy": true},
        {"name": "ui/panel.awb", "files": ["Art/Panel.template.json"], "depends": ["art.awb"]},
        {"name": "maps.awb", "files": ["Art/Map.kiln.json"]}],
        "loose": ["Lua/Main.lua"]})");
    EXPECT_TRUE(r.warnings.empty());
    std::string list = Read(statics() / "PxPkgAssets.dat");
    EXPECT_NE(list.back(), '\n') << "no line feed after the last record";
    auto records = ParseAssetList(list, 3, "list");
    std::vector<std::string> names;
    for (auto& rec : records) {
        names.push_back(rec.fields[0]);
        std::string bytes = Read(statics() / rec.fields[0]);
        EXPECT_EQ(rec.fields[1], pack::ContentVersion(std::vector<unsigned char>(bytes.begin(), bytes.end())));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"art.awb", "ui/panel.awb", "maps.awb", "Lua/Main.lua", "VantaAssetIndex.awb"}));
    EXPECT_EQ(records[0].fields[2], "1");
    EXPECT_EQ(records[1].fields[2], "0");

    auto* index = Index();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->directories, std::vector<std::string>{"Art/"});
    ASSERT_EQ(index->bundles.size(), 3u);
    EXPECT_EQ(index->bundles[0].dependents, 1);
    EXPECT_EQ(index->bundles[1].depends, std::vector<std::int32_t>{0});
    ASSERT_EQ(index->bundles[1].assets.size(), 1u);
    EXPECT_EQ(index->bundles[1].assets[0].path, "Panel.template");
    EXPECT_EQ(index->bundles[1].assets[0].index, 1);
    EXPECT_EQ(index->bundles[2].scenes, std::vector<std::string>{"Map"});
    EXPECT_EQ(index->bundles[2].assets[0].path, "Map.kiln");

    // The same input gives the same files.
    auto before = list;
    Pack(R"({"roots": ["Art/"], "bundles": [
        {"name": "art.awb", "files": ["Art/Icon.png"], "copy": true},
        {"name": "ui/panel.awb", "files": ["Art/Panel.template.json"], "depends": ["art.awb"]},
        {"name": "maps.awb", "files": ["Art/Map.kiln.json"]}],
        "loose": ["Lua/Main.lua"]})");
    EXPECT_EQ(Read(statics() / "PxPkgAssets.dat"), before);
}

TEST_F(VantaPack, ReferencesAcrossBundlesAddTheDependency) {
    auto r = Pack(R"({"bundles": [{"name": "art.awb", "files": ["Art/Icon.png"]},
                                  {"name": "ui.awb", "files": ["Art/Panel.template.json"]}]})");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("now depends on 'art.awb'"), std::string::npos);
    auto* index = Index();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->bundles[1].depends, std::vector<std::int32_t>{0});
    auto table = engine::ReadBundleTable(
        [&] {
            std::string s = Read(statics() / "ui.awb");
            return std::vector<std::uint8_t>(s.begin(), s.end());
        }(),
        "ui.awb");
    EXPECT_EQ(table.dependencies, std::vector<std::string>{"art.awb"});
}

TEST_F(VantaPack, BadInputStopsItBeforeAnythingIsWritten) {
    Source("Bad/broken.png", "not a png");
    Source("Bad/Syntax.template.json", "{\"name\": ");
    Source("Bad/Ref.template.json", R"({"components": [{"type": "X", "fields": {"t": {"ref": "Nope"}}}]})");
    Source("Bad/Asset.template.json", R"({"components": [{"type": "X", "fields": {"t": {"asset": "Art/None.png"}}}]})");
    Source("Bad/Song.ogg", "OggS");
    Source("Bad/NoShader.mat.json", R"({"floats": {"_A": 1}})");
    Source("Bad/Layer.template.json", R"({"layer": 40})");
    struct Case {
        const char* manifest;
        const char* message;
    };
    const Case cases[] = {
        {R"({"bundles": )", "JSON syntax error"},
        {R"({"bundles": {}})", "\"bundles\" must be a list"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Art/Missing.png"]}]})", "Art/Missing.png: the file does not exist"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Art/Icon.png"]}, {"name": "b.awb", "files": ["Art/Icon.png"]}]})",
         "is in more than one bundle"},
        {R"({"bundles": [{"name": "a.awb", "files": [], "depends": ["z.awb"]}]})", "depends on 'z.awb', which is not listed"},
        {R"({"bundles": [{"name": "a.awb", "files": [], "depends": ["b.awb"]}, {"name": "b.awb", "files": [], "depends": ["a.awb"]}]})",
         "form a cycle"},
        {R"({"bundles": [{"name": "../a.awb", "files": []}]})", "must be a relative path inside the package"},
        {R"({"bundles": [{"name": "a,b.awb", "files": []}]})", "must not contain commas"},
        {R"({"bundles": [{"name": "a.awb", "files": []}, {"name": "a.awb", "files": []}]})", "is listed twice"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/broken.png"]}]})", "Bad/broken.png: Not a readable PNG"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Syntax.template.json"]}]})", "Bad/Syntax.template.json: JSON syntax error"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Ref.template.json"]}]})", "\"ref\" 'Nope' names no object"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Asset.template.json"]}]})", "'Art/None.png' is in no bundle"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Song.ogg"]}]})", "give the clip's \"length\""},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/NoShader.mat.json"]}]})", "has no \"shader\""},
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Layer.template.json"]}]})", "\"layer\" must be a whole number"},
        {R"({"bundles": [{"name": "a.awb", "files": [{"path": "Art/Icon.png", "type": "Movie"}]}]})", "unknown type \"Movie\""},
        {R"({"bundles": [{"name": "a.awb", "files": [{"path": "Art/Icon.png", "sprite": {"rect": [4, 4, 8, 8]}}]}]})",
         "lies outside the 8x8 image"},
        {R"({"bundles": [], "loose": ["../secret.txt"]})", "must be a relative path inside the package"},
        {R"({"roots": ["/abs/"], "bundles": []})", "must be a relative folder ending with '/'"},
    };
    for (const Case& c : cases) {
        try {
            Pack(c.manifest);
            ADD_FAILURE() << "no error for " << c.manifest;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.manifest << " -> " << e.what();
        }
        EXPECT_FALSE(fs::exists(statics())) << c.manifest;
    }
}

TEST_F(VantaPack, TheCommandLine) {
    fs::path exe = fs::path(VANTA_BINARY_DIR) / "bin" / "vanta-pack";
    if (!fs::exists(exe)) GTEST_SKIP() << "vanta-pack is not built";
    Write(m_Root / "ok.json", R"({"bundles": [{"name": "art.awb", "files": ["Art/Icon.png"]}]})");
    Write(m_Root / "bad.json", R"({"bundles": [{"name": "art.awb", "files": ["Art/None.png"]}]})");
    auto run = [&](const std::string& args) {
        std::string cmd = "'" + exe.string() + "' " + args + " >/dev/null 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    const std::string src = "'" + (m_Root / "src").string() + "' ";
    const std::string out = " '" + statics().string() + "'";
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run(src + "'" + (m_Root / "ok.json").string() + "'"), 2) << "the output folder is missing";
    EXPECT_EQ(run(src + "'" + (m_Root / "bad.json").string() + "'" + out), 1);
    EXPECT_FALSE(fs::exists(statics()));
    EXPECT_EQ(run(src + "'" + (m_Root / "ok.json").string() + "'" + out), 0);
    EXPECT_TRUE(fs::exists(statics() / "art.awb"));
    EXPECT_TRUE(fs::exists(statics() / "PxPkgAssets.dat"));
}

}  // namespace
}  // namespace vanta::test
