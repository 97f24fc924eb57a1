// Scene synchronisation: the host's level load is followed by everyone with sync on, a later joiner loads
// the room's level before the room's objects are built there, and a participant that followed the host
// does not load the same level again on its own.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/scenes.h"
#include "net/net_probe.h"
#include "platform/multiplayer.h"
#include "support/room.h"

namespace fftest {
namespace {

class NetSceneSync : public ::testing::Test {
 protected:
  NetSceneSync() : room(3, {0.05, 0.0, 1}, assets.config()) {}
  std::string scene(int i) { return room.world(i).scenes().activeScene().name; }

  NetAssets assets;
  Room room;
};

TEST_F(NetSceneSync, TheHostsLoadIsFollowedByEveryoneWithSyncOn) {
  room.mp(0).automaticallySyncScene = true;
  room.mp(1).automaticallySyncScene = true;
  room.joinAll();
  room.mp(0).loadLevel("Arena");
  EXPECT_LT(room.mp(0).levelLoadingProgress(), 1.0f);
  room.step(0.5f);
  EXPECT_EQ(scene(0), "Arena");
  EXPECT_EQ(scene(1), "Arena");
  EXPECT_EQ(scene(2), "");  // sync off
  EXPECT_EQ(room.mp(0).levelLoadingProgress(), 1.0f);
  EXPECT_EQ(room.mp(1).room()->level, "Arena");

  // A participant that is not the host loads alone.
  room.mp(1).loadLevel("Lobby");
  room.step(0.5f);
  EXPECT_EQ(scene(0), "Arena");
  EXPECT_EQ(scene(1), "Lobby");
}

TEST_F(NetSceneSync, ALaterJoinerLoadsTheRoomsLevelFirstAndKeepsTheObjectsBuiltThere) {
  for (int i = 0; i < room.size(); ++i) room.mp(i).automaticallySyncScene = true;
  room.mp(0).connect("1");
  room.mp(2).connect("1");
  room.step(0.2f);
  room.mp(0).createRoom({8, true, true, true});
  room.step(0.2f);
  room.mp(0).loadLevel("Arena");
  room.step(0.5f);
  ASSERT_EQ(scene(0), "Arena");
  ASSERT_NE(room.mp(0).instantiate("Net/Probe", {1.0f, 0.0f}), nullptr);

  room.mp(2).joinRandomRoom();
  room.step(0.5f);
  EXPECT_EQ(scene(2), "Arena");
  EXPECT_NE(room.world(2).findByName("ArenaFloor"), nullptr);
  ASSERT_NE(room.world(2).findByName("Probe"), nullptr);

  // Its own load of the level it followed the host to changes nothing.
  room.mp(2).loadLevel("Arena");
  room.step(0.5f);
  EXPECT_NE(room.world(2).findByName("Probe"), nullptr);
}

}  // namespace
}  // namespace fftest
