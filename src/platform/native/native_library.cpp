/*
 * Implements the C entry points and their C++ wrappers over one process-wide state: key, asset
 * manager and persistent path, guarded by a mutex. A file request is read through the package or
 * as a plain file, decrypted, inflated if asked and gzip, then copied into a malloc buffer for the
 * caller or written to a destination. Update lists take the same decoding step and are then parsed
 * into name and path pairs. The key and folders should be set before the first read, since each
 * call uses what is set at that moment. Error texts are kept per thread.
 */
#include "platform/native/native_library.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <random>

#include "platform/core/data_limits.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/log.h"
#include "platform/native/asset_manager.h"
#include "platform/core/test_resets.h"

namespace vanta::native {

namespace {

// The mutex guards the other fields and is not recursive: code holding it must not call
// CurrentKey, PackageManager or PersistentPath, which lock it themselves.
struct LibraryState {
    std::mutex mutex;
    DataKey key;
    bool hasAssetManager = false;
    AssetManager assetManager;
    std::string persistentPath;
};

LibraryState& Lib() {
    // Built on first use, so it is ready even when called during static initialization of another
    // source file.
    static LibraryState s;
    return s;
}

thread_local std::string t_LastError;

// Callers pass log = false for ordinary outcomes such as a missing file or bad arguments, and true
// for exceptions while handling files and for failed writes.
void SetError(std::string message, bool log) {
    t_LastError = std::move(message);
    if (log) engine::Log::Error("native library: " + t_LastError);
}

// Returns a copy, so the file access that follows runs without the lock and a later
// luaX_setAssetManager cannot change the root halfway through a read.
AssetManager PackageManager() {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.hasAssetManager) return s.assetManager;
    return AssetManager(engine::Application::packagePath());
}

std::string PersistentPath() {
    // The inner block releases the lock before the engine is asked. An empty stored path counts as
    // not set.
    LibraryState& s = Lib();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.persistentPath.empty()) return s.persistentPath;
    }
    return engine::Application::persistentDataPath();
}

std::optional<std::vector<std::uint8_t>> ReadPlainFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Package files through the asset manager, everything else as plain files.
std::optional<std::vector<std::uint8_t>> ReadAnyFile(const std::string& path) {
    AssetManager am = PackageManager();
    if (auto rel = am.RelativePart(path)) {
        // The root folder itself has no bytes to return.
        if (rel->empty()) return std::nullopt;
        // With root "/data/pkg", "/data/pkg/../x" gives "../x" and throws here; it does not fall
        // back to a plain read.
        return am.Read(*rel);  // throws for a path that leaves the package
    }
    return ReadPlainFile(path);
}

bool IsGzip(const std::vector<std::uint8_t>& d) { return d.size() >= 2 && d[0] == 0x1F && d[1] == 0x8B; }

}  // namespace

std::vector<std::uint8_t> Gunzip(const std::vector<std::uint8_t>& in) {
    // Beyond this a "file" is more likely a decompression bomb than an asset.
    const std::size_t maxOutput = limits::MaxUncompressedSize();
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer and refuse a bare
    // zlib stream.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) throw IOException("gzip: cannot start inflating");
    std::vector<std::uint8_t> out;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    std::uint8_t buf[65536];
    while (rc != Z_STREAM_END) {
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR, meaning no progress was possible, also lands here, so empty input is
        // reported as damaged and the loop cannot spin.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw IOException("gzip: damaged compressed data");
        }
        const std::size_t produced = sizeof buf - zs.avail_out;
        // Written as a subtraction so the sum cannot overflow; out never exceeds maxOutput, so it
        // cannot wrap either. With a limit of 100000 and 65536 bytes held, a further 40000 is more
        // than the 34464 left and is refused before being stored.
        if (produced > maxOutput - out.size()) {
            inflateEnd(&zs);
            throw IOException("gzip: inflated data larger than the limit of " + std::to_string(maxOutput) + " bytes");
        }
        out.insert(out.end(), buf, buf + produced);
        // Input used up while the output buffer still has room means the stream stopped before its
        // end. A full buffer proves nothing, as zlib may hold more output, so the loop goes round
        // again.
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw IOException("gzip: truncated compressed data");
        }
    }
    inflateEnd(&zs);
    return out;
}

