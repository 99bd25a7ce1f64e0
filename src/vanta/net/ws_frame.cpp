/*
 * Builds outgoing WebSocket frames and turns incoming bytes back into messages. Feed is a
 * resumable loop: it gathers a header, lets ParseHeader check it, copies payload as it arrives and
 * hands the complete frame to FinishFrame, which calls the handler. All progress sits in members,
 * so a frame may arrive in pieces of any size. After m_Ended is set, Feed reads nothing until
 * Reset. A handler may destroy the receiver, so a false result travels straight up without
 * touching a member again. The remaining functions serve masking, the handshake key and text
 * checks.
 */
#include "vanta/net/ws_frame.h"

#include <algorithm>
#include <cstring>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "vanta/data/byte_stream.h"

namespace vanta::net {

bool WsIsValidCloseCode(int code) noexcept {
    if (code >= 3000 && code <= 4999) return true;
    // 1004, 1005, 1006 and 1015 are left out: they are reserved, and RFC 6455 forbids 1005, 1006
    // and 1015 in a close frame.
    switch (code) {
        case 1000: case 1001: case 1002: case 1003: case 1007: case 1008:
        case 1009: case 1010: case 1011: case 1012: case 1013: case 1014:
            return true;
        default:
            return false;
    }
}

bool WsIsValidUtf8(std::span<const std::uint8_t> bytes) noexcept {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* end = p + bytes.size();
    while (p < end) {
        // ASCII runs, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // A set top bit in any of the eight bytes means non-ASCII. p stays put, and the code
            // below steps over single bytes up to that character.
            if (w & 0x8080808080808080ull) break;
            p += 8;
        }
        // The fast loop may have consumed everything; reading *p would then go past the end.
        if (p >= end) break;
        std::uint8_t c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n;
        std::uint32_t cp;
        // n is the number of continuation bytes and cp starts with the lead byte's value bits. C0
        // and C1 could only begin overlong forms, and F5 upwards only values beyond U+10FFFF, so
        // they fall through to the rejection.
        if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
        else return false;
        // The lead byte and n more must be present: E2 82 at the end has two bytes left with n = 2
        // and is refused as truncated.
        if (end - p <= n) return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Two-byte forms need no minimum check, since their lead byte starts at C2. E0 80 80 gives
        // 0 and fails as overlong; ED A0 80 gives 0xD800, a surrogate.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

void WsApplyMask(std::uint8_t* data, std::size_t size, const std::uint8_t key[4], std::size_t keyOffset) noexcept {
    std::uint8_t k[8];
    // The key is repeated twice, rotated so that k[0] fits data[0]: with keyOffset 5, k[0] is
    // key[1]. A payload can therefore be unmasked in pieces.
    for (int i = 0; i < 8; ++i) k[i] = key[(keyOffset + static_cast<std::size_t>(i)) & 3];
    std::size_t i = 0;
    if (size >= 8) {
        std::uint64_t k64;
        std::memcpy(&k64, k, 8);
        // Eight is a multiple of the key length, so the same word fits each block. Loading and
        // storing both go through memcpy, so the result does not depend on byte order or
        // alignment.
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            w ^= k64;
            std::memcpy(data + i, &w, 8);
        }
    }
    for (; i < size; ++i) data[i] ^= k[i & 7];
}

void WsAppendFrame(Bytes& out, WsOpcode opcode, bool fin, std::span<const std::uint8_t> payload,
                   const std::uint8_t* maskKey) {
    std::uint8_t header[14];
    std::size_t h = 0;
    header[h++] = static_cast<std::uint8_t>((fin ? 0x80 : 0) | static_cast<std::uint8_t>(opcode));
    const std::uint8_t maskBit = maskKey ? 0x80 : 0;
    const std::uint64_t n = payload.size();
    // The shortest length form is used, as the protocol requires: up to 125 in the second byte, up
    // to 65535 as marker 126 and two bytes, beyond that as 127 and eight bytes. A masked payload
    // of 300 bytes gives FE 01 2C.
    if (n < 126) {
        header[h++] = static_cast<std::uint8_t>(maskBit | n);
    } else if (n <= 0xFFFF) {
        header[h++] = static_cast<std::uint8_t>(maskBit | 126);
        header[h++] = static_cast<std::uint8_t>(n >> 8);
        header[h++] = static_cast<std::uint8_t>(n);
    } else {
        header[h++] = static_cast<std::uint8_t>(maskBit | 127);
        for (int s = 56; s >= 0; s -= 8) header[h++] = static_cast<std::uint8_t>(n >> s);
    }
    if (maskKey) {
        std::memcpy(header + h, maskKey, 4);
        h += 4;
    }
    // The frame goes behind whatever out already holds, so several frames can share one buffer.
    std::size_t start = out.size();
    out.resize(start + h + payload.size());
    std::memcpy(out.data() + start, header, h);
    // An empty span may have a null pointer, which memcpy must not be given even for size 0.
    if (!payload.empty()) std::memcpy(out.data() + start + h, payload.data(), payload.size());
    // Masks the copy in out; the caller's payload stays as it was.
    if (maskKey) WsApplyMask(out.data() + start + h, payload.size(), maskKey);
}

void WsRandomBytes(std::uint8_t* out, std::size_t size) {
    // Anything but 1 means the buffer cannot be relied on as random, so the call throws instead of
    // letting a predictable key or mask through.
    if (RAND_bytes(out, static_cast<int>(size)) != 1)
        throw InvalidOperationException("The cryptographic random generator failed.");
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters for every started group of three bytes: 16 bytes make 6 groups and 24
    // characters. EVP_EncodeBlock also writes a terminating zero, which lands on the string's own
    // terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string WsAcceptFor(const std::string& key) {
    static constexpr const char* kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string text = key + kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha1(), nullptr) != 1)
        throw InvalidOperationException("SHA-1 failed.");
    // SHA-1 yields 20 bytes, so the answer is 28 characters long.
    return Base64Encode(std::span<const std::uint8_t>(digest, len));
}

