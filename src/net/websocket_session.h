#pragma once
// One WebSocket connection of the room server, apart from its socket: the frames it receives put
// together into messages for the room host, and what the rooms send it waiting for the socket. A
// WebSocket is reliable and ordered, so a state that cannot leave at once would wait behind the others
// and arrive late: of the states waiting, only the newest of each view is kept. A reliable message
// leaves after the states that came before it, so that no state arrives after what ended its view.
// No sockets here: a fuzz target and tests drive it with frames and a clock of their own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

#include "net/room_host.h"
#include "net/websocket_link.h"

namespace ff {

/// What waits to be written to one connection: reliable messages in order, and the newest state of each
/// view, which leave in packs (room_codec.h) when nothing reliable waits before them.
class WebSocketOutbox {
 public:
  /// `maxBytes`: what may wait at most; past half of it new views' states are shed (a state may be lost),
  /// past all of it the connection is slow (see slow()).
  explicit WebSocketOutbox(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  /// One delivery of the rooms: a reliable message, or (unreliable) a state or a pack of them.
  void put(std::span<const std::uint8_t> bytes, bool unreliable);
  /// Moves the next frame to write into `frame`; false when nothing waits.
  bool take(std::vector<std::uint8_t>& frame);

  /// Bytes waiting now.
  std::size_t bytes() const { return bytes_; }
  bool empty() const { return bytes_ == 0; }
  /// A reliable message did not fit: the connection cannot keep up and is to be cut off.
  bool slow() const { return slow_; }
  /// States dropped for a newer one of their view, and shed for want of room.
  std::int64_t replaced() const { return replaced_; }
  std::int64_t shed() const { return shed_; }

 private:
  struct State {
    std::int32_t view = 0;
    std::vector<std::uint8_t> bytes;
  };
  /// Turns the waiting states into packs at the end of the ordered queue.
  void commitStates();

  std::size_t maxBytes_;
  std::deque<std::vector<std::uint8_t>> ordered_;
  /// In order of their view's first state since the last commit.
  std::vector<State> states_;
  std::unordered_map<std::int32_t, std::size_t> stateOf_;
  std::size_t bytes_ = 0;
  bool slow_ = false;
  std::int64_t replaced_ = 0;
  std::int64_t shed_ = 0;
  std::vector<std::span<const std::uint8_t>> split_;
};

/// Puts the pieces of a connection's messages together (a socket hands over a message in parts) and
/// gives each whole one to the room host: a binary message as a packet, a text one refused as a bad one.
class WebSocketInbox {
 public:
  /// One part of a message: `first` and `last` say where it stands in it, `binary` is the message's kind.
  /// CutOff when the client is to be closed (the host cut it, or the message is longer than
  /// MAX_WEBSOCKET_MESSAGE_BYTES).
  RoomHost::Verdict receive(RoomHost& host, RoomHost::ClientId client, std::span<const std::uint8_t> part, bool first,
                            bool last, bool binary, double now);
  /// The message under way ran past MAX_WEBSOCKET_MESSAGE_BYTES.
  bool tooLong() const { return length_ > MAX_WEBSOCKET_MESSAGE_BYTES; }

 private:
  std::vector<std::uint8_t> message_;
  std::size_t length_ = 0;
  bool binary_ = true;
};

}  // namespace ff