namespace {

// Decryption comes first because the gzip bytes can only be recognised in the decrypted content: a
// compressed file is gzipped, then encrypted. With compressType 1, content without the gzip mark
// is returned as it is.
std::vector<std::uint8_t> Decode(std::vector<std::uint8_t> bytes, int compressType) {
    bytes = DecodeData(std::move(bytes), CurrentKey());
    if (compressType == 1 && IsGzip(bytes)) bytes = Gunzip(bytes);
    return bytes;
}

bool ValidCompressType(std::int32_t t) { return t == 0 || t == 1; }

// Copies into malloc memory because luaX_freeMemory releases with free. *size is written only on
// success, so callers zero it beforehand.
template <class T>
T* CopyOut(const std::vector<std::uint8_t>& bytes, std::int32_t* size) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        SetError("file too large", false);
        return nullptr;
    }
    // An empty file still gets one byte, so the caller receives a non-null pointer with size 0 and
    // can tell it from a failure.
    auto* out = static_cast<T*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!out) {
        SetError("out of memory", false);
        return nullptr;
    }
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    if (size) *size = static_cast<std::int32_t>(bytes.size());
    return out;
}

// Writes through a temporary file renamed over the destination, so a failed
// copy never leaves a partial file behind.
bool WriteWhole(const std::string& dest, const std::vector<std::uint8_t>& bytes, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(dest);
    // The error code is not looked at here: if the folder could not be made, opening the temporary
    // file below fails and reports it.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::random_device rd;
    fs::path tmp = target;
    // The temporary file sits beside the target so the rename stays within one folder, and the
    // random suffix makes it unlikely that two copies to the same destination share a file.
    tmp += ".tmp-" + std::to_string(rd());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            why = "cannot write '" + dest + "'";
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing before the check brings out write errors that would otherwise stay hidden in
        // the stream's buffer until it closes. The enclosing block then closes the file before the
        // rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            why = "cannot write '" + dest + "'";
            return false;
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        why = "cannot replace '" + dest + "'";
        return false;
    }
    return true;
}

// Shared body of both list entry points. A list without entries gives a non-null array holding
// just the terminator and a count of 0, while null means there is no list or it could not be used.
char** UpdateList(const char* name, std::int32_t* count) {
    if (count) *count = 0;
    try {
        std::string dir = PersistentPath();
        if (dir.empty()) {
            SetError("no persistent folder is known", false);
            return nullptr;
        }
        std::string path = dir + "/" + name;
        auto bytes = ReadPlainFile(path);
        if (!bytes) {
            SetError("no update list '" + path + "'", false);
            return nullptr;
        }
        // Passing 0 means a list may be encrypted but is not inflated.
        std::vector<std::uint8_t> text = Decode(std::move(*bytes), 0);
        std::vector<std::string> items = ParseUpdateList(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
        // The extra zeroed slot is the terminating null. Two entries make four strings, so five
        // pointers are allocated and *count becomes 4.
        auto** out = static_cast<char**>(std::calloc(items.size() + 1, sizeof(char*)));
        if (!out) {
            SetError("out of memory", false);
            return nullptr;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            out[i] = static_cast<char*>(std::malloc(items[i].size() + 1));
            if (!out[i]) {
                // Only the strings before i were allocated; they are released one by one before
                // the array that holds them.
                for (std::size_t j = 0; j < i; ++j) std::free(out[j]);
                std::free(out);
                SetError("out of memory", false);
                return nullptr;
            }
            std::memcpy(out[i], items[i].c_str(), items[i].size() + 1);
        }
        if (count) *count = static_cast<std::int32_t>(items.size());
        return out;
    } catch (const std::exception& e) {
        SetError(std::string(name) + ": " + e.what(), true);
        return nullptr;
    }
}

// Takes ownership of the array and releases it. The loop runs to the null terminator; count only
// sizes the reservation.
std::optional<std::vector<std::string>> CopyList(char** list, std::int32_t count) {
    if (!list) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; list[i]; ++i) {
        out.emplace_back(list[i]);
        luaX_freeMemory(list[i]);
    }
    luaX_freeMemory(list);
    return out;
}

}  // namespace

DataKey CurrentKey() {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.key;
}

std::vector<std::uint8_t> DecodeScript(std::vector<std::uint8_t> bytes) { return DecodeData(std::move(bytes), CurrentKey()); }

