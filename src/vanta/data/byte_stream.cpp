/*
 * Keeps a stream's bytes in one heap block, appending at m_Length and reading from m_Position. The
 * typed reads and writes of DataBuffer end in the same two counters, and writes get their room
 * from Reserve, which may move the data and so makes older pointers into it stale. The methods
 * keep 0 <= m_Position <= m_Length <= m_Capacity <= m_Allocated.
 */
#include "vanta/data/byte_stream.h"

#include <algorithm>
#include <cstring>

#include "vanta/data/byte_buffer_impl.h"
#include "vanta/data/data_detail.h"

namespace vanta {

// Emits the DataBuffer members for ByteStream here, so users of the class need only its header.
template class DataBuffer<ByteStream>;

using namespace data_detail;

// The storage is left uninitialised, since reads stop at m_Length. Capacity 0 leaves m_Buffer null
// until the first write.
ByteStream::ByteStream(int capacity) {
    if (capacity < 0) capacity = 0;
    if (capacity > 0) m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(capacity));
    m_Capacity = capacity;
    m_Allocated = capacity;
}

// Allocates m_Capacity, not m_Allocated, so spare storage kept by Clear(false) is not duplicated.
// Consumed bytes are copied too, which keeps m_Position valid.
ByteStream::ByteStream(const ByteStream& other)
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Endian(other.m_Endian), m_Allocated(other.m_Capacity) {
    if (m_Capacity > 0) {
        m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(m_Capacity));
        if (m_Length > 0) std::memcpy(m_Buffer.get(), other.m_Buffer.get(), std::size_t(m_Length));
    }
}

ByteStream& ByteStream::operator=(const ByteStream& other) {
    // The copy is built before anything is replaced, so a failed allocation leaves this stream as
    // it was.
    if (this != &other) *this = ByteStream(other);
    return *this;
}

ByteStream::ByteStream(ByteStream&& other) noexcept
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Buffer(std::move(other.m_Buffer)), m_Endian(other.m_Endian), m_Allocated(other.m_Allocated) {
    // The source has lost its buffer; a capacity left above 0 would let its next write go through
    // a null pointer.
    other.m_Length = other.m_Position = other.m_Capacity = other.m_Allocated = 0;
}

ByteStream& ByteStream::operator=(ByteStream&& other) noexcept {
    if (this != &other) {
        m_Length = other.m_Length;
        m_Position = other.m_Position;
        m_Capacity = other.m_Capacity;
        m_Buffer = std::move(other.m_Buffer);
        m_Endian = other.m_Endian;
        m_Allocated = other.m_Allocated;
        other.m_Length = other.m_Position = other.m_Capacity = other.m_Allocated = 0;
    }
    return *this;
}

ByteStream::~ByteStream() = default;

Bytes ByteStream::ToArray() const {
    return Bytes(m_Buffer.get(), m_Buffer.get() + m_Length);
}

void ByteStream::Clear(bool cleanup) {
    if (cleanup) {
        m_Buffer.reset();
        m_Allocated = 0;
    }
    m_Capacity = m_Length = m_Position = 0;
}

void ByteStream::Skip(int count) {
    // Added in 64 bits so that a large count cannot overflow. With length 10 and position 4, a
    // count of 20 gives 10 and -6 gives 0.
    long long p = static_cast<long long>(m_Position) + count;
    m_Position = static_cast<int>(std::clamp<long long>(p, 0, m_Length));
}

int ByteStream::Find(std::uint8_t b) const {
    if (m_Position >= m_Length) return -1;
    const auto* start = m_Buffer.get() + m_Position;
    const void* hit = std::memchr(start, b, std::size_t(m_Length - m_Position));
    return hit ? int(static_cast<const std::uint8_t*>(hit) - start) : -1;
}

// With capacity 256, length 250, position 200 and size 20, the 50 unread bytes move to the front
// and 206 free bytes suffice. With 200 unread and size 100, only 56 are free, so one block is
// added and the capacity becomes 512.
void ByteStream::Reserve(int size) {
    const int need = AddSize(m_Length, size);
    if (m_Capacity >= need) return;
    const int unread = m_Length - m_Position;
    if (m_Position > 0) {
        // Compact: consumed bytes go only when a write needs their room.
        if (unread > 0) std::memmove(m_Buffer.get(), m_Buffer.get() + m_Position, std::size_t(unread));
        m_Length = unread;
        m_Position = 0;
    }
    if (m_Capacity - unread >= size) return;
    const long long blocks = (static_cast<long long>(size) + 255) / 256;
    const long long grown = m_Capacity + blocks * 256;
    if (grown > 0x7FFFFFFF) ThrowTooLarge();
    const int cap = static_cast<int>(grown);
    if (cap <= m_Allocated) {
        // Storage kept by Clear(false) is large enough: reuse it.
        m_Capacity = cap;
        return;
    }
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(cap));
    if (unread > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(unread));
    m_Buffer = std::move(buffer);
    m_Capacity = m_Allocated = cap;
}

void ByteStream::WriteRaw(const void* src, int size) {
    if (size <= 0) return;
    const auto* s = static_cast<const std::uint8_t*>(src);
    // Tested against m_Allocated, the real extent of the block, and before Reserve, which could
    // overwrite or free the source.
    if (m_Buffer && s >= m_Buffer.get() && s < m_Buffer.get() + m_Allocated) {
        // Source inside our own storage: making room may move it.
        Bytes copy(s, s + size);
        Reserve(size);
        std::memcpy(m_Buffer.get() + m_Length, copy.data(), std::size_t(size));
        m_Length += size;
        return;
    }
    Reserve(size);
    std::memcpy(m_Buffer.get() + m_Length, src, std::size_t(size));
    m_Length += size;
}

// Takes what there is and returns 0 at the end, where the pointer form with a length throws.
int ByteStream::ReadBytes(std::span<std::uint8_t> out) {
    const int n = int(std::min<std::size_t>(out.size(), std::size_t(bytesAvailable())));
    if (n > 0) {
        std::memcpy(out.data(), m_Buffer.get() + m_Position, std::size_t(n));
        m_Position += n;
    }
    return n;
}

}  // namespace vanta
