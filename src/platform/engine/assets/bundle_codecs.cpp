/*
 * Defines how each built-in asset type is laid out in a bundle body, with decoders that build live
 * objects and encoders that write the same bytes from plain descriptions. Fields carry no tags, so
 * both sides must agree on order and width, and a change to one needs the same change to the
 * other. Decoders are registered by type and run from the bundle's entry loading, which logs what
 * they throw and gives null. References are stored by name and resolved through the bundle during
 * decoding, which can load further objects.
 */
#include "platform/engine/assets/bundle_codecs.h"

#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/assets/font.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"

namespace vanta::engine {

namespace {

// First byte of each texture body, and the one encoding DecodeTexture accepts.
constexpr std::uint8_t kPng = 0;

void V2(ByteWriter& w, Vector2 v) {
    w.F32(v.x);
    w.F32(v.y);
}
void V3(ByteWriter& w, Vector3 v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
}
void V4(ByteWriter& w, Vector4 v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.F32(v.w);
}
// Reads have to happen in stored order. Separate declarations and braces evaluate left to right,
// whereas the arguments of an ordinary call have no fixed order.
Vector2 V2(ByteReader& r) {
    float x = r.F32();
    return {x, r.F32()};
}
Vector3 V3(ByteReader& r) {
    float x = r.F32(), y = r.F32();
    return {x, y, r.F32()};
}
Vector4 V4(ByteReader& r) {
    float x = r.F32(), y = r.F32(), z = r.F32();
    return {x, y, z, r.F32()};
}

void Strings(ByteWriter& w, const std::vector<std::string>& v) {
    w.U32(static_cast<std::uint32_t>(v.size()));
    for (auto& s : v) w.Str(s);
}
std::vector<std::string> Strings(ByteReader& r) {
    // The argument of Count is the fewest bytes one element can take, here the length prefix of an
    // empty string. Keep it in step with the layout when an element gains or loses a field.
    std::vector<std::string> v(r.Count(4));
    for (auto& s : v) s = r.Str();
    return v;
}

// Resolves through the bundle; a miss is logged with the field it left empty.
Object* Resolve(AssetBundle::DecodeContext& ctx, const StoredRef& ref, const char* field) {
    // A reference stored as none is empty on purpose and gives no warning.
    if (ref.kind == StoredRef::Kind::None) return nullptr;
    Object* o = ctx.bundle.ResolveReference(ref);
    // A miss is not fatal: the caller gets null and goes on decoding. ResolveReference may already
    // have logged the cause; this line adds the object and field concerned.
    if (!o) Log::Warning(ctx.what + ": " + field + " refers to '" + ref.name + "', which was not found.");
    return o;
}

// ---- decoders ----

Object* DecodeTexture(AssetBundle::DecodeContext& ctx) {
    std::uint8_t encoding = ctx.reader.U8();
    if (encoding != kPng) ctx.reader.Fail("unknown texture encoding " + std::to_string(encoding));
    std::uint8_t filter = ctx.reader.U8(), wrap = ctx.reader.U8();
    // Checked before the casts below, so that only values 0 to 2 become enumerators.
    if (filter > 2 || wrap > 2) ctx.reader.Fail("unknown filter or wrap mode");
    auto png = ctx.reader.Blob();
    Texture2D* t = nullptr;
    try {
        t = Texture2D::CreateFromPNG({}, png);
    } catch (const FormatException& e) {
        // Fail leaves by exception, so the null t is never used below. Rethrowing through the
        // reader turns a broken image into an error about this body.
        ctx.reader.Fail(e.what());
    }
    t->set_filterMode(static_cast<FilterMode>(filter));
    t->set_wrapMode(static_cast<TextureWrapMode>(wrap));
    return t;
}

Object* DecodeSprite(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    // All fields are read before the reference is resolved, so a truncated body fails without
    // loading the texture first.
    StoredRef texRef = ReadStoredRef(r, false);
    Vector4 rect = V4(r);
    Vector2 pivot = V2(r);
    float ppu = r.F32();
    Vector4 border = V4(r), padding = V4(r);
    // An object that is found but is not a texture becomes null here, just like a miss.
    auto* tex = dynamic_cast<Texture*>(Resolve(ctx, texRef, "the sprite's texture"));
    try {
        Sprite* s = Sprite::Create(tex, Rect(rect.x, rect.y, rect.z, rect.w), pivot, ppu, border, padding);
        s->set_name({});  // named after its own entry, not its texture: atlas sprites share one
        return s;
    } catch (const ArgumentException& e) {
        r.Fail(e.what());
    }
}

Object* DecodeMaterial(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    StoredRef shaderRef = ReadStoredRef(r, false);
    std::int32_t queue = r.I32();
    // Calls the bundle directly rather than through Resolve, because a missing shader gets its own
    // message and a substitute.
    auto* shader = dynamic_cast<Shader*>(ctx.bundle.ResolveReference(shaderRef));
    if (!shader) {
        Log::Warning(ctx.what + ": shader '" + shaderRef.name + "' was not found; the material uses the error shader.");
        shader = Shader::Find("Hidden/InternalErrorShader");
        // Creates the error shader when none is registered, so the material is made with a shader
        // in each case.
        if (!shader) shader = Shader::Create("Hidden/InternalErrorShader");
    }
    Material* m = Material::Create(shader);
    try {
        m->set_name(name);
        m->set_renderQueue(queue);
        // Each entry takes at least 8 bytes, a 4-byte length prefix and a float. The vectors below
        // need 4 + 16 = 20, the textures 4 + 1 = 5 for a name and an empty reference, and the
        // arrays 4 + 4 = 8 for a name and a count.
        for (std::uint32_t i = 0, n = r.Count(8); i < n; ++i) {
            // The key is read in its own statement; as a call argument beside the value it could
            // be read second.
            std::string k = r.Str();
            m->SetFloat(k, r.F32());
        }
        for (std::uint32_t i = 0, n = r.Count(20); i < n; ++i) {
            std::string k = r.Str();
            m->SetVector(k, V4(r));
        }
        for (std::uint32_t i = 0, n = r.Count(5); i < n; ++i) {
            std::string k = r.Str();
            StoredRef ref = ReadStoredRef(r, false);
            m->SetTexture(k, dynamic_cast<Texture*>(Resolve(ctx, ref, "a material texture")));
        }
        for (std::uint32_t i = 0, n = r.Count(8); i < n; ++i) {
            std::string k = r.Str();
            std::vector<Vector4> values(r.Count(16));
            for (auto& v : values) v = V4(r);
            m->SetVectorArray(k, std::move(values));
        }
        for (const std::string& k : Strings(r)) m->EnableKeyword(k);
    } catch (...) {
        // The material exists before its properties are read, and LoadEntry has not received it
        // yet, so a failure halfway must destroy it here. The exception then goes on unchanged.
        Engine::DestroyImmediate(m);
        throw;
    }
    return m;
}

Object* DecodeShader(AssetBundle::DecodeContext& ctx) {
    std::string name = ctx.reader.Str();
    if (name.empty()) ctx.reader.Fail("the shader has no name");
    // Bundles written before shaders carried source end after the name.
    std::string source = ctx.reader.atEnd() ? std::string() : ctx.reader.Str();
    Shader* s = Shader::Create(std::move(name));
    // Without source the shader is still returned, carrying just its name.
    if (!source.empty()) {
        try {
            s->SetSource(source);  // compiles now when a GPU is up
        } catch (...) {
            // The caller never sees this shader if setting its source throws, so it is destroyed
            // before the exception moves on.
            Engine::DestroyImmediate(s);
            throw;
        }
    }
    return s;
}

Object* DecodeMesh(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    // Everything is read into local lists before the mesh is created, so a truncated body leaves
    // no half-filled mesh to destroy.
    std::vector<Vector3> verts(r.Count(12));
    for (auto& v : verts) v = V3(r);
    std::vector<Vector3> normals(r.Count(12));
    for (auto& v : normals) v = V3(r);
    std::vector<Color32> colors(r.Count(4));
    for (auto& c : colors) {
        auto b = r.Bytes(4);
        c = Color32(b[0], b[1], b[2], b[3]);
    }
    std::vector<Vector4> uv[Mesh::kUVChannels];
    // The number of channels is not stored: the loop always reads kUVChannels lists, and an unused
    // channel is a count of zero.
    for (auto& ch : uv) {
        ch.resize(r.Count(16));
        for (auto& v : ch) v = V4(r);
    }
    // A list of lists: each submesh has its own count followed by its indices.
    std::vector<std::vector<std::int32_t>> subs(r.Count(4));
    for (auto& sm : subs) {
        sm.resize(r.Count(4));
        for (auto& i : sm) i = r.I32();
    }
    Mesh* m = Mesh::Create(std::move(name));
    try {
        m->SetVertices(std::move(verts));
        m->SetNormals(std::move(normals));
        m->SetColors(std::move(colors));
        for (int c = 0; c < Mesh::kUVChannels; ++c) m->SetUVs(c, std::move(uv[c]));
        // The submeshes have to exist before SetTriangles can address them by index.
        m->set_subMeshCount(static_cast<int>(subs.size()));
        for (std::size_t i = 0; i < subs.size(); ++i) m->SetTriangles(std::move(subs[i]), static_cast<int>(i), false);
        // Runs once, after the vertices and all submeshes are in place.
        m->RecalculateBounds();
    } catch (const ArgumentException& e) {
        // Destroyed before Fail, which throws and would otherwise leave the mesh behind.
        Engine::DestroyImmediate(m);
        r.Fail(e.what());
    }
    return m;
}

Object* DecodeFont(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    std::vector<std::string> names = Strings(r);
    std::vector<std::uint8_t> data = r.CopyBlob();
    // An empty blob is well formed for the reader, so it has to be refused here.
    if (data.empty()) r.Fail("the font has no data");
    return Font::Create(std::move(name), std::move(data), std::move(names));
}

Object* DecodeAudioClip(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    AudioClipInfo info;
    info.length = r.F32();
    info.channels = r.I32();
    info.frequency = r.I32();
    info.samples = r.I32();
    std::uint8_t lt = r.U8();
    // AudioClipLoadType has the values 0 to 2, with Streaming last; a new value needs this limit
    // raised.
    if (lt > 2) r.Fail("unknown load type " + std::to_string(lt));
    info.loadType = static_cast<AudioClipLoadType>(lt);
    info.format = r.Str();
    // The encoded bytes are copied into the clip whatever its load type is, Streaming included.
    std::vector<std::uint8_t> data = r.CopyBlob();
    try {
        return AudioClip::Create(std::move(name), std::move(info), std::move(data));
    } catch (const ArgumentException& e) {
        // Create rejects a negative length and a channel count or frequency that is not positive;
        // the error is passed on as damage to this body.
        r.Fail(e.what());
    }
}

Object* DecodeClip(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    float length = r.F32();
    bool loop = r.Bool();
    // The smallest curve takes 10 bytes: an empty path (4), the property and component (1 each)
    // and a key count (4).
    std::vector<AnimationCurve> curves(r.Count(10));
    for (auto& c : curves) {
        c.path = r.Str();
        std::uint8_t prop = r.U8();
        // Active is taken as the last enumerator, so a property added after it is refused until
        // this check is changed.
        if (prop > static_cast<std::uint8_t>(AnimatedProperty::Active)) r.Fail("unknown animated property " + std::to_string(prop));
        c.property = static_cast<AnimatedProperty>(prop);
        c.component = r.U8();
        c.keys.resize(r.Count(8));
        for (auto& k : c.keys) {
            k.time = r.F32();
            k.value = r.F32();
        }
    }
    try {
        return AnimationClip::Create(std::move(name), length, loop, std::move(curves));
    } catch (const ArgumentException& e) {
        r.Fail(e.what());
    }
}

Object* DecodeController(AssetBundle::DecodeContext& ctx) {
    ByteReader& r = ctx.reader;
    std::string name = r.Str();
    // The smallest layer takes 12 bytes: an empty name, the default state and a state count, 4
    // each.
    std::vector<AnimatorController::Layer> layers(r.Count(12));
    for (auto& l : layers) {
        l.name = r.Str();
        l.defaultState = r.I32();
        // The smallest state takes 9 bytes: an empty name (4), an empty reference (1) and the
        // speed (4).
        l.states.resize(r.Count(9));
        for (auto& s : l.states) {
            s.name = r.Str();
            StoredRef ref = ReadStoredRef(r, false);
            s.speed = r.F32();
            // A clip that does not resolve is logged there; the state then animates nothing.
            s.clip = dynamic_cast<AnimationClip*>(Resolve(ctx, ref, "a state's clip"));
        }
    }
    try {
        // The layers are complete before the controller is made, so an earlier failure leaves no
        // controller behind. Clips already resolved stay loaded in their bundle.
        return AnimatorController::Create(std::move(name), std::move(layers));
    } catch (const ArgumentException& e) {
        r.Fail(e.what());
    }
}

Object* DecodeText(AssetBundle::DecodeContext& ctx) {
    // The body is a single blob with no name in it, which is why the name comes from the table
    // entry.
    std::vector<std::uint8_t> bytes = ctx.reader.CopyBlob();
    std::string_view n = ctx.entry.name;
    // Named like a resource: the file name without its last extension.
    auto slash = n.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? n : n.substr(slash + 1);
    auto dot = file.find_last_of('.');
    // "Config/levels.json" becomes "levels", while a name such as ".ini" is kept whole.
    return TextAsset::Create(std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot)),
                             std::move(bytes));
}

