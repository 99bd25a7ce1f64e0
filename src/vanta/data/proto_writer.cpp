/*
 * Holds the writer's slower paths: copying, moving, growing, and writing bytes when the buffer
 * lacks room. The inline writes come here through DemandSpace or WriteBytesSlow. Replacing the
 * buffer goes through SetBuffer, which keeps the cursor, end and slack pointers on the same
 * storage.
 */
#include "vanta/data/proto_writer.h"

#include <algorithm>
#include <functional>

#include "vanta/data/data_detail.h"

namespace vanta {

ProtoWriter::ProtoWriter(const ProtoWriter& other) {
    const int cap = other.capacity();
    if (cap > 0) {
        auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(cap));
        std::memcpy(buffer.get(), other.m_Buffer.get(), std::size_t(other.position()));
        SetBuffer(std::move(buffer), other.position(), cap);
    }
}

ProtoWriter& ProtoWriter::operator=(const ProtoWriter& other) {
    // The copy is built first, so a failed allocation leaves this writer as it was.
    if (this != &other) *this = ProtoWriter(other);
    return *this;
}

ProtoWriter::ProtoWriter(ProtoWriter&& other) noexcept
    : m_Buffer(std::move(other.m_Buffer)), m_Cur(other.m_Cur), m_End(other.m_End), m_Slack(other.m_Slack) {
    // With null pointers the moved-from writer has capacity 0, and its next write allocates
    // afresh.
    other.m_Cur = other.m_End = other.m_Slack = nullptr;
}

ProtoWriter& ProtoWriter::operator=(ProtoWriter&& other) noexcept {
    if (this != &other) {
        m_Buffer = std::move(other.m_Buffer);
        m_Cur = other.m_Cur;
        m_End = other.m_End;
        m_Slack = other.m_Slack;
        other.m_Cur = other.m_End = other.m_Slack = nullptr;
    }
    return *this;
}

void ProtoWriter::Grow(int size) {
    const int used = position();
    const int need = data_detail::AddSize(used, size);
    // Doubling is done in long long so it cannot overflow. With capacity 64 and 60 bytes used, 10
    // more gives 128, while 100 more gives 160.
    const int cap = int(std::max<long long>(std::min<long long>(2LL * capacity(), 0x7FFFFFFF), need));
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(cap));
    if (used > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(used));
    SetBuffer(std::move(buffer), used, cap);
}

void ProtoWriter::WriteBytesSlow(std::span<const std::uint8_t> value) {
    // The limit keeps n + 5 below within an int.
    if (value.size() > 0x7FFFFFF0u) data_detail::ThrowTooLarge();
    const std::uint8_t* src = value.data();
    Bytes copy;
    // std::less orders pointers into unrelated arrays too, where a plain < gives no guaranteed
    // result.
    if (m_Buffer && std::less_equal<>()(m_Buffer.get(), src) && std::less<>()(src, m_End)) {
        // Our own bytes: growing would move them.
        copy.assign(value.begin(), value.end());
        src = copy.data();
    }
    const int n = int(value.size());
    DemandSpace(n + 5);
    PutVarint(static_cast<std::uint32_t>(n));
    if (n) std::memcpy(m_Cur, src, std::size_t(n));
    m_Cur += n;
}

void ProtoWriter::WriteString(const std::string* value) {
    if (!value) throw ArgumentNullException("value");
    WriteString(std::string_view(*value));
}

void ProtoWriter::WriteBytes(const Bytes* value) {
    if (!value) throw ArgumentNullException("value");
    WriteBytes(std::span<const std::uint8_t>(*value));
}

}  // namespace vanta
