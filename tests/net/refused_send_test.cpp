// What a request the transport refuses means for the game: nothing local believes the others got it. A
// refused call does not run here, a refused spawn is destroyed here, a refused destroy keeps the object,
// an own object gone here is ended at the service once the transport takes it, a refused level load
// leaves the room where it is, and a refused join or create fails as the service would fail it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/scenes.h"
#include "net/net_probe.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

/// A real transport to the room service that refuses every request while `refusing` is set, as one does
/// whose connection is going.
class RefusingTransport final : public ff::RoomTransport {
 public:
  RefusingTransport(std::unique_ptr<ff::RoomTransport> inner, const bool& refusing)
      : inner_(std::move(inner)), refusing_(refusing) {}
  bool send(ff::RoomRequest request) override { return !refusing_ && inner_->send(std::move(request)); }
  void receive(std::vector<ff::RoomDelivery>& out) override { inner_->receive(out); }

 private:
  std::unique_ptr<ff::RoomTransport> inner_;
  const bool& refusing_;
};

class RefusedSends : public ::testing::Test {
 public:
  RefusedSends() : room(2, {}, assets.config()) {
    room.mp(0).useTransport(std::make_unique<RefusingTransport>(room.service.open(), refusing));
  }
  eng::Entity* probe(int i) { return room.world(i).findByName("Probe"); }
  /// Participant 0's probe, spawned and arrived at participant 1.
  eng::Entity* spawnProbe() {
    eng::Entity* mine = room.mp(0).instantiate("Net/Probe", {});
    EXPECT_NE(mine, nullptr);
    EXPECT_TRUE(room.stepUntil([&] { return probe(1) != nullptr; }));
    return mine;
  }

  NetAssets assets;
  bool refusing = false;
  Room room;
};

TEST_F(RefusedSends, NoObjectOrCallIsLeftHereThatTheOthersNeverGot) {
  struct Case {
    const char* name;
    /// Done on participant 0 while its transport refuses; whether its probe should then be there, here
    /// and at participant 1.
    std::function<void(RefusedSends&)> refused;
    bool probeHere, probeThere;
    /// What the log says of it, if anything.
    const char* line;
  };
  const Case cases[] = {
      {"a spawn", [](RefusedSends& t) { EXPECT_EQ(t.room.mp(0).instantiate("Net/Probe", {}), nullptr); }, false,
       false, "Net/Probe not spawned: the room could not be told"},
      {"a destroy",
       [](RefusedSends& t) {
         t.refusing = false;
         eng::Entity* mine = t.spawnProbe();
         t.refusing = true;
         t.room.mp(0).destroy(*mine);
       },
       true, true, "not destroyed: the room could not be told"},
      {"the end at the service of an own object destroyed here",
       [](RefusedSends& t) {
         t.refusing = false;
         eng::Entity* mine = t.spawnProbe();
         t.refusing = true;
         t.room.world(0).destroy(*mine);
       },
       false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    room.joinAll();
    eng::log::Capture log;
    refusing = true;
    c.refused(*this);
    room.step(0.3f);
    EXPECT_EQ(probe(0) != nullptr, c.probeHere);
    EXPECT_EQ(probe(1) != nullptr, c.probeThere);
    if (c.line) EXPECT_TRUE(log.contains(c.line));

    // Taken again, the same request goes through (the end of the gone one at the next frame's end) and
    // both ends agree.
    refusing = false;
    if (eng::Entity* mine = probe(0))
      room.mp(0).destroy(*mine);
    else if (probe(1) == nullptr)
      spawnProbe();
    room.step(0.3f);
    EXPECT_EQ(probe(0) != nullptr, probe(1) != nullptr) << "the two games disagree";
    room.mp(0).leaveRoom();
    room.mp(1).leaveRoom();
    room.step(0.3f);
  }
}

TEST_F(RefusedSends, ARefusedCallRunsNowhereAndTheNextRunsEverywhere) {
  room.joinAll();
  eng::Entity* mine = spawnProbe();
  ASSERT_NE(mine, nullptr);
  eng::log::Capture log;
  refusing = true;
  mine->get<ff::NetworkView>()->RPC("RPC_Set", std::int32_t{1});
  EXPECT_TRUE(log.contains("multiplayer: RPC_Set not run: the room could not be told"));
  refusing = false;
  mine->get<ff::NetworkView>()->RPC("RPC_Set", std::int32_t{2});
  room.step(0.3f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(probe(i)->get<NetProbe>()->runs, std::vector<std::string>{"Set:2"}) << i;
}

TEST_F(RefusedSends, ARefusedLevelLoadLeavesTheRoomWhereItIs) {
  room.mp(0).automaticallySyncScene = room.mp(1).automaticallySyncScene = true;
  room.joinAll();
  eng::log::Capture log;
  refusing = true;
  room.mp(0).loadLevel("Arena");
  room.step(0.5f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(room.world(i).scenes().activeScene().name, "") << i;
  EXPECT_TRUE(log.contains("multiplayer: Arena not loaded: the room could not be told"));
  refusing = false;
  room.mp(0).loadLevel("Arena");
  room.step(0.5f);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(room.world(i).scenes().activeScene().name, "Arena") << i;
}

TEST_F(RefusedSends, ARefusedJoinOrCreateFailsAsTheServiceWouldSoThatMatchmakingGoesOn) {
  room.mp(0).connect("1");
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).isConnected(); }));
  std::vector<std::string> failed;
  room.mp(0).joinRandomFailed.addListener(
      [&](std::int16_t code, const std::string&) { failed.push_back("join " + std::to_string(code)); });
  room.mp(0).createRoomFailed.addListener(
      [&](std::int16_t code, const std::string&) { failed.push_back("create " + std::to_string(code)); });
  refusing = true;
  room.mp(0).joinRandomRoom();
  room.mp(0).createRoom({8, true, true, true});
  room.step(0.1f);
  const auto notConnected = std::to_string(static_cast<int>(ff::RoomError::NotConnected));
  EXPECT_EQ(failed, (std::vector<std::string>{"join " + notConnected, "create " + notConnected}));
  EXPECT_FALSE(room.mp(0).inRoom());
  refusing = false;
  room.mp(0).createRoom({8, true, true, true});
  EXPECT_TRUE(room.stepUntil([&] { return room.mp(0).inRoom(); }));
}

}  // namespace
}  // namespace fftest
