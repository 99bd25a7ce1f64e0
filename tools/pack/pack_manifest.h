// vanta-pack's reading side: the manifest, the JSON helpers and the file kinds.
// Internal to vanta-pack (pack.cpp compiles what this describes).
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pack.h"
#include "strict_json.h"

namespace vanta::pack::detail {

using Bytes = std::vector<std::uint8_t>;
using JsonValue = JNode;

inline constexpr const char* kIndexName = "VantaAssetIndex.awb";
inline constexpr const char* kPackagedList = "PxPkgAssets.dat";
inline constexpr const char* kHotUpdateList = "VantaHotUpdate.list";

bool EndsWith(std::string_view s, std::string_view suffix);
std::string Lower(std::string_view s);
// The file name without its last extension.
std::string Stem(std::string_view path);
Bytes ReadFile(const std::filesystem::path& p, const std::string& shown);
// Strict JSON (strict_json.h); errors name `shown`, the line and the column.
JsonValue ParseJson(const Bytes& bytes, const std::string& shown);
// " at line L, column C" of a parsed value.
std::string At(const JsonValue& v);
// Every key of `v` must be one of `allowed`.
void CheckKeys(const JsonValue& v, const std::vector<std::string_view>& allowed, const std::string& where);
// The items of an array; none for anything else (checked by the caller).
std::span<const JsonValue> Items(const JsonValue& v);

// Typed reads of an object's members, failing with the member's position.
struct Json {
    const JsonValue& v;
    const std::string& where;

    [[noreturn]] void Fail(const std::string& why) const { FailAt(v, why); }
    [[noreturn]] void FailAt(const JsonValue& at, const std::string& why) const {
        throw PackError(where + At(at) + ": " + why + ".");
    }
    std::string Str(std::string_view key, std::string def = {}) const {
        const JsonValue* m = v.Find(key);
        if (!m || m->IsNull()) return def;
        if (!m->IsString()) FailAt(*m, "\"" + std::string(key) + "\" must be a string");
        return std::string(m->AsString());
    }
    bool Bool(std::string_view key, bool def) const {
        const JsonValue* m = v.Find(key);
        if (!m || m->IsNull()) return def;
        if (!m->IsBoolean()) FailAt(*m, "\"" + std::string(key) + "\" must be true or false");
        return m->AsBoolean();
    }
    double Num(std::string_view key, double def) const {
        const JsonValue* m = v.Find(key);
        if (!m || m->IsNull()) return def;
        if (!m->IsNumber()) FailAt(*m, "\"" + std::string(key) + "\" must be a number");
        return m->AsDouble();
    }
    std::vector<float> Floats(std::string_view key, std::size_t n, std::vector<float> def) const {
        const JsonValue* m = v.Find(key);
        if (!m || m->IsNull()) return def;
        return FloatsOf(*m, n, "\"" + std::string(key) + "\"");
    }
    std::vector<float> FloatsOf(const JsonValue& a, std::size_t n, const std::string& what) const {
        if (!a.IsArray() || (n && a.size() != n))
            FailAt(a, what + (n ? " must be a list of " + std::to_string(n) + " numbers" : " must be a list of numbers"));
        std::vector<float> out;
        for (const JsonValue& x : a.items()) {
            if (!x.IsNumber()) FailAt(x, what + " must hold numbers only");
            out.push_back(static_cast<float>(x.AsDouble()));
        }
        return out;
    }
    std::vector<std::string> Strings(std::string_view key) const {
        std::vector<std::string> out;
        const JsonValue* m = v.Find(key);
        if (!m || m->IsNull()) return out;
        if (!m->IsArray()) FailAt(*m, "\"" + std::string(key) + "\" must be a list of strings");
        for (const JsonValue& x : m->items()) {
            if (!x.IsString()) FailAt(x, "\"" + std::string(key) + "\" must be a list of strings");
            out.emplace_back(x.AsString());
        }
        return out;
    }
};


// Atlas: a folder "X.atlas" of PNGs (atlas_packer.h) packed into one texture.
enum class Kind { Template, Scene, Material, Mesh, Shader, Texture, Font, Audio, Localizable, Text, Clip, Controller, Atlas };

struct FileSpec {
    std::string path;   // source-relative, as the manifest names it
    JsonValue options;  // the entry's object form (or null)
    Kind kind = Kind::Text;
    std::string entry;  // the object name inside the bundle
    std::string primaryType;
};

struct BundleSpec {
    std::string name;
    std::vector<FileSpec> files;
    std::vector<std::string> depends;
    bool copy = false;
};

struct LooseSpec {
    std::string path;
    bool copy = false;
};

struct ManifestSpec {
    std::vector<std::string> roots;
    std::vector<BundleSpec> bundles;
    std::vector<LooseSpec> loose;
    bool indexCopy = false;
};

void CheckListName(const std::string& name, const std::string& where);
Kind KindOf(const std::string& path, const std::string& forced, const std::string& where);
// The compiled object's name: JSON sources lose their ".json".
std::string EntryName(const std::string& path, Kind kind);
const char* PrimaryType(Kind k);
ManifestSpec ReadManifest(const JsonValue& root, const std::string& where, std::vector<std::string>& warnings);

}  // namespace vanta::pack::detail