Object* DecodeTemplate(AssetBundle::DecodeContext& ctx) {
    StoredTree tree = ReadTree(ctx.reader);
    // A template stands for one object, and front() below needs a root to exist; a tree with none
    // or several is refused before anything is built.
    if (tree.rootCount() != 1) ctx.reader.Fail("a template has " + std::to_string(tree.rootCount()) + " roots");
    // Adapts the bundle to the resolver interface that BuildTree expects. It holds a reference to
    // the bundle and lives only for this call.
    struct Resolver final : StoredRefResolver {
        AssetBundle& bundle;
        explicit Resolver(AssetBundle& b) : bundle(b) {}
        Object* Resolve(const StoredRef& ref) override { return bundle.ResolveReference(ref); }
    } resolver(ctx.bundle);
    return BuildTree(tree, &resolver, ctx.what).front();
}

Object* DecodeScene(AssetBundle::DecodeContext& ctx) {
    std::string sceneName = ctx.reader.Str();
    StoredTree tree;
    // The flag tells whether a tree follows; without one the scene keeps an empty tree.
    if (ctx.reader.Bool()) tree = ReadTree(ctx.reader);
    // The tree is stored in the asset, not built into objects here. The entry's full path is
    // passed as the first argument, which LoadScene's matching by path or short name also starts
    // from.
    return SceneAsset::Create(ctx.entry.name, std::move(tree), std::move(sceneName));
}

