// vanta-pack: what it writes, and the errors that stop it before it writes.
#include <cstdlib>

#include "component_schema.h"
#include "pack_fixture.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/assets/object_tree.h"
#include "vanta/assets/list/asset_list.h"

namespace vanta::test {
namespace {

// Adds a small set of source files that the manifests in these tests pick from. The panel refers
// to the icon by its source path, so a manifest that packs the panel must also put the icon in
// some bundle.
class VantaPack : public PackedWorld {
protected:
    void SetUp() override {
        // The base has to run first: it picks m_Root and creates the src folder that the files
        // below go into.
        PackedWorld::SetUp();
        SourcePng("Art/Icon.png", 8, 8);
        Source("Art/Panel.template.json", R"({"components": [{"type": "Image", "fields": {"sprite": {"asset": "Art/Icon.png"}}}]})");
        Source("Art/Map.kiln.json", R"({"roots": [{"name": "Ground"}, {"name": "Sky"}]})");
        Source("Lua/Main.lua", "return 0");
    }
    // Loads the index that the last Pack wrote, through the engine's own bundle loader. The result
    // is null when the bundle can't be loaded or holds no manifest under that name, so tests
    // assert on it before use.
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
    // Line feeds separate the records and do not end them.
    EXPECT_NE(list.back(), '\n') << "no line feed after the last record";
    // Each record has three fields: the file name, the version and the copy flag.
    auto records = ParseAssetList(list, 3, "list");
    std::vector<std::string> names;
    for (auto& rec : records) {
        names.push_back(rec.fields[0]);
        std::string bytes = Read(statics() / rec.fields[0]);
        // The version depends only on the bytes of the written file, so it can be computed again
        // from what is on disk.
        EXPECT_EQ(rec.fields[1], pack::ContentVersion(std::vector<unsigned char>(bytes.begin(), bytes.end())));
    }
    // The order is part of the contract: bundles as the manifest lists them, then loose files,
    // then the index bundle.
    EXPECT_EQ(names, (std::vector<std::string>{"art.awb", "ui/panel.awb", "maps.awb", "Lua/Main.lua", "VantaAssetIndex.awb"}));
    // The third field is "1" for art.awb, which has "copy": true, and "0" for ui/panel.awb, which
    // gives no "copy".
    EXPECT_EQ(records[0].fields[2], "1");
    EXPECT_EQ(records[1].fields[2], "0");

    auto* index = Index();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->directories, std::vector<std::string>{"Art/"});
    // The index covers the three bundles of the manifest. Neither the loose Lua file nor the
    // index's own bundle counts.
    ASSERT_EQ(index->bundles.size(), 3u);
    // Dependencies are stored as positions in the bundle list. The panel bundle depends on
    // position 0, art.awb, which in turn counts one dependent.
    EXPECT_EQ(index->bundles[0].dependents, 1);
    EXPECT_EQ(index->bundles[1].depends, std::vector<std::int32_t>{0});
    ASSERT_EQ(index->bundles[1].assets.size(), 1u);
    // The stored path loses both the root folder and the last extension: "Art/Panel.template.json"
    // becomes "Panel.template".
    EXPECT_EQ(index->bundles[1].assets[0].path, "Panel.template");
    EXPECT_EQ(index->bundles[1].assets[0].index, 1);
    // A kiln file is recorded twice: as a scene under its bare name, "Map", and as an asset under
    // "Map.kiln".
    EXPECT_EQ(index->bundles[2].scenes, std::vector<std::string>{"Map"});
    EXPECT_EQ(index->bundles[2].assets[0].path, "Map.kiln");

    // The same input gives the same files.
    auto before = list;
    // This packs over the first output. The list holds a content version for each packed file, so
    // an equal list also means that no version changed.
    Pack(R"({"roots": ["Art/"], "bundles": [
        {"name": "art.awb", "files": ["Art/Icon.png"], "copy": true},
        {"name": "ui/panel.awb", "files": ["Art/Panel.template.json"], "depends": ["art.awb"]},
        {"name": "maps.awb", "files": ["Art/Map.kiln.json"]}],
        "loose": ["Lua/Main.lua"]})");
    EXPECT_EQ(Read(statics() / "PxPkgAssets.dat"), before);
}

