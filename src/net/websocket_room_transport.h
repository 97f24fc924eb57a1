#pragma once
// The room client over WebSocket, for the game in a browser (which has no UDP): the room protocol's
// messages as binary WebSocket messages to a room server's WebSocket listener, over the browser's
// socket there and a native one on the desktop and in the tests (websocket_link.h). It behaves as the
// ENet client does to the front end: a Connect starts the connection, requests sent meanwhile wait for
// it (streams are dropped), and a connection that does not come up in time ends in ServerUnreachable,
// one that drops in ConnectionLost, a server's refusal in Kicked or VersionRefused.
//
// A WebSocket is reliable: a state that cannot leave at once would wait behind the others and arrive
// late. So the newest state of each view waits while the socket still holds more than a little, and a
// newer state of the view takes its place; what is reliable leaves after the states sent before it.
// A redirect to another server is not followed (a directory names servers by their ENet port): the join
// random fails as if no room had been found, and the front end makes a room on this server.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/result.h"
#include "net/websocket_link.h"
#include "platform/room_transport.h"

namespace ff {

/// Reads "ws://HOST:PORT" or "wss://HOST:PORT" (a trailing '/' allowed), HOST:PORT as a server address.
eng::Result parseWebSocketAddress(std::string_view text, WebSocketAddress& out);

struct WebSocketRoomTransportConfig {
  /// Seconds a connect may take before the server counts as unreachable.
  double connectTimeout = 3.0;
  /// Requests kept while the connection comes up; more are dropped.
  std::size_t maxQueued = 512;
  /// States wait while the socket holds more than this many bytes not yet sent: a few states' worth.
  std::size_t maxBufferedBytes = 1024;
};

class WebSocketRoomTransport final : public RoomTransport {
 public:
  WebSocketRoomTransport(WebSocketAddress server, OpenWebSocket open, WebSocketRoomTransportConfig config = {});
  ~WebSocketRoomTransport() override;
  WebSocketRoomTransport(const WebSocketRoomTransport&) = delete;
  WebSocketRoomTransport& operator=(const WebSocketRoomTransport&) = delete;

  bool send(RoomRequest request) override;
  /// Moves the traffic (sends what waits, reads what came), then hands over what has arrived.
  void receive(std::vector<RoomDelivery>& out) override;

  bool isUp() const { return state_ == State::Up; }
  /// Deliveries from the server that did not decode (text messages included).
  std::int64_t undecodable() const { return undecodable_; }
  /// Requests dropped: sent with no connection, refused by the codec, or beyond the queue.
  std::int64_t unsent() const { return unsent_; }
  /// States that never left because a newer one of their view took their place.
  std::int64_t statesReplaced() const { return statesReplaced_; }

 private:
  enum class State : std::uint8_t { Idle, Connecting, Up, Down };

  void start();
  void fail(DisconnectCause cause);
  void close();
  void pump();
  /// Sends the states waiting, all of them when `all`, else while the socket holds little.
  void sendStates(bool all);
  bool transmit(const RoomRequest& request);
  std::optional<std::vector<std::uint8_t>> encodeToSend(const RoomRequest& request);
  double now() const;

  WebSocketAddress server_;
  OpenWebSocket open_;
  WebSocketRoomTransportConfig config_;
  State state_ = State::Idle;
  std::unique_ptr<WebSocketLink> link_;
  double deadline_ = 0.0;
  std::deque<RoomRequest> queued_;
  std::vector<RoomDelivery> arrived_;
  std::vector<std::vector<std::uint8_t>> messages_;
  /// The newest state of each view waiting, in order of the view's first.
  std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> states_;
  std::unordered_map<std::int32_t, std::size_t> stateOf_;
  std::int64_t undecodable_ = 0;
  std::int64_t unsent_ = 0;
  std::int64_t statesReplaced_ = 0;
};

}  // namespace ff