Object* DecodeManifest(AssetBundle::DecodeContext& ctx) {
    // Hands the rest of the body to the parser in codec, which works without a bundle. Taking all
    // remaining bytes also puts this reader at its end, as LoadEntry demands afterwards.
    codec::ManifestDesc d = codec::DecodeManifest(ctx.reader.Bytes(ctx.reader.remaining()), ctx.what);
    AssetsManifest* m = AssetsManifest::Create(ctx.entry.name);
    m->bundles = std::move(d.bundles);
    m->directories = std::move(d.directories);
    return m;
}

}  // namespace

namespace internal {
// Called once, through EnsureDecoders. The registered type's name must equal the type string in
// the bundle table, so a type missing from this list is reported as unreadable when loaded.
void RegisterBuiltinDecoders() {
    AssetBundle::RegisterDecoder<Texture2D>(&DecodeTexture);
    AssetBundle::RegisterDecoder<Sprite>(&DecodeSprite);
    AssetBundle::RegisterDecoder<Material>(&DecodeMaterial);
    AssetBundle::RegisterDecoder<Shader>(&DecodeShader);
    AssetBundle::RegisterDecoder<Mesh>(&DecodeMesh);
    AssetBundle::RegisterDecoder<Font>(&DecodeFont);
    AssetBundle::RegisterDecoder<AudioClip>(&DecodeAudioClip);
    AssetBundle::RegisterDecoder<AnimationClip>(&DecodeClip);
    AssetBundle::RegisterDecoder<AnimatorController>(&DecodeController);
    AssetBundle::RegisterDecoder<TextAsset>(&DecodeText);
    AssetBundle::RegisterDecoder<SceneObject>(&DecodeTemplate);
    AssetBundle::RegisterDecoder<SceneAsset>(&DecodeScene);
    AssetBundle::RegisterDecoder<AssetsManifest>(&DecodeManifest);
}
}  // namespace internal

