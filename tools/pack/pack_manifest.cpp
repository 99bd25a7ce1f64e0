/*
 * Turns a parsed JSON manifest into a ManifestSpec and holds the small path, file and JSON helpers
 * this needs. ReadManifest goes through roots, bundles, loose files and index in that order and
 * throws PackError at the first fault it finds, so a caller gets a complete spec or nothing. For a
 * bundled file the path and an optional type give a Kind, and the Kind then decides the allowed
 * option keys, the entry name and the primary type. Error texts are built by joining a "where"
 * prefix, the position from At and the message.
 */
#include "pack_manifest.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "vanta/assets/list/asset_list.h"

namespace vanta::pack::detail {

namespace fs = std::filesystem;

bool EndsWith(std::string_view s, std::string_view suffix) {
    // The size test must come first: for a suffix longer than s the subtraction would wrap around
    // and compare would throw out_of_range.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, so a char that may be signed
    // goes through unsigned char first.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Stem(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = file.rfind('.');
    // Only the last extension goes, so "ui/hud.mat.json" gives "hud.mat". A dot in first place
    // does not start an extension: ".cfg" stays ".cfg".
    return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

Bytes ReadFile(const fs::path& p, const std::string& shown) {
    std::error_code ec;
    // With the error_code overload a missing or inaccessible path yields false instead of a
    // filesystem_error, so the caller sees a PackError that names the file as shown.
    if (!fs::is_regular_file(p, ec)) throw PackError(shown + ": the file does not exist.");
    std::ifstream in(p, std::ios::binary);
    Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open leaves the stream in a failed state and b empty. Without this test such a file
    // would pass for an empty one.
    if (!in && !in.eof()) throw PackError(shown + ": the file cannot be read.");
    return b;
}

JsonValue ParseJson(const Bytes& bytes, const std::string& shown) {
    // The length is passed along because the bytes carry no terminating zero.
    return ParseStrictJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), shown);
}

std::string At(const JsonValue& v) { return v.line() ? " at " + v.Position() : std::string(); }

void CheckKeys(const JsonValue& v, const std::vector<std::string_view>& allowed, const std::string& where) {
    // Values that are not objects pass, so a caller that needs an object has to test for that
    // itself.
    if (!v.IsObject()) return;
    for (const auto& m : v.members()) {
        if (std::find(allowed.begin(), allowed.end(), m.name()) != allowed.end()) continue;
        std::string list;
        for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        throw PackError(where + At(m.value) + ": unknown key \"" + std::string(m.name()) + "\" (known: " + list + ").");
    }
}

// The span points into v, so v must outlive it. Anything but an array gives an empty span, and a
// loop over it does nothing.
std::span<const JsonValue> Items(const JsonValue& v) { return v.IsArray() ? v.items() : std::span<const JsonValue>(); }


void CheckListName(const std::string& name, const std::string& where) {
    if (!IsContainedAssetPath(name)) throw PackError(where + ": '" + name + "' must be a relative path inside the package.");
    // These characters separate fields and rows in the written lists: a name such as "a,b" would
    // shift the columns of a "name,version,flag" row.
    if (name.find_first_of(",\n\r\t") != std::string::npos)
        throw PackError(where + ": '" + name + "' must not contain commas, tabs or line breaks.");
}

Kind KindOf(const std::string& path, const std::string& forced, const std::string& where) {
    // A given type wins over the extension, and its spelling must match exactly, including case.
    // No type name leads to Kind::Atlas; only the ".atlas" extension does.
    if (!forced.empty()) {
        static const std::map<std::string, Kind> byType = {
            {"SceneObject", Kind::Template}, {"SceneAsset", Kind::Scene}, {"Material", Kind::Material},
            {"Mesh", Kind::Mesh},           {"Shader", Kind::Shader},    {"Texture2D", Kind::Texture},
            {"Font", Kind::Font},           {"AudioClip", Kind::Audio},  {"Localizable", Kind::Localizable},
            {"TextAsset", Kind::Text},      {"AnimationClip", Kind::Clip}, {"AnimatorController", Kind::Controller}};
        auto it = byType.find(forced);
        if (it == byType.end()) throw PackError(where + ": unknown type \"" + forced + "\" for '" + path + "'.");
        return it->second;
    }
    // Extensions match in any case, so "Logo.PNG" is a texture. A ".json" file without one of the
    // double extensions below, such as "data.json", ends up as Text.
    std::string p = Lower(path);
    if (EndsWith(p, ".template.json")) return Kind::Template;
    if (EndsWith(p, ".kiln.json")) return Kind::Scene;
    if (EndsWith(p, ".mat.json")) return Kind::Material;
    if (EndsWith(p, ".mesh.json")) return Kind::Mesh;
    if (EndsWith(p, ".clip.json")) return Kind::Clip;
    if (EndsWith(p, ".controller.json")) return Kind::Controller;
    if (EndsWith(p, ".shader.json") || EndsWith(p, ".shader") || EndsWith(p, ".glsl")) return Kind::Shader;
    if (EndsWith(p, ".png")) return Kind::Texture;
    if (EndsWith(p, ".atlas")) return Kind::Atlas;
    if (EndsWith(p, ".ttf") || EndsWith(p, ".otf")) return Kind::Font;
    if (EndsWith(p, ".wav") || EndsWith(p, ".ogg") || EndsWith(p, ".mp3")) return Kind::Audio;
    if (EndsWith(p, ".lang.asset")) return Kind::Localizable;
    return Kind::Text;
}

