#pragma once
// The room server on the network: an ENet host on a UDP port drives one RoomHost, each ENet peer one of
// its clients. Deliveries go out reliable and ordered, streams unreliable on a channel of their own; all
// that one tick produces leaves in one flush, so a tick costs in proportion to the messages it moves.
// A room's streams are held briefly to leave together (room_host.h), so that each client gets its room's
// states, and the calls made for it meanwhile, in one datagram; a tick waits for traffic no longer than
// the next room's hold time.
// ENet's packet and buffer limits are lowered to what the room protocol needs, a connection beyond the
// client limit or of another protocol version is refused, and every packet on its way is reported to the
// RoomHost until ENet lets go of it, for the host's rule on what may wait for a client.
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

struct _ENetAddress;
struct _ENetEvent;
struct _ENetHost;
struct _ENetPeer;
struct pollfd;

namespace ff {

/// The server's ticks start at least this far apart: well under a hold time, so that a state waits
/// little longer for it.
inline constexpr double MIN_TICK_GAP_SECONDS = 0.0005;
/// Longest tick gap taken; a longer one is cut to this.
inline constexpr double MAX_TICK_GAP_SECONDS = 0.005;
/// Connections one address may hold at once by default: a few households' games behind one router.
inline constexpr std::size_t MAX_CLIENTS_PER_ADDRESS = 16;
/// Half-open connections (a connect answered, its answer not yet acknowledged) the server keeps at once,
/// in peer slots of their own. A connect beyond takes the place of the oldest: an honest client finishes
/// its handshake in one round trip, so only a flood of this many forged connects within that round trip
/// could push it out, and forged ones never take a connected client's slot.
inline constexpr std::size_t MAX_HALF_OPEN = 256;
/// A half-open connection older than this is let go: an honest handshake takes a round trip, and a
/// client whose answer was lost sends its connect again.
inline constexpr double HALF_OPEN_SECONDS = 2.0;

/// Another listener whose connections are clients of the same rooms (a WebSocket one): the server hands
/// it the deliveries and the silent cuts of its own clients, waits on its sockets beside ENet's and has it
/// handle what they hold within each tick, so that its clients meet ENet's in one room, under one host's
/// checks and budgets.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  /// `client` is one of its own.
  virtual bool owns(RoomHost::ClientId client) const = 0;
  /// Its clients connected now, which count toward the server's client limit.
  virtual std::size_t clientCount() const = 0;
  /// One delivery, as RoomHost::Send has it: the listener reports the bytes it holds by `charge`.
  virtual void send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable,
                    RoomHost::ClientId charge) = 0;
  /// The host cut `client` off (silent, or for what waited for it): its connection is to close.
  virtual void closeCut(RoomHost::ClientId client) = 0;
  /// Appends the sockets to wait on; returns the longest wait it allows, in milliseconds (-1: any).
  virtual int addPollFds(std::vector<struct pollfd>& fds) = 0;
  /// Handles what its sockets hold, without waiting.
  virtual void service() = 0;
  /// Starts the writes of what the tick produced.
  virtual void afterSend() = 0;
};

struct EnetRoomHostConfig {
  /// Address to listen on: empty for every interface, "127.0.0.1" for this machine only.
  std::string bindHost;
  /// UDP port; 0 takes a free one (see EnetRoomHost::port()).
  std::uint16_t port = 0;
  /// Clients at once, 1..MAX_CLIENTS.
  std::size_t maxClients = 256;
  /// Connections from one IP address at once (0: no limit); one beyond is refused as full.
  std::size_t maxClientsPerAddress = MAX_CLIENTS_PER_ADDRESS;
  /// What one client may ask, and what may wait for it (RoomHostLimits::maxPendingBytes).
  RoomHostLimits limits;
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
  /// Seconds a dropped player's place and fighter are held for a rejoin (0..MAX_REJOIN_SECONDS).
  double rejoinSeconds = DEFAULT_REJOIN_SECONDS;
};

/// What the server has seen since it opened.
struct EnetRoomHostStats {
  std::int64_t connects = 0;
  std::int64_t disconnects = 0;
  /// Connections refused at once (the server or the address was full, or another protocol version).
  std::int64_t refused = 0;
  /// Of them, refused for holding as many connections from their address as one may.
  std::int64_t refusedForAddress = 0;
  /// Clients closed for sending no connect message in time.
  std::int64_t cutForSilence = 0;
  /// Half-open connections let go: older than HALF_OPEN_SECONDS, or pushed out by a newer connect.
  std::int64_t halfOpenExpired = 0;
  std::int64_t halfOpenPushedOut = 0;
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

