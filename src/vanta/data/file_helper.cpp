/*
 * Reads, writes, appends to and hashes whole files named by path. Reading and hashing open through
 * OpenForRead, which turns a missing file or a directory into an empty result, while other
 * failures become IOException. Whole-file writes all end in ReplaceFile, which fills a temporary
 * file beside the target and renames it over, so a reader sees the old content or the new, never a
 * mix. Appending writes in place instead. Text reading loads the bytes first, then picks a decoder
 * from the byte order mark.
 */
#include "vanta/data/file_helper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/core/utf.h"
#include "vanta/data/data_detail.h"

namespace vanta {

namespace fs = std::filesystem;

namespace {

// Takes the error code as a value, so callers capture errno before building the message or closing
// a descriptor can change it.
[[noreturn]] void ThrowIo(const char* what, const std::string& path, int err) {
    throw IOException(std::string(what) + " '" + path + "': " + std::strerror(err));
}

// Sole owner of a descriptor, with -1 meaning none. Copying is deleted because two owners would
// close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_Fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_Fd >= 0) ::close(m_Fd);
    }
    int get() const { return m_Fd; }
    // Gives up ownership, so a caller can close the descriptor itself and check the result without
    // the destructor closing it again.
    int release() {
        const int fd = m_Fd;
        m_Fd = -1;
        return fd;
    }

private:
    int m_Fd;
};

// Opens an existing regular file for reading; -1 with errno 0 when there is no file.
int OpenForRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            errno = 0;
            return -1;
        }
        ThrowIo("Could not open", path, err);
    }
    struct stat st {};
    // A read-only open succeeds on a directory, so it has to be caught here. Closing may set
    // errno, hence the reset afterwards.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = 0;
        return -1;
    }
    return fd;
}

// One write may take only part of the data: if 4 of 10 bytes go out, p moves on by 4 and the loop
// retries with 6. A signal that interrupts before anything is written just repeats the call.
void WriteAll(int fd, const std::uint8_t* p, std::size_t n, const std::string& path) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Could not write", path, errno);
        }
        p += w;
        n -= std::size_t(w);
    }
}

void EnsureParent(const fs::path& file, const std::string& path) {
    const fs::path dir = file.parent_path();
    // A bare name such as "a.txt" has no parent and lands in the working directory.
    if (dir.empty()) return;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) ThrowIo("Could not create the directory for", path, ec.value());
}

// The process id keeps forked children apart, since they inherit the same seed and counter; the
// counter separates calls within one process.
std::string TempSuffix() {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char buf[32];
    std::snprintf(buf, sizeof buf, ".%08x%04x.tmp", seed ^ unsigned(::getpid()), counter.fetch_add(1) & 0xFFFF);
    return buf;
}

void ReplaceFile(const std::string& path, std::span<const std::uint8_t> data) {
    fs::path target(path);
    std::error_code ec;
    // Write through a symbolic link to the file it names, as an in-place write would.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    EnsureParent(target, path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode)) ThrowIo("Could not write", path, EISDIR);

    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The temporary file shares the target's directory because rename cannot cross file
        // systems.
        temp = target;
        temp += TempSuffix();
        // O_EXCL refuses a name already in use, so no other writer's temporary file is
        // overwritten; only that clash leads to another try with a new suffix.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) ThrowIo("Could not write", path, errno);
    }
    if (fd < 0) ThrowIo("Could not write", path, EEXIST);
    Fd file(fd);
    try {
        // Keep the permissions of the file being replaced.
        if (existed) ::fchmod(fd, old.st_mode & 07777);
        WriteAll(fd, data.data(), data.size(), path);
        // Data must reach the disk before the rename, or a crash could leave the new name on
        // incomplete content.
        if (::fsync(fd) != 0) ThrowIo("Could not write", path, errno);
        if (::close(file.release()) != 0) ThrowIo("Could not write", path, errno);
        if (::rename(temp.c_str(), target.c_str()) != 0) ThrowIo("Could not replace", path, errno);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    // Make the rename itself durable.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// High nibble first, so byte 0xAF becomes "af".
std::string Hex(const unsigned char* d, unsigned n) {
    static const char kHex[] = "0123456789abcdef";
    std::string s(std::size_t(n) * 2, '0');
    for (unsigned i = 0; i < n; ++i) {
        s[2 * i] = kHex[d[i] >> 4];
        s[2 * i + 1] = kHex[d[i] & 15];
    }
    return s;
}

// Running digest: any number of Update calls, then Final once.
struct Md5 {
    Md5() : ctx(EVP_MD_CTX_new()) {
        if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) {
            // A throwing constructor gets no destructor call, so the context is freed here.
            EVP_MD_CTX_free(ctx);
            throw InvalidOperationException("MD5 is not available from the crypto library.");
        }
    }
    ~Md5() { EVP_MD_CTX_free(ctx); }
    void Update(const void* p, std::size_t n) { EVP_DigestUpdate(ctx, p, n); }
    std::string Final() {
        unsigned char d[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        EVP_DigestFinal_ex(ctx, d, &n);
        return Hex(d, n);
    }
    EVP_MD_CTX* ctx;
};

std::string DecodeUtf32(const std::uint8_t* p, std::size_t n, bool le) {
    std::string out;
    out.reserve(n / 4);
    for (std::size_t i = 0; i + 3 < n; i += 4) {
        // The top byte is widened to unsigned before its shift, since shifting 0x80 or more by 24
        // would reach the sign bit of int. Bytes 41 00 00 00 give 0x41 in little-endian order.
        const char32_t cp = le ? char32_t(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (std::uint32_t(p[i + 3]) << 24))
                               : char32_t((std::uint32_t(p[i]) << 24) | (p[i + 1] << 16) | (p[i + 2] << 8) | p[i + 3]);
        utf::AppendUtf8(out, cp);
    }
    // One to three leftover bytes become a single U+FFFD.
    if (n % 4) utf::AppendUtf8(out, 0xFFFD);
    return out;
}

}  // namespace

