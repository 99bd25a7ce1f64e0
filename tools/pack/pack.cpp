/*
 * Turns a manifest and a source folder into asset bundles, an index of their contents, loose files
 * and version lists. Pack() drives one Packer through Index, ReadShaders, Compile and IndexDesc in
 * that order: the first two fill the maps that resolve asset paths and shader names, Compile
 * encodes the files and may add bundle dependencies, and IndexDesc reads those dependencies. The
 * encoders share the number of the bundle being compiled, which decides whether a reference must
 * name a bundle. Pack() then versions the output by content hash, compares it with a base list for
 * hot updates, and writes everything last.
 */
#include "pack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <span>
#include <unordered_map>

#include "platform/core/math.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "atlas_packer.h"
#include "component_schema.h"
#include "pack_manifest.h"
#include "strict_json.h"
#include "vanta/assets/list/asset_list.h"

namespace vanta::pack {

namespace fs = std::filesystem;
using engine::StoredRef;
using engine::StoredTree;
using engine::StoredValue;
using namespace detail;

namespace {

// ---- compiling ----

struct Located {
    // An index into m_Man.bundles rather than a name, so it can be compared with m_Current.
    std::size_t bundle;
    // The name the asset has inside its bundle. References store this one even when the author
    // wrote the source path.
    std::string entry;
    // The type a reference gets when neither its author nor the caller gives one.
    std::string type;
};

// Meant for a single run: Index, ReadShaders and Compile add to the members and nothing resets
// them. A template may refer to a file in a later bundle, because the paths are all known before
// the first file is compiled. Input that can't be packed throws PackError; what can still be
// packed with a doubt goes to m_Warnings.
class Packer {
public:
    // The manifest is taken by value because Depend() edits it. The options, the schema and the
    // warning list are held by reference and must outlive the Packer.
    Packer(const Options& o, ManifestSpec m, const ComponentSchema& schema, std::vector<std::string>& warnings)
        : m_Opt(o), m_Man(std::move(m)), m_Schema(schema), m_Warnings(warnings) {}

    // Registers each file under its source path and under its entry name, so a reference may use
    // either. Must finish before any file is compiled, since AssetRef() throws on a path that is
    // not in the map.
    void Index() {
        for (std::size_t b = 0; b < m_Man.bundles.size(); ++b) {
            for (const FileSpec& f : m_Man.bundles[b].files) {
                Located loc{b, f.entry, f.primaryType};
                m_Where[f.path] = loc;
                m_Where[f.entry] = loc;
                if (f.kind == Kind::Atlas) IndexAtlas(b, f);
            }
        }
        // Shader files are only collected here, in manifest order. Their names depend on file
        // contents, which ReadShaders() looks at.
        for (std::size_t b = 0; b < m_Man.bundles.size(); ++b)
            for (const FileSpec& f : m_Man.bundles[b].files)
                if (f.kind == Kind::Shader) m_ShaderFiles.push_back({b, f.path});
    }

    // Shader names need the shader files read first.
    void ReadShaders() {
        // The first file in manifest order wins a name. If two files both define "UI/Glow",
        // materials are pointed at the first and the second causes a warning, but Compile() still
        // stores both files.
        for (auto& [b, path] : m_ShaderFiles) {
            const FileSpec& f = Find(b, path);
            std::string name = ShaderName(f);
            if (m_Shaders.count(name))
                m_Warnings.push_back(path + ": shader '" + name + "' is defined more than once; the first is used.");
            else
                m_Shaders[name] = Located{b, f.entry, "Shader"};
        }
    }

    // Element i of the result belongs to m_Man.bundles[i]. Pack() relies on this to pair the bytes
    // with names and copy flags.
    std::vector<engine::BundleWriter> Compile() {
        std::vector<engine::BundleWriter> out;
        for (std::size_t b = 0; b < m_Man.bundles.size(); ++b) {
            // Depend(), AssetRef() and ShaderRef() compare their target with this number, so it
            // has to be set before the bundle's first Add().
            m_Current = b;
            engine::BundleWriter w(m_Man.bundles[b].name);
            for (const FileSpec& f : m_Man.bundles[b].files) Add(w, f);
            out.push_back(std::move(w));
        }
        // Dependencies last: references found while compiling add to them.
        for (std::size_t b = 0; b < m_Man.bundles.size(); ++b)
            for (const auto& d : m_Man.bundles[b].depends) out[b].AddDependency(d);
        return out;
    }

    // Describes the bundles, their assets and their links for the index. Call it after Compile():
    // dependencies that Depend() finds while compiling would be missing from an earlier result.
    engine::codec::ManifestDesc IndexDesc() const {
        engine::codec::ManifestDesc d;
        d.directories = m_Man.roots;
        std::map<std::string, std::int32_t> number;
        // The index names dependencies by bundle position, so names are mapped to numbers before
        // the loop; a bundle may depend on one that comes later. The at() call below throws for a
        // name that is no bundle.
        for (std::size_t b = 0; b < m_Man.bundles.size(); ++b) number[m_Man.bundles[b].name] = static_cast<std::int32_t>(b);
        // Maps each shortened path to the first bundle that listed it, for the clash warning
        // below.
        std::map<std::string, std::string> seen;
        for (const BundleSpec& bs : m_Man.bundles) {
            engine::AssetsManifest::Bundle b;
            b.name = bs.name;
            for (const auto& dep : bs.depends) b.depends.push_back(number.at(dep));
            // Cuts the first matching root off the path and stores that root's number counted from
            // 1; without a match the path stays whole and index is left alone. With roots
            // "Assets/" and "Assets/UI/", the entry "Assets/UI/a.png" becomes "UI/a.png" with
            // index 1, since the first match ends the search.
            auto list = [&](const std::string& entry) {
                engine::AssetsManifest::Asset a;
                a.path = entry;
                for (std::size_t r = 0; r < m_Man.roots.size(); ++r) {
                    const std::string& root = m_Man.roots[r];
                    // The entry must be longer than the root, so the shortened path can't become
                    // empty.
                    if (entry.size() > root.size() && entry.compare(0, root.size(), root) == 0) {
                        a.path = entry.substr(root.size());
                        a.index = static_cast<std::int32_t>(r + 1);
                        break;
                    }
                }
                // Compared after the root is cut, so files from two roots can clash: "A/x.png" and
                // "B/x.png" both become "x.png". A repeat within one bundle gives no warning.
                auto [it, fresh] = seen.emplace(a.path, bs.name);
                if (!fresh && it->second != bs.name)
                    m_Warnings.push_back("asset path '" + a.path + "' is in bundles '" + it->second + "' and '" + bs.name +
                                         "'; the later bundle wins.");
                b.assets.push_back(std::move(a));
            };
            for (const FileSpec& f : bs.files) {
                list(f.entry);
                if (f.kind == Kind::Scene) b.scenes.push_back(SceneName(f));
                // Lists one asset for each sprite besides the atlas itself, matching the entries
                // that AddAtlas() writes.
                if (f.kind == Kind::Atlas)
                    for (const AtlasSprite& s : m_Atlases.at(f.path).atlas.sprites) list(AtlasSpriteEntry(f, s));
            }
            d.bundles.push_back(std::move(b));
        }
        // Needs its own pass, because a dependency may point forward to a bundle that was not yet
        // in d.bundles. If A and B both depend on C, C's count rises by 2.
        for (auto& b : d.bundles)
            for (std::int32_t dep : b.depends) d.bundles[static_cast<std::size_t>(dep)].dependents += 1;
        return d;
    }

    // Gives access to the Packer's own manifest, which replaces the spec that Pack() moved in.
    ManifestSpec& manifest() { return m_Man; }

private:
    // Keeps the packing result from Index() until Compile(), so an atlas is packed once and the
    // sprite names registered are the ones written.
    struct PackedAtlas {
        Atlas atlas;
        engine::FilterMode filter = engine::FilterMode::Bilinear;
    };

    // A sprite of atlas "X.atlas" is the asset "X.atlas/<name>.png".
    static std::string AtlasSpriteEntry(const FileSpec& f, const AtlasSprite& s) { return f.entry + "/" + s.name + ".png"; }

