// vanta-pack: see Usage() and docs/bundle-format.md.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "pack.h"

namespace {

// Usage() prints this text whole. The option names, the exit codes and the search order for the
// schema that it states are decided by main() and DefaultSchema() below, so change them together.
const char kUsage[] =
    "usage: vanta-pack <source folder> <manifest.json> <package folder>\n"
    "                  [--hot-update <folder> [--base <earlier PxPkgAssets.dat>]]\n"
    "                  [--schema <component_schema.json>] [--quiet]\n"
    "\n"
    "Builds a game's asset package: every bundle of the manifest, VantaAssetIndex.awb,\n"
    "the loose files and PxPkgAssets.dat, written into <package folder>. Everything is\n"
    "built in memory first; a failure writes nothing.\n"
    "\n"
    "  --hot-update <folder>  also write a hot-update set: VantaHotUpdate.list and\n"
    "                         assets/<versioned name> for every file\n"
    "  --base <list>          with --hot-update: the packaged list of the build on the\n"
    "                         devices; unchanged files are listed as /<name>, not written\n"
    "  --schema <file>        the component schema that templates are checked against\n"
    "                         (default: component_schema.json next to vanta-pack, else\n"
    "                         the one the build wrote)\n"
    "  --quiet                print nothing on success\n"
    "  -h, --help             print this text\n"
    "\n"
    "Exit status: 0 success, 1 bad input (the message names the file, line and column),\n"
    "2 bad arguments.\n";

// Help that was asked for is a success on stdout; the same text after a bad command line goes to
// stderr with status 2, so a script can tell the two apart.
int Usage(bool asked) {
    std::fputs(kUsage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

// Next to the executable when a copy is there, else where the build wrote it.
std::string DefaultSchema(const char* argv0) {
    std::error_code ec;
    // On Linux this link leads to the running binary even when it was started through PATH and
    // argv[0] holds no folder; argv[0] is used when the link can't be read.
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) self = std::filesystem::absolute(argv0, ec);
    if (!ec) {
        std::filesystem::path beside = self.parent_path() / "component_schema.json";
        // The error_code overload reports trouble as false instead of throwing, which matters
        // because main() calls this outside its try block.
        if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    }
#ifdef VANTA_COMPONENT_SCHEMA
    return VANTA_COMPONENT_SCHEMA;
#else
    return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
    vanta::pack::Options o;
    bool quiet = false;
    int positional = 0;
    // Help wins wherever it stands, even after a wrong option, because this pass ends before
    // anything else is judged.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") return Usage(true);
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option with a value matches only when another argument follows. As the last argument,
        // "--base" falls through to the '-' test and is reported there.
        if (a == "--hot-update" && i + 1 < argc) {
            o.hotUpdate = argv[++i];
        } else if (a == "--base" && i + 1 < argc) {
            o.base = argv[++i];
        } else if (a == "--schema" && i + 1 < argc) {
            o.schema = argv[++i];
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vanta-pack: unknown option or missing value: %s\n", a.c_str());
            return Usage(false);
        } else if (positional == 0) {
            o.source = a, ++positional;
        } else if (positional == 1) {
            o.manifest = a, ++positional;
        } else if (positional == 2) {
            o.out = a, ++positional;
        } else {
            return Usage(false);
        }
    }
    // The base list is read only while a hot-update set is built, so --base without --hot-update
    // is refused.
    if (positional != 3 || (!o.base.empty() && o.hotUpdate.empty())) return Usage(false);
    if (o.schema.empty()) o.schema = DefaultSchema(argv[0]);
    if (o.schema.empty()) {
        std::fprintf(stderr, "vanta-pack: no component schema; pass --schema <file>\n");
        return 2;
    }
    try {
        vanta::pack::Result r = vanta::pack::Pack(o);
        // Warnings go to stderr even with --quiet, which silences just the line after this one.
        for (const std::string& w : r.warnings) std::fprintf(stderr, "vanta-pack: warning: %s\n", w.c_str());
        if (!quiet) std::printf("vanta-pack: wrote %zu files to %s\n", r.written.size(), o.out.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta-pack: %s\n", e.what());
        return 1;
    }
}
