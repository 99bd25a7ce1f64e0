// Assets.Initialize: the stored-asset table from the three locations and the
// asset index, on packages written by vanta-pack.
#include "pack_fixture.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/assets/text_asset.h"

namespace vanta::test {
namespace {

using Location = Assets::ResourceLocation;

// Icon.png lies under the second root and Plain.png under none, which gives the two different
// directory numbers. ui/login.awb depends on shared.awb because the template's sprite is packed
// there. "copy" becomes the flag 1 in the packaged list.
constexpr std::string_view kManifest = R"({
  "roots": ["VantaAssets/", "Assets/Res/"],
  "bundles": [
    {"name": "shared.awb", "files": ["Assets/Res/UI/Icon.png", "Icons/Plain.png"]},
    {"name": "ui/login.awb", "copy": true, "depends": ["shared.awb"],
     "files": ["VantaAssets/UI/Login.template.json", "VantaAssets/UI/Notes.txt"]}
  ],
  "loose": ["Lua/Main.lua", {"path": "Lua/Copied.lua", "copy": true}]
})";

// Tests either pack real sources with kManifest or write the packaged list by hand through
// WriteList, and then call Initialize and look at the tables it filled.
class AssetIndex : public PackedWorld {
protected:
    // The title ends up as the probe's label. Calling this again with another title changes the
    // template alone, which the hot-update test relies on.
    void Sources(std::string_view title = "Hello") {
        SourcePng("Assets/Res/UI/Icon.png");
        SourcePng("Icons/Plain.png");
        Source("VantaAssets/UI/Login.template.json",
               std::string(R"({"components": [{"type": "LoaderTestProbe", "fields": {"label": ")") + std::string(title) +
                   R"(", "sprite": {"asset": "Assets/Res/UI/Icon.png"}}}]})");
        Source("VantaAssets/UI/Notes.txt", "notes");
        Source("Lua/Main.lua", "return 1");
        Source("Lua/Copied.lua", "return 2");
    }
    // Throwing turns a missing entry into a test failure that gives its name, where a null pointer
    // would crash the whole run.
    const Assets::StoredAsset& Entry(std::string_view name) {
        const Assets::StoredAsset* e = Assets::FindStoredAsset(name);
        if (!e) throw std::runtime_error("no entry " + std::string(name));
        return *e;
    }
    // Replaces the packaged list. A record is name, version and copy flag, separated by commas, as
    // in "ui/login.awb,12,1".
    void WriteList(std::string_view text) { Write(statics() / "PxPkgAssets.dat", text); }
};

TEST_F(AssetIndex, LocalCopiesFlaggedFilesAndReadsTheIndex) {
    Sources();
    Pack(kManifest);
    const std::string v = VersionOf("ui/login.awb");
    ASSERT_EQ(v.size(), 16u);
    Assets::Initialize(Location::Local);

    // The version goes between stem and extension, so a new version gets a new file name and never
    // overwrites the old copy.
    EXPECT_EQ(Entry("ui/login.awb").path, "ui/login-" + v + ".awb");
    EXPECT_TRUE(Entry("ui/login.awb").underAssetsPath);
    EXPECT_EQ(Read(assetsDir() / ("ui/login-" + v + ".awb")), Read(statics() / "ui/login.awb"));
    // A leading slash marks a path inside the package, so "/shared.awb" is read from there. A path
    // without one, as for ui/login.awb, lies under the asset folder.
    EXPECT_EQ(Entry("shared.awb").path, "/shared.awb");
    EXPECT_FALSE(Entry("shared.awb").underAssetsPath);
    EXPECT_EQ(Entry("VantaAssetIndex.awb").path, "/VantaAssetIndex.awb");
    EXPECT_EQ(Assets::GetAssetPath(Entry("Lua/Main.lua")), (statics() / "Lua/Main.lua").string());
    EXPECT_TRUE(fs::exists(assetsDir() / ("Lua/Copied-" + VersionOf("Lua/Copied.lua") + ".lua")));
    EXPECT_FALSE(fs::exists(assetsDir() / "shared.awb")) << "flag 0 files are read in place";
    // The cached list is an exact copy of the packaged one. The next start compares versions
    // against it to decide what to copy.
    EXPECT_EQ(Read(assetsDir() / "CacheLocalIndex"), Read(statics() / "PxPkgAssets.dat"));

    // The index: bundles in order, directory numbers, dependencies.
    ASSERT_EQ(Assets::bundleReferences().size(), 2u);
    EXPECT_EQ(Assets::bundleReferences()[0]->name(), "shared.awb");
    // Only ui/login.awb depends on this bundle, hence 1. In the other direction `depends` holds
    // positions in the bundle list, where 0 is shared.awb.
    EXPECT_EQ(Assets::bundleReferences()[0]->bundle().dependents, 1);
    EXPECT_EQ(Assets::bundleReferences()[1]->bundle().depends, std::vector<std::int32_t>{0});
    EXPECT_EQ(Assets::directories(), (std::vector<std::string>{"VantaAssets/", "Assets/Res/"}));
    // The pair is the directory number and the bundle's position. Numbers count the roots from 1:
    // VantaAssets/ is 1, Assets/Res/ is 2, and 0 means no root matched and the full path is the
    // key. The template's key loses ".json", while ".png" stays.
    EXPECT_EQ(*Assets::FindManifestAsset("UI/Login.template"), std::make_pair(1, 1));
    EXPECT_EQ(*Assets::FindManifestAsset("UI/Icon.png"), std::make_pair(2, 0));
    EXPECT_EQ(*Assets::FindManifestAsset("Icons/Plain.png"), std::make_pair(0, 0));
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty()) << "the index bundle is unloaded again";

    // The scripts' bytes come through the table.
    auto main = Assets::LoadBytes(game::VantaHelper::assetsPath() + "/Lua/Main.lua");
    ASSERT_TRUE(main);
    EXPECT_EQ(std::string(main->begin(), main->end()), "return 1");
}

