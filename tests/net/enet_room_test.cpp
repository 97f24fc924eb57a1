// Worlds and raw clients meeting through the room server over real ENet sockets on 127.0.0.1: the game's
// whole road (connect, create, join, spawn, call, stream), what the server refuses (forged messages,
// garbage, floods, a full server, another protocol version, a taken port), how a connection begins (a
// host name looked up first), how far apart the server's ticks start, and how it ends (no server, the
// server going away, a kick, a disconnect).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "net/loopback.h"
#include "net/net_probe.h"
#include "platform/network_view.h"

namespace fftest {
namespace {

class EnetRooms : public ::testing::Test {
 protected:
  /// `mp` connected, in a room of its own, with a probe it spawned there.
  eng::Entity* probeInOwnRoom(Loopback& net, ff::Multiplayer& mp) {
    mp.connect("1");
    EXPECT_TRUE(net.until([&] { return mp.isConnected(); }));
    mp.createRoom({8, true, true, true});
    EXPECT_TRUE(net.until([&] { return mp.inRoom(); }));
    eng::Entity* probe = mp.instantiate("Net/Probe", {});
    EXPECT_NE(probe, nullptr);
    return probe;
  }

  NetAssets assets;
};

TEST_F(EnetRooms, TwoWorldsMeetAndSpawnsCallsAndStreamsCrossTheServer) {
  Loopback net;
  ASSERT_TRUE(net.server);
  eng::World& host = net.addWorld(assets.config());
  eng::World& joiner = net.addWorld(assets.config());
  net.meet(host, joiner);
  EXPECT_TRUE(ff::Multiplayer::of(host).isMasterClient());
  EXPECT_EQ(ff::Multiplayer::of(joiner).localActor(), 2);
  EXPECT_EQ(net.server->clientCount(), 2u);

  eng::Entity* mine = ff::Multiplayer::of(joiner).instantiate("Net/Probe", {2.0f, 3.0f}, {std::int32_t{77}});
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(net.until([&] { return host.findByName("Probe") != nullptr; })) << "the spawn did not arrive";
  eng::Entity* copy = host.findByName("Probe");
  auto* copyView = copy->get<ff::NetworkView>();
  EXPECT_EQ(copyView->viewID, 2001);
  EXPECT_EQ(copyView->owner, 2);
  EXPECT_EQ(copyView->instantiationData, (ff::RpcArgs{std::int32_t{77}}));
  EXPECT_EQ(copy->transform().position().xy(), (eng::Vec2{2.0f, 3.0f}));

  mine->get<ff::NetworkView>()->RPC("RPC_Set", std::int32_t{7});
  auto& seen = *copy->get<NetProbe>();
  ASSERT_TRUE(net.until([&] { return !seen.runs.empty(); })) << "the call did not arrive";
  EXPECT_EQ(seen.runs, (std::vector<std::string>{"Set:7"}));

  auto& source = *mine->get<NetProbe>();
  source.level = 0.75f;
  source.count = 4;
  ASSERT_TRUE(net.until([&] { return seen.statesRead > 0 && seen.count == 4; })) << "no stream arrived";
  EXPECT_EQ(seen.level, 0.75f);
  // The states went through the server's room batches.
  EXPECT_GT(net.server->host().counters().streamBatches, 0);

  // The owner's destroy removes the copy.
  ff::Multiplayer::of(joiner).destroy(*mine);
  EXPECT_TRUE(net.until([&] { return host.findByName("Probe") == nullptr; }));
  EXPECT_EQ(net.server->host().rooms().dropped().notOwner, 0);
}

TEST_F(EnetRooms, ForgedStreamsDestroysAndOwnerOnlyCallsChangeNothingAndAreCounted) {
  Loopback net;
  ASSERT_TRUE(net.server);
  eng::World& owner = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(owner);
  eng::Entity* mine = probeInOwnRoom(net, mp);
  ASSERT_NE(mine, nullptr);
  const std::int32_t view = mine->get<ff::NetworkView>()->viewID;
  auto& probe = *mine->get<NetProbe>();
  probe.level = 0.5f;

  RawClient raw(net);
  ASSERT_EQ(raw.join(), 2);
  raw.send(ff::request::Stream{view, {9.0f, std::int32_t{9}}});
  raw.send(ff::request::Destroy{view});
  raw.send(ff::request::Call{view, "RPC_Set", {std::int32_t{9}}});
  // An open call after them: once it has run, the three before it have been through the server.
  raw.send(ff::request::Call{view, "RPC_Touch", {}});
  ASSERT_TRUE(raw.until([&] { return !probe.runs.empty() && net.server->host().rooms().dropped().notOwner == 3; }));
  EXPECT_EQ(probe.runs, (std::vector<std::string>{"Touch"}));
  EXPECT_EQ(probe.level, 0.5f);
  EXPECT_EQ(probe.statesRead, 0);
  EXPECT_NE(owner.findByName("Probe"), nullptr);
  EXPECT_EQ(mp.dropped().notOwner, 0) << "nothing forged reached the owner";
  EXPECT_FALSE(raw.closed) << "forging is refused, not punished";
}

TEST_F(EnetRooms, GarbageIsDroppedAndCountedAndRepeatedGarbageCutsThePeerOff) {
  ff::EnetRoomHostConfig config;
  config.limits.badPacketLimit = 4;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  RawClient raw(net);
  ASSERT_TRUE(raw.until([&] { return raw.connected; }));
  const std::vector<std::vector<std::uint8_t>> garbage = {{}, {0xEE}, {1, 0xFF, 0xFF, 0xFF, 0x7F}};
  for (const auto& g : garbage) raw.sendBytes(g);
  ASSERT_TRUE(raw.until([&] { return net.server->host().counters().badPackets == 3; }));
  // Below the limit it is still served.
  raw.send(ff::request::Connect{"1"});
  ASSERT_TRUE(raw.until([&] { return !raw.got.empty(); }));
  EXPECT_TRUE(std::holds_alternative<ff::delivery::Connected>(raw.got.front()));

  raw.sendBytes({0xEE, 0xEE});
  ASSERT_TRUE(raw.until([&] { return raw.closed; })) << "still connected after the limit";
  EXPECT_EQ(raw.closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Abuse));
  EXPECT_EQ(net.server->host().counters().cutForBadPackets, 1);
  EXPECT_TRUE(net.until([&] { return net.server->clientCount() == 0; }));
}

TEST_F(EnetRooms, RefusedConnectionsReachTheGameAsKickedOrVersionRefused) {
  // A world that floods the server, a world beyond the client limit, a client of another protocol version.
  ff::EnetRoomHostConfig config;
  config.maxClients = 2;
  config.limits.messagesPerSecond = 5;
  config.limits.burst = 10;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  eng::World& flooder = net.addWorld(assets.config());
  eng::World& calm = net.addWorld(assets.config());
  net.meet(flooder, calm);
  ConnectionLog flooderLog(ff::Multiplayer::of(flooder)), calmLog(ff::Multiplayer::of(calm));
  for (int i = 0; i < 30; ++i) ff::Multiplayer::of(flooder).setNickname("n" + std::to_string(i));
  ASSERT_TRUE(net.until([&] { return !flooderLog.lines.empty(); }));
  EXPECT_EQ(flooderLog.lines, (std::vector<std::string>{"disconnected Kicked"}));
  EXPECT_EQ(net.server->host().counters().cutForRate, 1);
  ASSERT_TRUE(net.until([&] { return ff::Multiplayer::of(calm).playerCount() == 1; })) << "the flooder stays";
  // Its place is free once its connection has closed.
  ASSERT_TRUE(net.until([&] { return net.server->stats().disconnects == 1; }));

  eng::World& third = net.addWorld(assets.config());
  eng::World& fourth = net.addWorld(assets.config());
  ConnectionLog thirdLog(ff::Multiplayer::of(third)), fourthLog(ff::Multiplayer::of(fourth));
  ff::Multiplayer::of(third).connect("1");
  ASSERT_TRUE(net.until([&] { return !thirdLog.lines.empty(); }));
  ASSERT_TRUE(net.until([&] { return net.server->clientCount() == 2; }));
  ff::Multiplayer::of(fourth).connect("1");
  ASSERT_TRUE(net.until([&] { return !fourthLog.lines.empty(); }));
  EXPECT_EQ(thirdLog.lines, (std::vector<std::string>{"connected"}));
  EXPECT_EQ(fourthLog.lines, (std::vector<std::string>{"disconnected Kicked"}));
  EXPECT_EQ(net.server->stats().refused, 1);
  EXPECT_TRUE(calmLog.lines.empty());

  RawClient old(net, ff::enet_link::PROTOCOL_VERSION + 1);
  ASSERT_TRUE(old.until([&] { return old.closed; }));
  EXPECT_EQ(old.closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Version));
}