TEST_F(VantaPack, ReferencesAcrossBundlesAddTheDependency) {
    // The panel uses the icon from another bundle, but the manifest gives no "depends". The packer
    // adds the dependency itself and reports it as a warning, so the pack still succeeds.
    auto r = Pack(R"({"bundles": [{"name": "art.awb", "files": ["Art/Icon.png"]},
                                  {"name": "ui.awb", "files": ["Art/Panel.template.json"]}]})");
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_NE(r.warnings[0].find("now depends on 'art.awb'"), std::string::npos);
    auto* index = Index();
    ASSERT_NE(index, nullptr);
    // The added dependency has to reach two places: the index, where it is the position 0, and the
    // table inside ui.awb, where it is the name "art.awb".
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
    // These files stay in the source folder for all the cases, yet each case expects only the
    // error of the file it lists. Files that no manifest mentions must therefore not be what stops
    // a pack.
    Source("Bad/broken.png", "not a png");
    Source("Bad/Syntax.template.json", "{\"name\": ");
    Source("Bad/Ref.template.json", R"({"components": [{"type": "LoaderTestProbe", "fields": {"target": {"ref": "Nope"}}}]})");
    Source("Bad/Asset.template.json", R"({"components": [{"type": "LoaderTestProbe", "fields": {"sprite": {"asset": "Art/None.png"}}}]})");
    // Just the four-byte marker that opens an Ogg page, with no audio from which a length could be
    // read. The packer then asks the manifest for the length.
    Source("Bad/Song.ogg", "OggS");
    Source("Bad/NoShader.mat.json", R"({"floats": {"_A": 1}})");
    // 40 is a whole number, so the refusal expected below is about its range.
    Source("Bad/Layer.template.json", R"({"layer": 40})");
    struct Case {
        const char* manifest;
        const char* message;
    };
    // Each message is matched as a part of the error text. Columns count from 1: the first
    // manifest, {"bundles": with its trailing space, is 12 characters long, so the missing value
    // is reported at column 13. The sprite rectangle [4, 4, 8, 8] starts at 4 and is 8 wide, so it
    // would end at 12 in an image only 8 pixels wide. "/abs/" does end with a slash and is refused
    // because it is not relative.
    const Case cases[] = {
        {R"({"bundles": )", "manifest.json: line 1, column 13: expected a value, found the end of the file"},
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
        {R"({"bundles": [{"name": "a.awb", "files": ["Bad/Syntax.template.json"]}]})", "Bad/Syntax.template.json: line 1, column 10: expected a value"},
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
    // The cases share one fixture, and nothing removes the package folder between them. Output
    // left behind by one case would make the check below fail for the later ones as well.
    for (const Case& c : cases) {
        try {
            Pack(c.manifest);
            // Reached only when Pack returns normally. Without it, a manifest that is wrongly
            // accepted could go unnoticed by the message check.
            ADD_FAILURE() << "no error for " << c.manifest;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.manifest << " -> " << e.what();
        }
        // Checked after each case, including errors found only when a listed file is read. The
        // whole input must therefore be processed before the output folder is created.
        EXPECT_FALSE(fs::exists(statics())) << c.manifest;
    }
}

