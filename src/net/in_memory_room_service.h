#pragma once
// A room service inside the process: several worlds each open a connection to it and meet in its rooms,
// so online play is tested without a network. Every message goes through the room protocol's bytes both
// ways, as it would on the wire.
//
// Time: the service has a clock of its own that only advance() moves (the test harness moves it by each
// step's frame time), so runs are deterministic. A request is handled as soon as it is sent; what the
// service delivers becomes receivable `delay` seconds later on the service's clock and is handed over the
// next time the participant's Multiplayer polls (at the start of its world's frame, on that world's
// thread). The reliable channel is delayed, never lost or reordered; stream states (the unreliable
// channel) are lost with probability `loss` each, from a seeded generator. Worlds may run on threads of
// their own: the service locks around its state.

#include <cstdint>
#include <memory>

#include "net/room_server.h"
#include "platform/room_transport.h"

namespace ff {

class InMemoryRoomService {
 public:
  struct Config {
    /// Seconds from the service to each participant (the service itself answers at once), 0..10.
    double delay = 0.0;
    /// Share of stream states lost on the way to each participant, 0..1.
    double loss = 0.0;
    /// Seed of the loss draws.
    std::uint64_t seed = 1;
    /// The remote calls its rooms relay (kept alive by the caller).
    CallTable calls = GAME_CALL_TABLE;
    /// Seconds a dropped participant's place is held for a rejoin (RoomServer::setRejoinSeconds).
    double rejoinSeconds = DEFAULT_REJOIN_SECONDS;
  };

  InMemoryRoomService();
  explicit InMemoryRoomService(Config config);
  ~InMemoryRoomService();
  InMemoryRoomService(const InMemoryRoomService&) = delete;
  InMemoryRoomService& operator=(const InMemoryRoomService&) = delete;

  /// A new connection, for one world's Multiplayer::useTransport. A transport that outlives the service
  /// reports its connection lost.
  std::unique_ptr<RoomTransport> open();

  /// Moves the service's clock on by `seconds` (negative or non-finite counts as 0).
  void advance(double seconds);
  double now() const;
  /// Changes delay and loss for what is delivered from now on (values are clamped to their ranges).
  void setDelay(double seconds);
  void setLoss(double share);

  /// Cuts connection `client` off as a failing network would: its place is held as a dropped one's (or,
  /// outside a match, the others see it leave at once), and it is told `cause` after the delay. Connections are
  /// numbered from 1 in the order opened.
  void cutOff(RoomServer::ClientId client, DisconnectCause cause = DisconnectCause::ConnectionLost);

  /// What the service's rooms refused (streams, destroys and owner-only calls of views not the sender's;
  /// malformed requests).
  DroppedMessages dropped() const;
  /// Stream states lost on the way, over all participants.
  std::int64_t streamsLost() const;
  /// Messages handed over to participants, over all of them.
  std::int64_t delivered() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace ff
