// Arbitrary bytes as a bundle file: opening checks header and table; every
// object is then decoded (templates built, scenes loaded) and the bundle
// unloaded with its objects. Bad input must end in a clean refusal.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"

using namespace vanta::engine;

namespace {
// A frame after each input lets the engine compact what it keeps per frame.
struct FrameAfterEach {
    ~FrameAfterEach() { Engine::Step(0); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool quiet = [] {
        Log::set_consoleEnabled(false);
        // Refusals are logged; a native stack trace per entry would dominate the run.
        for (LogType t : {LogType::Log, LogType::Warning, LogType::Error, LogType::Assert, LogType::Exception})
            Log::SetStackTraceLogType(t, false);
        return true;
    }();
    (void)quiet;
    std::vector<std::uint8_t> bytes(data, data + size);
    FrameAfterEach frame;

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

    // The bytes as the body of each kind of stored object, behind a valid table
    // (so checksums pass and every decoder sees them).
    static const char* kTypes[] = {"Texture2D", "Sprite",     "Material",   "Shader",        "Mesh",
                                   "Font",      "AudioClip",  "TextAsset",  "SceneObject",   "SceneAsset",
                                   "AssetsManifest"};
    for (const char* type : kTypes) {
        BundleWriter w("bodies.awb");
        w.Add("x", type, bytes);
        if (AssetBundle* one = AssetBundle::LoadFromMemory(w.Finish(), "bodies.awb")) {
            one->LoadAsset("x", ObjectType::Of<Object>());
            one->Unload(true);
        }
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
