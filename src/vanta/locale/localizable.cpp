/*
 * Turns the body of a bundled language table into a Localizable and ties that decoder to the type.
 * RegisterAssetType hands DecodeLocalizable to the bundle code, and the decoder finishes through
 * Create, so tables from a bundle and tables made in code are built the same way.
 */
#include "vanta/locale/localizable.h"

#include <memory>

#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/objects/object_type.h"

namespace vanta {

namespace {

engine::Object* DecodeLocalizable(engine::AssetBundle::DecodeContext& ctx) {
    engine::ByteReader& r = ctx.reader;
    std::vector<Localizable::KeyValue> strings;
    // Each pair takes at least its two length words.
    const std::uint32_t n = r.Count(8);
    strings.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string key = r.Str();
        std::string value = r.Str();
        strings.push_back({std::move(key), std::move(value)});
    }
    // Named like a resource: the file name without its last extension ("en.lang").
    std::string_view name = ctx.entry.name;
    if (auto slash = name.find_last_of('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    // With "text/en.lang.asset" the name is now "en.lang.asset" and becomes "en.lang". The dot > 0
    // test keeps a name such as ".lang" from ending up empty.
    if (auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return Localizable::Create(std::string(name), std::move(strings));
}

}  // namespace

Localizable* Localizable::Create(std::string name, std::vector<KeyValue> strings) {
    std::unique_ptr<Localizable> l(new Localizable());
    l->set_name(std::move(name));
    l->strings = std::move(strings);
    return Adopt(std::move(l));
}

void Localizable::RegisterAssetType() {
    // The static's initialiser runs on the first call only, so repeated calls do not register the
    // type twice.
    static const bool once = [] {
        const engine::ObjectType& type = engine::ObjectType::Register<Localizable, engine::Asset>("Localizable");
        engine::AssetBundle::RegisterDecoder(type, &DecodeLocalizable);
        return true;
    }();
    (void)once;
}

}  // namespace vanta
