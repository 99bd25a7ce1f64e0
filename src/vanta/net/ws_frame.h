// WebSocket framing (RFC 6455): frame building and masking, and a receiver that
// cuts a byte stream into frames and messages. Kept apart from the socket so the
// parser can be fuzzed and measured on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vanta/data/bytes.h"

namespace vanta {
class ByteStream;
}

namespace vanta::net {

enum class WsOpcode : std::uint8_t {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

// Close status codes used by this client.
struct WsStatus {
    static constexpr int Normal = 1000;
    static constexpr int GoingAway = 1001;
    static constexpr int ProtocolError = 1002;
    static constexpr int NoStatus = 1005;  // a close frame without a code; never sent
    static constexpr int InvalidData = 1007;
    static constexpr int MessageTooBig = 1009;
};

// A close code that may travel in a close frame (1000-1014 less the reserved
// ones, and 3000-4999).
bool WsIsValidCloseCode(int code) noexcept;
// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool WsIsValidUtf8(std::span<const std::uint8_t> bytes) noexcept;

// XORs `data` with the 4-byte key; `keyOffset` is the payload position of data[0].
void WsApplyMask(std::uint8_t* data, std::size_t size, const std::uint8_t key[4], std::size_t keyOffset = 0) noexcept;

// Appends one frame: header, then the payload, masked with `maskKey` when given.
void WsAppendFrame(Bytes& out, WsOpcode opcode, bool fin, std::span<const std::uint8_t> payload,
                   const std::uint8_t* maskKey);

// Bytes from the cryptographic random generator (OpenSSL's).
void WsRandomBytes(std::uint8_t* out, std::size_t size);
// The handshake key's expected answer: Base64(SHA-1(key + RFC 6455 GUID)).
std::string WsAcceptFor(const std::string& key);
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Cuts frames out of a stream and assembles messages. Partial frames wait in the
// stream (and, for a frame's header, in the receiver) until the rest arrives.
// Every protocol violation ends the receiver with one OnWsFail.
class WsReceiver {
public:
    static constexpr std::size_t kDefaultMaxMessageSize = 16u << 20;

    // Every callback returns false when parsing must stop (the socket was closed
    // or destroyed by the code it called).
    class Handler {
    public:
        virtual bool OnWsMessage(bool text, Bytes&& payload) = 0;
        virtual bool OnWsPing(Bytes&& payload) = 0;
        virtual bool OnWsPong(Bytes&& payload) = 0;
        // `code` is WsStatus::NoStatus when the frame carried none.
        virtual bool OnWsClose(int code, std::string reason) = 0;
        virtual void OnWsFail(int code, std::string text) = 0;

    protected:
        ~Handler() = default;
    };

    // A client expects unmasked frames from the server; a server masked ones.
    explicit WsReceiver(bool expectMasked = false) : m_ExpectMasked(expectMasked) {}

    void Reset();
    // Parses every complete frame in `in`. False once the stream ended (a close
    // frame, a failure, or a callback that asked to stop).
    bool Feed(ByteStream& in, Handler& handler);

    std::size_t maxMessageSize = kDefaultMaxMessageSize;
    bool ended() const noexcept { return m_Ended; }

private:
    bool ParseHeader(Handler& handler);
    bool FinishFrame(Handler& handler);
    bool Fail(Handler& handler, int code, std::string text);

    bool m_ExpectMasked;
    bool m_Ended = false;
    // Current frame.
    std::uint8_t m_Header[14]{};
    std::size_t m_HeaderHave = 0;
    std::size_t m_HeaderNeed = 2;
    bool m_HeaderDone = false;
    bool m_Fin = false;
    WsOpcode m_Opcode = WsOpcode::Continuation;
    bool m_Masked = false;
    std::uint8_t m_Mask[4]{};
    std::uint64_t m_Length = 0;
    std::uint64_t m_Read = 0;
    Bytes m_Control;
    // Message being assembled from data frames.
    bool m_InMessage = false;
    bool m_MessageText = false;
    Bytes m_Message;
};

}  // namespace vanta::net