TEST_F(VantaPack, TheCommandLine) {
    fs::path exe = fs::path(VANTA_BINARY_DIR) / "bin" / "vanta-pack";
    // The tool is a separate build target, so the test is skipped, not failed, when only the tests
    // were built.
    if (!fs::exists(exe)) GTEST_SKIP() << "vanta-pack is not built";
    Write(m_Root / "ok.json", R"({"bundles": [{"name": "art.awb", "files": ["Art/Icon.png"]}]})");
    Write(m_Root / "bad.json", R"({"bundles": [{"name": "art.awb", "files": ["Art/None.png"]}]})");
    // Runs the tool through the shell, with the path in single quotes and all output discarded.
    // system() returns a wait status, not the exit code, so it has to be decoded. A tool that
    // ended through a signal gives -1, which matches none of the expected codes.
    auto run = [&](const std::string& args) {
        std::string cmd = "'" + exe.string() + "' " + args + " >/dev/null 2>&1";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    // src ends with a space and out begins with one, so the pieces can be joined around a quoted
    // manifest path.
    const std::string src = "'" + (m_Root / "src").string() + "' ";
    const std::string out = " '" + statics().string() + "'";
    // The three exit codes are distinct: 2 for a wrong command line, 1 for input that can't be
    // packed and 0 for success.
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run(src + "'" + (m_Root / "ok.json").string() + "'"), 2) << "the output folder is missing";
    // The failing manifest runs before the good one, because the next check needs an output folder
    // that has never been created.
    EXPECT_EQ(run(src + "'" + (m_Root / "bad.json").string() + "'" + out), 1);
    EXPECT_FALSE(fs::exists(statics()));
    EXPECT_EQ(run(src + "'" + (m_Root / "ok.json").string() + "'" + out), 0);
    EXPECT_TRUE(fs::exists(statics() / "art.awb"));
    EXPECT_TRUE(fs::exists(statics() / "PxPkgAssets.dat"));

    // --help is an answer, not an error, and gives every option.
    const std::string help = (m_Root / "help.txt").string();
    // Only standard output goes to the file, so help text printed to standard error would leave it
    // without the parts looked for below.
    int rc = std::system(("'" + exe.string() + "' --help >'" + help + "' 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    const std::string text = Read(help);
    for (const char* part : {"usage: vanta-pack", "--hot-update", "--base", "--schema", "--quiet", "Exit status"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    // Templates are checked against the schema file: a type the file lacks is refused.
    Source("Art/Probe.template.json", R"({"components": [{"type": "LoaderTestProbe"}]})");
    // The good run has already created the package folder, so from here on only the exit code
    // tells success from failure.
    Write(m_Root / "probe.json", R"({"bundles": [{"name": "p.awb", "files": ["Art/Probe.template.json"]}]})");
    const std::string probe = src + "'" + (m_Root / "probe.json").string() + "'" + out;
    EXPECT_EQ(run(probe), 1) << "the build's schema has no test components";
    // This process registered LoaderTestProbe in the fixture's Reset, so a schema written from its
    // registry knows the type that the tool's default schema lacks. The same manifest that was
    // refused above must now pack.
    Write(m_Root / "schema.json", pack::ComponentSchema::FromRegistry().ToJson());
    EXPECT_EQ(run(probe + " --schema '" + (m_Root / "schema.json").string() + "'"), 0);
    // A schema file that doesn't exist is an error with code 1. The tool must not fall back to its
    // default schema silently.
    EXPECT_EQ(run(probe + " --schema '" + (m_Root / "none.json").string() + "'"), 1);
}

// Manifests are strict JSON with strict keys; every error gives the line and column.
TEST_F(VantaPack, StrictManifestsNameLineAndColumn) {
    struct Case {
        const char* manifest;
        const char* message;
    };
    // The position depends on the error. An unknown key is reported where its value starts: in the
    // "file" case the key begins at column 32 but the message says 40. A duplicate key is reported
    // at the key itself, column 61, while "first given at" points to the first value, column 13.
    // Bundles are numbered from 1. The literals with \n and \t are ordinary ones, not raw, so that
    // the manifest really contains line breaks and a tab.
    const Case cases[] = {
        {R"({"bundles": [] "loose": []})", "line 1, column 16: a missing comma between members"},
        {R"({"bundles": [],})", "line 1, column 16: a comma before '}'"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Art/Icon.png",]}]})", "line 1, column 57: a comma before ']'"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Art/Icon.png" "Lua/Main.lua"]}]})", "a missing comma between elements"},
        {R"({"bundles": []} {"bundles": []})", "line 1, column 17: text after the end of the JSON value"},
        {R"({"bundles": [{"name": "a.awb", "files": ["Art/Icon.png"]}], "bundles": []})",
         "line 1, column 61: duplicate key \"bundles\" (first given at line 1, column 13)"},
        {R"({"bundles": [{"name": "a.awb", "file": ["Art/Icon.png"]}]})", "at line 1, column 40: unknown key \"file\""},
        {R"({"bundles": [], "bundle": []})", "unknown key \"bundle\""},
        {"{\n  \"bundles\": [\n    {\"name\": \"a.awb\", \"files\": [], \"cpy\": true}\n  ]\n}",
         "bundle 1 at line 3, column 43: unknown key \"cpy\""},
        {R"({"bundles": [{"name": 5, "files": []}]})", "at line 1, column 23: \"name\" must be a string"},
        {R"({"bundles": [{"name": "a.awb", "files": [{"path": "Art/Icon.png", "filtre": "Point"}]}]})",
         "unknown key \"filtre\""},
        {R"({"bundles": [{"name": "a.awb", "files": [{"path": "Art/Icon.png", "sprite": {"pivots": [0, 0]}}]}]})",
         "unknown key \"pivots\""},
        {R"({"bundles": [], "loose": [{"path": "Lua/Main.lua", "copy": 1}]})", "at line 1, column 60: \"copy\" must be true or false"},
        {R"({"bundles": [], "index": {"copy": false, "extra": 1}})", "unknown key \"extra\""},
        {R"({"bundles": [{"name": "a\u00"}]})", "a \\u escape needs four hexadecimal digits"},
        {"{\"bundles\": [{\"name\": \"a\tb\"}]}", "a control character"},
        {R"({"bundles": [], "loose": [01]})", "a number with a leading zero"},
        {R"({"bundles": [], "loose": [99999999999999999999]})", "an integer beyond the 64-bit range"},
        {R"({"bundles": tru})", "expected 'true'"},
        {"", "the file holds no JSON value"},
    };
    // A syntax or key error has to stop the pack as completely as a missing file does, so the
    // package folder is checked after each manifest here too.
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

// Templates are checked against the component types at pack time: names, fields
// and the kinds of their values, with the line and column of the offending value.
TEST_F(VantaPack, TemplatesAreCheckedAgainstTheComponentTypes) {
    struct Case {
        const char* tree;
        const char* message;
    };
    // Positions follow the same rule as in manifests: the unknown key "nam" starts at column 2 but
    // is reported at its value, column 9, and the second "name" is reported at the key, column 15.
    // 4294967296 is 2 to the power of 32, so it must be refused, not cut down to 0. List items
    // count from 0, so in ["a", 2] the wrong one is item 1.
    const Case cases[] = {
        {R"({"components": [{"type": "UIButtonScript"}]})", "line 1, column 26: unknown component type \"UIButtonScript\""},
        {R"({"transform": {"type": "RectTransfrom"}})", "line 1, column 24: unknown component type \"RectTransfrom\""},
        {R"({"transform": {"type": "Image"}})", "\"Image\" is not a transform type"},
        {R"({"components": [{"type": "Transform"}]})", "the transform goes in \"transform\""},
        {R"({"components": [{"type": "Image", "fields": {"colour": [1, 1, 1, 1]}}]})",
         "line 1, column 56: \"Image\" has no field \"colour\""},
        {R"({"components": [{"type": "Image", "fields": {"color": "red"}}]})",
         "line 1, column 55: the field is Color and takes a list of 3 or 4 numbers"},
        {R"({"components": [{"type": "Text", "fields": {"fontSize": 1.5}}]})", "the field is int and takes a 32-bit integer"},
        {R"({"components": [{"type": "Text", "fields": {"fontSize": 4294967296}}]})", "takes a 32-bit integer"},
        {R"({"components": [{"type": "Text", "fields": {"text": 5}}]})", "the field is string and takes a string"},
        {R"({"components": [{"type": "Image", "fields": {"raycastTarget": 1}}]})", "the field is bool and takes true or false"},
        {R"({"components": [{"type": "Image", "fields": {"sprite": "Art/Icon.png"}}]})", "the field is object and takes a reference"},
        {R"({"components": [{"type": "Image", "fields": {"sprite": {"asset": "Art/Icon.png", "kind": "Sprite"}}}]})",
         "unknown key \"kind\""},
        {R"({"transform": {"fields": {"localScale": [1, 1]}}})", "the field is Vector3 and takes a list of 3 numbers"},
        {R"({"nam": "x"})", "line 1, column 9: unknown key \"nam\""},
        {R"({"name": "a", "name": "b"})", "line 1, column 15: duplicate key \"name\""},
        {R"({"components": [{"type": "Image", "enabeld": true}]})", "unknown key \"enabeld\""},
        {R"({"transform": {"position": [0, 0, 0], "euler": [0, 0, 0], "rotation": [0, 0, 0, 1]}})", "not both"},
        {R"({"children": [{"components": [{"type": "Image", "fields": {"sprite": {"ref": "x", "kind": 1}}}]}]})",
         "unknown key \"kind\""},
        {R"({"components": [{"type": "LoaderTestProbe", "fields": {"labels": "a"}}]})",
         "the field is string[] and takes a list of strings"},
        {R"({"components": [{"type": "LoaderTestProbe", "fields": {"labels": ["a", 2]}}]})",
         "item 1 of the string[] field is not a string"},
        {R"({"components": [{"type": "LoaderTestProbe", "fields": {"targets": [null, "Child"]}}]})",
         "item 1 of the object[] field is not a reference or null"},
        {R"({"components": [{"type": "LoaderTestProbe", "fields": {"targets": {"ref": "."}}}]})",
         "the field is object[] and takes a list of references or nulls"},
        {R"({"components": [{"type": "LoaderTestProbe", "fields": {"targets": [{"ref": "Nope"}]}}]})",
         "'Nope' names no object of the tree"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, which lets the check below prove that the error
        // names the template at fault.
        const std::string path = "Bad/T" + std::to_string(++n) + ".template.json";
        Source(path, c.tree);
        try {
            // The first literal ends with the opening quote of the path and the last begins with
            // the closing one. The icon is packed as well, so that a case which refers to it fails
            // for the reason under test and not because the icon is in no bundle.
            Pack(R"({"bundles": [{"name": "art.awb", "files": ["Art/Icon.png"]}, {"name": "a.awb", "files": [")" + path +
                 R"("]}]})");
            ADD_FAILURE() << "no error for " << c.tree;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.tree << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(statics())) << c.tree;
    }
}

// Lists of strings and of references: packed, loaded, instantiated (references
// into the tree follow the copy), and written back out by the tree writer.
TEST_F(VantaPack, ListFieldsRoundTrip) {
    // The lists hold the values most easily lost: an empty string, text outside ASCII, null
    // references in the middle and at the end, and an empty list. "ref" values name objects of the
    // same tree. The "." on the root's component refers to the root itself.
    Source("Art/Lists.template.json", R"({"name": "Root",
      "components": [{"type": "LoaderTestProbe", "fields": {
        "labels": ["a", "", "中文"],
        "targets": [{"ref": "Child"}, null, {"ref": "."}],
        "assets": [{"asset": "Art/Icon.png"}, null]}}],
      "children": [{"name": "Child"}, {"name": "Empty", "components": [{"type": "LoaderTestProbe", "fields": {"labels": []}}]}]})");
    // Both files share a bundle, so loading this one file is enough to resolve the asset
    // reference.
    Pack(R"({"bundles": [{"name": "lists.awb", "files": ["Art/Icon.png", "Art/Lists.template.json"]}]})");
    auto* b = engine::AssetBundle::LoadFromFile((statics() / "lists.awb").string());
    ASSERT_NE(b, nullptr);
    // This manifest has no "roots", so the asset is loaded by its path from the source folder,
    // without ".json".
    auto* tmpl = b->LoadAsset<engine::SceneObject>("Art/Lists.template");
    ASSERT_NE(tmpl, nullptr);
    // The template and its copy are separate trees. The checks below compare addresses within the
    // copy, since a reference that still pointed into the template would not be null and would
    // look valid.
    engine::SceneObject* copy = engine::Engine::Instantiate(tmpl);
    auto* probe = copy->GetComponent<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->labels, (std::vector<std::string>{"a", "", "中文"}));
    // Nulls keep their places in the list: three entries go in and three come out, with the null
    // still second.
    ASSERT_EQ(probe->targets.size(), 3u);
    EXPECT_EQ(probe->targets[0].get(), copy->transform()->GetChild(0)->sceneObject()) << "the copy's child, not the template's";
    EXPECT_EQ(probe->targets[1].get(), nullptr);
    EXPECT_EQ(probe->targets[2].get(), copy);
    ASSERT_EQ(probe->assets.size(), 2u);
    EXPECT_NE(probe->assets[0].get(), nullptr);
    EXPECT_EQ(probe->assets[1].get(), nullptr);
    // The second child has a list that was given as []. It must arrive empty, without taking over
    // values from the root's component.
    EXPECT_TRUE(copy->transform()->GetChild(1)->sceneObject()->GetComponent<Probe>()->labels.empty());

    // The tree writer stores the lists; reading them back builds the same values.
    const engine::StoredTree stored = engine::CaptureTree(*copy);
    const engine::StoredTree decoded = engine::DecodeTree(engine::EncodeTree(stored), "lists");
    EXPECT_EQ(decoded, stored);
    std::vector<engine::SceneObject*> rebuilt = engine::BuildTree(decoded, nullptr, "lists");
    ASSERT_FALSE(rebuilt.empty());
    // The rebuilt root comes first in the result. Its references must point into the rebuilt tree,
    // not back to the copy that was captured.
    auto* again = rebuilt[0]->GetComponent<Probe>();
    EXPECT_EQ(again->labels, probe->labels);
    EXPECT_EQ(again->targets[0].get(), rebuilt[0]->transform()->GetChild(0)->sceneObject());
    EXPECT_EQ(again->targets[2].get(), rebuilt[0]);
}