// The worked records: copy, no copy on the next start, version change.
TEST_F(AssetIndex, TheCacheListDecidesWhatIsCopiedAgain) {
    Sources();
    Pack(kManifest);
    // Keeps the bundle's content to compare copies with. The file itself is then moved aside, and
    // every step puts a fresh one into the package.
    const std::string bundle = Read(statics() / "ui/login.awb");
    fs::rename(statics() / "ui/login.awb", m_Root / "login.awb");
    struct Step {
        const char* version;
        bool copiedNow;  // the file under assetsPath is (re)written
        const char* gone;  // a previous copy that must be deleted
    };
    // The steps share the asset folder. With nothing cached, 12 is copied. The same 12 again is
    // left alone. 13 differs from the cached 12, so it is copied to a new name and login-12.awb is
    // deleted.
    const Step steps[] = {{"12", true, nullptr}, {"12", false, nullptr}, {"13", true, "ui/login-12.awb"}};
    for (const Step& s : steps) {
        fs::copy_file(m_Root / "login.awb", statics() / "ui/login.awb", fs::copy_options::overwrite_existing);
        WriteList(std::string("ui/login.awb,") + s.version + ",1\nVantaAssetIndex.awb,3,0");
        fs::path copy = assetsDir() / ("ui/login-" + std::string(s.version) + ".awb");
        // In the second step the earlier copy is overwritten with a marker. If Initialize copied
        // the file again the bundle would be back, and if it skipped it the marker is still there.
        // In the other steps the file does not exist yet.
        if (fs::exists(copy)) Write(copy, "marker");
        Assets::Initialize(Location::Local);
        EXPECT_EQ(Entry("ui/login.awb").path, "ui/login-" + std::string(s.version) + ".awb") << s.version;
        // Compares two truth values: the content must equal the bundle exactly when the row
        // expects a copy, so an unwanted copy fails as well as a missing one.
        EXPECT_EQ(Read(copy) == bundle, s.copiedNow) << s.version;
        if (s.gone) {
            EXPECT_FALSE(fs::exists(assetsDir() / s.gone)) << s.version;
        }
        EXPECT_EQ(Read(assetsDir() / "CacheLocalIndex"), Read(statics() / "PxPkgAssets.dat"));
        EXPECT_EQ(Entry("VantaAssetIndex.awb").path, "/VantaAssetIndex.awb");
        EXPECT_EQ(Assets::bundleReferences().size(), 2u) << "the index is read in place from the package";
    }
}

