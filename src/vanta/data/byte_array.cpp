/*
 * Implements the growable byte store behind ByteArray, where one position serves both reads and
 * writes. Every change of length goes through CheckCapacity or Clear, apart from copying and
 * moving whole arrays, and that keeps length within capacity and newly uncovered bytes zero.
 * Writes compute their end first, grow only if it lies past the length, then copy and advance the
 * position. Growth may replace the buffer, so pointers into it are fetched again afterwards, and a
 * source inside the same array is copied out first.
 */
#include "vanta/data/byte_array.h"

#include <algorithm>
#include <cstring>

#include "vanta/data/byte_buffer_impl.h"
#include "vanta/data/data_detail.h"

namespace vanta {

// The one instantiation that the extern template declaration in byte_buffer.h refers to. It needs
// the member definitions from byte_buffer_impl.h above it.
template class DataBuffer<ByteArray>;

using namespace data_detail;

ByteArray::ByteArray(int capacity) {
    if (capacity < 0) capacity = 0;
    // No storage is allocated for capacity 0, so m_Buffer is null exactly when the capacity is 0.
    // The length stays 0 however large the capacity.
    if (capacity > 0) m_Buffer = std::make_unique<std::uint8_t[]>(std::size_t(capacity));
    m_Capacity = capacity;
}

ByteArray::ByteArray(const ByteArray& other)
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Endian(other.m_Endian) {
    if (m_Capacity > 0) {
        m_Buffer = std::make_unique<std::uint8_t[]>(std::size_t(m_Capacity));
        // Copies the whole capacity, not just the length, so the copy is as large as its source
        // and keeps its position too.
        std::memcpy(m_Buffer.get(), other.m_Buffer.get(), std::size_t(m_Capacity));
    }
}

ByteArray& ByteArray::operator=(const ByteArray& other) {
    // Builds the full copy first and then moves it in, so a failed allocation leaves this array
    // unchanged.
    if (this != &other) *this = ByteArray(other);
    return *this;
}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Buffer(std::move(other.m_Buffer)), m_Endian(other.m_Endian) {
    // The moved-from array has lost its buffer, so its sizes must drop to 0 with it. It is then an
    // empty array that can be used again.
    other.m_Length = other.m_Position = other.m_Capacity = 0;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this != &other) {
        m_Length = other.m_Length;
        m_Position = other.m_Position;
        m_Capacity = other.m_Capacity;
        m_Buffer = std::move(other.m_Buffer);
        m_Endian = other.m_Endian;
        other.m_Length = other.m_Position = other.m_Capacity = 0;
    }
    return *this;
}

ByteArray::~ByteArray() = default;

void ByteArray::set_length(int value) { CheckCapacity(value < 0 ? 0 : value); }

// Sets the length to exactly `size`, so a smaller value truncates. Storage is never given back
// here, and bytes cut off stay in the buffer until a later growth zeroes them.
void ByteArray::CheckCapacity(int size) {
    if (size < 0) size = 0;
    if (m_Capacity < size) {
        // Doubling keeps repeated small writes from reallocating each time: capacity 0 and size 10
        // give 256, capacity 256 and size 300 give 512, capacity 256 and size 900 give 900. The
        // sum is done in 64 bits because twice a large capacity overflows int.
        long long cap = std::max<long long>({size, 256, 2LL * m_Capacity});
        if (cap > 0x7FFFFFFF) cap = 0x7FFFFFFF;
        auto buffer = std::make_unique<std::uint8_t[]>(std::size_t(cap));  // zeroed
        // Only the bytes within the length are carried over. Leftovers beyond it stay behind, so
        // the rest of the new buffer is zero.
        if (m_Length > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(m_Length));
        m_Buffer = std::move(buffer);
        m_Capacity = int(cap);
    } else if (size > m_Length) {
        // Bytes beyond an earlier, longer length must not reappear.
        std::memset(m_Buffer.get() + m_Length, 0, std::size_t(size - m_Length));
    }
    m_Length = size;
}

// A write in the middle overwrites in place: the bytes after it stay (patching a
// length prefix after the body must not cut the body off).
void ByteArray::GrowForWrite(int end) {
    // The test is essential, as CheckCapacity would shorten the array: with length 10, four bytes
    // written at position 2 end at 6, and the length must stay 10.
    if (end > m_Length) CheckCapacity(end);
}

void ByteArray::Skip(int count) {
    // Added in 64 bits, since position plus count can exceed int. The result is held between 0 and
    // the largest int and may lie past the length.
    long long p = static_cast<long long>(m_Position) + count;
    m_Position = static_cast<int>(std::clamp<long long>(p, 0, 0x7FFFFFFF));
}

