// Worlds meeting through one room server over ENet and over WebSocket at once, on 127.0.0.1: a browser's
// game and a desktop one in the same room, and what the WebSocket listener refuses (garbage, text, long
// messages, floods, slow handshakes, another protocol version, too many connections from one address), and
// how a browser's game leaves a match (a close frame) or drops out of it (a broken connection).

#include <gtest/gtest.h>

#include <algorithm>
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
               if (ff::decodeDeliveries(m, got, error) && !got.empty() &&
                   std::holds_alternative<ff::delivery::JoinedRoom>(got[0]))
                 return true;
             }
             return raw.closed;
           }) &&
           !raw.closed;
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

  for (auto pair : {std::pair{&web, &desktop}, std::pair{&desktop, &web}}) {
    eng::World* from = pair.first;
    eng::World* to = pair.second;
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

/// An honest desktop game and an honest browser game in one room, the browser's probe streaming.
struct HonestRoom {
  HonestRoom(WebLoopback& loopback, const NetAssets& assets)
      : net(loopback), desktop(loopback.addWorld(assets.config())), web(loopback.addWebWorld(assets.config())) {
    net.meet(desktop, web);
    mine = ff::Multiplayer::of(web).instantiate("Net/Probe", {});
    EXPECT_NE(mine, nullptr);
    EXPECT_TRUE(net.until([&] { return desktop.findByName("Probe") != nullptr; }));
  }
  /// Both are still in the room with `players` in all, and a new state of the probe still reaches the
  /// desktop.
  void stillPlay(int count, int players = 2) {
    EXPECT_TRUE(net.until([&] { return ff::Multiplayer::of(desktop).playerCount() == players; }))
        << "the intruder stays";
    EXPECT_EQ(webLog.lines, (std::vector<std::string>{"connected"}));
    EXPECT_TRUE(ff::Multiplayer::of(web).inRoom());
    ASSERT_TRUE(mine && desktop.findByName("Probe"));
    mine->get<NetProbe>()->count = count;
    auto& seen = *desktop.findByName("Probe")->get<NetProbe>();
    EXPECT_TRUE(net.until([&] { return seen.count == count; })) << "the streams stopped";
    EXPECT_EQ(net.server->host().counters().cutForBacklog, 0);
  }
  WebLoopback& net;
  eng::World& desktop;
  eng::World& web;
  eng::Entity* mine = nullptr;
  ConnectionLog webLog{ff::Multiplayer::of(web)};
};

TEST_F(WebSocketRooms, AHostilePeerIsCutOffAsAnEnetOneWouldBeAndTheRoomPlaysOn) {
  std::string error;
  const std::vector<std::uint8_t> call = *ff::encodeRequest(ff::request::Call{2001, "RPC_Touch", {}}, error);
  struct Case {
    const char* name;
    /// Sends what the peer sends, until it is cut off.
    std::function<void(RawWebSocket&, int i)> send;
    std::function<std::int64_t(const WebLoopback&)> counted;
  };
  const Case cases[] = {
      {"binary messages that do not decode",
       [](RawWebSocket& raw, int) {
         raw.sendFrame(2, {0xEE, 0x01});
       },
       [](const WebLoopback& net) { return net.server->host().counters().cutForBadPackets; }},
      {"text messages, even one holding a message",
       [&](RawWebSocket& raw, int) {
         raw.sendFrame(1, {call.begin(), call.end()});
       },
       [](const WebLoopback& net) { return net.server->host().counters().cutForBadPackets; }},
      {"messages a little too long, in pieces",
       [](RawWebSocket& raw, int) {
         raw.sendFrame(2, std::vector<std::uint8_t>(ff::MAX_MESSAGE_BYTES / 2 + 1, 9), false);
         raw.sendFrame(0, std::vector<std::uint8_t>(ff::MAX_MESSAGE_BYTES / 2 + 1, 9), true);
       },
       [](const WebLoopback& net) { return net.server->host().counters().cutForBadPackets; }},
      {"one message past the longest",
       [](RawWebSocket& raw, int) {
         raw.sendFrame(2, std::vector<std::uint8_t>(ff::MAX_WEBSOCKET_MESSAGE_BYTES + 1, 9));
       },
       [](const WebLoopback& net) { return net.listener->stats().cutForLength; }},
      {"a flood of connects",
       [&](RawWebSocket& raw, int) {
         for (int k = 0; k < 50; ++k) WebLoopback::sendRequest(raw, ff::request::Connect{"1"});
       },
       [](const WebLoopback& net) { return net.server->host().counters().cutForRate; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::EnetRoomHostConfig config;
    config.limits.badPacketLimit = 4;
    WebLoopback net(config);
    ASSERT_TRUE(net.listener);
    HonestRoom room(net, assets);
    RawWebSocket raw(net.wsPort);
    ASSERT_TRUE(net.join(raw));
    ASSERT_TRUE(net.until([&] { return ff::Multiplayer::of(room.desktop).playerCount() == 3; }));
    auto& copy = *room.desktop.findByName("Probe")->get<NetProbe>();
    for (int i = 0; i < 100 && !raw.closed; ++i) {
      c.send(raw, i);
      net.tick();
      raw.pump();
    }
    ASSERT_TRUE(net.until([&] {
      raw.pump();
      return raw.closed;
    })) << "still connected";
    EXPECT_EQ(raw.closeCode, ff::webSocketCloseCode(ff::enet_link::CloseCode::Abuse));
    EXPECT_EQ(c.counted(net), 1);
    // Nothing of it reached the room: the probe was touched by no one.
    EXPECT_TRUE(copy.runs.empty());
    EXPECT_TRUE(room.mine->get<NetProbe>()->runs.empty());
    room.stillPlay(5);
    EXPECT_TRUE(net.until([&] { return net.listener->clientCount() == 1; }));
  }
}

TEST_F(WebSocketRooms, HandshakesAreBoundedInTimeNumberAndAddressAndAnotherVersionIsRefused) {
  ff::EnetRoomHostConfig config;
  config.limits.connectSeconds = 0.3;
  ff::WebSocketRoomHostConfig ws;
  ws.maxClientsPerAddress = 3;
  WebLoopback net(config, ws);
  ASSERT_TRUE(net.listener);
  HonestRoom room(net, assets);

  // A handshake that stops half-way, a connection that says nothing, and one that asks for a page.
  RawWebSocket slow(net.wsPort, "127.0.0.2"), mute(net.wsPort, "127.0.0.2"), page(net.wsPort, "127.0.0.2");
  slow.sendText(slow.upgradeRequest(ff::webSocketRoomPath()).substr(0, 40));
  page.sendText("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(net.until([&] {
    for (RawWebSocket* r : {&slow, &mute, &page}) r->pump();
    return slow.closed && mute.closed && page.closed;
  })) << "a handshake holds its place";
  EXPECT_FALSE(slow.upgraded || mute.upgraded || page.upgraded);
  EXPECT_EQ(net.listener->handshakeCount(), 0u);
  EXPECT_EQ(net.listener->stats().handshakesExpired, 2);

  // Upgraded, but no connect message in time.
  RawWebSocket silent(net.wsPort, "127.0.0.2");
  silent.sendText(silent.upgradeRequest(ff::webSocketRoomPath()));
  ASSERT_TRUE(net.until([&] {
    silent.pump();
    return silent.closed;
  }));
  EXPECT_TRUE(silent.upgraded);
  EXPECT_EQ(silent.closeCode, ff::webSocketCloseCode(ff::enet_link::CloseCode::Abuse));
  EXPECT_EQ(net.server->host().counters().cutForSilence, 1);

  // Another protocol version reaches the game as VersionRefused.
  eng::World& old = net.addWebWorld(assets.config(), "/flopfight/" + std::to_string(ff::PROTOCOL_VERSION - 1));
  ConnectionLog oldLog(ff::Multiplayer::of(old));
  ff::Multiplayer::of(old).connect("1");
  ASSERT_TRUE(net.until([&] { return !oldLog.lines.empty(); }));
  EXPECT_EQ(oldLog.lines, (std::vector<std::string>{"disconnected VersionRefused"}));
  EXPECT_EQ(net.listener->stats().refusedForVersion, 1);

  // One address holds its share and no more: the next is told it is full, and past twice the share the
  // connection is refused before any handshake. Another address is served all the while.
  std::vector<std::unique_ptr<RawWebSocket>> many;
  for (int i = 0; i < 3; ++i) {
    many.push_back(std::make_unique<RawWebSocket>(net.wsPort, "127.0.0.3"));
    ASSERT_TRUE(net.join(*many.back())) << i;
  }
  RawWebSocket full(net.wsPort, "127.0.0.3");
  full.sendText(full.upgradeRequest(ff::webSocketRoomPath()));
  ASSERT_TRUE(net.until([&] {
    full.pump();
    return full.closed;
  }));
  EXPECT_EQ(full.closeCode, ff::webSocketCloseCode(ff::enet_link::CloseCode::Full));
  std::vector<std::unique_ptr<RawWebSocket>> beyond;
  for (int i = 0; i < 4; ++i) beyond.push_back(std::make_unique<RawWebSocket>(net.wsPort, "127.0.0.3"));
  ASSERT_TRUE(net.until([&] {
    for (auto& b : beyond) b->pump();
    return std::count_if(beyond.begin(), beyond.end(), [](const auto& b) { return b->closed; }) == 1;
  }));
  EXPECT_EQ(net.listener->stats().refusedForAddress, 2);
  RawWebSocket other(net.wsPort, "127.0.0.4");
  EXPECT_TRUE(net.join(other));
  room.stillPlay(6, 6);
}

TEST_F(WebSocketRooms, TheClientLimitHoldsForBothListenersTogether) {
  ff::EnetRoomHostConfig config;
  config.maxClients = 2;
  ff::WebSocketRoomHostConfig ws;
  ws.maxClients = 2;
  WebLoopback net(config, ws);
  ASSERT_TRUE(net.listener);
  eng::World& desktop = net.addWorld(assets.config());
  eng::World& web = net.addWebWorld(assets.config());
  net.meet(desktop, web);
  eng::World& lateWeb = net.addWebWorld(assets.config());
  eng::World& lateDesktop = net.addWorld(assets.config());
  for (eng::World* late : {&lateWeb, &lateDesktop}) {
    SCOPED_TRACE(late == &lateWeb ? "over WebSocket" : "over ENet");
    ConnectionLog log(ff::Multiplayer::of(*late));
    ff::Multiplayer::of(*late).connect("1");
    ASSERT_TRUE(net.until([&] { return !log.lines.empty(); }));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"disconnected Kicked"}));
  }
  EXPECT_EQ(net.server->stats().refused, 1);
  EXPECT_EQ(net.listener->stats().refused, 1);
  EXPECT_EQ(ff::Multiplayer::of(desktop).playerCount(), 2);
}