  /// Clients connected now over ENet (an attached listener's are its own count; the client limit holds
  /// for both together).
  std::size_t clientCount() const;
  /// Half-open connections held now.
  std::size_t halfOpenCount() const;
  const RoomHost& host() const { return host_; }
  RoomHost& host() { return host_; }
  /// The clock the host's checks run on, in seconds.
  double now() const;
  /// Serves `listener`'s clients too from now on (null: no more); it stays alive while attached.
  void attach(RoomListener* listener) { listener_ = listener; }
  const EnetRoomHostStats& stats() const { return stats_; }

 private:
  struct Charge;
  struct Peer;

  explicit EnetRoomHost(const EnetRoomHostConfig& config);
  /// Waits up to `waitMs` for traffic on ENet's socket and the listener's, then has it handle its own;
  /// the first ENet event, if any, in `event`.
  int waitWithListener(_ENetEvent* event, std::uint32_t waitMs);
  void onConnect(_ENetPeer* peer, std::uint32_t data);
  /// `data`: the code the client closed with (0 for a timeout).
  void onDisconnect(_ENetPeer* peer, std::uint32_t data);
  void onReceive(_ENetPeer* peer, std::span<const std::uint8_t> bytes);
  void send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable, RoomHost::ClientId charge);
  void close(_ENetPeer* peer, std::uint32_t code);
  /// Closes the clients the host cut off for what waited for them since the last call.
  void closeCutPeers();
  /// Closes the clients that sent no connect message in time.
  void closeSilentPeers();
  /// Lets go of the half-open connections older than HALF_OPEN_SECONDS; with a connect from `from`
  /// about to be handled, also of the oldest one when as many as it may are held and none of them is `from`'s
  /// own (a connect sent again).
  void pruneHalfOpen(const _ENetAddress* from);
  /// ENet's hook for every datagram before it is handled: makes room for a connect.
  static int onDatagram(_ENetHost* host, _ENetEvent* event);

  EnetRoomHostConfig config_;
  _ENetHost* enet_ = nullptr;
  std::uint16_t port_ = 0;
  RoomHost host_;
  std::unordered_map<RoomHost::ClientId, std::unique_ptr<Peer>> peers_;
  EnetRoomHostStats stats_;
  RoomListener* listener_ = nullptr;
  /// Connections per IPv4 address (network order), closing ones included until they are gone.
  std::unordered_map<std::uint32_t, std::size_t> perAddress_;
  /// When each peer slot's half-open connection was first seen, by slot; a negative time for none.
  struct HalfOpen {
    std::uint32_t connectId = 0;
    double since = -1.0;
  };
  std::vector<HalfOpen> halfOpen_;
  /// Half-open connections held at most: MAX_HALF_OPEN, or what ENet's peer numbers leave beside the clients.
  std::size_t halfOpenLimit_ = MAX_HALF_OPEN;
  double startedAt_ = 0.0;
  double tickGap_ = 0.0;
  /// When the last tick started, on now()'s clock; none before the first.
  double lastTickAt_ = -1.0;
};

/// The server program's options:
/// `--port N [--ws-port N] [--max-clients N] [--directory redis://HOST:PORT] [--public-host NAME]
/// [--rejoin-seconds S]`.
struct RoomHostOptions {
  std::uint16_t port = 0;
  /// The TCP port of the WebSocket listener, for games in a browser; 0 for none.
  std::uint16_t webSocketPort = 0;
  std::size_t maxClients = 256;
  /// The shared room directory's Redis; an empty host for none.
  std::string directoryHost;
  std::uint16_t directoryPort = 0;
  /// Its password; empty for none.
  std::string directoryPassword;
  /// Where clients of other servers are sent to reach this one (a host name or IPv4 address).
  std::string publicHost = "127.0.0.1";
  double rejoinSeconds = DEFAULT_REJOIN_SECONDS;
};
/// Reads the program's arguments (without the program name); a failure names the bad option.
eng::Result parseRoomHostOptions(const std::vector<std::string>& args, RoomHostOptions& out);

}  // namespace ff
