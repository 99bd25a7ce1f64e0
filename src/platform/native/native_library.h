// The native library's entry points (the luaX_* functions beside the Lua VM) and
// their C++ wrappers. docs/native-library.md describes the formats.
//
// Memory returned by an entry point belongs to the caller, who gives it back
// with luaX_freeMemory. Failures return null (or a negative code) and leave a
// message for luaX_lastError; damaged or wrongly keyed encrypted files and paths
// that would leave the package are also logged as errors.
//
// compressType (luaX_getFileData, luaX_copyFile):
//   0  the file's content: encrypted files are decrypted, plain files pass through
//   1  as 0, and a gzip-compressed content is inflated (to at most
//      limits::MaxUncompressedSize() bytes, platform/core/data_limits.h)
//   any other value is refused
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/native/data_cipher.h"

extern "C" {

// Key of encrypted files. Key type 0 means no key.
void luaX_initKey(std::int32_t keyType, std::int32_t key);
// The platform's asset manager, here a vanta::native::AssetManager naming the
// package folder (copied; null forgets it). Without one the package is the
// engine's Application::packagePath().
void luaX_setAssetManager(const void* assetManager);
// The persistent folder holding the update lists; without one it is the
// engine's Application::persistentDataPath().
void luaX_setPersistentPath(const char* path);
// The decoded bytes of a file (inside the package when the path lies under
// the package root, else a plain file), with *size set; null when unreadable.
std::uint8_t* luaX_getFileData(const char* path, std::int32_t compressType, std::int32_t* size);
// Writes the decoded source to destPath (parent folders are created; the
// destination is replaced whole or not at all). 0, or a negative code:
// -1 arguments, -2 source unreadable, -3 decoding failed, -4 write failed.
std::int32_t luaX_copyFile(const char* srcPath, const char* destPath, std::int32_t compressType);
// The hot-update / package-update lists: a null-terminated array of strings,
// (name, path) pairs in order, *count strings; null when there is no list.
// Each string and the array are freed with luaX_freeMemory.
char** luaX_getUpdateData(std::int32_t* count);
char** luaX_getPkgUpdateData(std::int32_t* count);
// Encrypts / decrypts a buffer with the current key; null on failure.
std::uint8_t* luaX_encryptData(const std::uint8_t* data, std::int32_t size, std::int32_t* outSize);
std::uint8_t* luaX_decryptData(const std::uint8_t* data, std::int32_t size, std::int32_t* outSize);
// The message of the last failure on this thread ("" when none).
const char* luaX_lastError(void);
void luaX_freeMemory(void* memory);
}

namespace vanta::native {

// Update list files under the persistent folder.
inline constexpr const char* kHotUpdateListName = "VantaHotUpdate.list";
inline constexpr const char* kPkgUpdateListName = "VantaPkgUpdate.list";

// GetFileData(fpath, compressType): a copy of luaX_getFileData's buffer (the
// native buffer is released), nullopt when the file cannot be read.
std::optional<std::vector<std::uint8_t>> GetFileData(const std::string& path, int compressType = 0);
// The flat (name, path, name, path, ...) lists; nullopt when there is none.
std::optional<std::vector<std::string>> GetUpdateData();
std::optional<std::vector<std::string>> GetPkgUpdateData();

// The key set by luaX_initKey.
DataKey CurrentKey();
// Script bytes from any source (text assets too): decrypted with the current
// key when encrypted. Throws DecryptionException.
std::vector<std::uint8_t> DecodeScript(std::vector<std::uint8_t> bytes);
// The gzip reader behind compressType 1: the inflated bytes; IOException for
// damaged, truncated or oversized data.
std::vector<std::uint8_t> Gunzip(const std::vector<std::uint8_t>& in);
// Parses an update list file's text (decoded): flat pairs. Throws
// FormatException naming the line for a malformed or unsafe entry.
std::vector<std::string> ParseUpdateList(std::string_view text);
// The same with the line of each entry (1-based, in the file).
struct UpdateListEntry {
    std::string name;
    std::string path;
    std::size_t line = 0;
};
std::vector<UpdateListEntry> ParseUpdateListLines(std::string_view text);
// The update list `fileName` of the persistent folder: nullopt when there is no
// such file; throws FormatException "<fileName>: update list line <n>: ..." for a
// bad line (the C functions above give null for both).
std::optional<std::vector<UpdateListEntry>> ReadUpdateList(const char* fileName);
// Forgets key, asset manager and persistent path.
void ResetNativeLibrary();

}  // namespace vanta::native