TEST_F(WebSocketRooms, AClientThatTakesNothingIsCutOffOnceItsBacklogRunsOverWhileTheRoomGoesOn) {
  // The calls' sender may send as fast as it likes: the kernel's buffers take a good deal before the
  // listener's backlog grows.
  ff::EnetRoomHostConfig config;
  config.limits.maxPendingBytes = 4096;
  config.limits.messagesPerSecond = config.limits.burst = 1e6;
  config.limits.bytesPerSecond = config.limits.byteBurst = 1e9;
  config.limits.relayedBytesPerSecond = config.limits.relayedBurst = 1e9;
  WebLoopback net(config);
  ASSERT_TRUE(net.listener);
  HonestRoom room(net, assets);
  RawWebSocket stuck(net.wsPort, nullptr, 1024);
  ASSERT_TRUE(net.join(stuck));
  ASSERT_TRUE(net.until([&] { return ff::Multiplayer::of(room.desktop).playerCount() == 3; }));
  // From here on the stuck client reads nothing: what the server sends it fills the sockets, then waits.
  auto& view = *room.mine->get<ff::NetworkView>();
  int calls = 0;
  net.until([&] {
    if (!ff::Multiplayer::of(room.web).inRoom()) return true;
    for (int k = 0; k < 20; ++k) view.RPC("RPC_Set", std::int32_t{calls++});
    return net.server->host().counters().cutForBacklog == 1;
  });
  ASSERT_EQ(net.server->host().counters().cutForBacklog, 1) << "still queued for after " << calls << " calls";
  EXPECT_TRUE(net.until([&] { return ff::Multiplayer::of(room.desktop).playerCount() == 2; }));
  EXPECT_GT(net.server->host().counters().statesShed, 0) << "states were dropped for it before it fell behind on calls";
  EXPECT_EQ(net.listener->clientCount(), 1u);
  EXPECT_TRUE(net.until([&] {
    return room.desktop.findByName("Probe")->get<NetProbe>()->runs.size() == static_cast<std::size_t>(calls);
  })) << "the honest ones got every call";
}