    // Atlases are packed while indexing: their sprites are assets that templates
    // and scripts name.
    void IndexAtlas(std::size_t b, const FileSpec& f) {
        std::string filter = "Bilinear";
        // The filter is handed over by pointer; "Bilinear" stands unless ReadAtlasFolder() changes
        // it.
        AtlasSource src = ReadAtlasFolder(Source(f.path), f.path, m_Warnings, &filter);
        static const std::map<std::string, engine::FilterMode> filters = {
            {"Point", engine::FilterMode::Point}, {"Bilinear", engine::FilterMode::Bilinear}, {"Trilinear", engine::FilterMode::Trilinear}};
        auto fm = filters.find(filter);
        if (fm == filters.end()) throw PackError(f.path + "/atlas.json: unknown filter \"" + filter + "\".");
        PackedAtlas& packed = m_Atlases[f.path];
        packed.atlas = PackAtlas(std::move(src.inputs), src.settings, f.path);
        packed.filter = fm->second;
        for (const AtlasSprite& s : packed.atlas.sprites) {
            const std::string entry = AtlasSpriteEntry(f, s);
            // The map holds one asset per path, so a sprite under a path already registered would
            // hide the earlier asset. The pack stops instead.
            if (m_Where.count(entry)) throw PackError(f.path + ": the sprite '" + entry + "' is also a file of the manifest.");
            m_Where[entry] = Located{b, entry, "Sprite"};
        }
    }

    // Stores the packed image as one texture under the atlas's entry name, then each sprite as an
    // asset of its own that points to it. The texture reference leaves the bundle unset, since
    // texture and sprites lie in the same bundle.
    void AddAtlas(engine::BundleWriter& w, const FileSpec& f) {
        using namespace engine::codec;
        const PackedAtlas& packed = m_Atlases.at(f.path);
        TextureDesc t;
        t.png = engine::EncodePNG(packed.atlas.width, packed.atlas.height, packed.atlas.pixels);
        t.filter = packed.filter;
        w.Add(f.entry, "Texture2D", Encode(t));
        for (const AtlasSprite& s : packed.atlas.sprites) {
            SpriteDesc d;
            d.texture.kind = StoredRef::Kind::Asset;
            d.texture.name = f.entry;
            d.texture.type = "Texture2D";
            d.rect = s.rect;
            d.pivot = s.pivot;
            d.pixelsPerUnit = s.pixelsPerUnit;
            d.border = s.border;
            d.padding = s.padding;
            w.Add(AtlasSpriteEntry(f, s), "Sprite", Encode(d));
        }
    }

    // The reference points into m_Man and stays valid because no Packer method adds or removes
    // files. The search is linear, and ReadShaders() calls it once per shader file.
    const FileSpec& Find(std::size_t b, const std::string& path) const {
        for (const FileSpec& f : m_Man.bundles[b].files)
            if (f.path == path) return f;
        throw PackError(path + ": not in the manifest.");
    }

    fs::path Source(const std::string& rel) const { return fs::path(m_Opt.source) / rel; }
    Bytes Read(const FileSpec& f) const { return ReadFile(Source(f.path), f.path); }
    JsonValue ReadJson(const FileSpec& f) const { return ParseJson(Read(f), f.path); }

    // Reads the name from one of three forms: the "name" of a JSON description, the marker line of
    // a .glsl file, or the first quoted text after the word Shader in other files. An empty name
    // is an error in each form, because materials find shaders by name.
    std::string ShaderName(const FileSpec& f) const {
        if (EndsWith(Lower(f.path), ".json")) {
            JsonValue v = ReadJson(f);
            if (!v.IsObject()) throw PackError(f.path + At(v) + ": a shader description is an object with \"name\".");
            CheckKeys(v, {"name"}, f.path);
            std::string n = Json{v, f.path}.Str("name");
            if (n.empty()) throw PackError(f.path + ": the shader has no \"name\".");
            return n;
        }
        Bytes b = Read(f);
        std::string text(b.begin(), b.end());
        if (EndsWith(Lower(f.path), ".glsl")) {
            // Shader source: the name is on its "@shader NAME" line.
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) {
                // getline leaves the carriage return of a file with CRLF line ends, which would
                // otherwise become part of the shader's name.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // rfind with position 0 tests only the start of the line. The marker is 8
                // characters long with its space, hence substr(8) below.
                if (line.rfind("@shader ", 0) != 0) continue;
                std::string n = line.substr(8);
                while (!n.empty() && n.back() == ' ') n.pop_back();
                // A marker without a name ends the search and leads to the error below; later
                // lines are not tried.
                if (n.empty()) break;
                return n;
            }
            throw PackError(f.path + ": no '@shader NAME' line found.");
        }
        // Each search passes npos on, so the single test after them covers a missing word, a
        // missing opening quote and a missing closing quote. Shader "UI/Glow" gives UI/Glow; an
        // empty pair of quotes fails because q2 is then q1 + 1.
        auto at = text.find("Shader");
        auto q1 = at == std::string::npos ? at : text.find('"', at);
        auto q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
        if (q2 == std::string::npos || q2 == q1 + 1) throw PackError(f.path + ": no 'Shader \"Name\"' line found.");
        return text.substr(q1 + 1, q2 - q1 - 1);
    }

    // A shader source file is checked here (sections, properties, state), so a
    // bundle never carries one the runtime refuses to read; the GLSL itself is
    // the driver's to judge at load.
    engine::codec::ShaderDesc ShaderOf(const FileSpec& f) const {
        engine::codec::ShaderDesc d{ShaderName(f), {}};
        // The other two forms carry just the name, and the source stays empty.
        if (!EndsWith(Lower(f.path), ".glsl")) return d;
        Bytes b = Read(f);
        d.source.assign(b.begin(), b.end());
        // A throwaway shader object does the checking: SetSource() throws on a source it can't
        // accept. It must be destroyed on both the failing and the normal path, as nothing here
        // keeps it afterwards.
        engine::Shader* check = engine::Shader::Create(d.name);
        try {
            check->SetSource(d.source);
        } catch (const std::exception& e) {
            engine::Engine::DestroyImmediate(check);
            throw PackError(f.path + ": " + e.what());
        }
        engine::Engine::DestroyImmediate(check);
        return d;
    }

    // The "sceneName" option wins, and an absent or empty one falls back to the entry's stem.
    // IndexDesc() lists this name, and Add() uses it when the scene file has no "name".
    std::string SceneName(const FileSpec& f) const {
        if (f.options.IsObject())
            if (std::string n = Json{f.options, f.path}.Str("sceneName"); !n.empty()) return n;
        return Stem(f.entry);
    }

    // Notes that the bundle being compiled needs another one. The name is added once, so the
    // warning appears for the first reference that reveals the need, and dependencies the manifest
    // already declares cause none. Compile() and IndexDesc() read the extended list later.
    void Depend(std::size_t target, const std::string& context) {
        if (target == m_Current) return;
        auto& deps = m_Man.bundles[m_Current].depends;
        const std::string& name = m_Man.bundles[target].name;
        if (std::find(deps.begin(), deps.end(), name) == deps.end()) {
            deps.push_back(name);
            m_Warnings.push_back(context + ": bundle '" + m_Man.bundles[m_Current].name + "' now depends on '" + name +
                                 "', which holds what it refers to.");
        }
    }

    // Turns a path into a stored reference. A file of bundle "home" that names an asset of bundle
    // "common" gets "common" as the bundle and makes "home" depend on it; from inside "common" the
    // bundle name is empty. An unknown path throws here, at pack time.
    StoredRef AssetRef(const std::string& path, std::string type, const std::string& context) {
        auto it = m_Where.find(path);
        if (it == m_Where.end()) throw PackError(context + ": '" + path + "' is in no bundle of the manifest.");
        Depend(it->second.bundle, context);
        StoredRef r;
        r.kind = StoredRef::Kind::Asset;
        r.bundle = it->second.bundle == m_Current ? std::string() : m_Man.bundles[it->second.bundle].name;
        r.name = it->second.entry;
        // A given type wins, because an image can be stored as both Texture2D and Sprite under one
        // entry and the type tells them apart.
        r.type = type.empty() ? it->second.type : std::move(type);
        return r;
    }

    // A shader from the manifest wins over a built-in one of the same name. ReadShaders() must
    // have run, or packed shaders would be taken for built-in ones. The built-in case adds no
    // dependency.
    StoredRef ShaderRef(const std::string& name, const std::string& context) {
        StoredRef r;
        auto it = m_Shaders.find(name);
        if (it == m_Shaders.end()) {
            r.kind = StoredRef::Kind::Shader;  // a built-in shader, found by name
            r.name = name;
            return r;
        }
        Depend(it->second.bundle, context);
        r.kind = StoredRef::Kind::Asset;
        r.bundle = it->second.bundle == m_Current ? std::string() : m_Man.bundles[it->second.bundle].name;
        r.name = it->second.entry;
        r.type = "Shader";
        return r;
    }

