#include "api.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>

#include "vanta/script/api_reference.h"

namespace vanta::player {

namespace fs = std::filesystem;

namespace {

// First line of every Markdown page we write: a later run may replace or
// remove such a page, and leaves every other file of the folder alone.
constexpr std::string_view kPageMark = "<!-- Written by `vanta api`: do not edit. -->\n";

// Writes through a temporary file beside the target, so a failed write leaves
// the old file whole.
void WriteFile(const fs::path& path, std::string_view head, const std::string& text) {
    fs::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + path.string());
        out << head << text;
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(tmp, ec);
            throw std::runtime_error("cannot write " + path.string());
        }
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw std::runtime_error("cannot write " + path.string() + ": " + ec.message());
    }
}

bool IsOurPage(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::string first(kPageMark.size(), '\0');
    return in.read(first.data(), static_cast<std::streamsize>(first.size())) && first == kPageMark;
}

void WriteMarkdown(const fs::path& dir, const std::map<std::string, std::string>& pages) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("cannot create the folder " + dir.string());
    for (const auto& [name, text] : pages) WriteFile(dir / name, kPageMark, text);
    // Pages of classes that are gone.
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const fs::path& p = e.path();
        if (p.extension() == ".md" && !pages.count(p.filename().string()) && IsOurPage(p)) fs::remove(p, ec);
    }
}

}  // namespace

std::string ApiHelpText() {
    return "Usage: vanta api [--lua-annotations FILE] [--markdown DIR]\n"
           "\n"
           "Registers every script class as the player does and writes what it registered:\n"
           "  --lua-annotations FILE  a Lua Language Server annotation file (---@class, ---@field,\n"
           "                          ---@param, ---@return, ---@enum)\n"
           "  --markdown DIR          a Markdown reference: DIR/index.md and one page per class or\n"
           "                          enumeration (pages of classes that are gone are removed)\n";
}

int RunApi(const std::vector<std::string>& args) {
    std::optional<fs::path> annotations, markdown;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(ApiHelpText().c_str(), stdout);
            return 0;
        }
        if (a != "--lua-annotations" && a != "--markdown") {
            std::fprintf(stderr, "vanta api: unknown option '%s'\nTry 'vanta api --help'.\n", a.c_str());
            return 2;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            std::fprintf(stderr, "vanta api: %s needs a %s\n", a.c_str(), a == "--markdown" ? "folder" : "file");
            return 2;
        }
        (a == "--markdown" ? markdown : annotations) = fs::path(args[++i]);
    }
    if (!annotations && !markdown) {
        std::fprintf(stderr, "vanta api: give --lua-annotations FILE, --markdown DIR or both\nTry 'vanta api --help'.\n");
        return 2;
    }
    try {
        script::ApiReference ref = script::WriteApiReference();
        if (annotations) WriteFile(*annotations, {}, ref.luaAnnotations);
        if (markdown) WriteMarkdown(*markdown, ref.markdown);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta api: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace vanta::player
