/*
 * Checks how Assets finds and reads content when no bundle index is loaded: from registered
 * resources, from files in a package's Resources folder, and as raw bytes. The fixture builds a
 * temporary tree with a persistent and a package side and points the engine's two paths at it.
 * Tests write files there, load them through Assets or engine::Resources, and compare text,
 * identity or null. The cache, the registrations and the stored asset table are global state, so
 * the fixture resets before and after each test. The two path tests work on strings alone and run
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/application.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture2d.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"

using namespace vanta;
using engine::TextAsset;
namespace fs = std::filesystem;

namespace {

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random draws in the folder name keep test processes that run at the same time out of
        // each other's files.
        m_Root = fs::temp_directory_path() / ("vanta-assets-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_Root / "persistent" / "assets");
        fs::create_directories(m_Root / "package" / "Resources");
        // Comes last because Reset builds both engine paths from m_Root.
        Reset();
    }
    void TearDown() override {
        // Engine state is reset while the files still exist, and only then is the tree removed.
        // The engine paths go on naming the deleted tree until the next SetUp replaces them.
        Reset();
        // With an error code, a file that cannot be deleted is ignored instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(m_Root, ec);
    }
    void Reset() {
        // The resets run first so that they cannot undo the three settings made after them.
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Application::set_persistentDataPath((m_Root / "persistent").string());
        engine::Application::set_packagePath((m_Root / "package").string());
    }
    // Takes a path relative to m_Root, creates the missing folders and replaces a file that is
    // already there. Binary mode keeps the bytes exact, and the temporary stream closes at the end
    // of its statement, so the file is complete when the caller loads it.
    fs::path Write(const fs::path& rel, std::string_view content) {
        fs::path p = m_Root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    // Maps a resource name into the package: "Lang/en.txt" becomes package/Resources/Lang/en.txt
    // below m_Root.
    fs::path Resource(const std::string& rel, std::string_view content) {
        return Write(fs::path("package") / "Resources" / rel, content);
    }
    static std::string Text(engine::Object* o) {
        auto* t = dynamic_cast<TextAsset*>(o);
        return t ? t->text() : "<none>";
    }
    // Keeps "no bytes" apart from an empty file, which would give an empty string.
    static std::string AsString(const std::optional<Bytes>& b) {
        return b ? std::string(b->begin(), b->end()) : "<null>";
    }

    fs::path m_Root;
};

}  // namespace

// GetAssetName rewrites the path in place and also returns the result. It keeps what follows the
// last "/VantaAssets/", then appends ".template" if the file name has no extension:
// "x/VantaAssets/UI/Login" becomes "UI/Login" and then "UI/Login.template".
TEST(AssetsPaths, GetAssetNameNormalises) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"UI/Login", "UI/Login.template"},
        {"UI/Login.template", "UI/Login.template"},
        {"Icons/a.png", "Icons/a.png"},
        {"x/VantaAssets/UI/Login", "UI/Login.template"},
        {"a/VantaAssets/b/VantaAssets/c.png", "c.png"},
        {"/VantaAssets/a.txt", "a.txt"},
        {"VantaAssets/UI/x", "VantaAssets/UI/x.template"},  // no leading separator: not the marker
        {"dir.v2/file", "dir.v2/file.template"},           // a dot in a folder is no extension
        {"file.", "file..template"},                       // a trailing dot is no extension either
        {"", ".template"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        // The bundle pointer starts as a non-null dummy, so the null check below proves that
        // GetAssetName writes it. It is never dereferenced here.
        Assets::BundleReference* bundle = reinterpret_cast<Assets::BundleReference*>(&path);
        std::string name = Assets::GetAssetName(path, bundle);
        EXPECT_EQ(path, c.expected) << c.path;
        EXPECT_EQ(name, c.expected) << c.path;
        EXPECT_EQ(bundle, nullptr) << c.path;  // no index loaded: no bundle lists anything
    }
}

// The path is cut behind the last "/Resources/", then loses its last extension:
// "Launcher.lua.bytes" keeps ".lua". Unlike the "/VantaAssets/" marker, a "/Resources/" at the
// very first character does not count.
TEST(AssetsPaths, BuiltinResourcePathCutsResourcesAndExtension) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"Art/Resources/Icons/a.png", "Icons/a"},
        {"x/Resources/y/Resources/z.txt", "z"},
        {"Resources/a.png", "Resources/a"},    // no separator before it
        {"/Resources/a.png", "/Resources/a"},  // at the first character: kept
        {"Launch/Launcher.lua.bytes", "Launch/Launcher.lua"},
        {"UI/Login.template", "UI/Login"},
        {"dir.v2/file", "dir.v2/file"},
        {"file.", "file"},
    };
    for (const Case& c : cases) EXPECT_EQ(Assets::BuiltinResourcePath(c.path), c.expected) << c.path;
}

TEST_F(AssetsTest, TextAssetsComeFromThePackageResourcesFolder) {
    Resource("Launch/Launcher.lua.bytes", "print('hi')");
    // Three bytes of UTF-8 byte order mark, then eleven of text. The letter h is no hex digit, so
    // it ends the last escape.
    Resource("Lang/en.txt", "\xEF\xBB\xBFhello=Hello");

    TextAsset* script = Assets::LoadAsset<TextAsset>("Launch/Launcher.lua.bytes");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->name(), "Launcher.lua");
    EXPECT_EQ(script->text(), "print('hi')");
    // A second load is the same object, from the cache or the registration.
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Launch/Launcher.lua.bytes"), script);
    // The engine call takes the path without its last extension, and must find the object that
    // Assets has loaded.
    EXPECT_EQ(engine::Resources::Load<TextAsset>("Launch/Launcher.lua"), script);

    struct Case {
        const char* path;
        const char* text;
    };
    const Case cases[] = {
        {"Lang/en.txt", "hello=Hello"},  // byte order mark dropped from the text
        {"Art/Resources/Lang/en.txt", "hello=Hello"},
        {"x/VantaAssets/Lang/en.txt", "hello=Hello"},
        {"Lang/en.json", "hello=Hello"},  // the resource path has no extension
    };
    // All four spellings reduce to the resource path "Lang/en": the folders up to the marker go
    // first, then the extension, whichever it is.
    for (const Case& c : cases) EXPECT_EQ(Text(Assets::LoadAsset(c.path, AssetType::Of<TextAsset>())), c.text) << c.path;
    auto* en = Assets::LoadAsset<TextAsset>("Lang/en.txt");
    ASSERT_NE(en, nullptr);
    // 3 bytes of mark and 11 of "hello=Hello" make 14.
    EXPECT_EQ(en->dataSize(), 14u);  // the bytes keep the mark
}

TEST_F(AssetsTest, MissingOrMistypedAssetsAreNullAndNotCached) {
    Resource("Data/a.txt", "a");
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Data/missing.txt"), nullptr);
    // The file exists this time; only the requested type does not fit.
    EXPECT_EQ(Assets::LoadAsset<engine::Material>("Data/a.txt"), nullptr);
    // No extension: ".template" is appended for the cache and cut again for the resources.
    EXPECT_EQ(Text(Assets::LoadAsset<TextAsset>("Data/a")), "a");
    // A file that appears later is found: a miss leaves nothing behind.
    Resource("Data/missing.txt", "late");
    EXPECT_EQ(Text(Assets::LoadAsset<TextAsset>("Data/missing.txt")), "late");
    // A file of an unknown kind is no resource.
    Resource("Data/b.weird", "b");
    // "Data/b.txt" and the file b.weird share the resource path "Data/b", so the null comes from
    // the file's kind and not from a path that fails to match.
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Data/b.txt"), nullptr);
}

TEST_F(AssetsTest, LookupOrderIsCacheThenRegisteredThenPackageFolder) {
    Resource("Lang/fr.txt", "from file");
    TextAsset* registered = TextAsset::Create("fr", std::string_view("registered"));
    engine::Resources::Add("Lang/fr", registered);
    // File and registration share one resource path here, and the registered object wins.
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Lang/fr.txt"), registered);

    // The cache answers before the resources are asked again.
    TextAsset* other = TextAsset::Create("fr", std::string_view("other"));
    // Changes the registration behind the cache's back. If the next load asked the resources
    // again, it would return the other object.
    engine::Resources::Remove("Lang/fr");
    engine::Resources::Add("Lang/fr", other);
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Lang/fr.txt"), registered);
    // Empties the cache but leaves the registration, which therefore answers the next load.
    Assets::UnloadAllAssets();
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Lang/fr.txt"), other);

    // A destroyed cached object is dropped; the file is read then.
    engine::Resources::Remove("Lang/fr");
    // Its registration is already gone, so once the cached object is destroyed the file is the
    // only source left.
    engine::Engine::DestroyImmediate(other);
    EXPECT_EQ(Text(Assets::LoadAsset<TextAsset>("Lang/fr.txt")), "from file");
}

TEST_F(AssetsTest, SeveralFilesForOnePathPickTheFirstByName) {
    Resource("Cfg/a.txt", "txt");
    Resource("Cfg/a.json", "json");
    Resource("Cfg/B.TXT", "upper");
    // The extension is cut before the lookup, so asking for a.txt does not favour that file:
    // "a.json" sorts before "a.txt" and wins.
    EXPECT_EQ(Text(Assets::LoadAsset<TextAsset>("Cfg/a.txt")), "json");
    EXPECT_EQ(Text(engine::Resources::Load<TextAsset>("Cfg/a")), "json");
    // The extension is matched without regard to case, so a .TXT file counts as text.
    EXPECT_EQ(Text(engine::Resources::Load<TextAsset>("Cfg/B")), "upper");
}

TEST_F(AssetsTest, PathsThatLeaveTheResourcesFolderAreRefused) {
    // This file really exists where two of the bad paths lead, so a null for them cannot be blamed
    // on a missing file.
    Write("package/secret.txt", "secret");
    Write("package/Resources/ok..txt", "dots");
    // In turn: a leading "..", a climb out through a folder, a ".." that would stay inside and is
    // refused all the same, a backslash, and an absolute path.
    const char* bad[] = {"../secret.txt", "Lang/../../secret.txt", "Lang/../x.txt", "a\\b.txt", "/etc/hostname"};
    std::vector<std::string> errors;
    engine::Log::Handler keep([&](engine::LogType t, const std::string& m, const std::string&) {
        if (t == engine::LogType::Error) errors.push_back(m);
    });
    engine::Log::AddHandler(keep);
    for (const char* p : bad) {
        // The loader gives null and says why; the engine call itself refuses.
        errors.clear();
        EXPECT_EQ(Assets::LoadAsset<TextAsset>(p), nullptr) << p;
        EXPECT_EQ(errors.size(), 1u) << p;
        if (!errors.empty()) {
            EXPECT_NE(errors[0].find("must be relative"), std::string::npos) << errors[0];
        }
        // The offending part survives the cut of the extension: "../secret.txt" becomes
        // "../secret", which the engine still refuses.
        EXPECT_THROW(engine::Resources::Load<TextAsset>(Assets::BuiltinResourcePath(p)), ArgumentException) << p;
    }
    // The handler writes to a local vector through a reference, so it must not stay registered
    // past this test.
    engine::Log::RemoveHandler(keep);
    // The explicit length of 7 keeps the embedded zero; without it the string would end after "a".
    std::string withNul("a\0b.txt", 7);
    EXPECT_THROW(engine::PackageResources::CheckPath(withNul), ArgumentException);
    // Dots that are not a ".." segment are ordinary names.
    EXPECT_NO_THROW(engine::PackageResources::CheckPath("..a/b.."));
    // "ok..txt" loses ".txt" and keeps one dot, hence the resource path "ok.".
    EXPECT_EQ(Text(engine::Resources::Load<TextAsset>("ok.")), "dots");
}

TEST_F(AssetsTest, NoPackageFolderMeansNoPackageResources) {
    // Written before the package path changes, so the null below is due to the path and not to a
    // missing file.
    Resource("Lang/en.txt", "x");
    engine::Application::set_packagePath("");
    EXPECT_EQ(engine::PackageResources::folder(), "");
    EXPECT_EQ(Assets::LoadAsset<TextAsset>("Lang/en.txt"), nullptr);
}

TEST_F(AssetsTest, RegisteredKindsReadOtherFiles) {
    Resource("Img/a.ktx", "KTX");
    // The kind is still unknown, so the file is skipped. The load after the registration also
    // shows that this miss was not remembered.
    EXPECT_EQ(engine::Resources::Load("Img/a"), nullptr);
    // Registered in upper case, yet it serves "a.ktx". The callback ignores the file's content and
    // builds a 1 by 1 texture, so the bytes need not be a real image.
    engine::PackageResources::RegisterKind(".KTX", [](const std::string&, const std::string& name) {
        return std::vector<engine::Object*>{engine::Texture::Create(name, 1, 1)};
    });
    auto* tex = Assets::LoadAsset<engine::Texture>("Img/a.ktx");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->name(), "a");
    EXPECT_THROW(engine::PackageResources::RegisterKind("ktx", nullptr), ArgumentException);
}

// Built-in images load as the Sprite and the Texture2D that bundles give for a PNG.
TEST_F(AssetsTest, BuiltinPngsLoadAsSpriteAndTexture) {
    // 3 by 2 pixels make 6. They all have one colour, so the GetPixel check does not depend on the
    // row order.
    std::vector<Color32> px(6, Color32(10, 20, 30, 255));
    auto png = engine::EncodePNG(3, 2, px);
    // Built from iterators because PNG data contains zero bytes, which would end a C string early.
    Resource("Img/icon.png", std::string(png.begin(), png.end()));
    auto* sprite = Assets::LoadAsset<engine::Sprite>("Img/icon.png");
    ASSERT_NE(sprite, nullptr);
    auto* tex = Assets::LoadAsset<engine::Texture2D>("Img/icon.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(sprite->texture(), tex) << "read once: the sprite covers the texture";
    EXPECT_EQ(sprite->rect().width, 3);
    EXPECT_EQ(tex->height(), 2);
    EXPECT_EQ(tex->GetPixel(1, 1), Color32(10, 20, 30, 255));
    EXPECT_EQ(tex->name(), "icon");

    // A damaged image is a missing asset with an error, not an exception.
    Resource("Img/bad.png", "not a png");
    int errors = 0;
    engine::Log::Handler count([&](engine::LogType t, const std::string&, const std::string&) {
        errors += t == engine::LogType::Error;
    });
    engine::Log::AddHandler(count);
    EXPECT_EQ(Assets::LoadAsset<engine::Sprite>("Img/bad.png"), nullptr);
    // Removed before the local counter that it refers to goes out of scope.
    engine::Log::RemoveHandler(count);
    EXPECT_EQ(errors, 1);
}

// An entry maps a name to a stored path and a flag. True places the path below persistent/assets,
// false below package/StaticAssets, where the paths start with a slash that must not be doubled.
TEST_F(AssetsTest, StoredAssetTable) {
    Assets::AddStoredAsset("ui/login.awb", "ui/login-12.awb", true);
    Assets::AddStoredAsset("VantaAssetIndex.awb", "/VantaAssetIndex.awb", false);
    EXPECT_THROW(Assets::AddStoredAsset("ui/login.awb", "other", true), ArgumentException);
    ASSERT_NE(Assets::FindStoredAsset("ui/login.awb"), nullptr);
    EXPECT_EQ(Assets::FindStoredAsset("ui/login.awb")->path, "ui/login-12.awb");  // the first entry stays
    EXPECT_EQ(Assets::FindStoredAsset("missing.awb"), nullptr);
    EXPECT_EQ(Assets::GetAssetPath(*Assets::FindStoredAsset("ui/login.awb")),
              (m_Root / "persistent" / "assets" / "ui" / "login-12.awb").string());
    EXPECT_EQ(Assets::GetAssetPath(*Assets::FindStoredAsset("VantaAssetIndex.awb")),
              (m_Root / "package" / "StaticAssets" / "VantaAssetIndex.awb").string());
    // Two, because the refused duplicate added nothing.
    EXPECT_EQ(Assets::storedAssets().size(), 2u);
    Assets::ClearStoredAssets();
    EXPECT_TRUE(Assets::storedAssets().empty());
}

// A path below assetsPath is looked up in the stored asset table by the rest of its name, and the
// entry decides which file is read; without an entry the result is null even if the file exists. A
// path elsewhere is read straight from disk.
TEST_F(AssetsTest, LoadBytesReadsListedAssetsAndPlainFiles) {
    const std::string assets = game::VantaHelper::assetsPath();
    Write("persistent/assets/Lua/Launch/Launcher.lua", "listed");
    Write("persistent/assets/Lua/Unlisted.lua", "unlisted");
    Write("package/StaticAssets/Lua/InPackage.lua", "packaged");
    // "assetsX" begins with the same characters as the assets folder, so a bare prefix comparison
    // would wrongly treat this file as an unlisted asset.
    Write("persistent/assetsX/f.txt", "sibling");
    Write("elsewhere/f.txt", "plain");
    Assets::AddStoredAsset("Lua/Launch/Launcher.lua", "Lua/Launch/Launcher.lua", true);
    // Asked for below the persistent folder but read from package/StaticAssets, because the flag
    // is false.
    Assets::AddStoredAsset("Lua/InPackage.lua", "/Lua/InPackage.lua", false);
    Assets::AddStoredAsset("Lua/Gone.lua", "Lua/Gone.lua", true);

    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {assets + "/Lua/Launch/Launcher.lua", "listed"},
        {assets + "/Lua/InPackage.lua", "packaged"},  // listed as a package file
        {assets + "/Lua/Unlisted.lua", "<null>"},     // on disk but not listed
        {assets + "/Lua/Gone.lua", "<null>"},         // listed but missing
        {assets + "/", "<null>"},
        {assets, "<null>"},                                        // the folder itself
        {(m_Root / "persistent/assetsX/f.txt").string(), "sibling"},  // not below assetsPath
        {(m_Root / "elsewhere/f.txt").string(), "plain"},
        {(m_Root / "elsewhere/missing.txt").string(), "<null>"},
        {(m_Root / "elsewhere").string(), "<null>"},
        {"", "<null>"},
    };
    for (const Case& c : cases) EXPECT_EQ(AsString(Assets::LoadBytes(c.path)), c.expected) << c.path;
}

TEST_F(AssetsTest, LoadBytesGoesThroughTheFileReader) {
    Write("elsewhere/f.txt", "plain");
    std::vector<std::string> asked;
    Assets::SetFileReader([&](const std::string& p) -> std::optional<Bytes> {
        asked.push_back(p);
        return Bytes{'r'};
    });
    EXPECT_EQ(AsString(Assets::LoadBytes((m_Root / "elsewhere/f.txt").string())), "r");
    // The reader would return "r" for any path, so the null shows that a missing file is turned
    // away before the reader is asked. The recorded paths confirm it.
    EXPECT_EQ(AsString(Assets::LoadBytes((m_Root / "elsewhere/none.txt").string())), "<null>");
    EXPECT_EQ(asked, std::vector<std::string>{(m_Root / "elsewhere/f.txt").string()});
    // Null brings back the plain file read, and lets go of a lambda that refers to a local vector.
    Assets::SetFileReader(nullptr);
    EXPECT_EQ(AsString(Assets::LoadBytes((m_Root / "elsewhere/f.txt").string())), "plain");
}

// Covers three dead states: no reference at all, a reference without a target, and one whose
// target was destroyed. The test never clears the target itself, so the last answer follows from
// the destruction.
TEST_F(AssetsTest, IsAliveFollowsTheTarget) {
    EXPECT_FALSE(Assets::IsAlive(nullptr));
    Assets::WeakRef ref;
    EXPECT_FALSE(Assets::IsAlive(&ref));
    TextAsset* t = TextAsset::Create("t", std::string_view("x"));
    ref.target = t;
    EXPECT_TRUE(Assets::IsAlive(&ref));
    engine::Engine::DestroyImmediate(t);
    EXPECT_FALSE(Assets::IsAlive(&ref));
}
