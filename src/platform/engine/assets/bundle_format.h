// The bundle file container (".awb"): a fixed header, a table naming every
// stored object (name, type, place and checksum of its body) and the bodies.
// docs/bundle-format.md describes the layout byte by byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vanta::engine {

struct BundleEntry {
    std::string name;
    std::string type;         // the object type name ("Texture2D", "SceneObject", ...)
    std::uint64_t offset = 0; // from the start of the data section
    std::uint64_t size = 0;
    std::uint32_t crc = 0;    // CRC-32C of the body
};

struct BundleTable {
    static constexpr char kMagic[4] = {'V', 'A', 'W', 'B'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint32_t kHeaderSize = 56;

    std::string name;                    // the bundle's name ("ui/login.awb")
    std::vector<std::string> dependencies;
    std::vector<BundleEntry> entries;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
};

// Where a file's header places its table and data, checked against the file's size.
struct BundleLayout {
    std::uint32_t count = 0;
    std::uint64_t tableOffset = 0, tableSize = 0;
    std::uint64_t dataOffset = 0, dataSize = 0;
    std::uint32_t tableCrc = 0;
};

// The two steps of ReadBundleTable, for readers that have only the header in
// memory at first: `head` is the file's start (the header, or all of a shorter
// file), `size` the file's size; then the table's bytes.
BundleLayout ReadBundleHeader(std::span<const std::uint8_t> head, std::uint64_t size, const std::string& file_name);
BundleTable ReadBundleTableBytes(std::span<const std::uint8_t> table, const BundleLayout& layout,
                                 const std::string& file_name);
// Checks header, table and sizes of a whole bundle file. Throws FormatException
// naming `file` for anything that is not a complete bundle of a known version.
// Bodies are checked against their checksum when they are read (BundleBody).
BundleTable ReadBundleTable(std::span<const std::uint8_t> file, const std::string& file_name);
// The body of an entry, checked against its CRC (FormatException naming file and object).
std::span<const std::uint8_t> BundleBody(std::span<const std::uint8_t> file, const BundleTable& table,
                                         const BundleEntry& entry, const std::string& file_name);
// The same without the checksum: for readers that checksum while they decode
// (ByteReader::TrackChecksum) and then compare with entry.crc.
std::span<const std::uint8_t> BundleBodyUnchecked(std::span<const std::uint8_t> file, const BundleTable& table,
                                                  const BundleEntry& entry, const std::string& file_name);
[[noreturn]] void ThrowBodyChecksumMismatch(const BundleEntry& entry, const std::string& file_name);

class BundleWriter {
public:
    explicit BundleWriter(std::string bundleName) : m_Name(std::move(bundleName)) {}

    void AddDependency(std::string bundleName);
    // Throws ArgumentException for an empty name or type, or a (name, type) pair
    // that is already in the bundle.
    void Add(std::string name, std::string type, std::vector<std::uint8_t> body);
    std::size_t count() const noexcept { return m_Entries.size(); }

    std::vector<std::uint8_t> Finish() const;
    // Writes through a temporary file renamed over `path` (creating its folder), so
    // a failed write leaves no partial bundle. Throws IOException.
    void WriteFile(const std::string& path) const;

private:
    std::string m_Name;
    std::vector<std::string> m_Dependencies;
    std::vector<BundleEntry> m_Entries;
    std::vector<std::vector<std::uint8_t>> m_Bodies;
};

// Replaces `path` whole or not at all (temporary file + rename). Throws IOException.
void WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vanta::engine
