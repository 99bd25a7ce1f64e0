// Arbitrary bytes as a bundle file: opening checks header and table; every
// object is then decoded (templates built, scenes loaded) and the bundle
// unloaded with its objects. Bad input must end in a clean refusal.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/bundle.h"
#include "platform/engine/bundle_codecs.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/object_tree.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_asset.h"
#include "platform/engine/scene_object.h"

using namespace vanta::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        Log::set_consoleEnabled(false);
        return true;
    }();
    (void)quiet;
    std::vector<std::uint8_t> bytes(data, data + size);

    // The object bodies on their own, as if a table pointed at these bytes.
    try {
        StoredTree t = DecodeTree(bytes, "fuzz");
        for (SceneObject* r : BuildTree(t, nullptr, "fuzz")) Engine::DestroyImmediate(r);
    } catch (const std::exception&) {
    }
    try {
        codec::DecodeManifest(bytes, "fuzz");
    } catch (const std::exception&) {
    }

    AssetBundle* b = AssetBundle::LoadFromMemory(std::move(bytes), "fuzz.awb");
    if (!b) return 0;
    for (const BundleEntry& e : b->entries()) {
        b->LoadAsset(e.name, ObjectType::Of<Object>());
        if (auto* scene = dynamic_cast<SceneAsset*>(b->LoadAsset(e.name, ObjectType::Of<SceneAsset>()))) {
            try {
                Scene* s = SceneManager::LoadScene(*scene, LoadSceneMode::Additive);
                SceneManager::UnloadScene(s);
            } catch (const std::exception&) {
            }
        }
    }
    b->Unload(true);
    return 0;
}
