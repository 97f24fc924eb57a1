#pragma once
// What a network server puts between its sockets and the rooms: every raw packet a client sends is
// checked (size, rate, then the codec) before the rooms see it, and every delivery is turned into bytes
// for its connection. A client that keeps sending what does not decode, or sends faster than its budget,
// is cut off. No sockets here, so a fuzz target and tests drive it with bytes and a clock of their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

#include "net/room_server.h"

namespace ff {

/// How much one client may ask of the server.
struct RoomHostLimits {
  /// Messages per second a client may send on average: a full fighter streams a dozen views at the send
  /// rate, plus its calls, with room to spare.
  double messagesPerSecond = 600.0;
  /// Messages a client may send at once above that rate (a join brings a burst of spawns and calls).
  double burst = 1200.0;
  /// Packets that fail their checks before the client is cut off.
  int badPacketLimit = 32;
};

/// What the host refused, over all clients.
struct RoomHostCounters {
  /// Packets longer than a message may be, or that did not decode.
  std::int64_t badPackets = 0;
  /// Clients cut off for bad packets.
  std::int64_t cutForBadPackets = 0;
  /// Clients cut off for sending above their rate.
  std::int64_t cutForRate = 0;
  /// Deliveries the codec refused to encode (a fault of the server, never of a client).
  std::int64_t unsendable = 0;
};

class RoomHost {
 public:
  using ClientId = RoomServer::ClientId;
  /// Hands one encoded delivery to connection `to`; `unreliable` for the streams.
  using Send = std::function<void(ClientId to, std::span<const std::uint8_t> bytes, bool unreliable)>;

  enum class Verdict : std::uint8_t {
    Handled,  ///< decoded and given to the rooms
    Dropped,  ///< refused; the client may go on
    CutOff,   ///< refused, and the client is out of the rooms: close its connection
  };

  RoomHost(RoomHostLimits limits, Send send);

  /// A new connection at time `now` (seconds, any monotonic origin), with a full budget.
  ClientId addClient(double now);
  /// The connection is gone: the client leaves its room and is forgotten.
  void removeClient(ClientId client);
  /// One raw packet of `client` at time `now`. A client already cut off gets Dropped without counting.
  Verdict handlePacket(ClientId client, std::span<const std::uint8_t> bytes, double now);
  /// Takes a client out of the rooms for a reason of the transport's own (it cannot keep up); its
  /// packets are dropped from now on. Not to be called from inside a Send.
  void cutOff(ClientId client);

  const RoomServer& rooms() const { return rooms_; }
  RoomServer& rooms() { return rooms_; }
  const RoomHostCounters& counters() const { return counters_; }
  /// Connections known, cut-off ones included until removed.
  std::size_t clientCount() const { return clients_.size(); }

 private:
  struct Client {
    double tokens = 0.0;
    double lastRefill = 0.0;
    int badPackets = 0;
    bool cutOff = false;
  };

  void cut(ClientId id, Client& client);

  RoomHostLimits limits_;
  Send send_;
  RoomServer rooms_;
  std::unordered_map<ClientId, Client> clients_;
  RoomHostCounters counters_;
};

}  // namespace ff