std::vector<UpdateListEntry> ParseUpdateListLines(std::string_view text) {
    std::vector<UpdateListEntry> out;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first name or hide a
    // leading '#'.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        // Counted before blank and '#' lines are skipped, so the number matches what an editor
        // shows.
        ++lineNo;
        // Accepts files with Windows line ends; the '\r' would otherwise stay on the end of the
        // path.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "update list line " + std::to_string(lineNo) + ": ";
        std::size_t tab = line.find('\t');
        // Exactly one tab is allowed: "a.lua<TAB>b<TAB>c" is refused, not cut short.
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos)
            throw FormatException(where + "expected <name><TAB><path>");
        std::string_view name = line.substr(0, tab), path = line.substr(tab + 1);
        if (!AssetManager::IsContainedPath(name)) throw FormatException(where + "the name must be a relative path without '..'");
        // One leading '/' is dropped for the check only. "/x/a.lua" is tested as "x/a.lua" but
        // stored with its slash; "//x" still starts with '/' afterwards and is refused, as is an
        // empty path.
        std::string_view rel = !path.empty() && path.front() == '/' ? path.substr(1) : path;
        if (!AssetManager::IsContainedPath(rel))
            throw FormatException(where + "the path must stay inside its folder ('/' + relative, or relative, without '..')");
        out.push_back(UpdateListEntry{std::string(name), std::string(path), lineNo});
    }
    return out;
}

// Entry i ends up at indexes 2i and 2i + 1. One bad line throws, so no partial list is returned.
std::vector<std::string> ParseUpdateList(std::string_view text) {
    std::vector<std::string> out;
    for (UpdateListEntry& e : ParseUpdateListLines(text)) {
        out.push_back(std::move(e.name));
        out.push_back(std::move(e.path));
    }
    return out;
}

std::optional<std::vector<UpdateListEntry>> ReadUpdateList(const char* fileName) {
    std::string dir = PersistentPath();
    if (dir.empty()) return std::nullopt;
    auto bytes = ReadPlainFile(dir + "/" + fileName);
    if (!bytes) return std::nullopt;
    // Kept outside the try block: a decryption failure reaches the caller as it was thrown, and
    // only format errors gain the file name.
    std::vector<std::uint8_t> text = Decode(std::move(*bytes), 0);
    try {
        return ParseUpdateListLines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    } catch (const FormatException& e) {
        throw FormatException(std::string(fileName) + ": " + e.what());
    }
}

// Clears the error text of the calling thread only, because that variable is thread-local.
void ResetNativeLibrary() {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.key = {};
    s.hasAssetManager = false;
    s.assetManager = AssetManager();
    s.persistentPath.clear();
    t_LastError.clear();
}

std::optional<std::vector<std::uint8_t>> GetFileData(const std::string& path, int compressType) {
    std::int32_t size = 0;
    std::uint8_t* p = luaX_getFileData(path.c_str(), compressType, &size);
    if (!p) return std::nullopt;
    // An empty file arrives as a non-null pointer with size 0 and becomes an empty vector, not
    // nullopt.
    std::vector<std::uint8_t> out(p, p + size);
    luaX_freeMemory(p);
    return out;
}

std::optional<std::vector<std::string>> GetUpdateData() {
    std::int32_t n = 0;
    char** list = luaX_getUpdateData(&n);
    return CopyList(list, n);
}

std::optional<std::vector<std::string>> GetPkgUpdateData() {
    std::int32_t n = 0;
    char** list = luaX_getPkgUpdateData(&n);
    return CopyList(list, n);
}

namespace {
// Exists for the side effect of its initializer, which registers the reset during static
// initialization.
[[maybe_unused]] const bool kTestReset = TestResets::Add("NativeLibrary", 800, &ResetNativeLibrary);
}  // namespace

}  // namespace vanta::native

using namespace vanta::native;

