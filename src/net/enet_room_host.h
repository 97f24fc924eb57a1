#pragma once
// The room server on the network: an ENet host on a UDP port drives one RoomHost, each ENet peer one of
// its clients. Deliveries go out reliable and ordered, streams unreliable on a channel of their own; all
// that one tick produces leaves in one flush, so a tick costs in proportion to the messages it moves.
// A room's streams are held briefly to leave together (room_host.h), so that each client gets its room's
// states, and the calls made for it meanwhile, in one datagram; a tick waits for traffic no longer than
// the next room's hold time.
// ENet's packet and buffer limits are lowered to what the room protocol needs, a connection beyond the
// client limit or of another protocol version is refused, and a client that cannot keep up with what
// its room sends it is cut off rather than queued for without end.
//
// Its rooms are listed in a room directory, as rooms of the server at its public host and its port: one
// shared with other servers when given (join random then finds rooms on any of them), else one in memory
// of its own, where join random finds only its own rooms.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/result.h"
#include "net/room_directory.h"
#include "net/room_host.h"

struct _ENetHost;
struct _ENetPeer;

namespace ff {

/// The server's ticks start at least this far apart: well under a hold time, so that a state waits
/// little longer for it.
inline constexpr double MIN_TICK_GAP_SECONDS = 0.0005;
/// Longest tick gap taken; a longer one is cut to this.
inline constexpr double MAX_TICK_GAP_SECONDS = 0.005;

struct EnetRoomHostConfig {
  /// Address to listen on: empty for every interface, "127.0.0.1" for this machine only.
  std::string bindHost;
  /// UDP port; 0 takes a free one (see EnetRoomHost::port()).
  std::uint16_t port = 0;
  /// Clients at once, 1..MAX_CLIENTS.
  std::size_t maxClients = 256;
  RoomHostLimits limits;
  /// Bytes waiting to go to one client before it is cut off as too slow; past half of it, the states meant
  /// for it are dropped.
  std::size_t maxPendingBytes = 1024 * 1024;
  /// Seconds a room's streams may be held to leave together (0..MAX_STREAM_HOLD_SECONDS; 0: each at once).
  double streamHoldSeconds = STREAM_HOLD_SECONDS;
  /// Shortest time from one tick's start to the next (0..MAX_TICK_GAP_SECONDS): a tick that comes sooner
  /// first waits out the rest, so that what arrives meanwhile is handled and sent in one go. Each tick's
  /// ENet service walks every peer slot, and a busy server woken by every datagram spent a fifth of its
  /// time doing so.
  double minTickSeconds = MIN_TICK_GAP_SECONDS;
  /// Milliseconds without an answer before a client counts as gone.
  std::uint32_t timeoutMs = 10'000;
  /// The room directory shared with other servers; null: one in memory of its own (its rooms only).
  std::shared_ptr<RoomDirectory> directory;
  /// The host name or address other servers send clients to; the port is the one it listens on.
  std::string publicHost = "127.0.0.1";
  /// The remote calls its rooms relay (kept alive by the caller for the server's life).
  CallTable calls = GAME_CALL_TABLE;
};

/// What the server has seen since it opened.
struct EnetRoomHostStats {
  std::int64_t connects = 0;
  std::int64_t disconnects = 0;
  /// Connections refused at once (the server was full, or another protocol version).
  std::int64_t refused = 0;
  /// Clients cut off as too slow to take what their room sends.
  std::int64_t cutForBacklog = 0;
  /// States not sent to a client because it was behind (over half its backlog) on what it must get.
  std::int64_t statesShed = 0;
  /// UDP datagrams sent and received, ENet's own included (acknowledgements, pings, resends).
  std::int64_t datagramsSent = 0;
  std::int64_t datagramsReceived = 0;
};

class EnetRoomHost {
 public:
  /// Most clients one server takes (ENet numbers at most 4095 peers; one is kept to refuse the next).
  static constexpr std::size_t MAX_CLIENTS = 4000;

  /// Opens the server; null with `error` set when the address is bad or the port is taken.
  static std::unique_ptr<EnetRoomHost> open(const EnetRoomHostConfig& config, std::string& error);
  /// Tells every client the server is going away, then closes.
  ~EnetRoomHost();
  EnetRoomHost(const EnetRoomHost&) = delete;
  EnetRoomHost& operator=(const EnetRoomHost&) = delete;

  /// The UDP port it listens on.
  std::uint16_t port() const { return port_; }
  /// One tick: waits up to `waitMs` for traffic (less when a room's held streams fall due sooner),
  /// handles what has arrived (a bounded amount), then sends everything the tick produced, the rooms'
  /// batches that are due included, in one flush.
  void service(std::uint32_t waitMs);
  /// Seconds until the next room's held streams are due (0 when due now); infinity when none are held.
  /// A caller that waits on the socket itself waits no longer than this, then calls service(0).
  double secondsToNextFlush() const;

  /// Clients connected now.
  std::size_t clientCount() const;
  const RoomHost& host() const { return host_; }
  const EnetRoomHostStats& stats() const { return stats_; }

 private:
  struct Load;
  struct Peer;

  explicit EnetRoomHost(const EnetRoomHostConfig& config);
  double now() const;
  void onConnect(_ENetPeer* peer, std::uint32_t data);
  void onDisconnect(_ENetPeer* peer);
  void onReceive(_ENetPeer* peer, std::span<const std::uint8_t> bytes);
  void send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable);
  void close(_ENetPeer* peer, std::uint32_t code);
  /// Cuts off the clients whose backlog ran over since the last call.
  void cutSlowPeers();

  EnetRoomHostConfig config_;
  _ENetHost* enet_ = nullptr;
  std::uint16_t port_ = 0;
  RoomHost host_;
  std::unordered_map<RoomHost::ClientId, std::unique_ptr<Peer>> peers_;
  /// Clients marked slow since the last cut, each once.
  std::vector<RoomHost::ClientId> slow_;
  EnetRoomHostStats stats_;
  double startedAt_ = 0.0;
  double tickGap_ = 0.0;
  /// When the last tick started, on now()'s clock; none before the first.
  double lastTickAt_ = -1.0;
};

/// The server program's options:
/// `--port N [--max-clients N] [--directory redis://HOST:PORT] [--public-host NAME]`.
struct RoomHostOptions {
  std::uint16_t port = 0;
  std::size_t maxClients = 256;
  /// The shared room directory's Redis; an empty host for none.
  std::string directoryHost;
  std::uint16_t directoryPort = 0;
  /// Its password; empty for none.
  std::string directoryPassword;
  /// Where clients of other servers are sent to reach this one (a host name or IPv4 address).
  std::string publicHost = "127.0.0.1";
};
/// Reads the program's arguments (without the program name); a failure names the bad option.
eng::Result parseRoomHostOptions(const std::vector<std::string>& args, RoomHostOptions& out);

}  // namespace ff