TEST(EnetRoomServer, OpeningIsRefusedWithAReasonForATakenPortOrAClientLimitOutOfRange) {
  ff::EnetRoomHostConfig first;
  first.bindHost = "127.0.0.1";
  std::string error;
  auto taken = ff::EnetRoomHost::open(first, error);
  ASSERT_TRUE(taken) << error;
  struct Case {
    const char* name;
    std::string bindHost;
    std::uint16_t port;
    std::size_t maxClients;
    std::string says;
  };
  const Case cases[] = {
      {"a port in use", "127.0.0.1", taken->port(), 8, "cannot listen on UDP port " + std::to_string(taken->port())},
      {"no clients", "127.0.0.1", 0, 0, "client limit 0 is not within 1 to 4000"},
      {"one past the most", "127.0.0.1", 0, ff::EnetRoomHost::MAX_CLIENTS + 1, "is not within 1 to 4000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::EnetRoomHostConfig config;
    config.bindHost = c.bindHost;
    config.port = c.port;
    config.maxClients = c.maxClients;
    error.clear();
    EXPECT_EQ(ff::EnetRoomHost::open(config, error), nullptr);
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The most is taken.
  ff::EnetRoomHostConfig most;
  most.bindHost = "127.0.0.1";
  most.maxClients = ff::EnetRoomHost::MAX_CLIENTS;
  EXPECT_TRUE(ff::EnetRoomHost::open(most, error)) << error;
}

TEST(EnetRoomServer, TicksStartNoCloserThanTheTickGapWhichIsCutToItsMost) {
  struct Case {
    const char* name;
    double gap;
    /// The gap the ticks keep.
    double kept;
  };
  const Case cases[] = {
      {"a gap of its own", 0.004, 0.004},
      {"none", 0.0, 0.0},
      {"beyond the most", 5.0, ff::MAX_TICK_GAP_SECONDS},
      {"not a number", std::nan(""), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::EnetRoomHostConfig config;
    config.bindHost = "127.0.0.1";
    config.minTickSeconds = c.gap;
    std::string error;
    auto server = ff::EnetRoomHost::open(config, error);
    ASSERT_TRUE(server) << error;
    constexpr int TICKS = 6;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < TICKS; ++i) server->service(0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first tick waits for none before it; a slow machine only makes the ticks further apart.
    EXPECT_GE(took, (TICKS - 1) * c.kept * 0.999);
    // An uncut gap of 5 s would take 25.
    EXPECT_LT(took, 5.0);
  }
}

TEST_F(EnetRooms, AServerThatIsNotThereIsUnreachable) {
  Loopback net({}, false);
  net.port = freePort();
  ASSERT_NE(net.port, 0);
  net.client.connectTimeout = 1.0;
  eng::World& w = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(w);
  ConnectionLog log(mp);
  mp.connect("1");
  ASSERT_TRUE(net.until([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"disconnected ServerUnreachable"}));
  EXPECT_FALSE(mp.isConnected());

  // A later connect tries again, and meets the server that is there by then.
  ff::EnetRoomHostConfig config;
  config.bindHost = "127.0.0.1";
  config.port = net.port;
  std::string error;
  net.server = ff::EnetRoomHost::open(config, error);
  ASSERT_TRUE(net.server) << error;
  mp.connect("1");
  ASSERT_TRUE(net.until([&] { return log.lines.size() == 2; }));
  EXPECT_EQ(log.lines.back(), "connected");
}

TEST_F(EnetRooms, AHostNameIsLookedUpAsideAndTheConnectionFollows) {
  Loopback net;
  ASSERT_TRUE(net.server);
  eng::World& w = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(w);
  mp.useTransport(std::make_unique<ff::EnetRoomTransport>(ff::ServerAddress{"localhost", net.port}));
  ConnectionLog log(mp);
  mp.connect("1");
  ASSERT_TRUE(net.until([&] { return !log.lines.empty(); }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"connected"}));
  mp.createRoom({8, true, true, true});
  EXPECT_TRUE(net.until([&] { return mp.inRoom(); }));
}

TEST_F(EnetRooms, TheServerGoingAwayIsALostConnectionForEveryoneInTheRoom) {
  Loopback net;
  ASSERT_TRUE(net.server);
  eng::World& a = net.addWorld(assets.config());
  eng::World& b = net.addWorld(assets.config());
  net.meet(a, b);
  ConnectionLog logA(ff::Multiplayer::of(a)), logB(ff::Multiplayer::of(b));
  net.server.reset();
  ASSERT_TRUE(net.until([&] { return !logA.lines.empty() && !logB.lines.empty(); }));
  EXPECT_EQ(logA.lines, (std::vector<std::string>{"disconnected ConnectionLost"}));
  EXPECT_EQ(logB.lines, (std::vector<std::string>{"disconnected ConnectionLost"}));
  EXPECT_FALSE(ff::Multiplayer::of(a).inRoom());
}

TEST_F(EnetRooms, ADisconnectFreesTheServersPlaceAndALaterConnectStartsAfresh) {
  ff::EnetRoomHostConfig config;
  config.maxClients = 1;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  eng::World& w = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(w);
  ConnectionLog log(mp);
  // Twice round, on a server with one place: a link kept open after the first disconnect would leave
  // the second connect refused as full.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    mp.connect("1");
    ASSERT_TRUE(net.until([&] { return mp.isConnected(); }));
    mp.createRoom({8, true, true, true});
    ASSERT_TRUE(net.until([&] { return mp.inRoom(); }));
    mp.disconnect();
    ASSERT_TRUE(net.until([&] { return !mp.isConnected() && net.server->clientCount() == 0; }));
    EXPECT_EQ(net.server->host().rooms().roomCount(), 0u);
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"connected", "disconnected ClientDisconnect", "connected",
                                                 "disconnected ClientDisconnect"}));
  EXPECT_EQ(net.server->stats().refused, 0);
}

