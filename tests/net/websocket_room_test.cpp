// Worlds meeting through one room server over ENet and over WebSocket at once, on 127.0.0.1: a browser's
// game and a desktop one in the same room, and what the WebSocket listener refuses (garbage, text, long
// messages, floods, slow handshakes, another protocol version, too many connections from one address).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/loopback.h"
#include "net/net_probe.h"
#include "net/raw_websocket.h"
#include "net/websocket_room_host.h"
#include "net/websocket_room_transport.h"
#include "platform/network_view.h"

namespace fftest {
namespace {

/// The ENet server of Loopback with a WebSocket listener beside it.
class WebLoopback : public Loopback {
 public:
  explicit WebLoopback(ff::EnetRoomHostConfig config = {}, ff::WebSocketRoomHostConfig ws = {}) : Loopback(config) {
    if (!server) return;
    ws.bindHost = "127.0.0.1";
    std::string error;
    listener = ff::WebSocketRoomHost::open(*server, ws, error);
    EXPECT_NE(listener, nullptr) << error;
    if (listener) wsPort = listener->port();
  }

  /// A world whose Multiplayer talks to the listener through the native WebSocket, opening `path`
  /// instead of the room path when given.
  eng::World& addWebWorld(const eng::WorldConfig& config, std::string path = {}) {
    ff::OpenWebSocket open = [path](const ff::WebSocketAddress& address, const std::string& roomPath) {
      return ff::openNativeWebSocket(address, path.empty() ? roomPath : path);
    };
    return addWorld(config, std::make_unique<ff::WebSocketRoomTransport>(ff::WebSocketAddress{"127.0.0.1", wsPort},
                                                                          std::move(open)));
  }

  /// `raw` upgraded to the room path (or `path`), with its connect sent and a room joined at random;
  /// whether it got in.
  bool join(RawWebSocket& raw, const std::string& path = ff::webSocketRoomPath()) {
    raw.sendText(raw.upgradeRequest(path));
    if (!until([&] {
          raw.pump();
          return raw.upgraded || raw.closed;
        }) ||
        !raw.upgraded)
      return false;
    sendRequest(raw, ff::request::Connect{"1"});
    sendRequest(raw, ff::request::JoinRandom{"raw", {}});
    return until([&] {
      raw.pump();
      for (const auto& m : raw.messages) {
        std::vector<ff::RoomDelivery> got;
        std::string error;
        if (ff::decodeDeliveries(m, got, error) && !got.empty() && std::holds_alternative<ff::delivery::JoinedRoom>(got[0]))
          return true;
      }
      return raw.closed;
    }) && !raw.closed;
  }
  static void sendRequest(RawWebSocket& raw, const ff::RoomRequest& request) {
    std::string error;
    auto bytes = ff::encodeRequest(request, error);
    ASSERT_TRUE(bytes) << error;
    raw.sendFrame(2, *bytes);
  }

  std::unique_ptr<ff::WebSocketRoomHost> listener;
  std::uint16_t wsPort = 0;
};

class WebSocketRooms : public ::testing::Test {
 protected:
  NetAssets assets;
};

TEST_F(WebSocketRooms, ABrowsersGameAndADesktopGameMeetInOneRoomAndSpawnsCallsAndStreamsCrossBothWays) {
  WebLoopback net;
  ASSERT_TRUE(net.listener);
  eng::World& desktop = net.addWorld(assets.config());
  eng::World& web = net.addWebWorld(assets.config());
  net.meet(desktop, web);
  EXPECT_EQ(net.server->clientCount(), 1u);
  EXPECT_EQ(net.listener->clientCount(), 1u);
  EXPECT_EQ(ff::Multiplayer::of(web).localActor(), 2);

  for (auto [from, to] : {std::pair{&web, &desktop}, std::pair{&desktop, &web}}) {
    SCOPED_TRACE(from == &web ? "from the browser" : "to the browser");
    eng::Entity* mine = ff::Multiplayer::of(*from).instantiate("Net/Probe", {2.0f, 3.0f}, {std::int32_t{77}});
    ASSERT_NE(mine, nullptr);
    ASSERT_TRUE(net.until([&] { return to->findByName("Probe") != nullptr; })) << "the spawn did not arrive";
    eng::Entity* copy = to->findByName("Probe");
    EXPECT_EQ(copy->get<ff::NetworkView>()->owner, ff::Multiplayer::of(*from).localActor());
    EXPECT_EQ(copy->get<ff::NetworkView>()->instantiationData, (ff::RpcArgs{std::int32_t{77}}));

    mine->get<ff::NetworkView>()->RPC("RPC_Set", std::int32_t{7});
    auto& seen = *copy->get<NetProbe>();
    ASSERT_TRUE(net.until([&] { return !seen.runs.empty(); })) << "the call did not arrive";
    EXPECT_EQ(seen.runs, (std::vector<std::string>{"Set:7"}));

    auto& source = *mine->get<NetProbe>();
    source.level = 0.75f;
    source.count = 4;
    ASSERT_TRUE(net.until([&] { return seen.count == 4; })) << "no stream arrived";
    EXPECT_EQ(seen.level, 0.75f);

    ff::Multiplayer::of(*from).destroy(*mine);
    EXPECT_TRUE(net.until([&] { return to->findByName("Probe") == nullptr; }));
  }
  EXPECT_EQ(net.server->host().rooms().dropped().notOwner, 0);
  EXPECT_EQ(net.server->host().counters().badPackets, 0);

  // Leaving by WebSocket is seen by the desktop game, and frees the listener's place.
  ff::Multiplayer::of(web).disconnect();
  EXPECT_TRUE(net.until([&] { return ff::Multiplayer::of(desktop).playerCount() == 1; }));
  EXPECT_TRUE(net.until([&] { return net.listener->clientCount() == 0; }));
}

}  // namespace
}  // namespace fftest
