// The asset index: every bundle, the assets it holds, its scenes and its
// dependencies, and the directory prefixes shared by many asset names. One is
// stored in the bundle "VantaAssetIndex.awb" under the same name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta::engine {

class AssetsManifest final : public engine::Asset {
public:
    struct Asset {
        // The lookup path (after normalisation), such as "UI/Login.template".
        std::string path;
        // 0: the name inside the bundle is `path`; k >= 1: directories[k - 1] + path.
        std::int32_t index = 0;
        friend bool operator==(const Asset&, const Asset&) = default;
    };
    struct Bundle {
        std::string name;
        std::vector<Asset> assets;
        std::vector<std::string> scenes;
        std::vector<std::int32_t> depends;  // bundle numbers
        std::int32_t dependents = 0;        // non-zero when other bundles depend on this one
        friend bool operator==(const Bundle&, const Bundle&) = default;
    };

    std::vector<Bundle> bundles;
    std::vector<std::string> directories;

    static AssetsManifest* Create(std::string name = {});
    // Throws FormatException when a dependency or directory number is out of range,
    // a bundle has no name or the dependencies form a cycle.
    void Validate() const { Validate(bundles, directories); }
    static void Validate(const std::vector<Bundle>& bundles, const std::vector<std::string>& directories);

private:
    AssetsManifest() = default;
};

}  // namespace vanta::engine