TEST_F(EnetRooms, AClientThatTakesNothingIsCutOffOnceItsBacklogRunsOverWhileTheRoomGoesOn) {
  ff::EnetRoomHostConfig config;
  config.limits.maxPendingBytes = 4096;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  eng::World& owner = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(owner);
  eng::Entity* mine = probeInOwnRoom(net, mp);
  ASSERT_NE(mine, nullptr);

  RawClient stuck(net);
  ASSERT_EQ(stuck.join(), 2);
  ASSERT_TRUE(net.until([&] { return mp.playerCount() == 2; }));
  // From here on the stuck client neither reads nor acknowledges: what the server sends it piles up.
  auto& view = *mine->get<ff::NetworkView>();
  int calls = 0;
  net.until([&] {
    // Out of the room (cut off itself) its view is gone: stop, and fail below.
    if (!mp.inRoom()) return true;
    view.RPC("RPC_Set", std::int32_t{calls++});
    return net.server->host().counters().cutForBacklog == 1;
  });
  ASSERT_EQ(net.server->host().counters().cutForBacklog, 1) << "still queued for after " << calls << " calls";
  EXPECT_TRUE(net.until([&] { return mp.playerCount() == 1; })) << "the others see it leave";
  EXPECT_EQ(net.server->clientCount(), 1u);
  EXPECT_TRUE(mp.isConnected());
}