std::string EntryName(const std::string& path, Kind kind) {
    bool json = kind == Kind::Template || kind == Kind::Scene || kind == Kind::Material || kind == Kind::Mesh ||
                kind == Kind::Clip || kind == Kind::Controller ||
                (kind == Kind::Shader && EndsWith(Lower(path), ".json"));
    // The test uses the lowered path but the cut is made on the original, which keeps its case:
    // "ui/Hud.mat.json" has 15 characters and becomes "ui/Hud.mat". Text files keep ".json", as
    // does a shader path without that ending keep its whole name.
    return json && EndsWith(Lower(path), ".json") ? path.substr(0, path.size() - 5) : path;
}

const char* PrimaryType(Kind k) {
    switch (k) {
        case Kind::Template: return "SceneObject";
        case Kind::Scene: return "SceneAsset";
        case Kind::Material: return "Material";
        case Kind::Mesh: return "Mesh";
        case Kind::Shader: return "Shader";
        // Differs from the manifest's type name: "Texture2D" there selects Kind::Texture, whose
        // primary type is "Sprite", while "Texture2D" as primary type belongs to atlases.
        case Kind::Texture: return "Sprite";
        case Kind::Font: return "Font";
        case Kind::Audio: return "AudioClip";
        case Kind::Localizable: return "Localizable";
        case Kind::Text: return "TextAsset";
        case Kind::Clip: return "AnimationClip";
        case Kind::Controller: return "AnimatorController";
        case Kind::Atlas: return "Texture2D";
    }
    return "Object";
}

namespace {

// The option keys a file entry may have, by kind.
const std::vector<std::string_view>& FileOptionKeys(Kind k) {
    // The lists are static because the function returns references to them.
    static const std::vector<std::string_view> texture = {"path", "type", "filter", "wrap", "sprite"};
    static const std::vector<std::string_view> font = {"path", "type", "fontNames"};
    static const std::vector<std::string_view> audio = {"path",      "type",      "length",  "channels",
                                                        "frequency", "streaming", "loadType"};
    static const std::vector<std::string_view> scene = {"path", "type", "sceneName"};
    // No "type" here, since an atlas is recognised only when no type is given.
    static const std::vector<std::string_view> atlas = {"path"};
    static const std::vector<std::string_view> other = {"path", "type"};
    switch (k) {
        case Kind::Texture: return texture;
        case Kind::Font: return font;
        case Kind::Audio: return audio;
        case Kind::Scene: return scene;
        case Kind::Atlas: return atlas;
        default: return other;
    }
}

}  // namespace