void ByteArray::Clear() {
    // Releases the storage as well, unlike set_length(0), which keeps it. The byte order is left
    // as it was.
    m_Buffer.reset();
    m_Capacity = m_Length = m_Position = 0;
}

Bytes ByteArray::ToArray() const { return Bytes(m_Buffer.get(), m_Buffer.get() + m_Length); }

void ByteArray::Move(int srcOffset, int dstOffset, int length) {
    if (srcOffset < 0) ThrowNegative("srcOffset");
    if (dstOffset < 0) ThrowNegative("dstOffset");
    if (length < 0) ThrowNegative("length");
    // Written as a subtraction so that no sum can overflow; the first test makes sure the
    // difference is not negative.
    if (srcOffset > m_Length || length > m_Length - srcOffset) ThrowInvalidOffLen();
    if (length == 0) return;
    const int end = AddSize(dstOffset, length);
    // The source range was checked against the old length, before growing. With length 10, Move(4,
    // 8, 6) ends at 14, so the array grows to 14 and old bytes 4 to 9 land at 8 to 13.
    if (end > m_Length) CheckCapacity(end);
    std::memmove(m_Buffer.get() + dstOffset, m_Buffer.get() + srcOffset, std::size_t(length));
}

void ByteArray::ReadByteArray(ByteArray* target) {
    if (!target) ThrowNullBuffer("bytes");
    ReadByteArray(target, 0, bytesAvailable());
}

void ByteArray::ReadByteArray(ByteArray* target, int offset) {
    ReadByteArray(target, offset, bytesAvailable());
}

void ByteArray::ReadByteArray(ByteArray* target, int offset, int length) {
    if (!target) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (length < 0) ThrowNegative("length");
    if (length == 0) return;
    // Checked before the target is touched, so a short source leaves both arrays unchanged.
    RequireAvailable(length);
    const int end = AddSize(offset, length);
    if (target == this) {
        // Reading into ourselves: copy out first, the target may grow.
        Bytes tmp(m_Buffer.get() + m_Position, m_Buffer.get() + m_Position + length);
        m_Position += length;
        // Growing may free the buffer the bytes came from, and the target range may overlap them;
        // tmp guards against both.
        if (end > m_Length) CheckCapacity(end);
        std::memcpy(m_Buffer.get() + offset, tmp.data(), tmp.size());
        return;
    }
    // Grows only when needed, because CheckCapacity would otherwise cut off target bytes beyond
    // `end`. An offset past the target's length leaves a gap of zeros.
    if (end > target->m_Length) target->CheckCapacity(end);
    std::memcpy(target->m_Buffer.get() + offset, m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
}

void ByteArray::WriteByteArray(const ByteArray* source) {
    if (!source) ThrowNullBuffer("bytes");
    WriteByteArray(source, 0, source->m_Length);
}

void ByteArray::WriteByteArray(const ByteArray* source, int offset) {
    if (!source) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (offset > source->m_Length) ThrowInvalidOffLen();
    WriteByteArray(source, offset, source->m_Length - offset);
}

void ByteArray::WriteByteArray(const ByteArray* source, int offset, int length) {
    // Passes length 0 for a null source, so the pointer is not followed before the check has seen
    // it.
    CheckRange(source != nullptr, source ? std::size_t(source->m_Length) : 0, offset, length);
    if (length == 0) return;
    // The source may be this very array; WriteRaw recognises that by address.
    WriteRaw(source->m_Buffer.get() + offset, length);
}

void ByteArray::WriteRaw(const void* src, int size) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    const int end = AddSize(m_Position, size);
    // Compares with the capacity and not the length, because any part of the storage can be
    // replaced or zeroed by growth.
    if (m_Buffer && s >= m_Buffer.get() && s < m_Buffer.get() + m_Capacity) {
        // Source inside our own storage: growing or zero-filling may touch it.
        Bytes copy(s, s + size);
        GrowForWrite(end);
        std::memcpy(m_Buffer.get() + m_Position, copy.data(), copy.size());
    } else {
        GrowForWrite(end);
        std::memmove(m_Buffer.get() + m_Position, s, std::size_t(size));
    }
    // Moves only after the copy, since the position is also the place written to. If it lay past
    // the old length, growth has filled the gap with zeros.
    m_Position = end;
}

// Makes room but leaves the position alone; Commit advances it once the bytes are stored. The
// pointer is valid only until the next growth.
std::uint8_t* ByteArray::WriteCursor(int n) {
    GrowForWrite(AddSize(m_Position, n));
    return m_Buffer.get() + m_Position;
}

}  // namespace vanta
