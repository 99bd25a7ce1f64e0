// vanta-pack <source folder> <manifest> <package folder> [--hot-update <folder> [--base <PxPkgAssets.dat>]]
#include <cstdio>
#include <exception>
#include <string>

#include "pack.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: vanta-pack <source folder> <manifest.json> <package folder>\n"
                 "                  [--hot-update <folder> [--base <earlier PxPkgAssets.dat>]] [--quiet]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    vanta::pack::Options o;
    bool quiet = false;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--hot-update" && i + 1 < argc) {
            o.hotUpdate = argv[++i];
        } else if (a == "--base" && i + 1 < argc) {
            o.base = argv[++i];
        } else if (a == "--quiet") {
            quiet = true;
        } else if (a == "-h" || a == "--help") {
            return Usage();
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vanta-pack: unknown option %s\n", a.c_str());
            return Usage();
        } else if (positional == 0) {
            o.source = a, ++positional;
        } else if (positional == 1) {
            o.manifest = a, ++positional;
        } else if (positional == 2) {
            o.out = a, ++positional;
        } else {
            return Usage();
        }
    }
    if (positional != 3 || (!o.base.empty() && o.hotUpdate.empty())) return Usage();
    try {
        vanta::pack::Result r = vanta::pack::Pack(o);
        for (const std::string& w : r.warnings) std::fprintf(stderr, "vanta-pack: warning: %s\n", w.c_str());
        if (!quiet) std::printf("vanta-pack: wrote %zu files to %s\n", r.written.size(), o.out.c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta-pack: %s\n", e.what());
        return 1;
    }
}
