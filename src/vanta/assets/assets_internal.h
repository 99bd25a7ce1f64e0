// State shared by the loader's source files (assets.cpp, assets_index.cpp,
// bundle_reference.cpp). Not for other code.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/assets/asset_hold.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/scene/scene.h"
#include "vanta/assets/assets.h"
#include "vanta/pool/object_pool.h"

namespace vanta::assets_internal {

inline constexpr std::string_view kTemplateExtension = ".template";
inline constexpr std::string_view kVantaAssetsMarker = "/VantaAssets/";
inline constexpr std::string_view kResourcesMarker = "/Resources/";
inline constexpr std::string_view kIndexName = "VantaAssetIndex.awb";
inline constexpr std::string_view kShaderBundleName = "VantaKilnShaders.awb";

// The type is part of the key, so one asset name requested as two types has two separate entries.
struct CacheKey {
    std::string name;
    std::type_index type;
    bool operator==(const CacheKey&) const = default;
};
// Equal keys hash equally, since equal type_index values have equal hash codes.
struct CacheKeyHash {
    std::size_t operator()(const CacheKey& k) const noexcept {
        return std::hash<std::string>()(k.name) * 31 + k.type.hash_code();
    }
};

// The loader's working state, reached through S(). Initialize empties and refills the stored
// assets and the manifest members.
struct State {
    bool initialised = false;
    Assets::StoredAssetTable m_StoredAssets;
    std::unordered_map<CacheKey, std::shared_ptr<Assets::WeakRef>, CacheKeyHash> m_AssetTypeReferences;
    // The last function clears the target, so a recycled reference does not keep pointing at its
    // former object.
    ObjectPool<Assets::WeakRef> m_ObjRefPool{[] { return std::make_shared<Assets::WeakRef>(); }, nullptr,
                                             [](Assets::WeakRef& r) { r.target = nullptr; }};
    Assets::FileReader fileReader;
    engine::ObjRef<Assets::AssetsBehaviour> m_AssetsBehaviour;

    std::vector<std::unique_ptr<Assets::BundleReference>> m_ManifestBundles;
    // Maps an asset path to its index value and its bundle's position: {4, 2} means
    // m_ManifestBundles[2]. The two containers must therefore be rebuilt together.
    std::unordered_map<std::string, std::pair<std::int32_t, std::int32_t>> m_ManifestAssets;
    std::vector<std::string> m_ManifestAssetDirectories;
    // Held because the manifest outlives the bundle file it was loaded from, which ReadIndex
    // closes.
    engine::Held<engine::AssetsManifest> m_Manifest;

    std::minstd_rand random{std::random_device{}()};
    // Subscriptions made by the static initialiser, kept to take them back.
    ActionOf<engine::Scene*> onSceneUnloaded;
    Action onInternalReload;
};

State& S();

}  // namespace vanta::assets_internal
