// The native library entry points: encrypted files, package and plain reads,
// copies, the update lists and the memory they hand out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/data_limits.h"
#include "platform/engine/services/log.h"
#include "platform/native/asset_manager.h"
#include "platform/native/build_key.h"
#include "platform/native/native_library.h"

namespace vanta::native::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Writes plain, gzipped and encrypted files into a random temporary folder, reads them back
// through the library and checks the bytes, the return codes and the logged errors. The library
// keeps its key, asset manager and persistent path for the whole process, so the fixture resets it
// and sets all three before each test, then resets it again. The C++ functions report failure by
// an empty optional or an exception, the luaX_ entry points by null or a negative code, with the
// reason in luaX_lastError. Buffers from the entry points go back through luaX_freeMemory.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Creates missing parent folders. The temporary stream closes at the end of the statement, so the
// bytes are in the file when this returns and can be read at once.
void WriteFile(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Compresses in a single deflate call with Z_FINISH, which needs the whole output to fit; the 128
// spare bytes cover the header and trailer and text too short to shrink.
Bytes Gzip(const std::string& text) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(text.size() + 128);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

class Native : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("vanta-native-" + std::to_string(rd()));
        package = root / "package";
        persistent = root / "persistent";
        fs::create_directories(package);
        fs::create_directories(persistent);
        // Comes before the setters, since it clears what an earlier test left in the library and
        // would undo them if it ran later.
        ResetNativeLibrary();
        luaX_initKey(kBuildKeyType, kBuildKey);
        manager = AssetManager(package.string());
        // Hands over the address of a member, so TearDown resets the library while the fixture and
        // its manager still exist.
        luaX_setAssetManager(&manager);
        luaX_setPersistentPath(persistent.string().c_str());
        engine::Log::set_consoleEnabled(false);
        // Collects Error messages alone; several tests count them to show that a failure is logged
        // exactly once.
        handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Error) errors.push_back(m);
        });
        engine::Log::AddHandler(handler);
    }
    void TearDown() override {
        engine::Log::RemoveHandler(handler);
        engine::Log::set_consoleEnabled(true);
        ResetNativeLibrary();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The same pair SetUp gives to luaX_initKey, so data encrypted with it can be decoded by the
    // library without further setup.
    DataKey Key() const { return {kBuildKeyType, kBuildKey}; }

    fs::path root, package, persistent;
    AssetManager manager;
    engine::Log::Handler handler;
    std::vector<std::string> errors;
};

TEST_F(Native, EncryptedDataRoundTripsAndRefusesEveryKindOfDamage) {
    const Bytes plain = B("print('secret script')");
    const Bytes enc = EncryptData(plain, Key());
    EXPECT_TRUE(IsEncrypted(enc));
    EXPECT_EQ(enc.size(), plain.size() + kCipherHeaderSize + kCipherTagSize);
    EXPECT_EQ(DecryptData(enc.data(), enc.size(), Key()), plain);
    EXPECT_NE(EncryptData(plain, Key()), enc) << "a fresh nonce per file";
    // Empty input still gives a header and a tag and must decrypt to empty data, not to an error.
    // The temporary from EncryptData lives until the whole statement ends, so its data() stays
    // valid during the call.
    EXPECT_EQ(DecryptData(EncryptData(Bytes{}, Key()).data(), kCipherHeaderSize + kCipherTagSize, Key()), Bytes{});

    struct Damage {
        const char* name;
        std::size_t offset;  // byte to flip
    };
    // Offsets count from the start of the file. Offset 25 must stay inside the encrypted body, so
    // a changed header size or a shorter plain text means choosing it anew.
    const Damage damages[] = {{"version", 4}, {"nonce", 10}, {"body", 25}, {"tag", enc.size() - 1}, {"reserved", 6}};
    for (const Damage& d : damages) {
        // Works on a fresh copy, so that exactly one flipped bit has to be noticed each time.
        Bytes bad = enc;
        bad[d.offset] ^= 0x01;
        EXPECT_THROW(DecryptData(bad.data(), bad.size(), Key()), DecryptionException) << d.name;
    }
    EXPECT_THROW(DecryptData(enc.data(), kCipherHeaderSize + 3, Key()), DecryptionException) << "truncated";
    EXPECT_THROW(DecryptData(enc.data(), enc.size(), DataKey{kBuildKeyType, kBuildKey + 1}), DecryptionException) << "other key";
    EXPECT_THROW(DecryptData(enc.data(), enc.size(), DataKey{kBuildKeyType + 1, kBuildKey}), DecryptionException) << "other key type";
    EXPECT_THROW(DecryptData(enc.data(), enc.size(), DataKey{}), DecryptionException) << "no key";
    EXPECT_THROW(EncryptData(plain, DataKey{}), ArgumentException);
    // DecodeData accepts data that is not encrypted and returns it unchanged, where DecryptData
    // demands the encrypted format.
    EXPECT_EQ(DecodeData(plain, Key()), plain) << "plain data passes through";
}