TEST_F(AssetIndex, RecordErrorsNameTheLineAndKeepEarlierRecords) {
    fs::create_directories(assetsDir());
    Write(statics() / "ok.awb", "x");
    struct Case {
        const char* list;
        const char* message;
        // Null means that the row does not check the table after the error.
        const char* kept;  // an earlier record that stays in the table
    };
    // Blank lines are records here: "ok.awb,1,0\n" ends with an empty second line, which is
    // reported as an error. In the last row the name is fine but the version is not: put into the
    // file name it gives ok-1/../../../escape.awb, which leaves the asset folder.
    const Case cases[] = {
        {"a.awb,1", "PxPkgAssets.dat line 1: the record has 2 fields, 3 are needed", nullptr},
        {"ok.awb,1,0\n\nb.awb,1,0", "PxPkgAssets.dat line 2: the record has 1 field", "ok.awb"},
        {"ok.awb,1,0\n", "PxPkgAssets.dat line 2", "ok.awb"},
        {"ok.awb,1,0\nok.awb,2,0", "line 2: 'ok.awb' is listed twice", nullptr},
        {"ok.awb,1,0\n../escape.awb,1,1", "line 2: '../escape.awb' is not a name inside the asset folder", "ok.awb"},
        {"/etc/escape.awb,1,1", "line 1: '/etc/escape.awb'", nullptr},
        {"dir\\escape.awb,1,1", "line 1", nullptr},
        {"a/../../escape.awb,1,0", "line 1", nullptr},
        {"ok.awb,1/../../../escape,1", "would be written outside the asset folder", nullptr},
    };
    for (const Case& c : cases) {
        WriteList(c.list);
        try {
            Assets::Initialize(Location::Local);
            ADD_FAILURE() << "no error for " << c.list;
        } catch (const FormatException& e) {
            // Only a part of the message is compared, so a row can check as much or as little of
            // the text as it gives.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.list << " -> " << e.what();
        }
        if (c.kept) {
            EXPECT_NE(Assets::FindStoredAsset(c.kept), nullptr) << c.list;
        }
        // Neither folder may have received a file under the name that the rows with ../ try to
        // create, even though the error was reported.
        EXPECT_FALSE(fs::exists(persistent() / "escape.awb")) << c.list;
        EXPECT_FALSE(fs::exists(m_Root / "escape.awb")) << c.list;
        // Caching a failed list would make the next start believe that its files had already been
        // copied.
        EXPECT_FALSE(fs::exists(assetsDir() / "CacheLocalIndex")) << c.list << ": a failed list is not cached";
    }
    // A list without records, or none at all: an empty table, no error.
    WriteList("");
    // Unlike a list that ends with a line break, a completely empty one has no record to complain
    // about.
    EXPECT_NO_THROW(Assets::Initialize(Location::Local));
    fs::remove(statics() / "PxPkgAssets.dat");
    EXPECT_NO_THROW(Assets::Initialize(Location::Local));
    // The rows above left entries in the table, so this also shows that Initialize clears it when
    // there is no list.
    EXPECT_TRUE(Assets::storedAssets().empty());
    EXPECT_TRUE(Assets::bundleReferences().empty());
}

TEST_F(AssetIndex, TheCacheListCannotDeleteOrWriteOutsideTheAssetFolder) {
    Write(statics() / "ui/login.awb", "bundle");
    fs::path victim = Write(m_Root / "victim.awb", "keep me");
    // A cached version that points the deletion outside.
    Write(assetsDir() / "CacheLocalIndex", "ui/login.awb,/../../../victim");
    // Version 13 differs from the cached one, so the old copy is due for deletion. Its name would
    // be built as ui/login-/../../../victim.awb, and three steps up lead out of the asset folder.
    WriteList("ui/login.awb,13,1");
    EXPECT_THROW(Assets::Initialize(Location::Local), FormatException);
    EXPECT_EQ(Read(victim), "keep me");
    // The same start with a cache record that has no version at all: it is refused and not treated
    // as a file that was never copied.
    Write(assetsDir() / "CacheLocalIndex", "ui/login.awb");
    EXPECT_THROW(Assets::Initialize(Location::Local), FormatException) << "a cache record needs two fields";

    // A folder of the asset directory that is a link to elsewhere.
    fs::remove(assetsDir() / "CacheLocalIndex");
    fs::create_directories(m_Root / "outside");
    // The target ui/login-13.awb has nothing suspicious in its text. Only resolving the link shows
    // that the file would end up in another folder, so a check of the name alone is not enough.
    fs::create_directory_symlink(m_Root / "outside", assetsDir() / "ui");
    EXPECT_THROW(Assets::Initialize(Location::Local), FormatException);
    // The exception does not prove that nothing was written before it, so the folder is checked
    // too.
    EXPECT_TRUE(fs::is_empty(m_Root / "outside"));
}

