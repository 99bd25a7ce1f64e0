// The server's answer to a WebSocket opening handshake (RFC 6455), checked
// against what the client offered. Apart from the socket so it can be fuzzed.
#pragma once

#include <string>
#include <vector>

#include "vanta/net/http_header_collection.h"

namespace vanta::net {

// Empty when the answer accepts the handshake (and then `chosenProtocol` is the
// subprotocol the server picked, or empty); otherwise why it does not.
std::string WsCheckHandshakeAnswer(int statusCode, const HttpHeaderCollection& headers, const std::string& key,
                                   const std::vector<std::string>& offeredProtocols, std::string& chosenProtocol);

}  // namespace vanta::net