// In a match (a level loaded), a browser's game that closes its WebSocket leaves at once; one whose
// connection breaks without a close frame has its place held for a rejoin, as a silent ENet one.
TEST_F(WebSocketRooms, ACloseFrameLeavesAtOnceAndABrokenConnectionIsHeldForARejoin) {
  for (const bool closeFrame : {true, false}) {
    SCOPED_TRACE(closeFrame ? "close frame" : "broken connection");
    WebLoopback net;
    ASSERT_TRUE(net.listener);
    RawWebSocket host(net.wsPort);
    host.sendText(host.upgradeRequest(ff::webSocketRoomPath()));
    ASSERT_TRUE(net.until([&] {
      host.pump();
      return host.upgraded;
    }));
    WebLoopback::sendRequest(host, ff::request::Connect{"1", {}});
    WebLoopback::sendRequest(host, ff::request::CreateRoom{{8, true, true, true}, "host", {}});
    WebLoopback::sendRequest(host, ff::request::LoadLevel{"MainGame"});
    auto guest = std::make_unique<RawWebSocket>(net.wsPort);
    ASSERT_TRUE(net.join(*guest));
    if (closeFrame) guest->sendFrame(8, {0x03, 0xE8});
    guest.reset();
    bool left = false, dropped = false;
    net.until([&] {
      host.pump();
      for (const auto& m : host.messages) {
        std::vector<ff::RoomDelivery> got;
        std::string error;
        if (!ff::decodeDeliveries(m, got, error)) continue;
        for (const auto& d : got) {
          left = left || std::holds_alternative<ff::delivery::ParticipantLeft>(d);
          dropped = dropped || std::holds_alternative<ff::delivery::ParticipantDropped>(d);
        }
      }
      return left || dropped;
    });
    EXPECT_EQ(left, closeFrame);
    EXPECT_EQ(dropped, !closeFrame);
  }
}

TEST_F(WebSocketRooms, ABrowserGameFindsNoServerOrSeesItGoAsADesktopGameDoes) {
  WebLoopback net;
  ASSERT_TRUE(net.listener);
  eng::World& desktop = net.addWorld(assets.config());
  eng::World& web = net.addWebWorld(assets.config());
  net.meet(desktop, web);
  ConnectionLog webLog(ff::Multiplayer::of(web));
  net.listener.reset();
  ASSERT_TRUE(net.until([&] { return !webLog.lines.empty(); }));
  EXPECT_EQ(webLog.lines, (std::vector<std::string>{"disconnected ConnectionLost"}));
  EXPECT_TRUE(net.until([&] { return ff::Multiplayer::of(desktop).playerCount() == 1; }));

  // Nobody listens there now.
  eng::World& late = net.addWebWorld(assets.config());
  ConnectionLog lateLog(ff::Multiplayer::of(late));
  ff::Multiplayer::of(late).connect("1");
  ASSERT_TRUE(net.until([&] { return !lateLog.lines.empty(); }));
  EXPECT_EQ(lateLog.lines, (std::vector<std::string>{"disconnected ServerUnreachable"}));
}

}  // namespace
}  // namespace fftest