// Makes the receiver ready for a new connection; maxMessageSize and the masking rule are settings
// and stay.
void WsReceiver::Reset() {
    m_Ended = false;
    m_HeaderHave = 0;
    m_HeaderNeed = 2;
    m_HeaderDone = false;
    m_Length = m_Read = 0;
    m_Control.clear();
    m_InMessage = false;
    m_MessageText = false;
    m_Message = Bytes();
}

bool WsReceiver::Fail(Handler& handler, int code, std::string text) {
    // Set before the handler runs, because the handler may destroy this object.
    m_Ended = true;
    m_Message = Bytes();
    handler.OnWsFail(code, std::move(text));
    return false;
}

bool WsReceiver::ParseHeader(Handler& handler) {
    const std::uint8_t b0 = m_Header[0], b1 = m_Header[1];
    m_Fin = (b0 & 0x80) != 0;
    m_Opcode = static_cast<WsOpcode>(b0 & 0x0F);
    m_Masked = (b1 & 0x80) != 0;
    // These bits belong to extensions. Connect offers none, so a server has no right to set them.
    if (b0 & 0x70) return Fail(handler, WsStatus::ProtocolError, "WebSocket frame with reserved bits set");
    const bool control = (b0 & 0x08) != 0;
    switch (m_Opcode) {
        case WsOpcode::Continuation: case WsOpcode::Text: case WsOpcode::Binary:
        case WsOpcode::Close: case WsOpcode::Ping: case WsOpcode::Pong:
            break;
        default:
            return Fail(handler, WsStatus::ProtocolError,
                        "WebSocket frame with unknown opcode " + std::to_string(b0 & 0x0F));
    }
    if (m_Masked != m_ExpectMasked)
        return Fail(handler, WsStatus::ProtocolError,
                    m_Masked ? "Masked WebSocket frame from the server" : "Unmasked WebSocket frame from the client");
    // h follows the end of the length field, where the mask begins: 2, 4 or 10. Feed has already
    // gathered as many header bytes as the length form needs.
    std::size_t h = 2;
    std::uint64_t len = b1 & 0x7F;
    if (len == 126) {
        len = (std::uint64_t(m_Header[2]) << 8) | m_Header[3];
        h = 4;
    } else if (len == 127) {
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | m_Header[2 + i];
        h = 10;
        // RFC 6455 requires the top bit of the 64-bit length to be zero.
        if (len >> 63) return Fail(handler, WsStatus::ProtocolError, "WebSocket frame length out of range");
    }
    if (m_Masked) std::memcpy(m_Mask, m_Header + h, 4);
    m_Length = len;
    m_Read = 0;
    // Control frames may arrive between the fragments of a message, so they have their own buffer
    // and leave m_InMessage and m_Message alone.
    if (control) {
        if (!m_Fin) return Fail(handler, WsStatus::ProtocolError, "Fragmented WebSocket control frame");
        if (len > 125) return Fail(handler, WsStatus::ProtocolError, "WebSocket control frame longer than 125 bytes");
        m_Control.clear();
        m_Control.reserve(static_cast<std::size_t>(len));
        return true;
    }
    if (m_Opcode == WsOpcode::Continuation) {
        if (!m_InMessage) return Fail(handler, WsStatus::ProtocolError, "WebSocket continuation frame without a message");
    } else {
        if (m_InMessage)
            return Fail(handler, WsStatus::ProtocolError, "New WebSocket message before the last one was finished");
        m_InMessage = true;
        m_MessageText = m_Opcode == WsOpcode::Text;
        m_Message.clear();
    }
    // Checked on the announced length, before any payload is stored, and against the total of all
    // fragments. Testing len alone first keeps the sum from overflowing when the peer announces a
    // huge length.
    if (len > maxMessageSize || m_Message.size() + len > maxMessageSize)
        return Fail(handler, WsStatus::MessageTooBig,
                    "WebSocket message larger than the maximum of " + std::to_string(maxMessageSize) + " bytes");
    // Bounded by maxMessageSize here, so reserving it is safe; growth stays geometric
    // for messages cut into many fragments.
    std::size_t need = m_Message.size() + static_cast<std::size_t>(len);
    // With capacity 1000 and need 1100 this reserves 2000, or 1500 if that is the maximum.
    if (need > m_Message.capacity()) m_Message.reserve(std::min(std::max(need, 2 * m_Message.capacity()), maxMessageSize));
    return true;
}

