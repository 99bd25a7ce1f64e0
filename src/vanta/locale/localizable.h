// A language table as a data asset: the structured alternative to a text file of
// key=value lines. Loaded by Locale::Load for paths ending in ".lang.asset".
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

    // In file order; a later entry with the same key wins when loaded.
    std::vector<KeyValue> strings;

private:
    Localizable() = default;
};

}  // namespace vanta
