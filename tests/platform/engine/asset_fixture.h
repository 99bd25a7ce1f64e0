// Helpers for the asset-side engine tests: PNG images, bundles built in memory
// with the same writer and codecs vanta-pack uses, and a registered component
// with reference fields.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/texture2d.h"

namespace vanta::engine::test {

inline std::vector<std::uint8_t> Png(int w, int h, Color32 c = {255, 0, 0, 255}) {
    std::vector<Color32> px(static_cast<std::size_t>(w) * h, c);
    return EncodePNG(w, h, px);
}

inline StoredRef Ref(std::string name, std::string type, std::string bundle = {}) {
    StoredRef r;
    r.kind = StoredRef::Kind::Asset;
    r.bundle = std::move(bundle);
    r.name = std::move(name);
    r.type = std::move(type);
    return r;
}

inline StoredRef TreeRef(std::uint32_t node, std::string component = {}) {
    StoredRef r;
    r.kind = StoredRef::Kind::Tree;
    r.node = node;
    r.component = std::move(component);
    return r;
}

inline StoredNode Node(std::string name, std::int32_t parent, std::vector<StoredComponent> extra = {}) {
    StoredNode n;
    n.name = std::move(name);
    n.parent = parent;
    n.components.push_back({"Transform", {}});
    for (auto& c : extra) n.components.push_back(std::move(c));
    return n;
}

// A texture and its sprite under one name, as vanta-pack stores a PNG.
inline void AddPng(BundleWriter& w, const std::string& name, int width = 8, int height = 4) {
    codec::TextureDesc t;
    t.png = Png(width, height);
    w.Add(name, "Texture2D", codec::Encode(t));
    codec::SpriteDesc s;
    s.texture = Ref(name, "Texture2D");
    s.rect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    w.Add(name, "Sprite", codec::Encode(s));
}

// Holds references of several kinds (registered under a name no other test uses).
class Holder : public Behaviour {
public:
    static void BindType(ComponentTypeBuilder<Holder>& b) {
        b.Name("AssetTestHolder")
            .Base<Behaviour>()
            .Field("count", &Holder::count)
            .Field("label", &Holder::label)
            .Field("offset", &Holder::offset)
            .Field("tint", &Holder::tint)
            .Field("area", &Holder::area)
            .Field("asset", &Holder::asset)
            .Field("sprite", &Holder::sprite)
            .Field("target", &Holder::target)
            .Field("peer", &Holder::peer);
    }
    int count = 0;
    std::string label;
    Vector3 offset;
    Color tint;
    Rect area;
    ObjRef<Asset> asset;
    ObjRef<Asset> sprite;
    ObjRef<SceneObject> target;
    ObjRef<Holder> peer;
};

}  // namespace vanta::engine::test