    // {"asset": path, "type": t} | {"resource": path, "type": t} | {"shader": name} | a path string.
    StoredRef ObjectRef(const JsonValue& v, const std::string& context, const std::string& defaultType = {}) {
        // A bare path has no place for a type, so it takes the caller's default: a controller's
        // clip path becomes an AnimationClip.
        if (v.IsString()) return AssetRef(std::string(v.AsString()), defaultType, context);
        if (!v.IsObject()) throw PackError(context + ": a reference is a path or an object with \"asset\", \"resource\" or \"shader\".");
        Json j{v, context};
        // The form is chosen by the first key found in the order "asset", "resource", "shader".
        // CheckKeys then holds the object to the keys of that form, so "asset" beside "shader" is
        // refused.
        if (v.Contains("asset")) {
            CheckKeys(v, {"asset", "type"}, context);
            return AssetRef(j.Str("asset"), j.Str("type", defaultType), context);
        }
        // A resource is stored by name as given, without a lookup in the manifest and without a
        // bundle dependency.
        if (v.Contains("resource")) {
            CheckKeys(v, {"resource", "type"}, context);
            StoredRef r;
            r.kind = StoredRef::Kind::Resource;
            r.name = j.Str("resource");
            r.type = j.Str("type", defaultType);
            return r;
        }
        if (v.Contains("shader")) {
            CheckKeys(v, {"shader"}, context);
            return ShaderRef(j.Str("shader"), context);
        }
        // Value() handles "ref" before it calls this method, so a "ref" in a material or a
        // controller, which have no tree to resolve it in, ends here.
        throw PackError(context + At(v) + ": a reference names \"asset\", \"resource\", \"shader\" or (in templates) \"ref\".");
    }

    // Encodes one file and adds it to the bundle under its entry name. An atlas or an image may
    // add several assets. It is not const because references met on the way can extend the
    // manifest through Depend().
    void Add(engine::BundleWriter& w, const FileSpec& f) {
        using namespace engine::codec;
        switch (f.kind) {
            case Kind::Text: w.Add(f.entry, "TextAsset", Encode(TextDesc{Read(f)})); break;
            case Kind::Texture: AddTexture(w, f); break;
            case Kind::Atlas: AddAtlas(w, f); break;
            case Kind::Font: {
                FontDesc d;
                d.name = Stem(f.entry);
                d.data = Read(f);
                if (d.data.empty()) throw PackError(f.path + ": the font file is empty.");
                if (f.options.IsObject()) d.fontNames = Json{f.options, f.path}.Strings("fontNames");
                w.Add(f.entry, "Font", Encode(d));
                break;
            }
            case Kind::Audio: AddAudio(w, f); break;
            case Kind::Localizable: w.Add(f.entry, "Localizable", LocalizableOf(f)); break;
            case Kind::Shader: w.Add(f.entry, "Shader", Encode(ShaderOf(f))); break;
            case Kind::Material: w.Add(f.entry, "Material", Encode(MaterialOf(f))); break;
            case Kind::Mesh: w.Add(f.entry, "Mesh", Encode(MeshOf(f))); break;
            case Kind::Clip: w.Add(f.entry, "AnimationClip", Encode(ClipOf(f))); break;
            case Kind::Controller: w.Add(f.entry, "AnimatorController", Encode(ControllerOf(f))); break;
            case Kind::Template: {
                JsonValue v = ReadJson(f);
                StoredTree tree;
                BuildTree(v, f, tree);
                w.Add(f.entry, "SceneObject", engine::EncodeTree(tree));
                break;
            }
            case Kind::Scene: {
                JsonValue v = ReadJson(f);
                if (!v.IsObject()) throw PackError(f.path + At(v) + ": a scene is an object with \"roots\".");
                CheckKeys(v, {"name", "roots"}, f.path);
                SceneDesc d;
                // The name in the scene file wins; SceneName() supplies the fallback.
                d.sceneName = Json{v, f.path}.Str("name", SceneName(f));
                const JsonValue& roots = v["roots"];
                if (!roots.IsNull() && !roots.IsArray()) throw PackError(f.path + ": \"roots\" must be a list.");
                // The roots share one tree. BuildTree() notes where each begins, so a "ref" is
                // resolved inside its own root.
                for (const JsonValue& r : Items(roots)) BuildTree(r, f, d.tree);
                w.Add(f.entry, "SceneAsset", Encode(d));
                break;
            }
        }
    }

    // {"strings": [{"key": k, "value": v}, ...]} -> u32 n × (string key, string value).
    Bytes LocalizableOf(const FileSpec& f) const {
        JsonValue v = ReadJson(f);
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": a language asset is an object with \"strings\".");
        CheckKeys(v, {"strings"}, f.path);
        Json j{v, f.path};
        const JsonValue& list = v["strings"];
        // "strings" is required: a missing key fails here like a value of the wrong kind, while an
        // empty list passes and gives a count of 0.
        if (!list.IsArray()) j.FailAt(list, "\"strings\" must be a list of {\"key\", \"value\"} objects");
        engine::ByteWriter w;
        w.U32(static_cast<std::uint32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const JsonValue& kv = list[i];
            // Messages count strings from 1, so the first entry of the list is "string 1".
            const std::string where = f.path + ": string " + std::to_string(i + 1);
            if (!kv.IsObject()) throw PackError(where + At(kv) + " must be an object with \"key\" and \"value\".");
            CheckKeys(kv, {"key", "value"}, where);
            const JsonValue* key = kv.Find("key");
            const JsonValue* value = kv.Find("value");
            if (!key || !key->IsString() || !value || !value->IsString())
                throw PackError(where + At(kv) + ": \"key\" and \"value\" must be strings.");
            // Pairs are written in file order, and a repeated key is written each time it occurs.
            w.Str(key->AsString());
            w.Str(value->AsString());
        }
        return w.Take();
    }

    // Stores the PNG bytes as they were read. Decoding serves to refuse a broken image and to
    // learn its size for the sprite rectangle. Unless the options say otherwise, a Sprite follows
    // the texture under the same entry name.
    void AddTexture(engine::BundleWriter& w, const FileSpec& f) {
        using namespace engine::codec;
        TextureDesc t;
        t.png = Read(f);
        engine::PngImage img;
        try {
            img = engine::DecodePNG(t.png);
        } catch (const std::exception& e) {
            throw PackError(f.path + ": " + e.what());
        }
        // Gives opt something to refer to when the file has no options object, so the code below
        // needs one kind of test.
        const JsonValue none;
        const JsonValue& opt = f.options.IsObject() ? f.options : none;
        if (opt.IsObject()) {
            std::string filter = Json{opt, f.path}.Str("filter", "Bilinear");
            std::string wrap = Json{opt, f.path}.Str("wrap", "Clamp");
            static const std::map<std::string, engine::FilterMode> filters = {
                {"Point", engine::FilterMode::Point}, {"Bilinear", engine::FilterMode::Bilinear}, {"Trilinear", engine::FilterMode::Trilinear}};
            static const std::map<std::string, engine::TextureWrapMode> wraps = {
                {"Repeat", engine::TextureWrapMode::Repeat}, {"Clamp", engine::TextureWrapMode::Clamp}, {"Mirror", engine::TextureWrapMode::Mirror}};
            // Tested before at(), whose own exception would not name the file.
            if (!filters.count(filter) || !wraps.count(wrap)) throw PackError(f.path + ": unknown filter or wrap mode.");
            t.filter = filters.at(filter);
            t.wrap = wraps.at(wrap);
        }
        w.Add(f.entry, "Texture2D", Encode(t));
        const JsonValue* sp = opt.IsObject() ? opt.Find("sprite") : nullptr;
        // Only an explicit false leaves the sprite out. A missing key, null or true gives a sprite
        // over the whole image.
        if (sp && sp->IsBoolean() && !sp->AsBoolean()) return;  // a texture only
        SpriteDesc s;
        s.texture.kind = StoredRef::Kind::Asset;
        s.texture.name = f.entry;
        s.texture.type = "Texture2D";
        s.rect = Rect(0, 0, static_cast<float>(img.width), static_cast<float>(img.height));
        if (sp && sp->IsObject()) {
            Json j{*sp, f.path + " sprite"};
            // Each key left out of the object takes the default passed here: the whole image, a
            // centred pivot, 100 pixels per unit, no border and no padding.
            auto r = j.Floats("rect", 4, {s.rect.x, s.rect.y, s.rect.width, s.rect.height});
            s.rect = Rect(r[0], r[1], r[2], r[3]);
            auto p = j.Floats("pivot", 2, {0.5f, 0.5f});
            s.pivot = {p[0], p[1]};
            s.pixelsPerUnit = static_cast<float>(j.Num("pixelsPerUnit", 100));
            auto b = j.Floats("border", 4, {0, 0, 0, 0});
            s.border = {b[0], b[1], b[2], b[3]};
            auto pad = j.Floats("padding", 4, {0, 0, 0, 0});
            s.padding = {pad[0], pad[1], pad[2], pad[3]};
        } else if (sp && !sp->IsNull() && !sp->IsBoolean()) {
            throw PackError(f.path + ": \"sprite\" is false or an object.");
        }
        // The rectangle may touch the image's edges. In an image 64 wide, x 32 with width 32
        // reaches 64 and passes, while x 33 with width 32 reaches 65 and fails.
        if (s.rect.x < 0 || s.rect.y < 0 || s.rect.width < 0 || s.rect.height < 0 || s.rect.x + s.rect.width > img.width ||
            s.rect.y + s.rect.height > img.height)
            throw PackError(f.path + ": the sprite rectangle lies outside the " + std::to_string(img.width) + "x" +
                            std::to_string(img.height) + " image.");
        // Written as a negated comparison so that NaN fails along with zero and negative values.
        if (!(s.pixelsPerUnit > 0)) throw PackError(f.path + ": pixelsPerUnit must be positive.");
        w.Add(f.entry, "Sprite", Encode(s));
    }

