// The asset lists on the device: the packaged list "PxPkgAssets.dat" (name,
// version, flag per record) and its local copy "/CacheLocalIndex" (name, version).
// Records are separated by a line feed and fields by a comma, without quoting.
// Also the checks that keep names from these lists inside the asset folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vanta {

struct AssetListRecord {
    std::vector<std::string> fields;
    std::size_t line = 0;  // 1-based
};

// Splits `text` into records; every record needs at least `fields` fields (an
// empty line has one) and the first field must not repeat. Throws
// FormatException "<what> line <n>: ..." otherwise. Empty text has no records.
std::vector<AssetListRecord> ParseAssetList(std::string_view text, std::size_t fields, std::string_view what);
// The same one record at a time, in file order: records before a bad one have
// been handed to `fn` when the error is thrown.
void ForEachAssetRecord(std::string_view text, std::size_t fields, std::string_view what,
                        const std::function<void(const AssetListRecord&)>& fn);

// A relative path that stays inside the folder it is relative to: not empty, no
// leading "/", no backslash or NUL, no ".." segment.
bool IsContainedAssetPath(std::string_view path) noexcept;

// "dir/ui.awb" -> "dir/ui" and ".awb" (the extension of the last path component).
std::string_view PathWithoutExtension(std::string_view path) noexcept;
std::string_view PathExtension(std::string_view path) noexcept;
// "{0}-{1}{2}": dir/ui.awb with version 7 -> dir/ui-7.awb.
std::string VersionedName(std::string_view name, std::string_view version);

// True when root/relative, with symbolic links followed as far as they exist,
// stays below root.
bool ResolvesInside(const std::string& root, std::string_view relative);

}  // namespace vanta
