/*
 * Reads and writes bundle files: a checksummed header, the bodies of the objects, and a table
 * saying where each body lies. On reading, the header yields a BundleLayout, the layout locates
 * and vouches for the table bytes, and the parsed table then locates bodies one at a time.
 * BundleWriter collects entries and bodies in memory, and Finish lays them out in one pass, data
 * before table. Reader and writer must agree on field order and widths, so a change to one side
 * needs the same change on the other.
 */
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

// The message reads "Bundle file 'x' <why>.", so `why` starts with a verb and carries no final
// full stop.
[[noreturn]] void Bad(const std::string& file, const std::string& why) {
    throw FormatException("Bundle file '" + file + "' " + why + ".");
}

}  // namespace

// Tests run from the broadest to the most specific: length, magic, checksum, version, then section
// placement. Later messages can therefore rely on the fields before them having been read intact.
BundleLayout ReadBundleHeader(std::span<const std::uint8_t> head, std::uint64_t size, const std::string& fileName) {
    if (size < BundleTable::kHeaderSize || head.size() < BundleTable::kHeaderSize) {
        // A short file with foreign leading bytes is reported as not a bundle rather than as
        // truncated.
        if (head.size() >= 4 && std::memcmp(head.data(), BundleTable::kMagic, 4) != 0) Bad(fileName, "is not a bundle");
        Bad(fileName, "is truncated (" + std::to_string(size) + " bytes, the header alone takes " +
                          std::to_string(BundleTable::kHeaderSize) + ")");
    }
    if (std::memcmp(head.data(), BundleTable::kMagic, 4) != 0) Bad(fileName, "is not a bundle");
    ByteReader h(head.subspan(0, BundleTable::kHeaderSize), "Bundle file '" + fileName + "'");
    h.Bytes(4);
    std::uint16_t version = h.U16();
    std::uint16_t flags = h.U16();
    std::uint32_t headerSize = h.U32();
    BundleLayout l;
    l.count = h.U32();
    l.tableOffset = h.U64();
    l.tableSize = h.U64();
    l.dataOffset = h.U64();
    l.dataSize = h.U64();
    l.tableCrc = h.U32();
    std::uint32_t headerCrc = h.U32();
    // The checksum covers the 52 bytes before it: 4 magic, 2 version, 2 flags, 4 header size, 4
    // count, 32 for the offsets and sizes, and 4 for the table checksum.
    if (Crc32c(head.subspan(0, 52)) != headerCrc) Bad(fileName, "has a damaged header (checksum mismatch)");
    if (version != BundleTable::kVersion)
        Bad(fileName, "has format version " + std::to_string(version) + "; this runtime reads version " +
                          std::to_string(BundleTable::kVersion));
    if (flags != 0) Bad(fileName, "uses flags " + std::to_string(flags) + " that this runtime does not know");
    if (headerSize < BundleTable::kHeaderSize) Bad(fileName, "has a header size of " + std::to_string(headerSize));
    // Subtracting after the first test avoids overflow, which off + len could suffer with huge
    // values from the file.
    auto within = [&](std::uint64_t off, std::uint64_t len) { return off <= size && len <= size - off; };
    // Uses the size stated in the file, so a header longer than 56 bytes is accepted and its extra
    // bytes stay out of both sections.
    if (l.tableOffset < headerSize || l.dataOffset < headerSize)
        Bad(fileName, "places its table or data inside the header");
    if (!within(l.tableOffset, l.tableSize) || !within(l.dataOffset, l.dataSize)) {
        std::uint64_t need = std::max(l.tableOffset + l.tableSize, l.dataOffset + l.dataSize);
        Bad(fileName, "is truncated (" + std::to_string(size) + " bytes, expected " + std::to_string(need) + ")");
    }
    // Sections that merely touch pass: data at 56 to 86 and a table starting at 86 do not overlap.
    if (l.tableOffset < l.dataOffset + l.dataSize && l.dataOffset < l.tableOffset + l.tableSize)
        Bad(fileName, "has overlapping table and data sections");
    return l;
}

