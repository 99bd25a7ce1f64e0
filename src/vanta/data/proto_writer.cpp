#include "vanta/data/proto_writer.h"

#include <algorithm>
#include <bit>

#include "vanta/data/data_detail.h"

namespace vanta {

ProtoWriter::ProtoWriter(const ProtoWriter& other) : m_Capacity(other.m_Capacity), m_Position(other.m_Position) {
    if (m_Capacity > 0) {
        m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(m_Capacity));
        std::memcpy(m_Buffer.get(), other.m_Buffer.get(), std::size_t(m_Position));
    }
}

ProtoWriter& ProtoWriter::operator=(const ProtoWriter& other) {
    if (this != &other) *this = ProtoWriter(other);
    return *this;
}

ProtoWriter::ProtoWriter(ProtoWriter&& other) noexcept
    : m_Buffer(std::move(other.m_Buffer)), m_Capacity(other.m_Capacity), m_Position(other.m_Position) {
    other.m_Capacity = other.m_Position = 0;
}

ProtoWriter& ProtoWriter::operator=(ProtoWriter&& other) noexcept {
    if (this != &other) {
        m_Buffer = std::move(other.m_Buffer);
        m_Capacity = other.m_Capacity;
        m_Position = other.m_Position;
        other.m_Capacity = other.m_Position = 0;
    }
    return *this;
}

void ProtoWriter::Grow(int size) {
    const int need = data_detail::AddSize(m_Position, size);
    const int cap = int(std::max<long long>(std::min<long long>(2LL * m_Capacity, 0x7FFFFFFF), need));
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(cap));
    if (m_Position > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(m_Position));
    m_Buffer = std::move(buffer);
    m_Capacity = cap;
}

void ProtoWriter::PutLittle(const void* src, int width) {
    std::uint8_t* dst = m_Buffer.get() + m_Position;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dst, src, std::size_t(width));
    } else {
        const auto* s = static_cast<const std::uint8_t*>(src);
        for (int i = 0; i < width; ++i) dst[i] = s[width - 1 - i];
    }
    m_Position += width;
}

void ProtoWriter::WriteString(std::string_view value) {
    WriteBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
}

void ProtoWriter::WriteString(const std::string* value) {
    if (!value) throw ArgumentNullException("value");
    WriteString(std::string_view(*value));
}

void ProtoWriter::WriteBytes(const Bytes* value) {
    if (!value) throw ArgumentNullException("value");
    WriteBytes(std::span<const std::uint8_t>(*value));
}

void ProtoWriter::WriteBytes(std::span<const std::uint8_t> value) {
    if (value.size() > 0x7FFFFFFF - 5) data_detail::ThrowTooLarge();
    const int n = int(value.size());
    if (n > 0 && value.data() >= m_Buffer.get() && value.data() < m_Buffer.get() + m_Capacity) {
        // Our own bytes: growing would move them.
        const Bytes copy(value.begin(), value.end());
        WriteBytes(std::span<const std::uint8_t>(copy));
        return;
    }
    DemandSpace(n + 5);
    PutVarint(static_cast<std::uint32_t>(n));
    if (n > 0) std::memcpy(m_Buffer.get() + m_Position, value.data(), std::size_t(n));
    m_Position += n;
}

}  // namespace vanta
