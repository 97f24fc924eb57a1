// The multiplayer front end with no room service behind it: never connected, never in a room, a connect
// answered by "unreachable" at the next frame, networked spawns refused with one line, calls dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"

namespace fftest {
namespace {

// Counts how often its handler really ran, so a call dropped offline shows up as a count still at
// zero.
class Counter : public eng::Component {
 public:
  int runs = 0;
  void RPC_Count() { ++runs; }
};

// Runs during static initialisation, before a test body starts. RpcFrom::Anyone keeps the sender
// rule out of the drop test: its view belongs to participant 1, so an owner-only handler could
// have been refused for its owner instead of for the absent room.
const eng::ComponentRegistration<Counter> counterRegistration("TestOfflineCounter", [](auto& type) {
  type.rpc("RPC_Count", &Counter::RPC_Count, eng::RpcFrom::Anyone);
});

class PlatformOffline : public ::testing::Test {
 protected:
  PlatformOffline() { eng::log::setConsoleLevel(eng::log::Level::Error); }
  // Puts back the fixed level Info, not whatever level was set before the test.
  ~PlatformOffline() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
  eng::World world;
  // Must stay below world, since members are built in declaration order and this one is looked up
  // in it.
  ff::Multiplayer& mp = ff::Multiplayer::of(world);
};

TEST_F(PlatformOffline, AConnectIsAnsweredUnreachableAtTheNextFrameAndNothingElseHappens) {
  std::vector<std::string> events;
  // The three listeners share one list, so a stray success event would show up beside the expected
  // failure.
  mp.connectedToMaster.addListener([&] { events.push_back("connected"); });
  mp.joinedRoom.addListener([&] { events.push_back("joined"); });
  mp.disconnected.addListener([&](ff::DisconnectCause cause) {
    events.push_back(std::string("disconnected ") + ff::disconnectCauseName(cause));
  });

  mp.connect("1");
  EXPECT_TRUE(events.empty());
  world.frame(0.02f);
  EXPECT_EQ(events, (std::vector<std::string>{"disconnected ServerUnreachable"}));
  // A second frame shows that the answer comes once and is not repeated.
  world.frame(0.02f);
  EXPECT_EQ(events.size(), 1u);

  // None of these requests may queue an event of its own, so the count stays at the one
  // disconnect.
  mp.joinRandomRoom();
  mp.createRoom({});
  mp.leaveRoom();
  world.frame(0.02f);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_FALSE(mp.isConnected());
  EXPECT_FALSE(mp.inRoom());
  EXPECT_EQ(mp.room(), nullptr);
  EXPECT_EQ(mp.playerCount(), 0);
  EXPECT_FALSE(mp.isMasterClient());
  EXPECT_EQ(mp.localActor(), 0);
  EXPECT_TRUE(mp.participants().empty());
  // Progress rests at 1 when no level is loading, so waiting for 1 also ends at once offline.
  EXPECT_EQ(mp.levelLoadingProgress(), 1.0f);
}

TEST_F(PlatformOffline, ANetworkedSpawnIsRefusedWithOneLine) {
  eng::log::Capture log;
  EXPECT_EQ(mp.instantiate("Quellforms/PlayerManager", {0.0f, 0.0f}), nullptr);
  EXPECT_EQ(log.lineCount(), 1u);
  EXPECT_TRUE(log.contains("Quellforms/PlayerManager"));
}

TEST_F(PlatformOffline, CallsAreDroppedUnrunAndADestroyOnlyRemovesTheLocalObject) {
  eng::Entity& thing = world.create("Thing");
  auto& view = thing.add<ff::NetworkView>();
  view.viewID = 1001;
  view.owner = 1;
  auto& counter = thing.add<Counter>();
  EXPECT_FALSE(view.IsMine());
  view.RPC("RPC_Count");
  EXPECT_EQ(counter.runs, 0);
  // The counters cover refused calls only; a call dropped for want of a room adds to neither.
  EXPECT_EQ(mp.dropped().notOwner + mp.dropped().malformed, 0);

  // The Ref turns false once its entity is gone, where the plain reference would dangle. The check
  // comes after a frame, so the removal need not happen inside destroy().
  eng::Ref<eng::Entity> ref(&thing);
  mp.destroy(thing);
  world.frame(0.02f);
  EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace fftest