bool WsReceiver::FinishFrame(Handler& handler) {
    // The header state is made ready for the next frame before any callback, since afterwards the
    // receiver may be gone. m_Opcode and m_Fin still describe the frame just completed.
    m_HeaderHave = 0;
    m_HeaderNeed = 2;
    m_HeaderDone = false;
    switch (m_Opcode) {
        case WsOpcode::Close: {
            int code = WsStatus::NoStatus;
            std::string reason;
            // A payload is either empty, which reports NoStatus, or starts with a two-byte code; a
            // single byte is half a code.
            if (m_Control.size() == 1) return Fail(handler, WsStatus::ProtocolError, "WebSocket close frame of one byte");
            if (m_Control.size() >= 2) {
                // High byte first: 03 E8 is 1000.
                code = (m_Control[0] << 8) | m_Control[1];
                if (!WsIsValidCloseCode(code))
                    return Fail(handler, WsStatus::ProtocolError, "WebSocket close frame with invalid code " + std::to_string(code));
                std::span<const std::uint8_t> r(m_Control.data() + 2, m_Control.size() - 2);
                if (!WsIsValidUtf8(r)) return Fail(handler, WsStatus::InvalidData, "WebSocket close reason is not UTF-8");
                reason.assign(reinterpret_cast<const char*>(r.data()), r.size());
            }
            m_Ended = true;
            handler.OnWsClose(code, std::move(reason));
            return false;
        }
        case WsOpcode::Ping:
            // m_Control is moved from here; ParseHeader clears it before the next control frame
            // fills it.
            return handler.OnWsPing(std::move(m_Control));
        case WsOpcode::Pong:
            return handler.OnWsPong(std::move(m_Control));
        default:
            break;
    }
    // More fragments follow, so m_Message stays as it is and the next continuation frame appends
    // to it.
    if (!m_Fin) return true;
    m_InMessage = false;
    // Checked on the whole message, because a character may be split between two fragments.
    if (m_MessageText && !WsIsValidUtf8(m_Message))
        return Fail(handler, WsStatus::InvalidData, "WebSocket text message is not valid UTF-8");
    // Moved into a local first, so the payload outlives the receiver if the handler destroys it.
    Bytes message = std::move(m_Message);
    m_Message = Bytes();
    return handler.OnWsMessage(m_MessageText, std::move(message));
}

bool WsReceiver::Feed(ByteStream& in, Handler& handler) {
    while (!m_Ended) {
        if (!m_HeaderDone) {
            // Runs in two stages: two bytes first, which tell how long the header is, then the
            // rest of it.
            while (m_HeaderHave < m_HeaderNeed) {
                auto unread = in.Unread();
                // True means that more bytes are needed; the next call continues from the saved
                // counts.
                if (unread.empty()) return true;
                std::size_t take = std::min(m_HeaderNeed - m_HeaderHave, unread.size());
                std::memcpy(m_Header + m_HeaderHave, unread.data(), take);
                in.Skip(static_cast<int>(take));
                m_HeaderHave += take;
                // Reached exactly at two, since m_HeaderNeed starts as 2 and limits the first
                // reads. An unmasked 300-byte frame then needs 4 bytes; the longest case needs 14,
                // the size of m_Header.
                if (m_HeaderHave == 2) {
                    std::uint8_t len7 = m_Header[1] & 0x7F;
                    m_HeaderNeed = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + ((m_Header[1] & 0x80) ? 4 : 0);
                }
            }
            if (!ParseHeader(handler)) return false;
            m_HeaderDone = true;
        }
        const bool control = (static_cast<std::uint8_t>(m_Opcode) & 0x08) != 0;
        // An empty payload skips this block, so such a frame finishes even when the stream has no
        // bytes left.
        if (m_Read < m_Length) {
            auto unread = in.Unread();
            if (unread.empty()) return true;
            // Compared in 64 bits, so that a large remaining length is not cut down to size_t
            // before the smaller value is chosen.
            std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(m_Length - m_Read, unread.size()));
            Bytes& dst = control ? m_Control : m_Message;
            std::size_t at = dst.size();
            dst.insert(dst.end(), unread.begin(), unread.begin() + static_cast<std::ptrdiff_t>(take));
            // m_Read is the payload position of this piece, so the mask continues where the last
            // piece stopped. The index is used because insert may move the buffer.
            if (m_Masked) WsApplyMask(dst.data() + at, take, m_Mask, static_cast<std::size_t>(m_Read));
            in.Skip(static_cast<int>(take));
            m_Read += take;
            if (m_Read < m_Length) return true;
        }
        if (!FinishFrame(handler)) return false;
    }
    return false;
}

}  // namespace vanta::net