TEST_F(Native, GetFileDataReadsPackageAndPlainFilesAndDecodesThem) {
    WriteFile(package / "StaticAssets" / "PxPkgAssets.dat", B("a.awb,1,0"));
    WriteFile(package / "Lua" / "Main.lua", EncryptData(B("return 1"), Key()));
    WriteFile(package / "zipped.txt", Gzip("inflated text"));
    WriteFile(persistent / "assets" / "plain.txt", B("plain"));
    const std::string pkg = package.string();
    struct Read {
        const char* name;
        std::string path;
        int compressType;
        std::optional<std::string> expect;
    };
    // The compressType decides about gzip alone: 0 leaves it packed, 1 inflates it, 7 is refused.
    // Decryption needs no flag, as the encrypted script is read with 0.
    const Read reads[] = {
        {"package file", pkg + "/StaticAssets/PxPkgAssets.dat", 0, "a.awb,1,0"},
        {"encrypted file", pkg + "/Lua/Main.lua", 0, "return 1"},
        {"gzip kept with 0", pkg + "/zipped.txt", 0, S(Gzip("inflated text"))},
        {"gzip inflated with 1", pkg + "/zipped.txt", 1, "inflated text"},
        {"plain file", (persistent / "assets" / "plain.txt").string(), 0, "plain"},
        {"missing", pkg + "/nope.txt", 0, std::nullopt},
        {"the package root itself", pkg, 0, std::nullopt},
        {"a folder", pkg + "/Lua", 0, std::nullopt},
        {"escaping the package", pkg + "/../persistent/assets/plain.txt", 0, std::nullopt},
        {"unknown compressType", pkg + "/StaticAssets/PxPkgAssets.dat", 7, std::nullopt},
    };
    for (const Read& r : reads) {
        auto got = GetFileData(r.path, r.compressType);
        // Checks both sides for a value first, so the dereference of r.expect below cannot hit an
        // empty optional.
        ASSERT_EQ(got.has_value(), r.expect.has_value()) << r.name << ": " << luaX_lastError();
        if (got) {
            EXPECT_EQ(S(*got), *r.expect) << r.name;
        }
    }
    // Five reads in the table fail, but a missing file, a folder or an unknown type leaves no
    // error in the log.
    EXPECT_EQ(errors.size(), 1u) << "the escape attempt is logged";

    // The raw entry point hands out memory the caller frees.
    std::int32_t size = -1;
    std::uint8_t* p = luaX_getFileData((pkg + "/Lua/Main.lua").c_str(), 0, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p), static_cast<std::size_t>(size)), "return 1");
    luaX_freeMemory(p);
    // A failed call also sets the size to 0, so the value of the previous read does not linger.
    EXPECT_EQ(luaX_getFileData(nullptr, 0, &size), nullptr);
    EXPECT_EQ(size, 0);
}

// The gzip reader shares the framework's uncompressed-size limit.
TEST_F(Native, GzipFilesStopAtTheSharedUncompressedLimit) {
    const std::size_t saved = limits::MaxUncompressedSize();
    // The limit applies to the whole process; the destructor puts it back even if the test is left
    // by an exception.
    struct Restore {
        std::size_t v;
        ~Restore() { limits::SetMaxUncompressedSize(v); }
    } restore{saved};
    // The limit is inclusive: 100000 bytes pass and 100001 are refused. It counts inflated bytes,
    // as both files are tiny on disk.
    limits::SetMaxUncompressedSize(100000);
    WriteFile(package / "exact.txt", Gzip(std::string(100000, 'a')));
    WriteFile(package / "over.txt", Gzip(std::string(100001, 'a')));
    // value_or turns a failed read into size 0, which fails the comparison instead of
    // dereferencing an empty optional.
    EXPECT_EQ(GetFileData(package.string() + "/exact.txt", 1).value_or(Bytes{}).size(), 100000u) << luaX_lastError();
    EXPECT_FALSE(GetFileData(package.string() + "/over.txt", 1));
    EXPECT_NE(std::string(luaX_lastError()).find("larger than the limit of 100000 bytes"), std::string::npos)
        << luaX_lastError();
    // Raised again before the guard does it, to show that the refused file itself is intact and
    // that the limit is looked up at each read.
    limits::SetMaxUncompressedSize(saved);
    EXPECT_EQ(GetFileData(package.string() + "/over.txt", 1).value_or(Bytes{}).size(), 100001u) << luaX_lastError();
}

