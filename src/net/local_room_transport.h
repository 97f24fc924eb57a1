#pragma once
// The multiplayer mode with no room server configured: the first game on a machine to start it hosts a
// room server inside itself, on LOCAL_ROOM_PORT on every interface, and joins it through the network
// client like anyone else; a game that finds the port taken (another window on this machine hosts)
// joins that one. Other machines on the network join the hosting machine with --server HOST:PORT.
// Nothing happens before the first request, so single-player games never open the port. The hosted
// server is serviced on the game's own thread, once before and once after the client's traffic moves
// each frame, and stays up while the game runs, so the others can go on when its host returns to the
// menu. It relays each stream at once rather than holding a room's streams to send them together.

#include <cstdint>
#include <memory>
#include <vector>

#include "net/enet_room_host.h"
#include "net/enet_room_transport.h"
#include "platform/room_transport.h"

namespace ff {

/// The UDP port of a room server hosted inside the game.
inline constexpr std::uint16_t LOCAL_ROOM_PORT = 47140;

class LocalRoomTransport : public RoomTransport {
 public:
  explicit LocalRoomTransport(std::uint16_t port = LOCAL_ROOM_PORT, EnetRoomTransportConfig client = {});
  ~LocalRoomTransport() override;

  bool send(RoomRequest request) override;
  void receive(std::vector<RoomDelivery>& out) override;
  /// The network client's round trip (to this game's own server, or to the one that hosts).
  double roundTripSeconds() const override;

  /// This game hosts the server (false before the first request, or when another game hosts).
  bool hosting() const { return host_ != nullptr; }
  /// The hosted server; null when this game does not host.
  const EnetRoomHost* host() const { return host_.get(); }

 private:
  void start();

  std::uint16_t port_;
  EnetRoomTransportConfig clientConfig_;
  std::unique_ptr<EnetRoomHost> host_;
  std::unique_ptr<EnetRoomTransport> client_;
};

}  // namespace ff
