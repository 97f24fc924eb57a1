#pragma once
// What a WebSocket room client and server agree on besides the room protocol's bytes, and the socket a
// client's transport runs over: the browser's WebSocket (websocket_browser.cpp, built for the web only)
// or a native one (websocket_native.cpp, for the desktop and the tests).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "net/enet_link.h"
#include "net/room_codec.h"

namespace ff {

/// Longest message either side takes: a peer that sends a longer one is cut off at once. As with an
/// ENet packet, one a little too long for the room protocol still reaches the checks and is counted there.
inline constexpr std::size_t MAX_WEBSOCKET_MESSAGE_BYTES = 4 * MAX_MESSAGE_BYTES;

/// The path a client opens: it names the protocol version, which the server checks as an ENet connect's.
inline std::string webSocketRoomPath() { return "/flopfight/" + std::to_string(PROTOCOL_VERSION); }

/// The close code a server gives for each of its reasons (a code of the range kept for applications).
constexpr int webSocketCloseCode(enet_link::CloseCode code) { return 4000 + static_cast<int>(code); }

/// Where a room server's WebSocket listener is: ws://HOST:PORT or wss://HOST:PORT.
struct WebSocketAddress {
  std::string host;
  std::uint16_t port = 0;
  /// wss: the connection is encrypted (a server behind a TLS proxy).
  bool secure = false;
};

/// One client's WebSocket to a server, moved only when polled (on the main thread).
class WebSocketLink {
 public:
  enum class Status : std::uint8_t { Connecting, Open, Closed };
  virtual ~WebSocketLink() = default;
  virtual Status status() const = 0;
  /// The code the connection closed with (webSocketCloseCode's for a server's reasons); 0 when it closed
  /// without one, or never opened.
  virtual int closeCode() const = 0;
  /// Queues one binary message; false when the link cannot take it (not open).
  virtual bool send(std::span<const std::uint8_t> bytes) = 0;
  /// Bytes handed to send that have not yet left.
  virtual std::size_t bufferedBytes() const = 0;
  /// Moves the traffic, and appends each whole binary message that arrived to `out`; a text message is
  /// dropped and counted in `textMessages`.
  virtual void poll(std::vector<std::vector<std::uint8_t>>& out) = 0;
  /// Closes it now (the server is told, when it can be).
  virtual void close() = 0;
  /// Text messages dropped (the room protocol's are binary).
  std::int64_t textMessages = 0;
};

/// Opens a link to `path` at `address`; its status says when it is open. Null when it cannot even start.
using OpenWebSocket =
    std::function<std::unique_ptr<WebSocketLink>(const WebSocketAddress& address, const std::string& path)>;

/// The browser's WebSocket (only in a build for the web).
std::unique_ptr<WebSocketLink> openBrowserWebSocket(const WebSocketAddress& address, const std::string& path);
/// A native one (not in a build for the web).
std::unique_ptr<WebSocketLink> openNativeWebSocket(const WebSocketAddress& address, const std::string& path);
/// The browser's in a build for the web, else the native one.
inline std::unique_ptr<WebSocketLink> openWebSocket(const WebSocketAddress& address, const std::string& path) {
#ifdef __EMSCRIPTEN__
  return openBrowserWebSocket(address, path);
#else
  return openNativeWebSocket(address, path);
#endif
}

}  // namespace ff
