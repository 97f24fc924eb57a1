// Online play with nothing configured: the first game to start the multi-player mode hosts a room server
// inside itself, a second game on the machine finds the port taken and joins that server, and the two
// play the shipped online match together: each holds both fighters.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/world.h"
#include "net/local_room_transport.h"
#include "net/loopback.h"
#include "platform/multiplayer.h"

namespace fftest {
namespace {

TEST(LocalRoomServer, TheFirstGameHostsTheSecondJoinsItAndBothPlayTheMatch) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  const std::uint16_t port = freePort();
  ASSERT_NE(port, 0);
  eng::World first, second;
  ff::LocalRoomTransport* transports[2] = {};
  for (auto [world, slot] : {std::pair{&first, 0}, std::pair{&second, 1}}) {
    auto transport = std::make_unique<ff::LocalRoomTransport>(port);
    transports[slot] = transport.get();
    ff::Multiplayer& mp = ff::Multiplayer::of(*world);
    mp.useTransport(std::move(transport));
    mp.automaticallySyncScene = true;
  }
  auto tick = [&] {
    first.frame(1.0f / 60.0f);
    second.frame(1.0f / 60.0f);
  };
  ff::Multiplayer& a = ff::Multiplayer::of(first);
  ff::Multiplayer& b = ff::Multiplayer::of(second);
  EXPECT_FALSE(transports[0]->hosting()) << "nothing is opened before the mode connects";

  a.connect("1");
  ASSERT_TRUE(waitFor([&] { return a.isConnected(); }, tick));
  EXPECT_TRUE(transports[0]->hosting());
  b.connect("1");
  ASSERT_TRUE(waitFor([&] { return b.isConnected(); }, tick));
  EXPECT_FALSE(transports[1]->hosting()) << "the port was taken: it joined the first game's server";

  a.createRoom({8, true, true, true});
  ASSERT_TRUE(waitFor([&] { return a.inRoom(); }, tick));
  a.loadLevel("MainGame");
  b.joinRandomRoom();
  ASSERT_TRUE(waitFor(
      [&] {
        return first.findAll<ff::PlayerController>().size() == 2 && second.findAll<ff::PlayerController>().size() == 2;
      },
      tick))
      << first.findAll<ff::PlayerController>().size() << " and " << second.findAll<ff::PlayerController>().size();
  EXPECT_EQ(second.scenes().activeScene().name, "MainGame");
  const ff::EnetRoomHost* host = transports[0]->host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->clientCount(), 2u);
  EXPECT_EQ(host->host().rooms().dropped().notOwner, 0);
  EXPECT_EQ(host->host().counters().badPackets, 0);
  eng::log::setConsoleLevel(eng::log::Level::Info);
}

}  // namespace
}  // namespace fftest