    // Stores the file's bytes unchanged beside a description of the sound. For .wav files the
    // description comes from the header; for other formats it comes from the manifest's options,
    // as nothing here decodes them.
    void AddAudio(engine::BundleWriter& w, const FileSpec& f) {
        engine::codec::AudioClipDesc d;
        d.name = Stem(f.entry);
        d.data = Read(f);
        std::string ext = Lower(fs::path(f.path).extension().string());
        Json j{f.options, f.path};
        if (ext == ".wav") {
            try {
                d.info = engine::ReadWaveInfo(d.data);
            } catch (const std::exception& e) {
                throw PackError(f.path + ": " + e.what());
            }
        } else {
            // The extension without its dot names the format: "click.ogg" gives "ogg".
            d.info.format = ext.substr(1);
            if (!f.options.IsObject() || !f.options.Contains("length"))
                throw PackError(f.path + ": give the clip's \"length\" (seconds); only WAVE headers are read.");
            d.info.length = static_cast<float>(j.Num("length", 0));
            d.info.channels = static_cast<int>(j.Num("channels", 2));
            d.info.frequency = static_cast<int>(j.Num("frequency", 44100));
            // Derived from the two values above and rounded: 2.5 seconds at 44100 Hz give 110250
            // samples.
            d.info.samples = static_cast<int>(std::lround(d.info.length * d.info.frequency));
        }
        if (f.options.IsObject()) {
            // "streaming": true is a short form that only sets the default, so an explicit
            // "loadType" wins over it. Without an options object the block is skipped and the load
            // type already in d.info stays.
            std::string lt = j.Str("loadType", j.Bool("streaming", false) ? "Streaming" : "DecompressOnLoad");
            if (lt == "Streaming") d.info.loadType = engine::AudioClipLoadType::Streaming;
            else if (lt == "CompressedInMemory") d.info.loadType = engine::AudioClipLoadType::CompressedInMemory;
            else if (lt == "DecompressOnLoad") d.info.loadType = engine::AudioClipLoadType::DecompressOnLoad;
            else throw PackError(f.path + ": unknown loadType \"" + lt + "\".");
        }
        w.Add(f.entry, "AudioClip", engine::codec::Encode(d));
    }

