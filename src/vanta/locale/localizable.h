// A language table as a data asset: the structured alternative to a text file of
// key=value lines. Loaded by Locale::Load for paths ending in ".lang.asset".
//
// Stored in bundles as type "Localizable" with the body
//   u32 n × (string key, string value)
// vanta-pack writes it from a ".lang.asset" source file (see docs/bundle-format.md).
#pragma once

#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"

namespace vanta {

class Localizable final : public engine::Asset {
public:
    struct KeyValue {
        std::string key;
        std::string value;
    };

    static Localizable* Create(std::string name, std::vector<KeyValue> strings = {});

    // Registers the type under "Localizable" and its bundle decoder; done once,
    // before the first load of one (Locale does it on start-up).
    static void RegisterAssetType();

    // In file order; a later entry with the same key wins when loaded.
    std::vector<KeyValue> strings;

private:
    Localizable() = default;
};

}  // namespace vanta
