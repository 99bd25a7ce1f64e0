/*
 * Accepts or refuses a server's WebSocket handshake reply by running a fixed series of checks and
 * returning the text of the first that fails.
 */
#include "vanta/net/ws_handshake.h"

#include "vanta/net/internal_extension_method.h"
#include "vanta/net/ws_frame.h"

namespace vanta::net {

std::string WsCheckHandshakeAnswer(int statusCode, const HttpHeaderCollection& headers, const std::string& key,
                                   const std::vector<std::string>& offeredProtocols, std::string& chosenProtocol) {
    // Cleared before the first check, so a refusal cannot leave a name from an earlier call
    // behind.
    chosenProtocol.clear();
    if (statusCode != 101) return "the server answered with status " + std::to_string(statusCode) + " instead of 101";
    if (!InternalExtensionMethod::Contains(&headers, "Upgrade", "websocket"))
        return "the \"Upgrade\" header is not \"websocket\"";
    if (!InternalExtensionMethod::Contains(&headers, "Connection", "Upgrade"))
        return "the \"Connection\" header does not name \"Upgrade\"";
    if (headers.Get("Sec-WebSocket-Accept").value_or("") != WsAcceptFor(key))
        return "\"Sec-WebSocket-Accept\" does not match the key";
    // No extension was offered, so none may be accepted.
    if (headers.Has("Sec-WebSocket-Extensions")) return "the server chose an extension that was not offered";
    // Naming no subprotocol is accepted even when some were offered. The match is exact, so with
    // "chat" offered the answer "Chat" is refused.
    if (auto chosen = headers.Get("Sec-WebSocket-Protocol")) {
        bool offered = false;
        for (const std::string& p : offeredProtocols) offered = offered || p == *chosen;
        if (!offered) return "the server chose the subprotocol \"" + *chosen + "\" that was not offered";
        chosenProtocol = *chosen;
    }
    return {};
}

}  // namespace vanta::net