TEST_F(Native, AWrongKeyIsAnErrorNeverGarbage) {
    WriteFile(package / "Lua" / "Main.lua", EncryptData(B("return 1"), DataKey{1, 12345}));
    EXPECT_FALSE(GetFileData(package.string() + "/Lua/Main.lua"));
    EXPECT_NE(std::string(luaX_lastError()).find("wrong key or damaged encrypted data"), std::string::npos) << luaX_lastError();
    ASSERT_EQ(errors.size(), 1u);
    // With the matching key the same file reads well, so the failure above came from the key and
    // not from the data.
    luaX_initKey(1, 12345);
    EXPECT_EQ(S(*GetFileData(package.string() + "/Lua/Main.lua")), "return 1");
    // DecodeScript works with the key set last through luaX_initKey: data made with another key
    // throws, data made with 1, 12345 decodes.
    EXPECT_THROW(DecodeScript(EncryptData(B("x"), DataKey{2, 2})), DecryptionException);
    EXPECT_EQ(S(DecodeScript(EncryptData(B("x"), DataKey{1, 12345}))), "x");
}

// The codes tell the stages apart: 0 is success, -1 a null path or unknown compressType, -2 a
// missing source, -3 a source that cannot be decoded and -4 a destination that cannot be written.
TEST_F(Native, CopyFileWritesTheDecodedSourceWholeOrNotAtAll) {
    WriteFile(package / "StaticAssets" / "ui" / "login.awb", Gzip("bundle bytes"));
    WriteFile(package / "StaticAssets" / "secret.txt", EncryptData(B("clear"), Key()));
    WriteFile(package / "StaticAssets" / "bad.txt", EncryptData(B("x"), DataKey{5, 5}));
    const std::string src = package.string() + "/StaticAssets/";
    const fs::path dest = persistent / "assets";

    EXPECT_EQ(luaX_copyFile((src + "ui/login.awb").c_str(), (dest / "ui" / "login-12.awb").string().c_str(), 1), 0);
    EXPECT_EQ(ReadFile(dest / "ui" / "login-12.awb"), "bundle bytes") << "parents created, gzip inflated";
    EXPECT_EQ(luaX_copyFile((src + "secret.txt").c_str(), (dest / "secret.txt").string().c_str(), 0), 0);
    EXPECT_EQ(ReadFile(dest / "secret.txt"), "clear");

    WriteFile(dest / "keep.txt", B("old"));
    EXPECT_EQ(luaX_copyFile((src + "missing").c_str(), (dest / "keep.txt").string().c_str(), 0), -2);
    EXPECT_EQ(luaX_copyFile((src + "bad.txt").c_str(), (dest / "keep.txt").string().c_str(), 0), -3);
    EXPECT_EQ(ReadFile(dest / "keep.txt"), "old") << "a failed copy leaves the destination as it was";
    EXPECT_EQ(luaX_copyFile(nullptr, "x", 0), -1);
    EXPECT_EQ(luaX_copyFile((src + "secret.txt").c_str(), (dest / "x").string().c_str(), 9), -1);
    // A folder sits where the file should go, so source and decoding are fine and the write step
    // is what fails.
    fs::create_directories(dest / "adir");
    EXPECT_EQ(luaX_copyFile((src + "secret.txt").c_str(), (dest / "adir").string().c_str(), 0), -4);
    // Looks through the files directly in dest, where the failed copies above were aimed;
    // subfolders are not entered.
    for (const auto& e : fs::directory_iterator(dest))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file left";
}

