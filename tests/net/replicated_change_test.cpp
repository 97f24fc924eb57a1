// The replicated-change pattern over the room service with the game's own hit points: the owner's change
// reaches every copy through its call, a copy's change stays local.

#include <gtest/gtest.h>

#include <string>

#include "combat/health.h"
#include "match/room_manager.h"
#include "support/fighters.h"
#include "support/room.h"

namespace fftest {
namespace {

class NetReplicatedChange : public ::testing::Test {
 protected:
  NetReplicatedChange() : room(2) {
    room.joinAll();
    room.everywhere([&](eng::World& w, int i) {
      w.create("Room").add<ff::RoomManager>();
      fighters[i] = buildFighter(w, "Fighter", {.health = true, .viewID = 1001, .owner = 1});
    });
  }
  Room room;
  Fighter fighters[2];
};

TEST_F(NetReplicatedChange, TheOwnersHitPointsReachEveryCopyAndACopysStayLocal) {
  fighters[0].health->SetHealth(90);
  EXPECT_EQ(fighters[0].health->health, 90);
  room.step(0.04f);
  EXPECT_EQ(fighters[1].health->health, 90);

  fighters[1].health->SetHealth(40);  // participant 2 does not own this fighter: applied there only
  room.step(0.04f);
  EXPECT_EQ(fighters[1].health->health, 40);
  EXPECT_EQ(fighters[0].health->health, 90);
  EXPECT_EQ(room.service.dropped().notOwner, 0);
}

}  // namespace
}  // namespace fftest