    // Not const, because the shader and texture references can add bundle dependencies through
    // Depend().
    engine::codec::MaterialDesc MaterialOf(const FileSpec& f) {
        JsonValue v = ReadJson(f);
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": a material is a JSON object.");
        CheckKeys(v, {"name", "shader", "renderQueue", "floats", "colors", "vectors", "textures", "vectorArrays", "keywords"},
                  f.path);
        Json j{v, f.path};
        engine::codec::MaterialDesc d;
        d.name = j.Str("name", Stem(f.entry));
        std::string shader = j.Str("shader");
        if (shader.empty()) throw PackError(f.path + ": the material has no \"shader\".");
        d.shader = ShaderRef(shader, f.path);
        d.renderQueue = static_cast<std::int32_t>(j.Num("renderQueue", 3000));
        // Runs fn on each member of a group. A missing or null group is skipped, any other value
        // that is not an object fails. The name is passed as a fresh string, so fn may move it.
        auto each = [&](const char* key, auto&& fn) {
            const JsonValue& m = v[key];
            if (m.IsNull()) return;
            if (!m.IsObject()) j.Fail(std::string("\"") + key + "\" must be an object");
            for (const auto& mem : m.members()) fn(std::string(mem.name()), mem.value);
        };
        each("floats", [&](std::string k, const JsonValue& x) {
            if (!x.IsNumber()) j.FailAt(x, "float \"" + k + "\" must be a number");
            d.floats.emplace_back(std::move(k), static_cast<float>(x.AsDouble()));
        });
        // Shared by colours and vectors. A fourth number left out becomes 1, so [1, 0.5, 0] is
        // stored as (1, 0.5, 0, 1); one, two or five numbers are refused.
        auto vec4 = [&](std::string k, const JsonValue& x) {
            auto fl = j.FloatsOf(x, 0, "\"" + k + "\"");
            if (fl.size() == 3) fl.push_back(1);
            if (fl.size() != 4) j.FailAt(x, "\"" + k + "\" must hold 4 numbers");
            d.vectors.emplace_back(std::move(k), Vector4(fl[0], fl[1], fl[2], fl[3]));
        };
        each("colors", vec4);
        each("vectors", vec4);
        each("textures", [&](std::string k, const JsonValue& x) {
            // A null texture keeps its name with an empty reference. A path without a type means
            // the image's Texture2D, not its Sprite. The name is copied rather than moved, because
            // the context string reads it within the same call.
            d.textures.emplace_back(k, x.IsNull() ? StoredRef{} : ObjectRef(x, f.path + " texture " + k, "Texture2D"));
        });
        each("vectorArrays", [&](std::string k, const JsonValue& x) {
            if (!x.IsArray()) j.FailAt(x, "vector array \"" + k + "\" must be a list");
            std::vector<Vector4> arr;
            for (const JsonValue& e : x.items()) {
                // Array elements are asked for with four numbers each; a fourth is not filled in
                // as it is for single vectors.
                auto fl = j.FloatsOf(e, 4, "an element of \"" + k + "\"");
                arr.emplace_back(fl[0], fl[1], fl[2], fl[3]);
            }
            d.vectorArrays.emplace_back(std::move(k), std::move(arr));
        });
        d.keywords = j.Strings("keywords");
        return d;
    }

    // Vertices are read first because the checks on triangle indices and on the per-vertex lists
    // compare with d.vertices.size().
    engine::codec::MeshDesc MeshOf(const FileSpec& f) {
        JsonValue v = ReadJson(f);
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": a mesh is a JSON object.");
        CheckKeys(v, {"name", "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "triangles", "subMeshes"}, f.path);
        Json j{v, f.path};
        engine::codec::MeshDesc d;
        d.name = j.Str("name", Stem(f.entry));
        // Reads a list of number rows, with n numbers per row. A missing key gives an empty
        // result. The UV loop passes 0 and judges the row length itself.
        auto list = [&](const char* key, std::size_t n) {
            std::vector<std::vector<float>> out;
            const JsonValue& a = v[key];
            if (a.IsNull()) return out;
            if (!a.IsArray()) j.Fail(std::string("\"") + key + "\" must be a list");
            for (const JsonValue& e : a.items()) out.push_back(j.FloatsOf(e, n, std::string("an element of \"") + key + "\""));
            return out;
        };
        for (auto& p : list("vertices", 3)) d.vertices.emplace_back(p[0], p[1], p[2]);
        for (auto& p : list("normals", 3)) d.normals.emplace_back(p[0], p[1], p[2]);
        for (auto& c : list("colors", 4)) {
            // Clamps to 0..1 before scaling, so the result fits a byte: 0.5 gives 127.5 and rounds
            // to 128, and 1.7 gives 255.
            auto b = [](float x) { return static_cast<std::uint8_t>(std::lround(mathf::Clamp01(x) * 255)); };
            d.colors.emplace_back(b(c[0]), b(c[1]), b(c[2]), b(c[3]));
        }
        const char* uvKeys[4] = {"uv", "uv2", "uv3", "uv4"};
        for (int c = 0; c < 4; ++c)
            for (auto& p : list(uvKeys[c], 0)) {
                // Two numbers are filled up with zeros, so [0.25, 1] becomes (0.25, 1, 0, 0).
                // Three numbers are refused.
                if (p.size() != 2 && p.size() != 4) j.Fail(std::string("\"") + uvKeys[c] + "\" holds 2 or 4 numbers per vertex");
                d.uv[c].emplace_back(p[0], p[1], p.size() == 4 ? p[2] : 0.0f, p.size() == 4 ? p[3] : 0.0f);
            }
        // Checks one index list: whole numbers counted from 0, each naming an existing vertex,
        // three to a triangle. With 4 vertices, [0, 1, 2, 2, 3, 0] passes, while an index of 4 or
        // a list of five entries fails.
        auto indices = [&](const JsonValue& a, const std::string& what) {
            std::vector<std::int32_t> out;
            if (!a.IsArray()) j.Fail(what + " must be a list of vertex numbers");
            for (const JsonValue& e : a.items()) {
                if (!e.IsInteger()) j.Fail(what + " must be a list of vertex numbers");
                std::int64_t i = e.AsInt64();
                // The range test uses the 64-bit value, before the cast below, so a huge number
                // can't wrap into the valid range.
                if (i < 0 || i >= static_cast<std::int64_t>(d.vertices.size())) j.Fail(what + " names vertex " + std::to_string(i));
                out.push_back(static_cast<std::int32_t>(i));
            }
            if (out.size() % 3) j.Fail(what + " must hold whole triangles");
            return out;
        };
        // When both keys are present, "subMeshes" is used and "triangles" is not read.
        if (v.Contains("subMeshes")) {
            if (!v["subMeshes"].IsArray()) j.FailAt(v["subMeshes"], "\"subMeshes\" must be a list");
            for (const JsonValue& sm : Items(v["subMeshes"])) d.subMeshes.push_back(indices(sm, "a sub-mesh"));
        } else {
            // A mesh with neither key still gets one sub-mesh, with no triangles.
            d.subMeshes.push_back(v.Contains("triangles") ? indices(v["triangles"], "\"triangles\"") : std::vector<std::int32_t>{});
        }
        auto check = [&](std::size_t n, const char* what) {
            // A count of 0 means the list was left out, which is allowed. Otherwise the list must
            // match the vertices one to one.
            if (n && n != d.vertices.size()) j.Fail(std::string(what) + " must have one element per vertex");
        };
        check(d.normals.size(), "\"normals\"");
        check(d.colors.size(), "\"colors\"");
        for (auto& ch : d.uv) check(ch.size(), "the UV lists");
        return d;
    }

    // {"name", "length", "loop", "curves": [{"path", "property", "keys"}]}; "keys" maps
    // each animated component ("x", "y", "z" or "r", "g", "b", "a") to a list of
    // [time, value] pairs, or for "active" is that list itself (values true/false or numbers).
    engine::codec::ClipDesc ClipOf(const FileSpec& f) {
        using engine::AnimatedProperty;
        JsonValue v = ReadJson(f);
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": a clip is a JSON object with \"curves\".");
        CheckKeys(v, {"name", "length", "loop", "curves"}, f.path);
        Json j{v, f.path};
        engine::codec::ClipDesc d;
        d.name = j.Str("name", Stem(f.entry));
        d.loop = j.Bool("loop", false);
        const JsonValue& curves = v["curves"];
        if (!curves.IsArray()) j.FailAt(curves, "\"curves\" must be a list");
        // std::less<> lets find() below take the JSON's string_view without building a string.
        static const std::map<std::string, AnimatedProperty, std::less<>> props = {
            {"localPosition", AnimatedProperty::LocalPosition}, {"localEulerAngles", AnimatedProperty::LocalEulerAngles},
            {"localScale", AnimatedProperty::LocalScale},       {"color", AnimatedProperty::Color},
            {"active", AnimatedProperty::Active}};
        // The latest key time of all curves. keyList raises it as it reads, and it becomes the
        // clip's length when none is given.
        float last = 0;
        // Reads one curve's keys. With flags set, true and false are accepted as values and become
        // 1 and 0. The list needs at least one key, and times must rise strictly from 0 or later:
        // [[0, 1], [0.5, 0]] passes, a second key at 0.5 fails.
        auto keyList = [&](const JsonValue& list, bool flags, const std::string& what) {
            std::vector<engine::Keyframe> keys;
            if (!list.IsArray() || list.size() == 0) j.FailAt(list, what + " must be a list of [time, value] pairs");
            for (const JsonValue& k : list.items()) {
                if (!k.IsArray() || k.size() != 2 || !k[0].IsNumber() || !(k[1].IsNumber() || (flags && k[1].IsBoolean())))
                    j.FailAt(k, what + " must be a list of [time, value] pairs");
                engine::Keyframe kf;
                kf.time = static_cast<float>(k[0].AsDouble());
                kf.value = k[1].IsBoolean() ? (k[1].AsBoolean() ? 1.0f : 0.0f) : static_cast<float>(k[1].AsDouble());
                // Tested after the conversion to float, because a number such as 1e300 is finite
                // as a double but not as a float.
                if (!std::isfinite(kf.time) || !std::isfinite(kf.value)) j.FailAt(k, what + " holds a number out of range");
                if (kf.time < 0) j.FailAt(k[0], what + " has a negative time");
                if (!keys.empty() && !(kf.time > keys.back().time)) j.FailAt(k[0], what + " must be in increasing time order");
                keys.push_back(kf);
                last = std::max(last, kf.time);
            }
            return keys;
        };
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const JsonValue& c = curves[i];
            const std::string where = "curve " + std::to_string(i + 1);
            if (!c.IsObject()) j.FailAt(c, where + " must be an object with \"property\" and \"keys\"");
            CheckKeys(c, {"path", "property", "keys"}, f.path + " " + where);
            Json cj{c, f.path};
            const std::string path = cj.Str("path");
            const JsonValue& pv = c["property"];
            if (!pv.IsString()) cj.FailAt(pv, where + ": \"property\" must be a string");
            auto pit = props.find(pv.AsString());
            if (pit == props.end())
                cj.FailAt(pv, where + ": unknown property \"" + std::string(pv.AsString()) +
                                  "\" (localPosition, localEulerAngles, localScale, color or active)");
            const JsonValue& keys = c["keys"];
            // The property has one value, so there is a single curve and its component keeps the
            // default.
            if (pit->second == AnimatedProperty::Active) {
                engine::AnimationCurve curve;
                curve.path = path;
                curve.property = pit->second;
                curve.keys = keyList(keys, true, where + " \"keys\"");
                d.curves.push_back(std::move(curve));
                continue;
            }
            const bool colour = pit->second == AnimatedProperty::Color;
            // The order of the letters sets the component numbers: "z" is at position 2 of "xyz"
            // and "a" at position 3 of "rgba".
            const char* names = colour ? "rgba" : "xyz";
            if (!keys.IsObject() || keys.size() == 0)
                cj.FailAt(keys, where + ": \"keys\" must be an object of " + (colour ? "\"r\", \"g\", \"b\", \"a\"" : "\"x\", \"y\", \"z\"") +
                                    " key lists");
            // Each component becomes a curve of its own with the same path and property, so an
            // object with "x" and "y" adds two curves. Components left out add none.
            for (const auto& m : keys.members()) {
                const std::string_view n = m.name();
                const char* at = n.size() == 1 ? std::strchr(names, n[0]) : nullptr;
                // strchr also finds the zero that ends the string, so a name made of a single NUL
                // character needs its own test.
                if (!at || n[0] == 0)
                    cj.FailAt(m.value, where + ": \"" + std::string(n) + "\" is not a component of " + std::string(pv.AsString()));
                engine::AnimationCurve curve;
                curve.path = path;
                curve.property = pit->second;
                curve.component = static_cast<int>(at - names);
                curve.keys = keyList(m.value, false, where + " \"" + std::string(n) + "\"");
                d.curves.push_back(std::move(curve));
            }
        }
        // An explicit length wins, whether shorter or longer than the keys. Otherwise curves
        // ending at 0.5 and 0.75 give 0.75, and a clip without curves gives 0.
        d.length = static_cast<float>(j.Num("length", last));
        // The negated comparison refuses NaN as well as negative lengths.
        if (!(d.length >= 0) || !std::isfinite(d.length)) j.FailAt(v["length"], "\"length\" must not be negative");
        return d;
    }

    // {"name", "layers": [{"name", "default", "states": [{"name", "clip", "speed"}]}]}.
    engine::codec::ControllerDesc ControllerOf(const FileSpec& f) {
        JsonValue v = ReadJson(f);
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": an animator controller is a JSON object with \"layers\".");
        CheckKeys(v, {"name", "layers"}, f.path);
        Json j{v, f.path};
        engine::codec::ControllerDesc d;
        d.name = j.Str("name", Stem(f.entry));
        const JsonValue& layers = v["layers"];
        if (!layers.IsArray() || layers.size() == 0) j.FailAt(layers, "\"layers\" must be a list of at least one layer");
        for (std::size_t li = 0; li < layers.size(); ++li) {
            const JsonValue& l = layers[li];
            const std::string where = "layer " + std::to_string(li + 1);
            if (!l.IsObject()) j.FailAt(l, where + " must be an object with \"states\"");
            CheckKeys(l, {"name", "default", "states"}, f.path + " " + where);
            Json lj{l, f.path};
            engine::codec::ControllerDesc::Layer layer;
            // Default names count from 0 while messages count from 1: the second layer is named
            // "Layer 1" but an error calls it "layer 2".
            layer.name = lj.Str("name", li == 0 ? "Base Layer" : "Layer " + std::to_string(li));
            const JsonValue& states = l["states"];
            if (!states.IsArray() || states.size() == 0) lj.FailAt(states, where + ": \"states\" must be a list of at least one state");
            // Names must be unique within a layer, since "default" picks a state by name. The set
            // is made anew for each layer, so two layers may share a state name.
            std::set<std::string> names;
            for (std::size_t si = 0; si < states.size(); ++si) {
                const JsonValue& s = states[si];
                const std::string swhere = where + " state " + std::to_string(si + 1);
                if (!s.IsObject()) lj.FailAt(s, swhere + " must be an object with \"name\"");
                CheckKeys(s, {"name", "clip", "speed"}, f.path + " " + swhere);
                Json sj{s, f.path};
                engine::codec::ControllerDesc::State st;
                st.name = sj.Str("name");
                if (st.name.empty()) sj.FailAt(s, swhere + " has no \"name\"");
                if (!names.insert(st.name).second) sj.FailAt(s["name"], swhere + ": the state \"" + st.name + "\" is listed twice");
                st.speed = static_cast<float>(sj.Num("speed", 1));
                if (!std::isfinite(st.speed)) sj.FailAt(s["speed"], swhere + ": \"speed\" is out of range");
                const JsonValue& clip = s["clip"];
                // A state without a clip is allowed and keeps an empty reference.
                if (!clip.IsNull()) st.clip = ObjectRef(clip, f.path + " " + swhere + " clip", "AnimationClip");
                layer.states.push_back(std::move(st));
            }
            // The first state is the default when none is named. front() is valid because an empty
            // list was refused above.
            const std::string def = lj.Str("default", layer.states.front().name);
            auto it = std::find_if(layer.states.begin(), layer.states.end(), [&](const auto& s) { return s.name == def; });
            if (it == layer.states.end()) lj.FailAt(l["default"], where + ": the default state \"" + def + "\" is not in \"states\"");
            // The default is stored by position, so naming the third state gives 2.
            layer.defaultState = static_cast<std::int32_t>(it - layer.states.begin());
            d.layers.push_back(std::move(layer));
        }
        return d;
    }

    // ---- templates ----

    struct PendingRef {
        // Numbers locate the value to fill in, because pointers into the tree would not survive
        // its vectors growing while more objects are added.
        std::size_t node;
        std::size_t component;
        std::size_t field;
        // Object names from the root downwards, separated by '/'. An empty path or "." means the
        // root itself.
        std::string path;
        // Passed on unchanged as the component of the finished reference.
        std::string component_sel;
        std::string context;
        std::size_t item = SIZE_MAX;  // the list item, for list fields
    };

    // Works in two passes. Node() appends the objects and leaves an empty value for each "ref";
    // then each one is replaced by a reference holding the target's node number. This lets a "ref"
    // name an object that comes later in the file.
    void BuildTree(const JsonValue& root, const FileSpec& f, StoredTree& tree) {
        std::vector<PendingRef> pending;
        // A scene's tree may already hold earlier roots, so this root need not be node 0. Paths
        // are resolved from here and can't reach the other roots.
        const std::size_t first = tree.nodes.size();
        // An unnamed template root takes the file's stem, while an unnamed scene root becomes
        // "GameObject".
        Node(root, f, tree, -1, first == 0 && f.kind == Kind::Template ? Stem(f.entry) : "GameObject", pending);
        for (const PendingRef& p : pending) {
            std::size_t target = Resolve(tree, first, p);
            StoredRef r;
            r.kind = StoredRef::Kind::Tree;
            r.node = static_cast<std::uint32_t>(target);
            r.component = p.component_sel;
            // Taken only now that Node() has returned and the tree no longer grows, so the
            // reference stays valid.
            StoredValue& v = tree.nodes[p.node].components[p.component].fields[p.field].second;
            // For a list field just the one item is replaced, so its neighbours keep their values
            // and places.
            if (p.item == SIZE_MAX) v = StoredValue::Reference(std::move(r));
            else v.items[p.item] = StoredValue::Reference(std::move(r));
        }
    }

    // Takes one name per step: for "Panel/Title" it finds the root's child Panel, then Panel's
    // child Title. Among children of the same name, the first in the file wins.
    std::size_t Resolve(const StoredTree& tree, std::size_t root, const PendingRef& p) const {
        std::size_t at = root;
        std::string_view rest = p.path;
        if (rest == "." ) rest = {};
        while (!rest.empty()) {
            auto slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            // Without a slash the part is the whole rest, and the emptied rest ends the loop.
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
            std::size_t found = SIZE_MAX;
            // Node() appends a parent before its children, so a child's number is always higher
            // and the search can start behind the parent.
            for (std::size_t i = at + 1; i < tree.nodes.size(); ++i)
                if (tree.nodes[i].parent == static_cast<std::int32_t>(at) && tree.nodes[i].name == part) {
                    found = i;
                    break;
                }
            if (found == SIZE_MAX) throw PackError(p.context + ": \"ref\" '" + p.path + "' names no object of the tree.");
            at = found;
        }
        return at;
    }

    // A field value must be what the field's kind reads (docs/bundle-format.md, section 3).
    void CheckValue(const JsonValue& v, engine::FieldKind kind, const std::string& context) const {
        using engine::FieldKind;
        // Throws, so a case goes on past a fail() call only when its value fits.
        auto fail = [&](const std::string& want) {
            throw PackError(context + At(v) + ": the field is " + engine::FieldKindName(kind) + " and takes " + want + ".");
        };
        auto numbers = [&](std::size_t a, std::size_t b, const std::string& want) {
            if (!v.IsArray() || v.size() < a || v.size() > b) fail(want);
            for (const JsonValue& x : v.items())
                if (!x.IsNumber()) fail(want);
        };
        switch (kind) {
            case FieldKind::Bool:
                if (!v.IsBoolean()) fail("true or false");
                break;
            case FieldKind::Int:
                // AsInt64 is reached only for an integer. 2147483647 is the highest value that
                // passes.
                if (!v.IsInteger() || v.AsInt64() < INT32_MIN || v.AsInt64() > INT32_MAX) fail("a 32-bit integer");
                break;
            case FieldKind::Float:
                if (!v.IsNumber()) fail("a number");
                break;
            case FieldKind::String:
                if (!v.IsString()) fail("a string");
                break;
            case FieldKind::Vector2: numbers(2, 2, "a list of 2 numbers"); break;
            case FieldKind::Vector3: numbers(3, 3, "a list of 3 numbers"); break;
            case FieldKind::Vector4:
            case FieldKind::Quaternion:
            case FieldKind::Rect: numbers(4, 4, "a list of 4 numbers"); break;
            case FieldKind::Color: numbers(3, 4, "a list of 3 or 4 numbers"); break;
            case FieldKind::ObjectRef:
                // Judges the shape only; the keys are judged later by Value() and ObjectRef(). A
                // bare path string, which materials accept, is refused in a template.
                if (!v.IsNull() && !v.IsObject()) fail("a reference ({\"ref\"}, {\"asset\"}, {\"resource\"} or {\"shader\"}) or null");
                break;
            case FieldKind::StringList:
            case FieldKind::ObjectRefList: {
                const bool strings = kind == FieldKind::StringList;
                const char* want = strings ? "a list of strings" : "a list of references or nulls";
                // A list field may be null as a whole, while a Bool or Int field may not.
                if (v.IsNull()) break;
                if (!v.IsArray()) fail(want);
                std::size_t i = 0;
                for (const JsonValue& x : v.items()) {
                    // Names the offending item, counted from 0, and its own position in the file
                    // instead of the list's.
                    if (strings ? !x.IsString() : (!x.IsNull() && !x.IsObject()))
                        throw PackError(context + At(x) + ": item " + std::to_string(i) + " of the " +
                                        engine::FieldKindName(kind) + " field is not " + (strings ? "a string" : "a reference or null") + ".");
                    ++i;
                }
                break;
            }
        }
    }

    // A field limited to some words takes only those.
    void CheckWords(const JsonValue& v, const ComponentSchema::Field& f, const std::string& context) const {
        if (f.words.empty()) return;
        // Values that are not strings pass, because CheckValue() has already judged the kind. A
        // null value of a limited field is therefore not compared with the words.
        auto check = [&](const JsonValue& x) {
            if (!x.IsString()) return;
            const std::string_view word = x.AsString();
            if (std::find(f.words.begin(), f.words.end(), word) != f.words.end()) return;
            std::string known;
            for (const std::string& w : f.words) known += (known.empty() ? "" : ", ") + w;
            throw PackError(context + At(x) + ": \"" + std::string(word) + "\" is not one of the names this field takes (" +
                            known + ").");
        };
        // For a list field each item has to be one of the words.
        if (v.IsArray())
            for (const JsonValue& x : v.items()) check(x);
        else
            check(v);
    }

    // The reference returned points into the schema that the Packer was given. The JSON value is
    // used only for the position in the message.
    const ComponentSchema::Type& SchemaType(const std::string& type, const JsonValue& at, const std::string& where) const {
        const ComponentSchema::Type* t = m_Schema.Find(type);
        if (!t) throw PackError(where + At(at) + ": unknown component type \"" + type + "\".");
        return *t;
    }

    // Converts by the shape of the JSON value, not by the field's kind, so CheckValue() has to
    // come first. A "ref" can't be resolved while the tree is still being built: it is queued with
    // the place it belongs to, and an empty value is returned for now.
    StoredValue Value(const JsonValue& v, const std::string& context, std::size_t node, std::size_t comp,
                      std::size_t field, std::vector<PendingRef>& pending, std::size_t item = SIZE_MAX) {
        if (v.IsNull()) return {};
        if (v.IsBoolean()) return StoredValue::Bool(v.AsBoolean());
        // Asked before IsNumber(), so a whole number is stored as an Int even when the field is a
        // Float.
        if (v.IsInteger()) {
            try {
                return StoredValue::Int(v.AsInt64());
            } catch (const std::exception&) {
                throw PackError(context + ": the number is too large.");
            }
        }
        if (v.IsNumber()) return StoredValue::Float(v.AsDouble());
        if (v.IsString()) return StoredValue::String(std::string(v.AsString()));
        if (v.IsArray()) {
            // List fields do not arrive here whole; Fields() passes their items one by one. The
            // limit is for number lists such as vectors and colours.
            if (v.size() > 16) throw PackError(context + ": a list holds at most 16 numbers.");
            return StoredValue::Floats(Json{v, context}.FloatsOf(v, 0, "the list"));
        }
        if (v.Contains("ref")) {
            CheckKeys(v, {"ref", "component"}, context);
            Json j{v, context};
            // item stays SIZE_MAX for a plain field, which tells BuildTree() to replace the whole
            // value.
            pending.push_back({node, comp, field, j.Str("ref"), j.Str("component"), context, item});
            return {};
        }
        return StoredValue::Reference(ObjectRef(v, context));
    }

    // Adds an object, then its transform, its components and finally its children, depth first.
    // Each child stores its parent's number, and parents come before their children, an order
    // Resolve() depends on.
    void Node(const JsonValue& v, const FileSpec& f, StoredTree& tree, std::int32_t parent, std::string defaultName,
              std::vector<PendingRef>& pending) {
        if (!v.IsObject()) throw PackError(f.path + At(v) + ": an object of the tree must be a JSON object.");
        CheckKeys(v, {"name", "active", "layer", "tag", "transform", "components", "children"}, f.path);
        Json j{v, f.path};
        // The number is kept instead of a reference, because adding children can move the nodes in
        // memory. The block below ends the reference n before that can happen.
        const std::size_t index = tree.nodes.size();
        tree.nodes.emplace_back();
        {
            engine::StoredNode& n = tree.nodes.back();
            n.name = j.Str("name", std::move(defaultName));
            n.active = j.Bool("active", true);
            double layer = j.Num("layer", 0);
            // Comparing with floor refuses a layer such as 2.5, and NaN as well, since NaN equals
            // nothing.
            if (layer < 0 || layer > 31 || layer != std::floor(layer)) j.FailAt(v["layer"], "\"layer\" must be a whole number from 0 to 31");
            n.layer = static_cast<std::int32_t>(layer);
            n.tag = j.Str("tag", "Untagged");
            n.parent = parent;
        }
        const std::string where = f.path + " '" + tree.nodes[index].name + "'";
        // The transform first.
        {
            // Every object gets a transform as component 0, even when the file gives none. The
            // Fields() call below counts on that position.
            engine::StoredComponent t;
            t.type = "Transform";
            const JsonValue& tv = v["transform"];
            if (!tv.IsNull()) {
                if (!tv.IsObject()) throw PackError(where + At(tv) + ": \"transform\" must be an object.");
                CheckKeys(tv, {"type", "position", "euler", "rotation", "scale", "fields"}, where + " transform");
                Json tj{tv, where};
                t.type = tj.Str("type", "Transform");
                // When "type" is left out it has no position of its own, so an error points at the
                // transform object instead.
                if (!m_Schema.IsA(SchemaType(t.type, tv["type"].line() ? tv["type"] : tv, where), "Transform"))
                    throw PackError(where + At(tv["type"]) + ": \"" + t.type + "\" is not a transform type.");
                // Both keys set localRotation, so only one can be taken.
                if (tv.Contains("euler") && tv.Contains("rotation"))
                    throw PackError(where + At(tv["rotation"]) + ": give \"euler\" or \"rotation\", not both.");
                // Only what the file gives is stored; a position left out is not written as zero.
                if (tv.Contains("position")) t.fields.emplace_back("localPosition", StoredValue::Floats(tj.Floats("position", 3, {})));
                if (tv.Contains("euler")) {
                    auto e = tj.Floats("euler", 3, {});
                    // Angles are converted at pack time, so localRotation is stored as x, y, z, w
                    // whichever key was used.
                    Quaternion q = Quaternion::Euler(e[0], e[1], e[2]);
                    t.fields.emplace_back("localRotation", StoredValue::Floats({q.x, q.y, q.z, q.w}));
                } else if (tv.Contains("rotation")) {
                    t.fields.emplace_back("localRotation", StoredValue::Floats(tj.Floats("rotation", 4, {})));
                }
                if (tv.Contains("scale")) t.fields.emplace_back("localScale", StoredValue::Floats(tj.Floats("scale", 3, {})));
            }
            // The component must be in the tree before Fields() runs, which finds it by number and
            // compares new fields with those already set here.
            tree.nodes[index].components.push_back(std::move(t));
            if (tv.IsObject()) Fields(tv["fields"], where + " transform", tree, index, 0, pending);
        }
        const JsonValue& comps = v["components"];
        if (!comps.IsNull() && !comps.IsArray()) throw PackError(where + At(comps) + ": \"components\" must be a list.");
        for (const JsonValue& c : Items(comps)) {
            if (!c.IsObject()) throw PackError(where + At(c) + ": a component is an object with \"type\".");
            CheckKeys(c, {"type", "enabled", "fields"}, where + " component");
            Json cj{c, where};
            engine::StoredComponent sc;
            sc.type = cj.Str("type");
            if (sc.type.empty()) throw PackError(where + At(c) + ": a component has no \"type\".");
            const ComponentSchema::Type& st = SchemaType(sc.type, c["type"], where);
            // Catches types derived from Transform too, which keeps an object to one transform.
            if (m_Schema.IsA(st, "Transform"))
                throw PackError(where + At(c["type"]) + ": the transform goes in \"transform\", not in \"components\".");
            if (c.Contains("enabled")) {
                // The field may come from the type itself or from one of its bases.
                if (!m_Schema.FindField(st, "enabled"))
                    throw PackError(where + At(c["enabled"]) + ": \"" + sc.type + "\" has no \"enabled\".");
                sc.fields.emplace_back("enabled", StoredValue::Bool(cj.Bool("enabled", true)));
            }
            tree.nodes[index].components.push_back(std::move(sc));
            std::size_t ci = tree.nodes[index].components.size() - 1;
            Fields(c["fields"], where + " " + tree.nodes[index].components[ci].type, tree, index, ci, pending);
        }
        const JsonValue& kids = v["children"];
        if (!kids.IsNull() && !kids.IsArray()) throw PackError(where + At(kids) + ": \"children\" must be a list.");
        for (const JsonValue& k : Items(kids)) Node(k, f, tree, static_cast<std::int32_t>(index), "GameObject", pending);
    }

    // Checks each field against the schema and stores it in file order. The tests run from general
    // to narrow: the field exists, the value fits its kind, the word is allowed, the field is not
    // set yet.
    void Fields(const JsonValue& fields, const std::string& where, StoredTree& tree, std::size_t node, std::size_t comp,
                std::vector<PendingRef>& pending) {
        if (fields.IsNull()) return;
        if (!fields.IsObject()) throw PackError(where + At(fields) + ": \"fields\" must be an object.");
        // This reference and the one to list stay valid through the loop, because neither nodes
        // nor components are added while fields are read.
        const std::string& typeName = tree.nodes[node].components[comp].type;
        const ComponentSchema::Type& type = SchemaType(typeName, fields, where);
        for (const auto& mem : fields.members()) {
            auto& list = tree.nodes[node].components[comp].fields;
            std::string name(mem.name());
            const ComponentSchema::Field* sf = m_Schema.FindField(type, name);
            if (!sf) throw PackError(where + At(mem.value) + ": \"" + typeName + "\" has no field \"" + name + "\".");
            CheckValue(mem.value, sf->kind, where + "." + name);
            CheckWords(mem.value, *sf, where + "." + name);
            // The list already holds what Node() took from keys such as "position" or "enabled",
            // so giving localPosition or enabled again under "fields" is caught as well.
            for (const auto& [earlier, value] : list)
                if (earlier == name)
                    throw PackError(where + At(mem.value) + ": the field \"" + name + "\" is given twice.");
            // The slot is added before its value is built, so that a "ref" queued by Value()
            // carries the field's final number.
            std::size_t fi = list.size();
            list.emplace_back(name, StoredValue{});
            StoredValue v;
            if (engine::IsListKind(sf->kind)) {
                std::vector<StoredValue> items;
                for (const JsonValue& x : Items(mem.value)) {
                    const std::size_t at = items.size();
                    // The same holds for items: the place exists before Value() runs. A list of a
                    // "ref" and a null keeps two items, the first empty until BuildTree() fills
                    // it.
                    items.emplace_back();
                    items[at] = Value(x, where + "." + name + "[" + std::to_string(at) + "]", node, comp, fi, pending, at);
                }
                v = StoredValue::List(std::move(items));
            } else {
                v = Value(mem.value, where + "." + name, node, comp, fi, pending);
            }
            // Stored by number; a queued "ref" replaces this value, or one item of it, after the
            // whole root has been read.
            tree.nodes[node].components[comp].fields[fi].second = std::move(v);
        }
    }

    const Options& m_Opt;
    // Changes during Compile(), when Depend() adds to the dependencies of the current bundle.
    ManifestSpec m_Man;
    const ComponentSchema& m_Schema;
    std::vector<std::string>& m_Warnings;
    // Finds an asset by source path, entry name or atlas sprite entry. Index() fills it and
    // AssetRef() reads it.
    std::unordered_map<std::string, Located> m_Where;
    // Bundle number and source path, the two things Find() needs.
    std::vector<std::pair<std::size_t, std::string>> m_ShaderFiles;
    // Keyed by the shader's name, not by its file.
    std::map<std::string, Located> m_Shaders;
    // Keyed by the atlas's source path, and read by both AddAtlas() and IndexDesc().
    std::map<std::string, PackedAtlas> m_Atlases;
    // The bundle being compiled. It has a meaning only while Compile() runs.
    std::size_t m_Current = 0;
};

