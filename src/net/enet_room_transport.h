#pragma once
// The network client: a RoomTransport to a room server at HOST:PORT over ENet. Nothing it does blocks a
// frame: a Connect request starts the connection (a host name is looked up off the main thread), requests
// sent meanwhile wait for it (streams are dropped, as a lossy network would), and the traffic moves when
// the front end polls. A connection that does not come up in time ends in ServerUnreachable, one that
// drops in ConnectionLost, a server's refusal in Kicked or VersionRefused. What the server sends that does
// not decode is dropped and counted.
//
// A server of a shared room directory may answer a join random with a redirect to the server that holds
// the room: the client then leaves the first server, connects to the other and repeats its connect and
// join there, so that the front end sees one connect and a joined room as from any server (at most a few
// redirects a join). A server it is sent to that cannot be reached or refuses the connection (another
// protocol version, full) is not believed: the client goes back to the configured server, and its join
// random fails there as if no room had been found, so that the front end makes a room on it. Every
// connect the front end asks for starts at the configured server again.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "net/server_address.h"
#include "platform/room_transport.h"

struct _ENetHost;
struct _ENetPeer;

namespace ff {

struct EnetRoomTransportConfig {
  /// Seconds a connect may take before the server counts as unreachable.
  double connectTimeout = 3.0;
  /// Milliseconds without an answer before an open connection counts as lost.
  std::uint32_t lostTimeoutMs = 5000;
  /// Requests kept while the connection comes up; more are dropped.
  std::size_t maxQueued = 512;
  /// A slower network than the real one, to try the online match on: seconds every delivery is held
  /// before the game gets it (0..MAX_ADDED_DELAY), and the share of the datagrams that arrive which are
  /// thrown away before ENet reads them (0..MAX_ADDED_LOSS; ENet sends the reliable ones again).
  double addedDelay = 0.0;
  double addedLoss = 0.0;
  std::uint64_t lossSeed = 1;
};

inline constexpr double MAX_ADDED_DELAY = 1.0;
inline constexpr double MAX_ADDED_LOSS = 0.5;
/// Round trips above this are not believed (a connection that slow is about to time out anyway).
inline constexpr double MAX_ROUND_TRIP_SECONDS = 2.0;

class EnetRoomTransport : public RoomTransport {
 public:
  explicit EnetRoomTransport(ServerAddress server, EnetRoomTransportConfig config = {});
  ~EnetRoomTransport() override;
  EnetRoomTransport(const EnetRoomTransport&) = delete;
  EnetRoomTransport& operator=(const EnetRoomTransport&) = delete;

  bool send(RoomRequest request) override;
  /// Moves the traffic (sends what waits, reads what came), then hands over what has arrived.
  void receive(std::vector<RoomDelivery>& out) override;
  /// ENet's round-trip estimate while the connection is up, plus the added delay of deliveries; 0 when
  /// down or when the estimate is beyond MAX_ROUND_TRIP_SECONDS.
  double roundTripSeconds() const override;

  /// The connection to the server is up.
  bool isUp() const { return state_ == State::Up; }
  /// Deliveries from the server that did not decode.
  std::int64_t undecodable() const { return undecodable_; }
  /// Requests dropped: sent with no connection, refused by the codec, or beyond the queue.
  std::int64_t unsent() const { return unsent_; }
  /// Of those, the requests refused for what they are: out of the codec's bounds, or longer than the
  /// server relays.
  std::int64_t refused() const { return refused_; }

 private:
  enum class State : std::uint8_t { Idle, Resolving, Connecting, Up, Down };
  struct Lookup;

  void start();
  void beginConnect(std::uint32_t address);
  /// Ends the link at once, telling the server, with nothing reported (the server already said it).
  void close();
  void fail(DisconnectCause cause);
  /// Sends it now; false when refused (with a log line) or ENet would not take it.
  bool transmit(const RoomRequest& request);
  /// Its bytes; nothing (counted, with a log line) when the codec or the server's relay limit refuses it.
  std::optional<std::vector<std::uint8_t>> encodeToSend(const RoomRequest& request);
  bool fitsToSend(const RoomRequest& request);
  void pump();
  double now() const;

  ServerAddress server_;
  EnetRoomTransportConfig config_;
  State state_ = State::Idle;
  _ENetHost* enet_ = nullptr;
  _ENetPeer* peer_ = nullptr;
  std::shared_ptr<Lookup> lookup_;
  double deadline_ = 0.0;
  std::deque<RoomRequest> queued_;
  std::vector<RoomDelivery> arrived_;
  /// What the last packet held (one message, or a pack of states), kept to reuse.
  std::vector<RoomDelivery> decoded_;
  /// Deliveries held back by addedDelay, with the time each is due, in order of arrival.
  std::deque<std::pair<double, RoomDelivery>> held_;
  std::int64_t undecodable_ = 0;
  std::int64_t unsent_ = 0;
  std::int64_t refused_ = 0;

  // --- Redirects to the server that holds the room (enet_room_transport.cpp, at its end) -----------------
  /// Keeps what a redirect repeats, from the front end's requests.
  void noteForRedirect(const RoomRequest& request);
  /// Handles what belongs to a redirect (the redirect itself, the next server's connect answer); true when
  /// `d` is not for the front end.
  bool takeForRedirect(const RoomDelivery& d);
  /// After a failure at the server a redirect named, before it took the connect: reconnects to the
  /// configured one (its Connected not passed on) and fails the join there; false when the failure is
  /// not of a redirect, or the way back failed too.
  bool returnHome();

  /// The configured server.
  ServerAddress home_;
  std::optional<request::Connect> connectSent_;
  std::optional<request::JoinRandom> joinSent_;
  /// Redirects followed for the join random under way.
  int redirects_ = 0;
  /// The front end is connected already: the next server's Connected is not passed on.
  bool hideConnected_ = false;
  /// On the way back to the configured server after a redirect that led nowhere.
  bool returning_ = false;
};

}  // namespace ff
