#include "platform/engine/assets/bundle_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <utility>

#include "platform/engine/assets/byte_io.h"

namespace vanta::engine {

namespace {

// Slicing-by-8 tables for the software path.
struct Crc32cTables {
    std::uint32_t t[8][256];
    Crc32cTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

std::uint32_t Crc32cSoftware(std::uint32_t crc, const std::uint8_t* p, std::size_t n) noexcept {
    static const Crc32cTables tables;
    const auto& t = tables.t;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v ^= crc;
        crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
              t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

// CRC arithmetic modulo the (reflected) Castagnoli polynomial: a * b, and x^(8n),
// so that CRCs of parts can be joined: crc(A B) = crc(A) * x^(8|B|) + crc(B) for
// the raw register values.
constexpr std::uint32_t kPoly = 0x82F63B78u;

std::uint32_t MulModP(std::uint32_t a, std::uint32_t b) noexcept {
    std::uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        m >>= 1;
        b = b & 1 ? (b >> 1) ^ kPoly : b >> 1;
    }
    return p;
}

// x^(8n) mod P.
std::uint32_t ShiftFor(std::size_t n) noexcept {
    std::uint32_t x2k[32];  // x^(2^k)
    std::uint32_t p = 1u << 30;  // x^1
    for (auto& v : x2k) {
        v = p;
        p = MulModP(p, p);
    }
    std::uint32_t r = 1u << 31;  // x^0
    unsigned k = 3;              // 8n = n * 2^3
    for (; n; n >>= 1, ++k)
        if (n & 1) r = MulModP(x2k[k & 31], r);
    return r;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t Crc32cHardware1(std::uint32_t crc, const std::uint8_t* p,
                                                                  std::size_t n) noexcept {
    std::uint64_t c = crc;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}

// The CRC instruction takes three cycles but can start one every cycle: three
// independent streams over thirds of a block, joined by shifting, keep it busy.
constexpr std::size_t kStream = 8192;  // bytes per stream and block

__attribute__((target("sse4.2"))) std::uint32_t Crc32cHardware(std::uint32_t crc, const std::uint8_t* p,
                                                                 std::size_t n) noexcept {
    static const std::uint32_t shift1 = ShiftFor(kStream), shift2 = ShiftFor(2 * kStream);
    while (n >= 3 * kStream) {
        std::uint64_t a = crc, b = 0, c = 0;
        const std::uint8_t* q = p;
        for (std::size_t i = 0; i < kStream; i += 8, q += 8) {
            std::uint64_t va, vb, vc;
            std::memcpy(&va, q, 8);
            std::memcpy(&vb, q + kStream, 8);
            std::memcpy(&vc, q + 2 * kStream, 8);
            a = __builtin_ia32_crc32di(a, va);
            b = __builtin_ia32_crc32di(b, vb);
            c = __builtin_ia32_crc32di(c, vc);
        }
        crc = MulModP(shift2, static_cast<std::uint32_t>(a)) ^ MulModP(shift1, static_cast<std::uint32_t>(b)) ^
              static_cast<std::uint32_t>(c);
        p += 3 * kStream;
        n -= 3 * kStream;
    }
    return Crc32cHardware1(crc, p, n);
}
bool HasCrcInstruction() noexcept {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

}  // namespace

std::uint32_t Crc32c(std::span<const std::uint8_t> data) noexcept {
    std::uint32_t crc = 0xFFFFFFFFu;
#if defined(__x86_64__)
    if (HasCrcInstruction()) return ~Crc32cHardware(crc, data.data(), data.size());
#endif
    return ~Crc32cSoftware(crc, data.data(), data.size());
}

std::uint32_t Crc32cUpdate(std::uint32_t state, std::span<const std::uint8_t> data) noexcept {
#if defined(__x86_64__)
    if (HasCrcInstruction()) return Crc32cHardware(state, data.data(), data.size());
#endif
    return Crc32cSoftware(state, data.data(), data.size());
}

std::uint32_t Crc32cPortable(std::span<const std::uint8_t> data) noexcept {
    return ~Crc32cSoftware(0xFFFFFFFFu, data.data(), data.size());
}

namespace {

[[noreturn]] void Bad(const std::string& file, const std::string& why) {
    throw FormatException("Bundle file '" + file + "' " + why + ".");
}

}  // namespace

BundleTable ReadBundleTable(std::span<const std::uint8_t> file, const std::string& fileName) {
    if (file.size() < BundleTable::kHeaderSize) {
        if (file.size() >= 4 && std::memcmp(file.data(), BundleTable::kMagic, 4) != 0) Bad(fileName, "is not a bundle");
        Bad(fileName, "is truncated (" + std::to_string(file.size()) + " bytes, the header alone takes " +
                          std::to_string(BundleTable::kHeaderSize) + ")");
    }
    if (std::memcmp(file.data(), BundleTable::kMagic, 4) != 0) Bad(fileName, "is not a bundle");
    ByteReader h(file.subspan(0, BundleTable::kHeaderSize), "Bundle file '" + fileName + "'");
    h.Bytes(4);
    std::uint16_t version = h.U16();
    std::uint16_t flags = h.U16();
    std::uint32_t headerSize = h.U32();
    std::uint32_t count = h.U32();
    std::uint64_t tableOffset = h.U64(), tableSize = h.U64(), dataOffset = h.U64(), dataSize = h.U64();
    std::uint32_t tableCrc = h.U32(), headerCrc = h.U32();
    if (Crc32c(file.subspan(0, 52)) != headerCrc) Bad(fileName, "has a damaged header (checksum mismatch)");
    if (version != BundleTable::kVersion)
        Bad(fileName, "has format version " + std::to_string(version) + "; this runtime reads version " +
                          std::to_string(BundleTable::kVersion));
    if (flags != 0) Bad(fileName, "uses flags " + std::to_string(flags) + " that this runtime does not know");
    if (headerSize < BundleTable::kHeaderSize) Bad(fileName, "has a header size of " + std::to_string(headerSize));
    const std::uint64_t size = file.size();
    auto within = [&](std::uint64_t off, std::uint64_t len) { return off <= size && len <= size - off; };
    if (tableOffset < headerSize || dataOffset < headerSize)
        Bad(fileName, "places its table or data inside the header");
    if (!within(tableOffset, tableSize) || !within(dataOffset, dataSize)) {
        std::uint64_t need = std::max(tableOffset + tableSize, dataOffset + dataSize);
        Bad(fileName, "is truncated (" + std::to_string(size) + " bytes, expected " + std::to_string(need) + ")");
    }
    if (tableOffset < dataOffset + dataSize && dataOffset < tableOffset + tableSize)
        Bad(fileName, "has overlapping table and data sections");
    auto tableBytes = file.subspan(static_cast<std::size_t>(tableOffset), static_cast<std::size_t>(tableSize));
    if (Crc32c(tableBytes) != tableCrc) Bad(fileName, "has a damaged table (checksum mismatch)");

    BundleTable t;
    t.dataOffset = dataOffset;
    t.dataSize = dataSize;
    ByteReader r(tableBytes, "Bundle file '" + fileName + "' table");
    t.name = r.Str();
    std::uint32_t deps = r.Count(4);
    t.dependencies.reserve(deps);
    for (std::uint32_t i = 0; i < deps; ++i) t.dependencies.push_back(r.Str());
    // An entry takes at least 28 bytes.
    if (count > r.remaining() / 28) Bad(fileName, "names " + std::to_string(count) + " objects, more than its table holds");
    t.entries.resize(count);
    std::set<std::pair<std::string, std::string>> seen;
    for (auto& e : t.entries) {
        e.name = r.Str();
        e.type = r.Str();
        e.offset = r.U64();
        e.size = r.U64();
        e.crc = r.U32();
        if (e.name.empty() || e.type.empty()) Bad(fileName, "has an object without a name or type");
        if (e.offset > dataSize || e.size > dataSize - e.offset)
            Bad(fileName, "places object '" + e.name + "' outside its data section");
        if (!seen.emplace(e.name, e.type).second)
            Bad(fileName, "holds object '" + e.name + "' of type " + e.type + " twice");
    }
    r.ExpectEnd();
    return t;
}

std::span<const std::uint8_t> BundleBodyUnchecked(std::span<const std::uint8_t> file, const BundleTable& table,
                                                  const BundleEntry& entry, const std::string& fileName) {
    if (table.dataOffset > file.size() || table.dataSize > file.size() - table.dataOffset ||
        entry.offset > table.dataSize || entry.size > table.dataSize - entry.offset)
        Bad(fileName, "places object '" + entry.name + "' outside the file");
    return file.subspan(static_cast<std::size_t>(table.dataOffset + entry.offset), static_cast<std::size_t>(entry.size));
}

void ThrowBodyChecksumMismatch(const BundleEntry& entry, const std::string& fileName) {
    Bad(fileName, "has a damaged object '" + entry.name + "' (checksum mismatch)");
}

std::span<const std::uint8_t> BundleBody(std::span<const std::uint8_t> file, const BundleTable& table,
                                         const BundleEntry& entry, const std::string& fileName) {
    auto body = BundleBodyUnchecked(file, table, entry, fileName);
    if (Crc32c(body) != entry.crc) ThrowBodyChecksumMismatch(entry, fileName);
    return body;
}

void BundleWriter::AddDependency(std::string bundleName) {
    if (bundleName.empty()) throw ArgumentException("A dependency needs a bundle name.", "bundleName");
    for (auto& d : m_Dependencies)
        if (d == bundleName) return;
    m_Dependencies.push_back(std::move(bundleName));
}

void BundleWriter::Add(std::string name, std::string type, std::vector<std::uint8_t> body) {
    if (name.empty()) throw ArgumentException("An object in a bundle needs a name.", "name");
    if (type.empty()) throw ArgumentException("An object in a bundle needs a type.", "type");
    for (auto& e : m_Entries)
        if (e.name == name && e.type == type)
            throw ArgumentException("The bundle already holds '" + name + "' of type " + type + ".", "name");
    BundleEntry e;
    e.name = std::move(name);
    e.type = std::move(type);
    e.size = body.size();
    e.crc = Crc32c(body);
    m_Entries.push_back(std::move(e));
    m_Bodies.push_back(std::move(body));
}

std::vector<std::uint8_t> BundleWriter::Finish() const {
    ByteWriter table;
    table.Str(m_Name);
    table.U32(static_cast<std::uint32_t>(m_Dependencies.size()));
    for (auto& d : m_Dependencies) table.Str(d);
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        const BundleEntry& e = m_Entries[i];
        table.Str(e.name);
        table.Str(e.type);
        table.U64(offset);
        table.U64(e.size);
        table.U32(e.crc);
        offset += e.size;
    }
    const std::uint64_t dataOffset = BundleTable::kHeaderSize;
    const std::uint64_t dataSize = offset;
    const std::uint64_t tableOffset = dataOffset + dataSize;

    ByteWriter out;
    out.Raw(BundleTable::kMagic, 4);
    out.U16(BundleTable::kVersion);
    out.U16(0);
    out.U32(BundleTable::kHeaderSize);
    out.U32(static_cast<std::uint32_t>(m_Entries.size()));
    out.U64(tableOffset);
    out.U64(table.size());
    out.U64(dataOffset);
    out.U64(dataSize);
    out.U32(Crc32c(table.bytes()));
    out.U32(Crc32c(out.bytes()));
    out.bytes().reserve(static_cast<std::size_t>(tableOffset + table.size()));
    for (auto& b : m_Bodies) out.Raw(b.data(), b.size());
    out.Raw(table.bytes().data(), table.size());
    return out.Take();
}

void BundleWriter::WriteFile(const std::string& path) const { WriteFileAtomically(path, Finish()); }

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw IOException("Cannot create the folder of '" + path + "': " + ec.message());
    }
    std::random_device rd;
    fs::path tmp = target;
    tmp += ".tmp-" + std::to_string(rd());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out) out.flush();
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            throw IOException("Cannot write '" + path + "'.");
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw IOException("Cannot replace '" + path + "': " + ec.message());
    }
}

}  // namespace vanta::engine
