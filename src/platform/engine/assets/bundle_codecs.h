// Bodies of stored objects: what vanta-pack (and tests) write into bundles and
// what the bundle reader decodes. One description struct per object type; each
// Encode gives the body bytes for the bundle table entry of that type:
//
//   type name        struct            engine object
//   "Texture2D"      TextureDesc       Texture2D (PNG data)
//   "Sprite"         SpriteDesc        Sprite
//   "Material"       MaterialDesc      Material
//   "Shader"         ShaderDesc        Shader
//   "Mesh"           MeshDesc          Mesh
//   "Font"           FontDesc          Font
//   "AudioClip"      AudioClipDesc     AudioClip
//   "AnimationClip"  ClipDesc          AnimationClip
//   "AnimatorController" ControllerDesc AnimatorController
//   "TextAsset"      TextDesc          TextAsset
//   "SceneObject"    StoredTree        a template (one root)
//   "SceneAsset"     SceneDesc         SceneAsset
//   "AssetsManifest" ManifestDesc      AssetsManifest
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/texture2d.h"

namespace vanta::engine::codec {

struct TextureDesc {
    std::vector<std::uint8_t> png;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;
};

struct SpriteDesc {
    StoredRef texture;       // usually the Texture2D of the same name in the same bundle
    Rect rect;               // pixels
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    Vector4 border;          // left, bottom, right, top
    Vector4 padding;
};

struct MaterialDesc {
    std::string name;
    StoredRef shader;        // a stored shader or a shader by name
    std::int32_t renderQueue = 3000;
    std::vector<std::pair<std::string, float>> floats;
    std::vector<std::pair<std::string, Vector4>> vectors;  // colours too
    std::vector<std::pair<std::string, StoredRef>> textures;
    std::vector<std::pair<std::string, std::vector<Vector4>>> vectorArrays;
    std::vector<std::string> keywords;
};

struct ShaderDesc {
    std::string name;        // "UI/Default"
    std::string source{};    // shader source text; empty: a shader known by name only
};

struct MeshDesc {
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Color32> colors;
    std::vector<Vector4> uv[4];
    std::vector<std::vector<std::int32_t>> subMeshes;
};

struct FontDesc {
    std::string name;
    std::vector<std::string> fontNames;
    std::vector<std::uint8_t> data;
};

struct AudioClipDesc {
    std::string name;
    AudioClipInfo info;
    std::vector<std::uint8_t> data;
};

struct ClipDesc {
    std::string name;
    float length = 0;
    bool loop = false;
    std::vector<AnimationCurve> curves;
};

struct ControllerDesc {
    struct State {
        std::string name;
        StoredRef clip;      // an AnimationClip, or none
        float speed = 1;
    };
    struct Layer {
        std::string name;
        std::int32_t defaultState = 0;
        std::vector<State> states;
    };
    std::string name;
    std::vector<Layer> layers;
};

struct TextDesc {
    std::vector<std::uint8_t> bytes;
};

struct SceneDesc {
    std::string sceneName;
    StoredTree tree;
};

struct ManifestDesc {
    std::vector<AssetsManifest::Bundle> bundles;
    std::vector<std::string> directories;
};

std::vector<std::uint8_t> Encode(const TextureDesc& d);
std::vector<std::uint8_t> Encode(const SpriteDesc& d);
std::vector<std::uint8_t> Encode(const MaterialDesc& d);
std::vector<std::uint8_t> Encode(const ShaderDesc& d);
std::vector<std::uint8_t> Encode(const MeshDesc& d);
std::vector<std::uint8_t> Encode(const FontDesc& d);
std::vector<std::uint8_t> Encode(const AudioClipDesc& d);
std::vector<std::uint8_t> Encode(const ClipDesc& d);
std::vector<std::uint8_t> Encode(const ControllerDesc& d);
std::vector<std::uint8_t> Encode(const TextDesc& d);
std::vector<std::uint8_t> Encode(const SceneDesc& d);
std::vector<std::uint8_t> Encode(const ManifestDesc& d);
// Templates: the tree itself (EncodeTree).

// The index body read back (vanta-pack checks what it wrote; tests read it).
ManifestDesc DecodeManifest(std::span<const std::uint8_t> body, const std::string& what);

}  // namespace vanta::engine::codec
