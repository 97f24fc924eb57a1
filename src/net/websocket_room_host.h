#pragma once
// The room server's WebSocket listener, for the games in a browser (which have no UDP): a TCP port
// beside ENet's, whose connections are clients of the same rooms (EnetRoomHost drives one RoomHost for
// both, and services this listener within each tick). Each binary message is one room protocol message;
// a text message counts as a bad packet, and one longer than MAX_WEBSOCKET_MESSAGE_BYTES cuts its client
// off at once. The same bounds as ENet's: a client limit, connections per address, handshakes held at
// once and the time each may take, the protocol version (named in the path), the host's connect
// deadline, rates and byte budgets, and what may wait for a client (it reports what it holds to the host,
// which sheds and cuts as for ENet's); towards each client, only the newest state of each view waits
// (websocket_session.h).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/enet_link.h"
#include "net/enet_room_host.h"
#include "net/websocket_session.h"

struct lws;
struct lws_context;

namespace ff {

/// Handshakes (TCP connections not yet upgraded to a WebSocket) held at once; a connection beyond is
/// refused. A TCP connection cannot be forged from another's address, so they come from real addresses,
/// each within its own share (twice the connections it may hold).
inline constexpr std::size_t MAX_WEBSOCKET_HANDSHAKES = MAX_HALF_OPEN;
/// Seconds a handshake may take: a slow one only holds a place.
inline constexpr int WEBSOCKET_HANDSHAKE_SECONDS = 2;

struct WebSocketRoomHostConfig {
  /// Address to listen on: empty for every interface, "127.0.0.1" for this machine only.
  std::string bindHost;
  /// TCP port; 0 takes a free one (see port()).
  std::uint16_t port = 0;
  /// Clients at once, 1..EnetRoomHost::MAX_CLIENTS, the ENet server's included (as its own limit
  /// includes this listener's clients).
  std::size_t maxClients = 256;
  /// Connections from one address at once (0: no limit); one beyond is closed as full.
  std::size_t maxClientsPerAddress = MAX_CLIENTS_PER_ADDRESS;
};

struct WebSocketRoomHostStats {
  std::int64_t connects = 0;
  std::int64_t disconnects = 0;
  /// Connections closed at once: full, too many from their address, another protocol version, or beyond
  /// the handshakes held; and of them, those of each reason.
  std::int64_t refused = 0;
  std::int64_t refusedForAddress = 0;
  std::int64_t refusedForVersion = 0;
  std::int64_t refusedHandshakes = 0;
  /// Handshakes closed for taking longer than WEBSOCKET_HANDSHAKE_SECONDS.
  std::int64_t handshakesExpired = 0;
  /// Clients cut off for a message beyond the longest (the host counts the other reasons).
  std::int64_t cutForLength = 0;
  /// States not sent because a newer one of their view took their place while they waited.
  std::int64_t statesReplaced = 0;
};

class WebSocketRoomHost final : public RoomListener {
 public:
  /// Opens the listener and attaches it to `server` (which must outlive it); null with `error` set when
  /// the address is bad or the port is taken.
  static std::unique_ptr<WebSocketRoomHost> open(EnetRoomHost& server, const WebSocketRoomHostConfig& config,
                                                 std::string& error);
  /// Detaches, telling every client the server is going away.
  ~WebSocketRoomHost() override;
  WebSocketRoomHost(const WebSocketRoomHost&) = delete;
  WebSocketRoomHost& operator=(const WebSocketRoomHost&) = delete;

  std::uint16_t port() const { return port_; }
  /// Clients connected now (upgraded, not closing).
  std::size_t clientCount() const override;
  /// Handshakes under way now.
  std::size_t handshakeCount() const { return handshakes_; }
  const WebSocketRoomHostStats& stats() const { return stats_; }

  bool owns(RoomHost::ClientId client) const override { return clients_.count(client) != 0; }
  void send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable,
            RoomHost::ClientId charge) override;
  void closeCut(RoomHost::ClientId client) override;
  int addPollFds(std::vector<pollfd>& fds) override;
  void service() override;
  void afterSend() override;

  /// The lws callback (public for the C table of protocols).
  static int onEvent(lws* wsi, int reason, void* user, void* in, std::size_t len);

 private:
  /// One TCP connection, from its accept on.
  struct Connection {
    int fd = -1;
    /// Its number in order of accept (a freed lws* may be reused for a later one).
    std::uint64_t serial = 0;
    std::string address;
    bool upgraded = false;
    RoomHost::ClientId client = 0;
    /// Closing with this code once it can write; 0 while open.
    int closeCode = 0;
    /// The client closed it on purpose (a close frame): its place ends at once, where a connection that
    /// goes silent or breaks is held for a rejoin.
    bool closedByPeer = false;
    std::unique_ptr<WebSocketOutbox> outbox;
    WebSocketInbox inbox;
  };

  WebSocketRoomHost(EnetRoomHost& server, const WebSocketRoomHostConfig& config);
  int handle(lws* wsi, int reason, void* in, std::size_t len);
  /// Takes the connections waiting on the listening socket, each that the limits leave room for.
  void accept();
  bool admit(const std::string& address);
  /// Lets go of the handshakes that have taken too long.
  void expireHandshakes();
  void onUpgraded(lws* wsi, Connection& c);
  int onWritable(lws* wsi, Connection& c);
  void onGone(lws* wsi);
  /// Closes `wsi` with `code` once it can write.
  void closeLater(lws* wsi, Connection& c, enet_link::CloseCode code);

  EnetRoomHost& server_;
  WebSocketRoomHostConfig config_;
  lws_context* context_ = nullptr;
  /// The listening socket is the listener's own: a connection is counted against the limits before lws
  /// is given it.
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::unordered_map<lws*, Connection> connections_;
  std::unordered_map<RoomHost::ClientId, lws*> clients_;
  /// Connections from each address, handshakes included, and of them the clients, closing ones included
  /// until they are gone; and the handshakes under way.
  struct PerAddress {
    std::size_t connections = 0;
    std::size_t clients = 0;
  };
  std::unordered_map<std::string, PerAddress> perAddress_;
  std::size_t handshakes_ = 0;
  /// When each handshake is due, in order of accept, with its connection and serial; an entry whose
  /// connection has upgraded or gone since is skipped.
  struct HandshakeDue {
    double due = 0.0;
    lws* wsi = nullptr;
    std::uint64_t serial = 0;
  };
  std::deque<HandshakeDue> handshakesDue_;
  std::uint64_t accepted_ = 0;
  /// Connections with something to write since the last tick.
  std::vector<RoomHost::ClientId> writing_;
  WebSocketRoomHostStats stats_;
  std::vector<std::uint8_t> frame_;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace ff