extern "C" {

// Accepts any pair without checking it. With type 0, plain files still read, but encrypted ones
// fail in DecryptData.
void luaX_initKey(std::int32_t keyType, std::int32_t key) {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.key = DataKey{keyType, key};
}

// The pointer must really refer to an AssetManager, since the cast cannot check it. The object is
// copied under the lock, so the caller may destroy it once this returns.
void luaX_setAssetManager(const void* assetManager) {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (assetManager) {
        s.assetManager = *static_cast<const AssetManager*>(assetManager);
        s.hasAssetManager = true;
    } else {
        s.assetManager = AssetManager();
        s.hasAssetManager = false;
    }
}

void luaX_setPersistentPath(const char* path) {
    LibraryState& s = Lib();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Null and "" both clear the setting, which sends PersistentPath back to the engine's folder.
    s.persistentPath = path ? path : "";
}

std::uint8_t* luaX_getFileData(const char* path, std::int32_t compressType, std::int32_t* size) {
    // Zeroed before any check so that each failure leaves a defined size.
    if (size) *size = 0;
    if (!path || !*path) {
        SetError("no path given", false);
        return nullptr;
    }
    if (!ValidCompressType(compressType)) {
        SetError("unknown compressType " + std::to_string(compressType), false);
        return nullptr;
    }
    try {
        auto bytes = ReadAnyFile(path);
        if (!bytes) {
            SetError(std::string("cannot read '") + path + "'", false);
            return nullptr;
        }
        return CopyOut<std::uint8_t>(Decode(std::move(*bytes), compressType), size);
    } catch (const std::exception& e) {
        SetError(std::string(e.what()) + " ('" + path + "')", true);
        return nullptr;
    }
}

// Reading and decoding have separate try blocks so that each maps to its own code: -2 for the
// source, -3 for its content. The destination is not touched until decoding has succeeded.
std::int32_t luaX_copyFile(const char* srcPath, const char* destPath, std::int32_t compressType) {
    if (!srcPath || !*srcPath || !destPath || !*destPath || !ValidCompressType(compressType)) {
        SetError("copyFile: bad arguments", false);
        return -1;
    }
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = ReadAnyFile(srcPath);
    } catch (const std::exception& e) {
        SetError(std::string(e.what()) + " ('" + srcPath + "')", true);
        return -2;
    }
    if (!bytes) {
        SetError(std::string("cannot read '") + srcPath + "'", false);
        return -2;
    }
    std::vector<std::uint8_t> decoded;
    try {
        decoded = Decode(std::move(*bytes), compressType);
    } catch (const std::exception& e) {
        SetError(std::string(e.what()) + " ('" + srcPath + "')", true);
        return -3;
    }
    std::string why;
    if (!WriteWhole(destPath, decoded, why)) {
        SetError(why, true);
        return -4;
    }
    return 0;
}

char** luaX_getUpdateData(std::int32_t* count) { return UpdateList(kHotUpdateListName, count); }
char** luaX_getPkgUpdateData(std::int32_t* count) { return UpdateList(kPkgUpdateListName, count); }

std::uint8_t* luaX_encryptData(const std::uint8_t* data, std::int32_t size, std::int32_t* outSize) {
    if (outSize) *outSize = 0;
    // A null pointer is accepted with size 0: encrypting nothing gives the 36 bytes of header and
    // tag.
    if ((!data && size > 0) || size < 0) {
        SetError("encryptData: bad arguments", false);
        return nullptr;
    }
    try {
        return CopyOut<std::uint8_t>(EncryptData(data, static_cast<std::size_t>(size), CurrentKey()), outSize);
    } catch (const std::exception& e) {
        SetError(e.what(), false);
        return nullptr;
    }
}

std::uint8_t* luaX_decryptData(const std::uint8_t* data, std::int32_t size, std::int32_t* outSize) {
    if (outSize) *outSize = 0;
    if ((!data && size > 0) || size < 0) {
        SetError("decryptData: bad arguments", false);
        return nullptr;
    }
    try {
        // Calls DecryptData and not DecodeData, so plain input is an error here instead of passing
        // through.
        return CopyOut<std::uint8_t>(DecryptData(data, static_cast<std::size_t>(size), CurrentKey()), outSize);
    } catch (const std::exception& e) {
        SetError(e.what(), false);
        return nullptr;
    }
}

// The pointer stays usable only until the next failure or reset on this thread changes the string.
// Success does not clear the text, so read it only after a call has reported failure.
const char* luaX_lastError(void) { return t_LastError.c_str(); }

void luaX_freeMemory(void* memory) { std::free(memory); }

}  // extern "C"
