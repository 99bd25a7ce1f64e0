/*
 * Turns a resource path into engine objects: it finds one matching file, picks a reader by the
 * file's extension and registers what the reader made. Load drives this, with FindFile checking
 * the path and scanning a single directory, and the reader table supplying the function to call.
 * That table is shared by the whole process and starts with the default kinds, which RegisterKind
 * can extend or replace. Resources reaches Load through the delegate that Install sets.
 */
#include "platform/engine/assets/package_resources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/core/exceptions.h"
#include "platform/engine/services/application.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture2d.h"

namespace vanta::engine {

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 become where plain char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& file) {
    // Binary mode keeps every byte as stored, which PNG data needs on platforms that translate
    // line endings. An empty file yields an empty vector, not an error.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException("Could not open the resource file \"" + file + "\".");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw IOException("Could not read the resource file \"" + file + "\".");
    return bytes;
}

std::vector<Object*> ReadTextAsset(const std::string& file, const std::string& name) {
    return {TextAsset::Create(name, ReadWholeFile(file))};
}

// As bundles store PNG files: the sprite first (the main type), then its texture.
std::vector<Object*> ReadImage(const std::string& file, const std::string& name) {
    Texture2D* tex = Texture2D::CreateFromPNG(name, ReadWholeFile(file));
    Sprite* sprite = Sprite::Create(tex, Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())));
    sprite->set_name(name);
    return {sprite, tex};
}

struct KindTable {
    std::map<std::string, PackageResources::Reader, std::less<>> readers;
    KindTable() {
        for (const std::string& ext : PackageResources::textExtensions()) readers[ext] = &ReadTextAsset;
        readers[".png"] = &ReadImage;
    }
};

// Built on the first call, so kinds can be registered from static initialisers, and never deleted,
// so it stays usable during static destruction.
KindTable& Kinds() {
    static KindTable* k = new KindTable;
    return *k;
}

}  // namespace

// Entries must be lower case and include the dot: KindTable stores them as written, while lookups
// lower the extension they are given.
const std::vector<std::string>& PackageResources::textExtensions() {
    static const std::vector<std::string> exts = {".bytes", ".txt", ".json", ".xml",  ".csv", ".tsv",
                                                  ".html",  ".htm", ".yaml", ".yml", ".fnt", ".md"};
    return exts;
}

std::string PackageResources::folder() {
    const std::string& pkg = Application::packagePath();
    return pkg.empty() ? std::string() : pkg + "/Resources";
}

void PackageResources::Install() { Resources::SetLoader(Resources::Loader(&PackageResources::Load)); }

void PackageResources::CheckPath(std::string_view path) {
    bool bad = !path.empty() && path.front() == '/';
    bad = bad || path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos;
    // Compares whole segments, so "a..b" passes while "a/../b" is refused: the segments start at 0
    // and 2, and the second one equals "..". An empty path passes here and is left to FindFile,
    // which finds nothing for it.
    for (std::size_t start = 0; !bad && start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") bad = true;
        start = end + 1;
    }
    if (bad)
        throw ArgumentException("The resource path \"" + std::string(path) +
                                    "\" must be relative to the Resources folder, with \"/\" separators and no \"..\".",
                                "path");
}

// The key is lowered, so registering ".PNG" replaces the ".png" reader. FindFile takes the
// extension from the last dot, so a key with two dots, such as ".lua.bytes", would not match a
// file.
void PackageResources::RegisterKind(std::string_view extension, Reader reader) {
    if (extension.size() < 2 || extension.front() != '.')
        throw ArgumentException("An extension starts with \".\" and names a kind, such as \".png\".", "extension");
    if (!reader) throw ArgumentNullException("reader");
    Kinds().readers[Lower(extension)] = std::move(reader);
}

bool PackageResources::IsKnownExtension(std::string_view extension) {
    auto& r = Kinds().readers;
    return r.find(Lower(extension)) != r.end();
}

std::string PackageResources::FindFile(std::string_view path) {
    CheckPath(path);
    std::string root = folder();
    if (root.empty() || path.empty()) return {};
    std::size_t slash = path.rfind('/');
    std::string_view dirPart = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (stem.empty()) return {};

    fs::path dir = dirPart.empty() ? fs::path(root) : fs::path(root) / fs::path(std::string(dirPart));
    std::error_code ec;
    // With an error code in place of exceptions, a missing or unreadable directory counts as "no
    // such resource".
    fs::directory_iterator it(dir, ec), end;
    if (ec) return {};
    std::string best;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        std::string file = it->path().filename().string();
        std::size_t dot = file.rfind('.');
        if (dot == std::string::npos || dot == 0) continue;  // no extension: not a resource
        // The stem is compared with case, unlike the extension. For "Launch/Launcher.lua" the stem
        // is "Launcher.lua", which equals "Launcher.lua.bytes" up to its last dot.
        if (std::string_view(file).substr(0, dot) != stem) continue;
        if (!IsKnownExtension(std::string_view(file).substr(dot))) continue;
        // Directory order is unspecified, so the smallest name is kept to make the choice
        // repeatable: "en.json" wins over "en.txt".
        if (best.empty() || file < best) best = file;
    }
    if (best.empty()) return {};
    return (dir / best).string();
}

Object* PackageResources::Load(std::string_view path) {
    std::string file = FindFile(path);
    if (file.empty()) return nullptr;
    std::string filename = fs::path(file).filename().string();
    std::size_t dot = filename.rfind('.');
    // The lookup needs no end check, because FindFile returns only names whose extension is in the
    // table.
    Reader reader = Kinds().readers.find(Lower(std::string_view(filename).substr(dot)))->second;
    std::vector<Object*> made = reader(file, filename.substr(0, dot));
    Object* main = nullptr;
    for (Object* obj : made) {
        // Resources::Add throws on null or dead objects, so they are skipped first. The first
        // living object becomes the result, which is why readers put the main asset at the front.
        if (!obj || !obj->alive()) continue;
        Resources::Add(path, obj);
        if (!main) main = obj;
    }
    return main;
}

}  // namespace vanta::engine