TEST_F(EnetRooms, AFloodCutsTheFlooderAndNeverTheSlowReceiverItWouldBuryWhileTheRoomGoesOn) {
  // A member that takes nothing (its link stands still) in a room with an honest world and a flooder.
  // Whatever the flooder sends, it is the one cut off, and what it piled up for the others stays far
  // below the backlog that would cut them.
  ff::PlayerProperties fullProperties;
  for (int k = 0; k < static_cast<int>(ff::MAX_PROPERTIES); ++k)
    fullProperties["k" + std::string(ff::MAX_PROPERTY_KEY_BYTES - 3, 'x') + std::to_string(10 + k)] = 200;
  struct Case {
    const char* name;
    std::function<ff::RoomRequest(std::int32_t view, int i)> message;
  };
  const Case cases[] = {
      {"properties at full size", [&](std::int32_t, int i) -> ff::RoomRequest {
         return ff::request::SetProperties{fullProperties, i % 2 == 0};
       }},
      {"calls with arguments no handler takes",
       [](std::int32_t view, int) -> ff::RoomRequest {
         return ff::request::Call{view, "RPC_Touch", ff::RpcArgs(60, std::string(250, 'x'))};
       }},
      {"calls as fast as it can", [](std::int32_t view, int) -> ff::RoomRequest {
         return ff::request::Call{view, "RPC_Touch", {}};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A backlog a flood within the message rate alone would pass: a thousand full property sets.
    ff::EnetRoomHostConfig config;
    config.limits.maxPendingBytes = 128 * 1024;
    Loopback net(config);
    ASSERT_TRUE(net.server);
    eng::World& owner = net.addWorld(assets.config());
    auto& mp = ff::Multiplayer::of(owner);
    eng::Entity* mine = probeInOwnRoom(net, mp);
    ASSERT_NE(mine, nullptr);
    const std::int32_t view = mine->get<ff::NetworkView>()->viewID;
    RawClient slow(net), flooder(net);
    ASSERT_EQ(slow.join(), 2);
    ASSERT_EQ(flooder.join(), 3);
    ASSERT_TRUE(net.until([&] { return mp.playerCount() == 3; }));

    // The slow member's link is not serviced from here on: all the server sends it waits.
    for (int i = 0; i < 3000 && !flooder.closed; ++i) {
      flooder.send(c.message(view, i));
      if (i % 50 == 0) flooder.pump(), net.tick();
    }
    ASSERT_TRUE(flooder.until([&] { return flooder.closed; })) << "the flooder goes on";
    EXPECT_EQ(flooder.closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Abuse));
    EXPECT_TRUE(net.until([&] { return mp.playerCount() == 2; })) << "the others see the flooder leave";
    EXPECT_EQ(net.server->host().counters().cutForBacklog, 0) << "a receiver was cut for the flood";
    EXPECT_EQ(net.server->clientCount(), 2u);
    EXPECT_TRUE(mp.inRoom());
    // The slow member catches up and is still in the room.
    ASSERT_TRUE(slow.until([&] {
      for (const auto& d : slow.got)
        if (const auto* left = std::get_if<ff::delivery::ParticipantLeft>(&d); left && left->actor == 3) return true;
      return false;
    }));
    EXPECT_FALSE(slow.closed);
  }
}

TEST_F(EnetRooms, AFlooderWithinItsBudgetsIsCutAndTheSlowReceiverItBuriesKeepsItsPlace) {
  // The receiver takes what reaches it, but at most ENet's smallest window each time it is pumped; the
  // flooder sends three times that between pumps, within every send budget (raised here so that only
  // what waits for the receiver decides), until the receiver's backlog runs over.
  ff::EnetRoomHostConfig config;
  config.limits.maxPendingBytes = 64 * 1024;
  config.limits.bytesPerSecond = config.limits.relayedBytesPerSecond = 1e9;
  config.limits.byteBurst = config.limits.relayedBurst = 1e9;
  config.limits.messagesPerSecond = config.limits.burst = 1e6;
  Loopback net(config);
  ASSERT_TRUE(net.server);
  eng::World& owner = net.addWorld(assets.config());
  auto& mp = ff::Multiplayer::of(owner);
  ASSERT_NE(probeInOwnRoom(net, mp), nullptr);
  RawClient slow(net, ff::enet_link::PROTOCOL_VERSION, nullptr, true), flooder(net);
  ASSERT_EQ(slow.join(), 2);
  ASSERT_EQ(flooder.join(), 3);
  ASSERT_TRUE(net.until([&] { return mp.playerCount() == 3; }));

  const std::int32_t flooderView = 3 * ff::VIEW_IDS_PER_ACTOR + 1;
  int calls = 0;
  for (int step = 0; step < 400 && !flooder.closed; ++step) {
    for (int k = 0; k < 40; ++k)
      flooder.send(ff::request::Call{flooderView, "RPC_Label", {std::string(250, 'f'), true}});
    calls += 40;
    flooder.pump();
    net.tick();
    slow.pump();
    net.tick();
  }
  ASSERT_TRUE(flooder.until([&] { return flooder.closed; })) << "the flooder goes on after " << calls << " calls";
  EXPECT_EQ(flooder.closeCode, static_cast<std::uint32_t>(ff::enet_link::CloseCode::Abuse));
  EXPECT_EQ(net.server->host().counters().cutForFlooding, 1);
  EXPECT_EQ(net.server->host().counters().cutForBacklog, 0) << "the slow receiver was cut";
  EXPECT_TRUE(net.until([&] { return mp.playerCount() == 2; })) << "the others see the flooder leave";
  // The slow receiver catches up at its own pace and is still in the room.
  ASSERT_TRUE(slow.until([&] {
    for (const auto& d : slow.got)
      if (const auto* left = std::get_if<ff::delivery::ParticipantLeft>(&d); left && left->actor == 3) return true;
    return false;
  }));
  EXPECT_FALSE(slow.closed);
  EXPECT_EQ(net.server->clientCount(), 2u);
  EXPECT_EQ(net.server->host().rooms().actorOf(1), 1);
  EXPECT_TRUE(mp.inRoom());
}

TEST_F(EnetRooms, AMessageTooLongForTheServerIsRefusedByTheClientToItsCallerWithALineAndCountedByTheServer) {
  Loopback net;
  ASSERT_TRUE(net.server);
  // The game's own client refuses it before it leaves, and goes on.
  {
    eng::log::Capture log;
    ff::EnetRoomTransport client({"127.0.0.1", net.port});
    client.send(ff::request::Connect{"1"});
    std::vector<ff::RoomDelivery> got;
    auto tick = [&] {
      net.tick();
      client.receive(got);
    };
    ASSERT_TRUE(waitFor([&] { return !got.empty(); }, tick));
    const ff::RoomRequest tooLong[] = {
        ff::request::Call{1001, "RPC_Set", ff::RpcArgs(64, std::string(ff::MAX_STRING_ARG_BYTES, 'x'))},
        ff::request::Spawn{"Net/Probe", {}, ff::RpcArgs(64, std::string(ff::MAX_STRING_ARG_BYTES, 'x')), 1001, 1},
    };
    for (const auto& r : tooLong) EXPECT_FALSE(client.send(r)) << "the caller is told";
    EXPECT_EQ(client.refused(), 2);
    EXPECT_TRUE(log.contains("multiplayer: Call not sent"));
    EXPECT_TRUE(log.contains("multiplayer: Spawn not sent"));
    got.clear();
    EXPECT_TRUE(client.send(ff::request::CreateRoom{{8, true, true, true}, "after", {}}));
    EXPECT_TRUE(waitFor(
        [&] {
          for (const auto& d : got)
            if (std::holds_alternative<ff::delivery::JoinedRoom>(d)) return true;
          return false;
        },
        tick))
        << "what follows is not held up";
  }
  // A client of its own making gets it to the server, which counts and drops it and answers what follows.
  RawClient raw(net);
  ASSERT_TRUE(raw.until([&] { return raw.connected; }));
  raw.sendBytes(std::vector<std::uint8_t>(ff::MAX_MESSAGE_BYTES + 4000, 7));
  raw.send(ff::request::Connect{"1"});
  ASSERT_TRUE(raw.until([&] { return !raw.got.empty(); })) << "the request after it is held up";
  EXPECT_TRUE(std::holds_alternative<ff::delivery::Connected>(raw.got.front()));
  EXPECT_EQ(net.server->host().counters().oversized, 1);
  EXPECT_FALSE(raw.closed);
}

TEST_F(EnetRooms, WhatAServerSendsThatDoesNotDecodeIsDroppedAndCounted) {
  // A stand-in server: a bare ENet host that answers the connect, then sends garbage and one good message.
  ff::enet_link::ensureStarted();
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* fake = enet_host_create(&address, 1, ff::enet_link::CHANNELS, 0, 0);
  ASSERT_NE(fake, nullptr);
  ENetAddress bound{};
  enet_socket_get_address(fake->socket, &bound);

  eng::log::setConsoleLevel(eng::log::Level::Error);
  ff::EnetRoomTransport client({"127.0.0.1", bound.port});
  client.send(ff::request::Connect{"1"});
  std::vector<ff::RoomDelivery> got;
  ENetPeer* peer = nullptr;
  auto tick = [&] {
    ENetEvent event;
    while (enet_host_service(fake, &event, 1) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) peer = event.peer;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
    client.receive(got);
  };
  ASSERT_TRUE(waitFor([&] { return peer != nullptr && client.isUp(); }, tick));
  std::string error;
  auto good = ff::encodeDelivery(ff::delivery::Connected{}, error);
  ASSERT_TRUE(good);
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{0xEE}, std::vector<std::uint8_t>{}, *good})
    enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
  enet_host_flush(fake);
  EXPECT_TRUE(waitFor([&] { return !got.empty(); }, tick));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ff::delivery::Connected>(got.front()));
  EXPECT_EQ(client.undecodable(), 2);
  enet_host_destroy(fake);
  eng::log::setConsoleLevel(eng::log::Level::Info);
}

}  // namespace
}  // namespace fftest