TEST_F(Native, UpdateListsComeFromTheirFilesUnderThePersistentFolder) {
    // An absent list gives no value rather than an empty vector, so callers can tell the two
    // apart. It is not logged either: the single error counted at the end belongs to the rejected
    // list.
    EXPECT_FALSE(GetUpdateData()) << "no file, no list";
    // Mixes a comment, a CRLF ending, a blank line and a plain LF ending. The two entries come
    // back flat as name, path, name, path, so 2 entries make 4 strings.
    WriteFile(persistent / kHotUpdateListName, B("# hot update\na.awb\t/a.awb\r\n\nb.awb\tupd/b-2.awb\n"));
    WriteFile(persistent / kPkgUpdateListName, EncryptData(B("c.awb\tc-3.awb"), Key()));
    EXPECT_EQ(*GetUpdateData(), (std::vector<std::string>{"a.awb", "/a.awb", "b.awb", "upd/b-2.awb"}));
    EXPECT_EQ(*GetPkgUpdateData(), (std::vector<std::string>{"c.awb", "c-3.awb"}));

    std::int32_t count = -1;
    char** raw = luaX_getUpdateData(&count);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(raw[4], nullptr) << "null-terminated";
    // The strings are separate allocations and go first, because their addresses are read from the
    // array that is freed after them.
    for (int i = 0; i < count; ++i) luaX_freeMemory(raw[i]);
    luaX_freeMemory(raw);

    WriteFile(persistent / kHotUpdateListName, B("a.awb\t/a.awb\nb.awb\t../../etc/passwd\n"));
    EXPECT_FALSE(GetUpdateData()) << "one unsafe entry rejects the list";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("line 2"), std::string::npos) << errors[0];
}

TEST_F(Native, UpdateListLinesAreCheckedOneByOne) {
    struct Line {
        const char* text;
        bool ok;
    };
    // A line is a relative name, one tab and a path that may start with a single slash. After that
    // slash something relative must remain, so "/" and "//etc/passwd" both fail; ".." parts,
    // backslashes and a second tab fail too.
    const Line lines[] = {
        {"a.awb\t/a.awb", true},
        {"dir/a.awb\tdir/a-1.awb", true},
        {"# comment only", true},
        {"", true},
        {"a.awb,/a.awb", false},
        {"a.awb\t/a.awb\textra", false},
        {"\t/a.awb", false},
        {"a.awb\t", false},
        {"a.awb\t/", false},
        {"/abs.awb\tx.awb", false},
        {"a.awb\t//etc/passwd", false},
        {"../a.awb\ta.awb", false},
        {"a.awb\tdir/../../x", false},
        {"a.awb\tdir\\x", false},
    };
    for (const Line& l : lines) {
        if (l.ok)
            EXPECT_NO_THROW(ParseUpdateList(l.text)) << l.text;
        else
            EXPECT_THROW(ParseUpdateList(l.text), FormatException) << l.text;
    }
}

TEST_F(Native, ContainedPaths) {
    // The check goes part by part: "..a" is an ordinary name, while "a/../b" is refused although
    // it would end inside the folder.
    const std::pair<const char*, bool> paths[] = {{"a/b.txt", true}, {"a/./b", true}, {"..", false}, {"a/../b", false},
                                                  {"/a", false},     {"", false},      {"a\\b", false}, {"..a/b", true}};
    for (const auto& [p, ok] : paths) EXPECT_EQ(AssetManager::IsContainedPath(p), ok) << p;
    AssetManager am("/pkg/");
    EXPECT_EQ(am.RelativePart("/pkg/x/y"), std::optional<std::string>("x/y"));
    // The match must end at a folder boundary: "/pkgx/y" begins with the letters of "/pkg" but
    // lies outside it.
    EXPECT_EQ(am.RelativePart("/pkgx/y"), std::nullopt);
    EXPECT_THROW(am.Read("../secret"), ArgumentException);
}

TEST_F(Native, TheEntryPointEncryptorMatchesTheFileFormat) {
    const Bytes plain = B("data");
    std::int32_t n = 0;
    std::uint8_t* enc = luaX_encryptData(plain.data(), static_cast<std::int32_t>(plain.size()), &n);
    ASSERT_NE(enc, nullptr);
    // Crosses the two interfaces: the entry point encrypts and the C++ function decrypts, which
    // proves that they share format and key.
    EXPECT_EQ(DecryptData(enc, static_cast<std::size_t>(n), Key()), plain);
    std::int32_t m = 0;
    std::uint8_t* dec = luaX_decryptData(enc, n, &m);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(Bytes(dec, dec + m), plain);
    luaX_freeMemory(enc);
    luaX_freeMemory(dec);
    // Plain input is an error here, unlike in DecodeData, which would pass it through.
    EXPECT_EQ(luaX_decryptData(plain.data(), 4, &m), nullptr) << "not encrypted";
    luaX_initKey(0, 0);
    EXPECT_EQ(luaX_encryptData(plain.data(), 4, &n), nullptr) << "no key";
}

}  // namespace
}  // namespace vanta::native::test