// The schema file round-trips, and a damaged one names its line and column.
TEST_F(VantaPack, TheComponentSchemaFile) {
    // Built from the types registered in this process, which include the fixture's
    // LoaderTestProbe.
    const pack::ComponentSchema live = pack::ComponentSchema::FromRegistry();
    const pack::ComponentSchema again = pack::ComponentSchema::Parse(live.ToJson(), "schema.json");
    ASSERT_EQ(again.types().size(), live.types().size());
    const auto* image = again.Find("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->base, "MaskableGraphic");
    // IsA follows the chain of bases. The direct base of Image is MaskableGraphic, so a check for
    // Graphic or Behaviour passes only if the links further up survived the file.
    EXPECT_TRUE(again.IsA(*image, "Graphic"));
    // "enabled" is looked up on Image but comes from one of its bases, so FindField has to search
    // them too.
    ASSERT_NE(again.FindField(*image, "enabled"), nullptr) << "fields of the bases count";
    EXPECT_EQ(again.FindField(*image, "color")->kind, engine::FieldKind::Color);
    const auto* probe = again.Find("LoaderTestProbe");
    ASSERT_NE(probe, nullptr);
    // List kinds must not come back as their single-value counterparts, because templates are
    // checked against the kind.
    EXPECT_EQ(again.FindField(*probe, "labels")->kind, engine::FieldKind::StringList);
    EXPECT_EQ(again.FindField(*probe, "targets")->kind, engine::FieldKind::ObjectRefList);
    // Fields limited to some words keep them through the file.
    const pack::ComponentSchema words = pack::ComponentSchema::Parse(
        R"({"types": [{"name": "A", "fields": [{"name": "m", "kind": "string[]", "words": ["Go", "Stop"]}]}]})", "s.json");
    const pack::ComponentSchema wordsAgain = pack::ComponentSchema::Parse(words.ToJson(), "s.json");
    EXPECT_EQ(wordsAgain.FindField(*wordsAgain.Find("A"), "m")->words, (std::vector<std::string>{"Go", "Stop"}));
    EXPECT_TRUE(again.IsA(*image, "Behaviour"));
    EXPECT_NE(again.Find("LoaderTestProbe"), nullptr) << "the live registry holds what this process registered";
    // Bases must be listed in the same file, and type names must be unique. The repeated type is
    // reported at the opening brace of its second entry, column 27, and the unknown kind at its
    // value, column 59.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"types": [{"name": "A", "fields": [{"name": "x", "kind": "double"}]}]})", "line 1, column 59: unknown field kind"},
        {R"({"types": [{"name": "A", "base": "B"}]})", "the base \"B\" of \"A\" is not listed"},
        {R"({"types": [{"name": "A"}, {"name": "A"}]})", "line 1, column 27: the type \"A\" is listed twice"},
        {R"({"types": {}})", "line 1, column 1"},
        {R"({"types": [{"name": "A", "fields": [{"name": "x", "kind": "string", "words": "a"}]}]})", "\"words\" must be a list"},
    };
    for (const auto& [text, message] : bad) {
        try {
            // The result is discarded, since only the exception matters. The file name passed in
            // is just a label: the text comes from the first argument.
            pack::ComponentSchema::Parse(text, "schema.json");
            ADD_FAILURE() << text;
        } catch (const pack::PackError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << text << " -> " << e.what();
        }
    }
}

}  // namespace
}  // namespace vanta::test
