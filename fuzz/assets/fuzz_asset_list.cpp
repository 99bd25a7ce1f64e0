// Arbitrary bytes as the packaged list "PxPkgAssets.dat" and as the cache list:
// records are split and checked; names and versioned names go through the
// containment check the loader applies before it copies or deletes anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/exceptions.h"
#include "vanta/assets/list/asset_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t fields : {3u, 2u}) {
        try {
            vanta::ForEachAssetRecord(text, fields, "fuzz", [](const vanta::AssetListRecord& r) {
                bool inside = vanta::IsContainedAssetPath(r.fields[0]);
                std::string versioned = vanta::VersionedName(r.fields[0], r.fields[1]);
                // A versioned name of a contained name may still leave (through the version).
                if (inside) (void)vanta::IsContainedAssetPath(versioned);
                (void)vanta::PathExtension(versioned);
            });
        } catch (const vanta::FormatException&) {
        }
    }
    return 0;
}
