// Assets::Initialize: the stored-asset table from one of three locations, and the
// asset index read from "VantaAssetIndex.awb".
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/services/log.h"
#include "platform/native/native_library.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/list/asset_list.h"
#include "vanta/assets/assets.h"
#include "vanta/assets/assets_internal.h"

namespace vanta {

using namespace assets_internal;
namespace fs = std::filesystem;

namespace {

// No value means the path is not a regular file, or could not be opened or read; an empty file
// gives an empty string instead. InitializeLocal treats no value as nothing copied before, so a
// first run needs no cache list.
std::optional<std::string> ReadTextFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

// Drops a UTF-8 byte order mark, which would otherwise become part of the first record's name.
// substr clamps its length, so a text shorter than three bytes passes unchanged.
std::string_view StripBom(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

[[noreturn]] void Refuse(std::string_view what, std::size_t line, const std::string& name, const char* why) {
    throw FormatException(std::string(what) + " line " + std::to_string(line) + ": '" + name + "' " + why + ".");
}

}  // namespace

// Fills the stored-asset table from an update list. Each record is checked in full before it is
// added, and the first bad one throws, so records ahead of it are already in the table by then.
void Assets::InitializeUpdateList(ResourceLocation location) {
    const bool hot = location == ResourceLocation::HotUpdate;
    const char* file = hot ? native::kHotUpdateListName : native::kPkgUpdateListName;
    // A bad line throws FormatException naming the file and its line.
    std::optional<std::vector<native::UpdateListEntry>> list = native::ReadUpdateList(file);
    if (!list) return;  // no list: nothing is updated
    for (const native::UpdateListEntry& e : *list) {
        if (!IsContainedAssetPath(e.name)) Refuse(file, e.line, e.name, "is not a name inside the asset folder");
        // A leading slash clears the flag and is dropped for the check only: "/a/b.awb" is checked
        // as "a/b.awb" but stored as written. An empty path keeps the flag set and is then
        // refused, because IsContainedAssetPath rejects an empty string.
        bool under = e.path.empty() || e.path.front() != '/';
        std::string_view rel = under ? std::string_view(e.path) : std::string_view(e.path).substr(1);
        if (!IsContainedAssetPath(rel)) Refuse(file, e.line, e.path, "would leave its folder");
        // Initialize empties the table beforehand, so a hit here means the name came earlier in
        // this list.
        if (FindStoredAsset(e.name)) Refuse(file, e.line, e.name, "is listed twice (duplicate key)");
        AddStoredAsset(e.name, e.path, under);
    }
}

// Compares the packaged list with the list kept from the last run and copies into the asset folder
// only what is new or has another version. The packaged list replaces the cache list after the
// last record, so a throw on the way leaves the old cache list in place.
void Assets::InitializeLocal() {
    const std::string assets = game::VantaHelper::assetsPath();
    const std::string statics = game::VantaHelper::staticAssetsPath();
    const std::string indexPath = game::VantaHelper::staticAssetsIndexPath();
    const std::string cachePath = assets + std::string(kCacheListName);

    // 1. The versions copied last time.
    struct Cached {
        std::string version;
        std::size_t line;  // in the cache list, for its messages
    };
    // Keyed by the plain asset name, without the version, so that a changed version still finds
    // its predecessor.
    std::unordered_map<std::string, Cached> cached;
    if (auto text = ReadTextFile(cachePath)) {
        // The cache list is a copy of the packaged one, but only name and version matter here;
        // further fields are accepted and ignored.
        ForEachAssetRecord(StripBom(*text), 2, "CacheLocalIndex", [&](const AssetListRecord& r) {
            if (!IsContainedAssetPath(r.fields[0]))
                Refuse("CacheLocalIndex", r.line, r.fields[0], "is not a name inside the asset folder");
            cached.emplace(r.fields[0], Cached{r.fields[1], r.line});
        });
    }

    // 2. The packaged list, read from the package through the native library.
    std::optional<Bytes> bytes = native::GetFileData(indexPath, 0);
    // Without a packaged list the table stays empty and the cache list is left as it was.
    if (!bytes) return;
    std::string text(bytes->begin(), bytes->end());
    const std::string what(kPackagedListName);
    ForEachAssetRecord(StripBom(text), 3, what, [&](const AssetListRecord& r) {
        const std::string& name = r.fields[0];
        const std::string& version = r.fields[1];
        if (!IsContainedAssetPath(name)) Refuse(what, r.line, name, "is not a name inside the asset folder");
        if (FindStoredAsset(name)) Refuse(what, r.line, name, "is listed twice (duplicate key)");
        // A third field of "0" leaves the asset in the package: "ui/a.awb" is stored as
        // "/ui/a.awb" with the flag off, and nothing is copied.
        if (r.fields[2] == "0") {
            AddStoredAsset(name, "/" + name, false);
            return;
        }
        // For "ui/a.awb" with version "7" this gives "ui/a-7.awb". The version field has not been
        // checked by itself and could hold slashes, so the combined name is checked before it
        // serves as a write target.
        std::string versioned = VersionedName(name, version);
        if (!ResolvesInside(assets, versioned))
            Refuse(what, r.line, versioned, "would be written outside the asset folder");
        auto prev = cached.find(name);
        std::string previous;
        if (prev != cached.end()) {
            if (prev->second.version == version) {
                AddStoredAsset(name, versioned, true);
                return;  // the copy is there already
            }
            // The old version comes from the cache list, so the name built from it gets the same
            // check before it serves as a delete target.
            previous = VersionedName(name, prev->second.version);
            if (!ResolvesInside(assets, previous))
                Refuse("CacheLocalIndex", prev->second.line, previous, "would be deleted outside the asset folder");
        }
        AddStoredAsset(name, versioned, true);
        std::error_code ec;
        // An error while removing the old copy is ignored; the new version has another file name,
        // so both can exist side by side.
        if (!previous.empty() && fs::exists(assets + "/" + previous, ec)) fs::remove(assets + "/" + previous, ec);
        // Names may contain folders, which have to exist before the copy.
        fs::path dest = fs::path(assets) / versioned;
        if (dest.has_parent_path() && !fs::is_directory(dest.parent_path(), ec)) fs::create_directories(dest.parent_path(), ec);
        // As on a device, a failed copy is not detected here; the bundle load reports it.
        luaX_copyFile((statics + "/" + name).c_str(), dest.string().c_str(), 1);
    });
    // 3. Remember what was copied.
    luaX_copyFile(indexPath.c_str(), cachePath.c_str(), 0);
}

// Returns quietly if the index is not in the table or its bundle does not load; the manifest state
// then stays empty, as Initialize left it.
void Assets::ReadIndex() {
    State& s = S();
    const StoredAsset* entry = FindStoredAsset(kIndexName);
    if (!entry) return;
    engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(GetAssetPath(*entry));
    if (!bundle) return;
    auto* index = bundle->LoadAsset<engine::AssetsManifest>(kIndexName);
    if (index) {
        s.m_ManifestBundles.clear();
        s.m_ManifestBundles.resize(index->bundles.size());
        // The position i is stored with each asset path, so m_ManifestBundles must keep the
        // manifest's order.
        for (std::size_t i = 0; i < index->bundles.size(); ++i) {
            const auto& b = index->bundles[i];
            s.m_ManifestBundles[i] = std::make_unique<BundleReference>(b);
            // A later bundle listing the same path wins.
            for (const auto& a : b.assets) s.m_ManifestAssets[a.path] = {a.index, static_cast<std::int32_t>(i)};
        }
        s.m_ManifestAssetDirectories = index->directories;
        s.m_Manifest = index;
    }
    // Passing false closes the file but keeps the loaded manifest, which m_Manifest still holds.
    bundle->Unload(false);
}

// Can be called again: state from an earlier call is dropped first, or its names would be reported
// as duplicates. ReadIndex comes last because it looks up the index bundle in the table that the
// switch has just filled.
void Assets::Initialize(ResourceLocation location) {
    EnsureInitialised();
    State& s = S();
    UnloadAllAssets();
    s.m_StoredAssets.clear();
    s.m_ManifestAssets.clear();
    s.m_ManifestBundles.clear();
    s.m_ManifestAssetDirectories.clear();
    s.m_Manifest = {};
    switch (location) {
        case ResourceLocation::HotUpdate:
        case ResourceLocation::PkgUpdate: InitializeUpdateList(location); break;
        case ResourceLocation::Local: InitializeLocal(); break;
        default:
            throw ArgumentOutOfRangeException("location", "Unknown resource location " +
                                                              std::to_string(static_cast<int>(location)) + ".");
    }
    ReadIndex();
}

}  // namespace vanta