TEST_F(AssetIndex, UpdateListsMapNamesInAndOutOfThePackage) {
    struct Case {
        Location location;
        const char* file;
    };
    // Both update locations use the same format and differ only in the name of the list file. A
    // line is name, tab and path, and the leading slash again selects the package over the asset
    // folder.
    for (const Case& c : {Case{Location::HotUpdate, native::kHotUpdateListName}, Case{Location::PkgUpdate, native::kPkgUpdateListName}}) {
        Write(persistent() / c.file, "a.awb\t/a.awb\nb.awb\tupd/b-2.awb\n");
        Assets::Initialize(c.location);
        EXPECT_EQ(Assets::GetAssetPath(Entry("a.awb")), (statics() / "a.awb").string());
        EXPECT_EQ(Assets::GetAssetPath(Entry("b.awb")), (assetsDir() / "upd/b-2.awb").string());
        EXPECT_EQ(Assets::storedAssets().size(), 2u);
        // With the list gone, a second Initialize must end with an empty table: it rebuilds the
        // entries and does not add to those of the first call.
        fs::remove(persistent() / c.file);
        Assets::Initialize(c.location);
        EXPECT_TRUE(Assets::storedAssets().empty()) << "no list: nothing updated";
    }
}

// A bad line in an update list is a FormatException naming the file and the
// line in it (comments and blank lines count).
TEST_F(AssetIndex, UpdateListErrorsNameTheFileAndLine) {
    struct Case {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"a.awb\t/../../etc/passwd\n", "line 1: the path must stay inside"},
        {"# comment\n\na.awb\t/a.awb\n/abs.awb\tx.awb\n", "line 4: the name must be a relative path"},
        {"a.awb\t/a.awb\nno tab here\n", "line 2: expected <name><TAB><path>"},
        {"a.awb\t/a.awb\n# c\nb/../../c.awb\tc.awb\n", "line 3"},
        {"# comment\na.awb\t/a.awb\n\nb.awb\tb.awb\na.awb\tc.awb\n", "line 5: 'a.awb' is listed twice"},
    };
    for (Location location : {Location::HotUpdate, Location::PkgUpdate}) {
        const char* file = location == Location::HotUpdate ? native::kHotUpdateListName : native::kPkgUpdateListName;
        for (const Case& c : cases) {
            Write(persistent() / file, c.list);
            try {
                Assets::Initialize(location);
                ADD_FAILURE() << "no error for " << c.list;
            } catch (const FormatException& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(c.message), std::string::npos) << c.list << " -> " << what;
                // The file name must appear as well, since the two locations report the same kinds
                // of error for different files.
                EXPECT_NE(what.find(file), std::string::npos) << what;
            }
        }
        fs::remove(persistent() / file);
    }
}

// A cache list error names the cache list's own line, not the packaged list's.
TEST_F(AssetIndex, CacheListErrorsNameTheCacheLine) {
    Write(statics() / "ui/login.awb", "bundle");
    Write(statics() / "ui/other.awb", "bundle");
    Write(assetsDir() / "CacheLocalIndex", "a.awb,1\nb.awb,2\nui/login.awb,/../../../victim");
    WriteList("ui/other.awb,1,0\nui/login.awb,13,1");
    try {
        Assets::Initialize(Location::Local);
        ADD_FAILURE() << "no error";
    } catch (const FormatException& e) {
        EXPECT_NE(std::string(e.what()).find("CacheLocalIndex line 3"), std::string::npos) << e.what();
    }
}

