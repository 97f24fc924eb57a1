// What one address or a forger can take of a server over real ENet sockets: idle connections are let
// go at their connect deadline, one address holds only so many, a flood of forged connects (from many
// loopback addresses, never answering) neither fills the slots nor keeps an honest client out, and a
// room stuffed with the largest spawns still takes a joiner.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "net/loopback.h"
#include "net/net_probe.h"
#include "net/wire_bytes.h"

namespace fftest {
namespace {

/// Sockets on many loopback addresses that each send ENet connects and never answer what comes back,
/// as connects with forged sources look to the server.
class ConnectForger {
 public:
  explicit ConnectForger(std::uint16_t port) {
    ff::enet_link::ensureStarted();
    enet_address_set_host_ip(&server_, "127.0.0.1");
    server_.port = port;
  }
  ~ConnectForger() {
    for (ENetSocket s : sockets_) enet_socket_destroy(s);
  }
  /// `count` connects, each from an address of its own; the bytes sent.
  std::size_t send(int count) {
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
      const int n = next_++;
      ENetAddress from{};
      const std::string ip = "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
      enet_address_set_host_ip(&from, ip.c_str());
      ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
      EXPECT_NE(s, ENET_SOCKET_NULL);
      EXPECT_EQ(enet_socket_bind(s, &from), 0) << ip;
      sockets_.push_back(s);
      bytes += sendConnect(s, static_cast<enet_uint32>(0x5eed0000u + n));
    }
    return bytes;
  }

 private:
  std::size_t sendConnect(ENetSocket s, enet_uint32 connectId) {
    struct {
      ENetProtocolHeader header;
      ENetProtocolConnect connect;
    } __attribute__((packed)) datagram{};
    datagram.header.peerID = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(ENET_PROTOCOL_MAXIMUM_PEER_ID) |
                                                 static_cast<enet_uint16>(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
    datagram.header.sentTime = ENET_HOST_TO_NET_16(1);
    ENetProtocolConnect& c = datagram.connect;
    c.header.command = static_cast<enet_uint8>(ENET_PROTOCOL_COMMAND_CONNECT) |
                       static_cast<enet_uint8>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE);
    c.header.channelID = 0xFF;
    c.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    c.outgoingPeerID = ENET_HOST_TO_NET_16(0);
    c.incomingSessionID = 0xFF;
    c.outgoingSessionID = 0xFF;
    c.mtu = ENET_HOST_TO_NET_32(1400);
    c.windowSize = ENET_HOST_TO_NET_32(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
    c.channelCount = ENET_HOST_TO_NET_32(ff::enet_link::CHANNELS);
    c.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    c.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    c.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    c.connectID = connectId;
    c.data = ENET_HOST_TO_NET_32(ff::enet_link::PROTOCOL_VERSION);
    ENetBuffer buffer{};
    buffer.data = &datagram;
    buffer.dataLength = sizeof datagram;
    EXPECT_EQ(enet_socket_send(s, &server_, &buffer, 1), static_cast<int>(sizeof datagram));
    return sizeof datagram;
  }

  ENetAddress server_{};
  std::vector<ENetSocket> sockets_;
  int next_ = 0;
};

/// Whether `client` gets its connection up and the server's answer to its connect message.
bool greeted(RawClient& client) {
  if (!client.until([&] { return client.connected; })) return false;
  client.send(ff::request::Connect{"1"});
  return client.until(
      [&] { return !client.got.empty() && std::holds_alternative<ff::delivery::Connected>(client.got.front()); });
}

TEST(EnetSlots, ConnectionsThatNeverSendTheirConnectMessageAreLetGoAndAnHonestClientThenGetsIn) {
  ff::EnetRoomHostConfig config;
  config.maxClients = 8;
  config.maxClientsPerAddress = 0;
  config.limits.connectSeconds = 0.2;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  // As many idle connections as the server holds: each answers ENet but says nothing.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<RawClient>(net));
  auto pumpAll = [&] {
    for (auto& c : idle) c->pump();
  };
  ASSERT_TRUE(waitFor([&] { return net.server->stats().connects == 8; }, [&] { net.tick(), pumpAll(); }));
  ASSERT_TRUE(waitFor([&] { return net.server->clientCount() == 0; }, [&] { net.tick(), pumpAll(); }));
  EXPECT_EQ(net.server->stats().cutForSilence, 8);
  for (auto& c : idle) {
    ASSERT_TRUE(c->until([&] { return c->closed; }));
    EXPECT_EQ(c->closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Abuse));
  }
  RawClient honest(net);
  EXPECT_TRUE(greeted(honest));
  EXPECT_EQ(net.server->stats().refused, 0);
}

TEST(EnetSlots, OneAddressHoldsOnlySoManyConnectionsWhileAnotherAddressStillGetsIn) {
  ff::EnetRoomHostConfig config;
  config.maxClientsPerAddress = 3;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  std::vector<std::unique_ptr<RawClient>> same;
  for (int i = 0; i < 4; ++i) same.push_back(std::make_unique<RawClient>(net));
  auto pumpAll = [&] {
    for (auto& c : same) c->pump();
  };
  ASSERT_TRUE(waitFor([&] { return net.server->stats().refusedForAddress == 1; }, [&] { net.tick(), pumpAll(); }));
  ASSERT_TRUE(waitFor([&] { return same.back()->closed; }, [&] { net.tick(), pumpAll(); }));
  EXPECT_EQ(same.back()->closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Full));
  EXPECT_EQ(net.server->clientCount(), 3u);