ManifestSpec ReadManifest(const JsonValue& root, const std::string& where, std::vector<std::string>& warnings) {
    (void)warnings;
    if (!root.IsObject()) throw PackError(where + At(root) + ": the manifest must be a JSON object.");
    CheckKeys(root, {"roots", "bundles", "loose", "index"}, where);
    Json j{root, where};
    ManifestSpec m;
    m.roots = j.Strings("roots");
    for (std::size_t i = 0; i < m.roots.size(); ++i) {
        const std::string& r = m.roots[i];
        // The empty test guards front() and back(), which are undefined on an empty string. The
        // containment check sees the folder without its final slash: "ui/" is tested as "ui".
        if (r.empty() || r.front() == '/' || r.back() != '/' || !IsContainedAssetPath(r.substr(0, r.size() - 1)))
            throw PackError(where + At(root["roots"][i]) + ": root '" + r + "' must be a relative folder ending with '/'.");
    }
    const JsonValue& bundles = root["bundles"];
    // When the value has no position of its own, the message points at the enclosing object
    // instead.
    if (!bundles.IsArray()) throw PackError(where + At(bundles.line() ? bundles : root) + ": \"bundles\" must be a list.");
    // Both sets live across all bundles, so a repeated name or path is caught even between
    // different bundles.
    std::set<std::string> names, files;
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const JsonValue& b = bundles[i];
        const std::string bw = where + ": bundle " + std::to_string(i + 1);
        if (!b.IsObject()) throw PackError(bw + At(b) + " must be an object.");
        CheckKeys(b, {"name", "files", "depends", "copy"}, bw);
        Json bj{b, bw};
        BundleSpec spec;
        spec.name = bj.Str("name");
        if (spec.name.empty()) throw PackError(bw + At(b) + " has no \"name\".");
        const std::string bn = bw + At(b["name"]);
        CheckListName(spec.name, bn);
        // These two names are reserved for files that share the package folder with the bundles.
        if (spec.name == kIndexName || spec.name == kPackagedList)
            throw PackError(bn + ": the name '" + spec.name + "' belongs to the index.");
        if (!names.insert(spec.name).second) throw PackError(bn + ": the bundle '" + spec.name + "' is listed twice.");
        spec.depends = bj.Strings("depends");
        spec.copy = bj.Bool("copy", false);
        const JsonValue& fl = b["files"];
        if (!fl.IsArray()) throw PackError(bw + At(fl.line() ? fl : b) + " ('" + spec.name + "'): \"files\" must be a list.");
        for (const JsonValue& f : fl.items()) {
            const std::string fw = bw + At(f);
            // Inside this loop fs is the file spec and hides the namespace alias of the same name.
            FileSpec fs;
            if (f.IsString()) {
                fs.path = std::string(f.AsString());
            } else if (f.IsObject()) {
                fs.path = Json{f, bw}.Str("path");
                // Set only for the object form; the checks below therefore test options for being
                // an object or rely on CheckKeys ignoring other values.
                fs.options = f;
            } else {
                throw PackError(fw + " ('" + spec.name + "'): a file is a path or an object with \"path\".");
            }
            if (!IsContainedAssetPath(fs.path))
                throw PackError(fw + ": '" + fs.path + "' must be a relative path inside the source folder.");
            if (!files.insert(fs.path).second) throw PackError(fw + ": '" + fs.path + "' is in more than one bundle.");
            std::string forced = fs.options.IsObject() ? Json{fs.options, bw}.Str("type") : std::string();
            // The kind has to be settled before the keys are checked: "filter" is accepted for a
            // ".png" but rejected for a ".ttf".
            fs.kind = KindOf(fs.path, forced, fw);
            CheckKeys(fs.options, FileOptionKeys(fs.kind), fw + " ('" + fs.path + "')");
            // Only textures get this far with a "sprite" key, because the check above rejects it
            // for the other kinds.
            if (const JsonValue* sp = fs.options.Find("sprite"))
                CheckKeys(*sp, {"rect", "pivot", "pixelsPerUnit", "border", "padding"}, fw + " ('" + fs.path + "') sprite");
            fs.entry = EntryName(fs.path, fs.kind);
            fs.primaryType = PrimaryType(fs.kind);
            spec.files.push_back(std::move(fs));
        }
        m.bundles.push_back(std::move(spec));
    }
    // Runs after all names are collected, so a bundle may depend on one listed later. Each
    // manifest entry was either pushed or threw, so index i means the same bundle in both lists.
    for (std::size_t i = 0; i < m.bundles.size(); ++i)
        for (std::size_t d = 0; d < m.bundles[i].depends.size(); ++d)
            if (!names.count(m.bundles[i].depends[d]))
                throw PackError(where + At(bundles[i]["depends"][d]) + ": bundle '" + m.bundles[i].name + "' depends on '" +
                                m.bundles[i].depends[d] + "', which is not listed.");
    const JsonValue& loose = root["loose"];
    // An explicit null passes and counts as no loose files.
    if (!loose.IsNull() && !loose.IsArray()) throw PackError(where + At(loose) + ": \"loose\" must be a list.");
    for (const JsonValue& l : Items(loose)) {
        const std::string lw = where + At(l);
        LooseSpec ls;
        if (l.IsString()) {
            ls.path = std::string(l.AsString());
        } else if (l.IsObject()) {
            CheckKeys(l, {"path", "copy"}, where + ": loose file");
            Json lj{l, where};
            ls.path = lj.Str("path");
            ls.copy = lj.Bool("copy", false);
        } else {
            throw PackError(lw + ": a loose file is a path or an object with \"path\".");
        }
        CheckListName(ls.path, lw + ": loose file");
        // Loose files are copied into the same folder as the bundles and the index, so an equal
        // name would collide. The set of bundle names is complete by now.
        if (names.count(ls.path) || ls.path == kIndexName || ls.path == kPackagedList)
            throw PackError(lw + ": the loose file '" + ls.path + "' has the name of a bundle or of the index.");
        m.loose.push_back(std::move(ls));
    }
    // Without an "index" key, indexCopy keeps the default from ManifestSpec.
    if (const JsonValue* idx = root.Find("index")) {
        if (!idx->IsObject()) throw PackError(where + At(*idx) + ": \"index\" must be an object.");
        CheckKeys(*idx, {"copy"}, where + ": index");
        m.indexCopy = Json{*idx, where}.Bool("copy", false);
    }
    return m;
}

}  // namespace vanta::pack::detail
