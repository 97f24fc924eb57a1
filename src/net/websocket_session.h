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
/// view, which leave in packs (room_codec.h) when nothing reliable waits before them. What it holds it
/// reports to the room host as queued and released, by the charge each came with, as every transport
/// does: the host decides what is shed and who is cut off for it.
class WebSocketOutbox {
 public:
  /// `host` is told what waits for its client `to` (null: nobody is told). What still waits when the
  /// outbox goes is released.
  explicit WebSocketOutbox(RoomHost* host = nullptr, RoomHost::ClientId to = 0) : host_(host), to_(to) {}
  ~WebSocketOutbox();
  WebSocketOutbox(const WebSocketOutbox&) = delete;
  WebSocketOutbox& operator=(const WebSocketOutbox&) = delete;

  /// One delivery of the rooms with the host's charge: a reliable message, or (unreliable) a state or a
  /// pack of them.
  void put(std::span<const std::uint8_t> bytes, bool unreliable, RoomHost::ClientId charge);
  /// Moves the next frame to write into `frame`; false when nothing waits.
  bool take(std::vector<std::uint8_t>& frame);

  /// Bytes waiting now.
  std::size_t bytes() const { return bytes_; }
  bool empty() const { return bytes_ == 0; }
  /// States dropped for a newer one of their view.
  std::int64_t replaced() const { return replaced_; }

 private:
  struct Frame {
    std::vector<std::uint8_t> bytes;
    RoomHost::ClientId charge = 0;
  };
  struct State {
    std::int32_t view = 0;
    Frame frame;
  };
  /// Turns the waiting states into packs at the end of the ordered queue.
  void commitStates();
  void queued(RoomHost::ClientId charge, std::size_t bytes);
  void released(RoomHost::ClientId charge, std::size_t bytes);

  RoomHost* host_;
  RoomHost::ClientId to_;
  std::deque<Frame> ordered_;
  /// In order of their view's first state since the last commit.
  std::vector<State> states_;
  std::unordered_map<std::int32_t, std::size_t> stateOf_;
  std::size_t bytes_ = 0;
  std::int64_t replaced_ = 0;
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