// One file of the package, held in memory until the final loop of Pack().
struct Output {
    std::string name;  // package-relative
    Bytes bytes;
    // Written as 1 or 0 in the last column of the packaged list.
    bool copy = false;
    // Left empty at first; Pack() sets it from the bytes once the outputs are all collected.
    std::string version;
};

}  // namespace

// Mixes each byte into a 64-bit number by xor and multiplication, where overflow simply wraps.
// Equal bytes give the same 16 hex digits, and hot updates rest on that. Any change to this
// calculation would make unchanged files look changed against an earlier base list.
std::string ContentVersion(const std::vector<unsigned char>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    static const char* hex = "0123456789abcdef";
    std::string out(16, '0');
    // Fills the text from the right, four bits at a time, so leading zeros are kept: 0x1f would
    // give 000000000000001f.
    for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = hex[h & 15];
    return out;
}

// Reads, checks and builds everything before the write loop at the end, so an error in the
// manifest, the sources or the base list throws before any output file is touched. Warnings are
// gathered in the result and do not stop the run.
Result Pack(const Options& o) {
    if (o.source.empty() || o.manifest.empty() || o.out.empty())
        throw PackError("vanta-pack needs a source folder, a manifest and an output folder.");
    Result result;
    ManifestSpec spec = ReadManifest(ParseJson(ReadFile(o.manifest, o.manifest), o.manifest), o.manifest, result.warnings);
    // main() insists on a schema path. A caller that leaves it empty gets the component types
    // registered in its own process.
    const ComponentSchema schema = o.schema.empty() ? ComponentSchema::FromRegistry() : ComponentSchema::ReadFile(o.schema);
    Packer packer(o, std::move(spec), schema, result.warnings);
    packer.Index();
    packer.ReadShaders();
    std::vector<engine::BundleWriter> bundles = packer.Compile();
    engine::codec::ManifestDesc index = packer.IndexDesc();
    try {
        // Checks the finished index as a whole; its exception is wrapped so that the message names
        // the manifest.
        engine::AssetsManifest::Validate(index.bundles, index.directories);
    } catch (const std::exception& e) {
        throw PackError(o.manifest + ": " + e.what());
    }

    std::vector<Output> outputs;
    const ManifestSpec& man = packer.manifest();
    // Pairs by position: Compile() returned one writer per bundle in manifest order.
    for (std::size_t i = 0; i < bundles.size(); ++i) outputs.push_back({man.bundles[i].name, bundles[i].Finish(), man.bundles[i].copy, {}});
    for (const LooseSpec& l : man.loose)
        outputs.push_back({l.path, ReadFile(fs::path(o.source) / l.path, l.path), l.copy, {}});
    {
        // The index is itself a bundle with a single asset. It is versioned and listed like the
        // other outputs, but it has no entry for itself.
        engine::BundleWriter w(kIndexName);
        w.Add(kIndexName, "AssetsManifest", engine::codec::Encode(index));
        outputs.push_back({kIndexName, w.Finish(), man.indexCopy, {}});
    }
    std::string list;
    for (Output& out : outputs) {
        out.version = ContentVersion(out.bytes);
        // The newline goes between records, so the list does not end with one. A record looks like
        // "ui.awb,000000000000001f,1".
        if (!list.empty()) list += '\n';
        list += out.name + "," + out.version + "," + (out.copy ? "1" : "0");
    }

    // What goes where, decided before anything is written.
    std::vector<std::pair<fs::path, const Bytes*>> writes;
    // writes holds pointers to the bytes, so from here on outputs must not grow or be reordered.
    for (const Output& out : outputs) writes.emplace_back(fs::path(o.out) / out.name, &out.bytes);
    Bytes listBytes(list.begin(), list.end());
    // The list is not one of the outputs, so it has no version and no record in either list.
    writes.emplace_back(fs::path(o.out) / kPackagedList, &listBytes);

    // Declared outside the block below because writes keeps a pointer to it until the last loop.
    Bytes hotList;
    if (!o.hotUpdate.empty()) {
        std::unordered_map<std::string, std::string> baseVersions;
        if (!o.base.empty()) {
            Bytes b = ReadFile(o.base, o.base);
            std::string text(b.begin(), b.end());
            try {
                // Keeps name and version from each record. The copy flag is not compared, so
                // changing it alone does not make a file count as changed.
                for (const AssetListRecord& r : ParseAssetList(text, 3, o.base)) baseVersions[r.fields[0]] = r.fields[1];
            } catch (const std::exception& e) {
                throw PackError(e.what());
            }
        }
        std::string hl;
        for (const Output& out : outputs) {
            auto it = baseVersions.find(out.name);
            std::string path;
            // Without a base list the map is empty, and every file is written under its versioned
            // name.
            if (it != baseVersions.end() && it->second == out.version) {
                path = "/" + out.name;  // unchanged: read from the package
            } else {
                path = VersionedName(out.name, out.version);
                writes.emplace_back(fs::path(o.hotUpdate) / "assets" / path, &out.bytes);
            }
            // Unlike the packaged list, this one separates with tabs and ends each record with a
            // newline.
            hl += out.name + "\t" + path + "\n";
        }
        hotList.assign(hl.begin(), hl.end());
        writes.emplace_back(fs::path(o.hotUpdate) / kHotUpdateList, &hotList);
    }

    // The files go out in the order collected: package files, packaged list, hot-update files,
    // hot-update list. Each list is thus written after the files it names.
    for (auto& [path, bytes] : writes) {
        engine::WriteFileAtomically(path.string(), *bytes);
        result.written.push_back(path.string());
    }
    return result;
}

}  // namespace vanta::pack
