/*
 * Checks file reading, writing, appending and MD5 hashing against real files in a temporary
 * directory, and then the changing of a string's first letter. Most tests write through FileHelper
 * and read back either through it or through Slurp, which bypasses it and shows the raw bytes on
 * disk. Missing files must give an empty result, while paths that cannot be written or read must
 * raise IOException. Text is held as UTF-8 throughout, so expected values are written as byte
 * escapes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_util.h"
#include "vanta/data/extension_method.h"
#include "vanta/data/file_helper.h"

namespace vanta {
namespace {

namespace fs = std::filesystem;
using testing::B;

// Reads without any decoding, so a byte-order mark or a changed byte would show up in the
// comparison.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(FileHelper, WritesCreateDirectoriesAndReadBack) {
    testing::TempDir dir;
    // None of a, b and c exists yet, so the write has to create the whole chain.
    const std::string path = dir / "a/b/c/file.txt";
    FileHelper::WriteString(path, "h\xC3\xA9llo");
    EXPECT_EQ(Slurp(path), "h\xC3\xA9llo");  // no byte-order mark
    EXPECT_EQ(FileHelper::ReadString(path), "h\xC3\xA9llo");
    EXPECT_EQ(FileHelper::ReadBytes(path), B("h\xC3\xA9llo"));

    const std::string bin = dir / "x/y.bin";
    FileHelper::WriteBytes(bin, B({0, 1, 2, 255}));
    EXPECT_EQ(FileHelper::ReadBytes(bin), B({0, 1, 2, 255}));
    FileHelper::WriteBytes(bin, Bytes{});
    // Writing nothing over four bytes leaves an existing empty file. Reading it gives a present
    // but empty value, unlike the missing files in the next test.
    EXPECT_EQ(FileHelper::ReadBytes(bin), Bytes{});
    EXPECT_THROW(FileHelper::WriteBytes(bin, static_cast<const Bytes*>(nullptr)), ArgumentNullException);
}

TEST(FileHelper, MissingFilesGiveNothing) {
    testing::TempDir dir;
    // The three paths are a missing file, a file below a missing directory, and a directory
    // itself, which also counts as no file.
    for (const std::string& path : {dir / "none.txt", dir / "no/dir/none.txt", dir.path().string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(FileHelper::ReadBytes(path).has_value());
        EXPECT_FALSE(FileHelper::ReadString(path).has_value());
        EXPECT_EQ(FileHelper::GetMD5Hash(path), "");
    }
}

TEST(FileHelper, ReadStringHonoursByteOrderMarks) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;
    };
    // The UTF-32LE mark begins with the UTF-16LE mark FF FE, so the longer one has to be
    // recognised first. In the UTF-16BE row the surrogates D83D DE00 combine to 0x10000 + (0x3D <<
    // 10) + 0x200 = U+1F600, four bytes in UTF-8. The stray FF becomes U+FFFD, written EF BF BD.
    const Case cases[] = {
        {"none", B({'a', 0xC3, 0xA9}), "a\xC3\xA9"},
        {"utf-8", B({0xEF, 0xBB, 0xBF, 'a', 'b'}), "ab"},
        {"utf-16le", B({0xFF, 0xFE, 'a', 0, 0xE9, 0}), "a\xC3\xA9"},
        {"utf-16be", B({0xFE, 0xFF, 0, 'a', 0xD8, 0x3D, 0xDE, 0x00}), "a\xF0\x9F\x98\x80"},
        {"utf-32le", B({0xFF, 0xFE, 0, 0, 'z', 0, 0, 0}), "z"},
        {"utf-32be", B({0, 0, 0xFE, 0xFF, 0, 0, 0, 'z'}), "z"},
        {"invalid utf-8", B({'a', 0xFF}), "a\xEF\xBF\xBD"},
        {"empty", B({}), ""},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".txt");
        FileHelper::WriteBytes(path, c.bytes);
        EXPECT_EQ(FileHelper::ReadString(path), c.text);
    }
}

TEST(FileHelper, ReplacingIsAtomicAndKeepsPermissions) {
    testing::TempDir dir;
    const std::string path = dir / "state.json";
    // The first content is much longer than the second, so a write that failed to drop the old
    // tail would be seen.
    FileHelper::WriteString(path, std::string(100000, 'x'));
    ::chmod(path.c_str(), 0640);
    FileHelper::WriteString(path, "short");
    EXPECT_EQ(Slurp(path), "short");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask removes the file-type bits that stat puts in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary files are left behind.
    int entries = 0;
    // A leftover temporary beside state.json would raise the count to 2.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);

    // Through a symbolic link the target is replaced and the link stays.
    const std::string link = dir / "link.json";
    fs::create_symlink(path, link);
    FileHelper::WriteString(link, "via link");
    // is_symlink looks at the link itself without following it. Had the write replaced the link
    // with a regular file, this would fail and the target would still read "short".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(path), "via link");
}

TEST(FileHelper, FailuresRaiseAndLeaveFilesAlone) {
    testing::TempDir dir;
    const std::string file = dir / "plain";
    FileHelper::WriteString(file, "keep");
    // A directory where the file should be, and a file where a directory should be.
    fs::create_directories(dir / "adir");
    EXPECT_THROW(FileHelper::WriteString(dir / "adir", "x"), IOException);
    EXPECT_TRUE(fs::is_directory(dir / "adir"));
    // plain is a regular file, so no directory of that name can be created to hold child.txt.
    EXPECT_THROW(FileHelper::WriteString(dir / "plain/child.txt", "x"), IOException);
    EXPECT_THROW(FileHelper::AppendText(dir / "plain/child.txt", "x"), IOException);
    EXPECT_EQ(Slurp(file), "keep");
    if (::geteuid() != 0) {  // root reads anything
        ::chmod(file.c_str(), 0);
        // An existing file that cannot be opened raises, whereas a missing one quietly gives
        // nothing.
        EXPECT_THROW(FileHelper::ReadBytes(file), IOException);
        EXPECT_THROW(FileHelper::GetMD5Hash(file), IOException);
        ::chmod(file.c_str(), 0600);
    }
}

TEST(FileHelper, AppendTextCreatesAndAppends) {
    testing::TempDir dir;
    const std::string path = dir / "logs/today.log";
    // The first call creates both the logs directory and the file, and the second must add to the
    // end without truncating.
    FileHelper::AppendText(path, "one\n");
    FileHelper::AppendText(path, "tw\xC3\xB6\n");
    EXPECT_EQ(Slurp(path), "one\ntw\xC3\xB6\n");
}

TEST(FileHelper, Md5Digests) {
    struct Case {
        Bytes data;
        const char* digest;
    };
    const Case cases[] = {
        {B("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {B(""), "d41d8cd98f00b204e9800998ecf8427e"},
        {B("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        // The digest of bytes in memory and the digest of a file with the same content are held to
        // the same known value. The file f is overwritten for each row.
        EXPECT_EQ(FileHelper::GetMD5Hash(c.data), c.digest);
        const std::string path = dir / "f";
        FileHelper::WriteBytes(path, c.data);
        EXPECT_EQ(FileHelper::GetMD5Hash(path), c.digest);
    }
    // Null data gives an empty string, which differs from the digest of empty data in the table
    // above.
    EXPECT_EQ(FileHelper::GetMD5Hash(static_cast<const Bytes*>(nullptr)), "");
    // Larger than one read.
    const Bytes big(200000, 'q');
    FileHelper::WriteBytes(dir / "big", big);
    // The in-memory digest serves as the reference, so a chunk lost or repeated while reading the
    // file would make the two differ.
    EXPECT_EQ(FileHelper::GetMD5Hash(dir / "big"), FileHelper::GetMD5Hash(big));
}

TEST(ExtensionMethod, FirstCharacterCase) {
    struct Case {
        const char* in;
        const char* upper;
        const char* lower;
    };
    // Only the first character may change, so the second é of the first accented row keeps its
    // case. É differs from é only in the second byte, 89 against A9, so the mapping has to work on
    // the decoded character. Digits, characters outside the basic plane and an invalid first byte
    // pass through unchanged.
    const Case cases[] = {
        {"", "", ""},
        {"a", "A", "a"},
        {"abc", "Abc", "abc"},
        {"ABC", "ABC", "aBC"},
        {"1a", "1a", "1a"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},          // é
        {"\xC3\x84pfel", "\xC3\x84pfel", "\xC3\xA4pfel"},                        // Ä
        {"\xD0\xB4\xD0\xB0", "\xD0\x94\xD0\xB0", "\xD0\xB4\xD0\xB0"},           // д
        {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},       // outside the basic plane
        {"\xFFz", "\xFFz", "\xFFz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ExtensionMethod::ToUpperFirst(c.in), c.upper);
        EXPECT_EQ(ExtensionMethod::ToLowerFirst(c.in), c.lower);
    }
}

}  // namespace
}  // namespace vanta
