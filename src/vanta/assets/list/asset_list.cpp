/*
 * Reads comma-separated asset lists, one record per line, and provides the path rules that go with
 * them. ForEachAssetRecord does the parsing and hands each record to a callback, while
 * ParseAssetList collects the same records into a vector. Names and paths are tested as plain text
 * by IsContainedAssetPath, and ResolvesInside adds a test against the file system. VersionedName
 * puts a version in front of a file's extension.
 */
#include "vanta/assets/list/asset_list.h"

#include <filesystem>
#include <unordered_set>

#include "platform/core/exceptions.h"

namespace vanta {

std::vector<AssetListRecord> ParseAssetList(std::string_view text, std::size_t fields, std::string_view what) {
    std::vector<AssetListRecord> out;
    ForEachAssetRecord(text, fields, what, [&](const AssetListRecord& r) { out.push_back(r); });
    return out;
}

// Throws FormatException for a record with too few fields or a repeated name; extra fields are
// kept. An empty text has no records, but a newline at the end opens one more, empty record, which
// is refused if two or more fields are needed. Carriage returns are not stripped.
void ForEachAssetRecord(std::string_view text, std::size_t fields, std::string_view what,
                        const std::function<void(const AssetListRecord&)>& fn) {
    if (text.empty()) return;
    std::unordered_set<std::string_view> names;
    std::size_t line = 0;
    std::size_t start = 0;
    for (bool last = false; !last;) {
        std::size_t end = text.find('\n', start);
        last = end == std::string_view::npos;
        std::string_view rec = text.substr(start, last ? std::string_view::npos : end - start);
        start = last ? text.size() : end + 1;
        ++line;
        AssetListRecord r;
        r.line = line;
        for (std::size_t f = 0;;) {
            std::size_t comma = rec.find(',', f);
            r.fields.emplace_back(rec.substr(f, comma == std::string_view::npos ? std::string_view::npos : comma - f));
            if (comma == std::string_view::npos) break;
            f = comma + 1;
        }
        const std::string where = std::string(what) + " line " + std::to_string(line) + ": ";
        if (r.fields.size() < fields)
            throw FormatException(where + "the record has " + std::to_string(r.fields.size()) + " field" +
                                  (r.fields.size() == 1 ? "" : "s") + ", " + std::to_string(fields) + " are needed.");
        // Points into the text and not into r, which is gone after this round while the set keeps
        // its views.
        std::string_view name(rec.data(), r.fields[0].size());
        if (!names.insert(name).second)
            throw FormatException(where + "'" + r.fields[0] + "' is listed twice (duplicate key).");
        // Called as soon as a record passes, so earlier records have already been handled when a
        // later one throws.
        fn(r);
    }
}

// Accepts relative paths with forward slashes and no ".." part. Only a whole part counts: "a/../b"
// is refused, "a..b" is accepted.
bool IsContainedAssetPath(std::string_view path) noexcept {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

namespace {
// A dot before the last slash belongs to a folder name: "v1.2/readme" has no extension.
std::size_t ExtensionDot(std::string_view path) noexcept {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
    return dot;
}
}  // namespace

std::string_view PathWithoutExtension(std::string_view path) noexcept {
    std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::string_view PathExtension(std::string_view path) noexcept {
    std::size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string_view() : path.substr(dot);
}

// "ui/logo.png" with "5" becomes "ui/logo-5.png"; without an extension the version goes at the
// end.
std::string VersionedName(std::string_view name, std::string_view version) {
    std::string out(PathWithoutExtension(name));
    out += '-';
    out += version;
    out += PathExtension(name);
    return out;
}

// Resolves symbolic links in the existing part of the path, so a link inside the root that leads
// elsewhere is refused. Any file system error counts as outside.
bool ResolvesInside(const std::string& root, std::string_view relative) {
    namespace fs = std::filesystem;
    if (!IsContainedAssetPath(relative)) return false;
    std::error_code ec;
    fs::path base = fs::weakly_canonical(fs::path(root), ec);
    if (ec) return false;
    fs::path full = fs::weakly_canonical(base / fs::path(std::string(relative)), ec);
    if (ec) return false;
    auto b = base.lexically_normal().string(), f = full.lexically_normal().string();
    if (!b.empty() && b.back() == '/') b.pop_back();
    // The slash after the prefix matters: with root "/data/assets", "/data/assets2/x" shares the
    // prefix but is refused. The length test excludes the root itself.
    return f.size() > b.size() + 1 && f.compare(0, b.size(), b) == 0 && f[b.size()] == '/';
}

}  // namespace vanta