BundleTable ReadBundleTableBytes(std::span<const std::uint8_t> tableBytes, const BundleLayout& l,
                                 const std::string& fileName) {
    if (tableBytes.size() != l.tableSize || Crc32c(tableBytes) != l.tableCrc)
        Bad(fileName, "has a damaged table (checksum mismatch)");
    BundleTable t;
    t.dataOffset = l.dataOffset;
    t.dataSize = l.dataSize;
    const std::uint64_t dataSize = l.dataSize;
    const std::uint32_t count = l.count;
    ByteReader r(tableBytes, "Bundle file '" + fileName + "' table");
    t.name = r.Str();
    std::uint32_t deps = r.Count(4);
    t.dependencies.reserve(deps);
    for (std::uint32_t i = 0; i < deps; ++i) t.dependencies.push_back(r.Str());
    // An entry takes at least 28 bytes.
    if (count > r.remaining() / 28) Bad(fileName, "names " + std::to_string(count) + " objects, more than its table holds");
    // The bound above keeps a false count from causing a huge allocation: 280 remaining bytes
    // allow at most 10 entries.
    t.entries.resize(count);
    // Uniqueness is by name and type together, so a texture and a sprite may share a name.
    std::set<std::pair<std::string, std::string>> seen;
    for (auto& e : t.entries) {
        e.name = r.Str();
        e.type = r.Str();
        e.offset = r.U64();
        e.size = r.U64();
        e.crc = r.U32();
        if (e.name.empty() || e.type.empty()) Bad(fileName, "has an object without a name or type");
        // An empty body may sit exactly at the end of the data section.
        if (e.offset > dataSize || e.size > dataSize - e.offset)
            Bad(fileName, "places object '" + e.name + "' outside its data section");
        if (!seen.emplace(e.name, e.type).second)
            Bad(fileName, "holds object '" + e.name + "' of type " + e.type + " twice");
    }
    r.ExpectEnd();
    return t;
}

BundleTable ReadBundleTable(std::span<const std::uint8_t> file, const std::string& fileName) {
    const BundleLayout l = ReadBundleHeader(file, file.size(), fileName);
    return ReadBundleTableBytes(
        file.subspan(static_cast<std::size_t>(l.tableOffset), static_cast<std::size_t>(l.tableSize)), l, fileName);
}

// Returns a view into `file`, not a copy, so the file's bytes must outlive it. Ranges are tested
// again here because the table may not have been read from this same span.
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

// A repeated name is ignored, so dependencies keep the order in which they were first added.
void BundleWriter::AddDependency(std::string bundleName) {
    if (bundleName.empty()) throw ArgumentException("A dependency needs a bundle name.", "bundleName");
    for (auto& d : m_Dependencies)
        if (d == bundleName) return;
    m_Dependencies.push_back(std::move(bundleName));
}

// m_Entries and m_Bodies run in parallel, index for index. The entry's offset stays 0 here, since
// Finish works out the positions.
void BundleWriter::Add(std::string name, std::string type, std::vector<std::uint8_t> body) {
    if (name.empty()) throw ArgumentException("An object in a bundle needs a name.", "name");
    if (type.empty()) throw ArgumentException("An object in a bundle needs a type.", "type");
    for (auto& e : m_Entries)
        if (e.name == name && e.type == type)
            throw ArgumentException("The bundle already holds '" + name + "' of type " + type + ".", "name");
    BundleEntry e;
    e.name = std::move(name);
    e.type = std::move(type);
    // Size and checksum must be taken before the body is moved away below.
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
    // Bodies are packed without gaps. Sizes 10 and 20 give offsets 0 and 10, a data size of 30 and
    // a table at 56 + 30 = 86.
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
    // Must follow the table checksum and precede the bodies, because it covers exactly the 52
    // header bytes written so far.
    out.U32(Crc32c(out.bytes()));
    out.bytes().reserve(static_cast<std::size_t>(tableOffset + table.size()));
    // Same order as the entries, or the offsets in the table would point at the wrong bodies.
    for (auto& b : m_Bodies) out.Raw(b.data(), b.size());
    out.Raw(table.bytes().data(), table.size());
    return out.Take();
}

void BundleWriter::WriteFile(const std::string& path) const { WriteFileAtomically(path, Finish()); }

void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A bare file name has no parent, so there is no folder to create.
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) throw IOException("Cannot create the folder of '" + path + "': " + ec.message());
    }
    std::random_device rd;
    fs::path tmp = target;
    // The temporary file sits beside the target, which lets the rename replace it without crossing
    // folders; the random suffix makes a clash between concurrent writers unlikely.
    tmp += ".tmp-" + std::to_string(rd());
    {
        // The inner scope closes the stream before the rename, which Windows can refuse for an
        // open file.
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
        // A separate code keeps the rename's error in `ec` for the message below.
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw IOException("Cannot replace '" + path + "': " + ec.message());
    }
}

}  // namespace vanta::engine