std::optional<Bytes> FileHelper::ReadBytes(const std::string& path) {
    const int fd = OpenForRead(path);
    if (fd < 0) return std::nullopt;
    Fd file(fd);
    struct stat st {};
    Bytes out;
    // The size is only a reservation hint; the loop reads until end of file, so a file that grows
    // or reports size 0 is still read in full. An empty file yields empty Bytes, not nullopt.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(std::size_t(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Could not read", path, errno);
        }
        if (r == 0) break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

std::optional<std::string> FileHelper::ReadString(const std::string& path) {
    auto bytes = ReadBytes(path);
    if (!bytes) return std::nullopt;
    const std::uint8_t* p = bytes->data();
    const std::size_t n = bytes->size();
    using data_detail::TextEncoding;
    // Must precede the UTF-16 test, because FF FE 00 00 also begins with the UTF-16 little-endian
    // mark FF FE.
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0) return DecodeUtf32(p + 4, n - 4, true);
    if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) return DecodeUtf32(p + 4, n - 4, false);
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return data_detail::Utf8FromBytes(p + 3, n - 3);
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return data_detail::DecodeText(p + 2, n - 2, TextEncoding::Utf16LE);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return data_detail::DecodeText(p + 2, n - 2, TextEncoding::Utf16BE);
    return data_detail::Utf8FromBytes(p, n);
}

void FileHelper::WriteBytes(const std::string& path, std::span<const std::uint8_t> data) { ReplaceFile(path, data); }

void FileHelper::WriteBytes(const std::string& path, const Bytes* data) {
    // Thrown before the disk is touched, so a null argument leaves an existing file as it was.
    if (!data) throw ArgumentNullException("bytes");
    ReplaceFile(path, *data);
}

void FileHelper::WriteString(const std::string& path, std::string_view content) {
    ReplaceFile(path, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

// A failure midway can leave part of the content appended, as nothing is rolled back.
void FileHelper::AppendText(const std::string& path, std::string_view content) {
    std::error_code ec;
    if (!fs::exists(fs::path(path), ec)) EnsureParent(fs::path(path), path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) ThrowIo("Could not append to", path, errno);
    Fd file(fd);
    WriteAll(fd, reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), path);
    if (::close(file.release()) != 0) ThrowIo("Could not append to", path, errno);
}

// A missing file gives "", whereas an empty file gives the 32-digit digest of no bytes.
std::string FileHelper::GetMD5Hash(const std::string& path) {
    const int fd = OpenForRead(path);
    if (fd < 0) return {};
    Fd file(fd);
    Md5 md5;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowIo("Could not read", path, errno);
        }
        if (r == 0) break;
        md5.Update(buf, std::size_t(r));
    }
    return md5.Final();
}

std::string FileHelper::GetMD5Hash(const Bytes* buffer) {
    if (!buffer) return {};
    Md5 md5;
    md5.Update(buffer->data(), buffer->size());
    return md5.Final();
}

}  // namespace vanta
