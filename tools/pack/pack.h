// vanta-pack: builds a game's asset package from a source folder and a manifest
// (docs/bundle-format.md, "vanta-pack" describes the manifest).
//
// Output, in the package folder (the game's StaticAssets):
//   <bundle name>          every bundle of the manifest
//   VantaAssetIndex.awb    the asset index (bundles, assets, scenes, dependencies,
//                          directory prefixes)
//   <loose file>           files listed as loose, copied as they are
//   PxPkgAssets.dat        "name,version,flag" per file, version = content hash
// Optionally a hot-update set: a folder laid out like the persistent folder, with
// "VantaHotUpdate.list" (name<TAB>path per file) and the changed files under
// "assets/" at versioned names; with a base list, files whose version did not
// change are listed at their package path ("/name") and not written.
//
// Everything is built in memory first; a failure writes nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta::pack {

struct Options {
    std::string source;     // folder holding the files the manifest names
    std::string manifest;   // the manifest file (JSON)
    std::string out;        // the package folder to write
    std::string hotUpdate;  // optional: folder for a hot-update set
    std::string base;       // optional: an earlier PxPkgAssets.dat for the hot-update set
    // The component schema file that templates are checked against; empty: the
    // component types this process has registered.
    std::string schema;
};

struct Result {
    std::vector<std::string> written;   // paths of the files written
    std::vector<std::string> warnings;
};

// The manifest, a file or a reference is wrong ("<file>: <what>").
VANTA_EXCEPTION(PackError, Exception);

// Throws PackError for bad input and IOException when an output cannot be written.
Result Pack(const Options& options);

// The version text of a file's content: 16 hexadecimal digits of a 64-bit FNV-1a hash.
std::string ContentVersion(const std::vector<unsigned char>& bytes);

}  // namespace vanta::pack