  RawClient other(net, ff::enet_link::PROTOCOL_VERSION, "127.0.0.2");
  EXPECT_TRUE(greeted(other)) << "another address is served";
  // A place given back is free again for the address.
  same.front()->disconnect();
  same.back() = std::make_unique<RawClient>(net);
  ASSERT_TRUE(waitFor([&] { return net.server->clientCount() == 3; }, [&] { net.tick(), pumpAll(); }));
  ASSERT_TRUE(same.back()->until([&] { return same.back()->connected; }));
  EXPECT_EQ(net.server->stats().refusedForAddress, 1);
}

TEST(EnetSlots, AFloodOfForgedConnectsHoldsBoundedSlotsAndAnHonestClientConnectsThroughIt) {
  Loopback net;
  ASSERT_TRUE(net.server);
  ConnectForger forger(net.port);
  // Rounds of the flood before and after the honest connect, each handled by the server.
  std::size_t bytes = forger.send(300);
  for (int i = 0; i < 20; ++i) net.tick();
  EXPECT_GT(bytes, 12'000u);
  EXPECT_EQ(net.server->halfOpenCount(), ff::MAX_HALF_OPEN) << "the flood holds its own slots, never more";
  EXPECT_EQ(net.server->stats().halfOpenPushedOut, 300 - static_cast<std::int64_t>(ff::MAX_HALF_OPEN));

  RawClient honest(net);
  net.tick();
  bytes += forger.send(200);
  EXPECT_TRUE(greeted(honest)) << "kept out by the flood";
  EXPECT_EQ(net.server->stats().halfOpenExpired, 0) << "in before any half-open one was let go";
  EXPECT_LE(net.server->halfOpenCount(), ff::MAX_HALF_OPEN);
  EXPECT_EQ(net.server->stats().connects, 1);
  EXPECT_EQ(net.server->clientCount(), 1u);
}

TEST(EnetStuffedRoom, ARoomStuffedWithTheLargestSpawnsStillTakesAJoinerWhoSeesOnlyWhatItKept) {
  NetAssets assets;
  // Spawn and byte budgets that let the whole count through at once: the stuffer that waits for them.
  ff::EnetRoomHostConfig config;
  config.limits.spawnBurst = 1000;
  config.limits.byteBurst = config.limits.relayedBurst = 4.0 * 1024 * 1024;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  RawClient stuffer(net);
  ASSERT_TRUE(greeted(stuffer));
  stuffer.send(ff::request::CreateRoom{{8, true, true, true}, "s", {}});
  ASSERT_TRUE(stuffer.until([&] { return net.server->host().rooms().roomCount() == 1; }));
  // Its whole count of spawns, each as large as a message may be.
  ff::request::Spawn big{"Net/Probe", {}, {}, ff::VIEW_IDS_PER_ACTOR + 1, 2};
  big.data.assign(ff::MAX_ARGS, ff::RpcArg(std::string(ff::MAX_STRING_ARG_BYTES - 8, 'x')));
  // As long as a request the others can still be sent, and no longer.
  while (wireBytes(big).size() > ff::MAX_RELAYED_REQUEST_BYTES) {
    std::string& last = std::get<std::string>(big.data.back());
    last.resize(last.size() -
                std::min<std::size_t>(last.size(), wireBytes(big).size() - ff::MAX_RELAYED_REQUEST_BYTES));
  }
  const auto& dropped = net.server->host().rooms().dropped();
  const auto& counters = net.server->host().counters();
  for (int k = 0; k < static_cast<int>(ff::MAX_SPAWNS_PER_PARTICIPANT); ++k) {
    big.firstViewId = ff::VIEW_IDS_PER_ACTOR + 1 + 2 * k;
    stuffer.send(big);
  }
  ASSERT_TRUE(stuffer.until([&] {
    return dropped.malformed == static_cast<std::int64_t>(ff::MAX_SPAWNS_PER_PARTICIPANT);
  })) << "every large spawn refused for its bytes";
  EXPECT_EQ(counters.spawnsOverBudget, 0);

  eng::World& w = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(w);
  mp.connect("1");
  ASSERT_TRUE(net.until([&] { return mp.isConnected(); }));
  mp.joinRandomRoom();
  ASSERT_TRUE(net.until([&] { return mp.inRoom() && mp.playerCount() == 2; }));
  for (int i = 0; i < 20; ++i) net.tick(), stuffer.pump();
  EXPECT_TRUE(mp.inRoom()) << "the joiner was cut for what the room kept";
  EXPECT_EQ(net.server->host().counters().cutForBacklog, 0);
  EXPECT_EQ(w.findAll<NetProbe>().size(), 0u);
  EXPECT_FALSE(stuffer.closed);
}

}  // namespace
}  // namespace fftest