// vanta-pack's hot-update set: changed files at versioned names under the asset
// folder, unchanged ones read from the package.
TEST_F(AssetIndex, AHotUpdateSetServesTheChangedBundle) {
    Sources("Old");
    Pack(kManifest);
    // The list of the old build is saved before the next Pack writes a new one. It is the base
    // against which the update finds the changed files.
    Write(m_Root / "base.dat", Read(statics() / "PxPkgAssets.dat"));
    // The next build changes the template only; the update goes to the device.
    fs::path update = m_Root / "update";
    Sources("New");
    fs::path shipped = m_Root / "shipped";
    // Pack writes into statics(), so the old package is set aside here and put back after the new
    // build.
    fs::copy(statics(), shipped, fs::copy_options::recursive);
    Pack(kManifest, update.string(), (m_Root / "base.dat").string());
    // The folder is removed first because fs::copy reports an error for files that already exist,
    // and because files of the new build must not stay in the package.
    fs::remove_all(statics());
    fs::copy(shipped, statics(), fs::copy_options::recursive);  // the installed package stays the old one
    fs::create_directories(assetsDir());
    // Puts the update where a device would have it: the changed files under the asset folder, and
    // the list that names them in the persistent folder.
    fs::copy(update / "assets", assetsDir(), fs::copy_options::recursive);
    fs::copy_file(update / native::kHotUpdateListName, persistent() / native::kHotUpdateListName);

    Assets::Initialize(Location::HotUpdate);
    EXPECT_EQ(Entry("shared.awb").path, "/shared.awb") << "unchanged: in the package";
    EXPECT_TRUE(Entry("ui/login.awb").underAssetsPath);
    EXPECT_EQ(Entry("VantaAssetIndex.awb").path, "/VantaAssetIndex.awb") << "the index itself did not change";
    auto* tmpl = Assets::LoadAsset<engine::SceneObject>("UI/Login");
    ASSERT_NE(tmpl, nullptr);
    // The label shows which build was read: "Old" would mean that the packaged bundle was still
    // being used.
    EXPECT_EQ(tmpl->GetComponent<Probe>()->label, "New");
    EXPECT_NE(tmpl->GetComponent<Probe>()->sprite.get(), nullptr) << "the sprite comes from the packaged shared bundle";
}

TEST_F(AssetIndex, DirectoryNumbersNameTheObjectInsideItsBundle) {
    Sources();
    Pack(kManifest);
    Assets::Initialize(Location::Local);
    struct Case {
        const char* path;
        const char* normalised;
        const char* name;
        const char* bundle;
    };
    // "UI/Login" gets ".template" and is found under directory 1, so VantaAssets/ is put in front.
    // In the second row everything up to and including the root is cut first. Plain.png has
    // directory 0 and gets no prefix. The missing file keeps its path and has no bundle.
    const Case cases[] = {
        {"UI/Login", "UI/Login.template", "VantaAssets/UI/Login.template", "ui/login.awb"},
        {"x/VantaAssets/UI/Login", "UI/Login.template", "VantaAssets/UI/Login.template", "ui/login.awb"},
        {"UI/Icon.png", "UI/Icon.png", "Assets/Res/UI/Icon.png", "shared.awb"},
        {"Icons/Plain.png", "Icons/Plain.png", "Icons/Plain.png", "shared.awb"},
        {"UI/Missing.png", "UI/Missing.png", "UI/Missing.png", nullptr},
    };
    for (const Case& c : cases) {
        // GetAssetName changes the path to its normalised form in place, so it needs a copy that
        // can be modified. The bundle comes back through the second argument.
        std::string path = c.path;
        Assets::BundleReference* b = nullptr;
        EXPECT_EQ(Assets::GetAssetName(path, b), c.name) << c.path;
        EXPECT_EQ(path, c.normalised) << c.path;
        EXPECT_EQ(b ? b->name() : std::string(), c.bundle ? c.bundle : "") << c.path;
    }
}

TEST_F(AssetIndex, AMissingIndexLeavesOnlyBuiltInResources) {
    // The list is valid but has no entry for the index bundle, so no bundle or directory is known
    // and Initialize still succeeds.
    WriteList("a.awb,1,0");
    Assets::Initialize(Location::Local);
    EXPECT_TRUE(Assets::bundleReferences().empty());
    // A damaged index bundle: logged by the bundle reader, the tables stay empty.
    Write(statics() / "VantaAssetIndex.awb", "not a bundle");
    // This time the index is listed, so Initialize tries to open the damaged file. It must log the
    // error and return normally instead of throwing.
    WriteList("VantaAssetIndex.awb,1,0");
    Assets::Initialize(Location::Local);
    EXPECT_TRUE(Assets::bundleReferences().empty());
    EXPECT_TRUE(Logged(engine::LogType::Error, "VantaAssetIndex.awb"));
}

}  // namespace
}  // namespace vanta::test