// ---- encoders ----

namespace codec {

std::vector<std::uint8_t> Encode(const TextureDesc& d) {
    ByteWriter w;
    w.U8(kPng);
    // The enumerators are stored by value, so renumbering them would change what existing bundles
    // mean.
    w.U8(static_cast<std::uint8_t>(d.filter));
    w.U8(static_cast<std::uint8_t>(d.wrap));
    w.Blob(d.png);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const SpriteDesc& d) {
    ByteWriter w;
    WriteStoredRef(w, d.texture);
    // The rectangle is stored as position then size, the order in which DecodeSprite rebuilds it.
    V4(w, {d.rect.x, d.rect.y, d.rect.width, d.rect.height});
    V2(w, d.pivot);
    w.F32(d.pixelsPerUnit);
    V4(w, d.border);
    V4(w, d.padding);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const MaterialDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    WriteStoredRef(w, d.shader);
    w.I32(d.renderQueue);
    // The four property groups and the keywords follow in fixed order, each led by its own count,
    // which is written even when the group is empty.
    w.U32(static_cast<std::uint32_t>(d.floats.size()));
    for (auto& [k, v] : d.floats) {
        w.Str(k);
        w.F32(v);
    }
    w.U32(static_cast<std::uint32_t>(d.vectors.size()));
    for (auto& [k, v] : d.vectors) {
        w.Str(k);
        V4(w, v);
    }
    w.U32(static_cast<std::uint32_t>(d.textures.size()));
    for (auto& [k, v] : d.textures) {
        w.Str(k);
        WriteStoredRef(w, v);
    }
    w.U32(static_cast<std::uint32_t>(d.vectorArrays.size()));
    for (auto& [k, v] : d.vectorArrays) {
        w.Str(k);
        w.U32(static_cast<std::uint32_t>(v.size()));
        for (auto& x : v) V4(w, x);
    }
    Strings(w, d.keywords);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const ShaderDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    // An empty source is left out altogether rather than written as an empty string; DecodeShader
    // recognises this by the body ending after the name.
    if (!d.source.empty()) w.Str(d.source);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const MeshDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    w.U32(static_cast<std::uint32_t>(d.vertices.size()));
    for (auto& v : d.vertices) V3(w, v);
    w.U32(static_cast<std::uint32_t>(d.normals.size()));
    for (auto& v : d.normals) V3(w, v);
    w.U32(static_cast<std::uint32_t>(d.colors.size()));
    // Written channel by channel in the order r, g, b, a, so the bytes do not depend on how
    // Color32 lies in memory.
    for (auto& c : d.colors) {
        w.U8(c.r);
        w.U8(c.g);
        w.U8(c.b);
        w.U8(c.a);
    }
    // No channel count is written, so the number of lists in the description must equal
    // Mesh::kUVChannels or the decoder loses its place.
    for (auto& ch : d.uv) {
        w.U32(static_cast<std::uint32_t>(ch.size()));
        for (auto& v : ch) V4(w, v);
    }
    w.U32(static_cast<std::uint32_t>(d.subMeshes.size()));
    for (auto& sm : d.subMeshes) {
        w.U32(static_cast<std::uint32_t>(sm.size()));
        for (auto i : sm) w.I32(i);
    }
    return w.Take();
}

std::vector<std::uint8_t> Encode(const FontDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    Strings(w, d.fontNames);
    // DecodeFont refuses a font without data, so an empty blob written here makes a body that
    // cannot be loaded.
    w.Blob(d.data);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const AudioClipDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    w.F32(d.info.length);
    w.I32(d.info.channels);
    w.I32(d.info.frequency);
    w.I32(d.info.samples);
    // Stored as the enumerator's value, which ties the order of AudioClipLoadType to existing
    // bundles.
    w.U8(static_cast<std::uint8_t>(d.info.loadType));
    w.Str(d.info.format);
    w.Blob(d.data);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const ClipDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    w.F32(d.length);
    w.Bool(d.loop);
    w.U32(static_cast<std::uint32_t>(d.curves.size()));
    for (const auto& c : d.curves) {
        w.Str(c.path);
        w.U8(static_cast<std::uint8_t>(c.property));
        // Kept in one byte, so only component numbers from 0 to 255 come back unchanged.
        w.U8(static_cast<std::uint8_t>(c.component));
        w.U32(static_cast<std::uint32_t>(c.keys.size()));
        for (const auto& k : c.keys) {
            w.F32(k.time);
            w.F32(k.value);
        }
    }
    return w.Take();
}

std::vector<std::uint8_t> Encode(const ControllerDesc& d) {
    ByteWriter w;
    w.Str(d.name);
    w.U32(static_cast<std::uint32_t>(d.layers.size()));
    for (const auto& l : d.layers) {
        w.Str(l.name);
        w.I32(l.defaultState);
        w.U32(static_cast<std::uint32_t>(l.states.size()));
        for (const auto& s : l.states) {
            w.Str(s.name);
            // The clip is stored as a reference and not embedded, so states and controllers can
            // share one clip.
            WriteStoredRef(w, s.clip);
            w.F32(s.speed);
        }
    }
    return w.Take();
}

std::vector<std::uint8_t> Encode(const TextDesc& d) {
    ByteWriter w;
    // Only the bytes are stored; the decoder takes the asset's name from the table entry.
    w.Blob(d.bytes);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const SceneDesc& d) {
    ByteWriter w;
    w.Str(d.sceneName);
    // An empty tree is marked by the flag alone and nothing is written after it, matching the
    // branch in DecodeScene.
    w.Bool(!d.tree.nodes.empty());
    if (!d.tree.nodes.empty()) WriteTree(w, d.tree);
    return w.Take();
}

std::vector<std::uint8_t> Encode(const ManifestDesc& d) {
    ByteWriter w;
    w.U32(static_cast<std::uint32_t>(d.bundles.size()));
    for (const auto& b : d.bundles) {
        w.Str(b.name);
        w.U32(static_cast<std::uint32_t>(b.assets.size()));
        for (const auto& a : b.assets) {
            w.Str(a.path);
            w.I32(a.index);
        }
        Strings(w, b.scenes);
        // The dependencies are written as integers, not as names, and DecodeManifest reads them
        // back the same way.
        w.U32(static_cast<std::uint32_t>(b.depends.size()));
        for (auto dep : b.depends) w.I32(dep);
        w.I32(b.dependents);
    }
    Strings(w, d.directories);
    return w.Take();
}

ManifestDesc DecodeManifest(std::span<const std::uint8_t> body, const std::string& what) {
    ByteReader r(body, what);
    ManifestDesc d;
    // The smallest bundle record takes 20 bytes: an empty name, three counts of zero and the
    // dependents number, 4 each.
    d.bundles.resize(r.Count(20));
    for (auto& b : d.bundles) {
        b.name = r.Str();
        b.assets.resize(r.Count(8));
        for (auto& a : b.assets) {
            a.path = r.Str();
            a.index = r.I32();
        }
        b.scenes = Strings(r);
        b.depends.resize(r.Count(4));
        for (auto& dep : b.depends) dep = r.I32();
        b.dependents = r.I32();
    }
    d.directories = Strings(r);
    // Leftover bytes mean the layout was misread, so this is checked before the content is
    // validated.
    r.ExpectEnd();
    try {
        // The parse shows only that the bytes fit the layout; Validate checks the records together
        // with the directories. Its error is passed through Fail so that it is reported against
        // this body.
        AssetsManifest::Validate(d.bundles, d.directories);
    } catch (const FormatException& e) {
        r.Fail(e.what());
    }
    return d;
}

}  // namespace codec

}  // namespace vanta::engine
