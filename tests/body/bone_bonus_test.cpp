// The bone-break bonus a dead fighter's limb triggers when its ground check lands on a "spear": who is
// paid offline, the remote call online, that only the first ground hit counts, and that a body resting
// on the spear frame after frame counts once.

#include <string>
#include <vector>

#include "body_fixture.h"
#include "combat/health.h"
#include "control/player_controller.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/game_constant.h"
#include "platform/network_view.h"
#include "support/fighters.h"
#include "support/lone_room.h"

namespace fftest {
namespace {

using ff::RagdollLimb;

class BodyBoneBonus : public BodyTest {
 protected:
  Fighter fighter(const std::string& name, bool ai, eng::Vec2 at, int viewID) {
    return buildFighter(world, name,
                        {.x = at.x,
                         .ai = ai,
                         .y = at.y,
                         .footHeight = 1.0f,
                         .hand = false,
                         .locomotion = false,
                         .health = true,
                         .viewID = viewID});
  }

  BodyBoneBonus() { match = &make("match").add<ff::GamePlay>(); }
  ff::GamePlay* match = nullptr;
};

TEST_F(BodyBoneBonus, OfflineOnlyAHumansKillOfAComputerFighterPaysOnceOnTheFirstGroundHit) {
  struct Case {
    const char* name;
    bool deadIsAI;
    bool killerIsAI;
    int health;
    bool hasKiller;
    bool floorBeforeSpear;
    bool paid;
  };
  const Case cases[] = {
      {"computer fighter killed by the human", true, false, 0, true, false, true},
      {"negative hit points", true, false, -20, true, false, true},
      {"still alive", true, false, 1, true, false, false},
      {"no killer recorded", true, false, 0, false, false, false},
      {"computer fighter killed by another", true, true, 0, true, false, false},
      {"the dead fighter is human", false, true, 0, true, false, false},
      {"another ground collider comes first", true, false, 0, true, true, false},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case stands apart: its own dead fighter over its own spear, its own killer.
    Fighter dead = fighter(std::string("dead") + std::to_string(int(x)), c.deadIsAI, {x, 0.0f}, 0);
    Fighter killer = fighter(std::string("killer") + std::to_string(int(x)), c.killerIsAI, {x + 3.0f, 20.0f}, 0);
    killer.foot->isActiveGroundDetection = false;
    if (c.floorBeforeSpear) block("floor", {x, 0.5f}, {1.0f, 1.0f});
    block("spear", {x, 0.5f}, {1.0f, 1.0f}, GROUND_LAYER, "spear");
    dead.health->health = c.health;
    if (c.hasKiller) dead.player->targetEnemy.reset(killer.root);
    match->localPlayer.reset(killer.player);
    x += 10.0f;

    int before = match->earnedCoins;
    step(3);
    ASSERT_TRUE(dead.foot->isGrounded);
    // Three frames on the spear, one payment.
    EXPECT_EQ(match->earnedCoins - before, c.paid ? ff::GameConstant::BONE_BREAK_COIN : 0);
    dead.foot->isActiveGroundDetection = false;
  }
}

TEST_F(BodyBoneBonus, OnlineTheLandingSendsTheKillersViewToEveryoneOnce) {
  make("room").add<ff::RoomManager>();
  std::vector<SentCall> calls;
  joinLoneRoom(world, 1, calls);
  auto sent = [&] {
    std::vector<std::string> out;
    for (const SentCall& c : calls) {
      std::int32_t id = 0;
      ff::rpcArg(c.args, 0, id);
      out.push_back(std::to_string(c.viewID) + ":" + c.method + "(" + std::to_string(id) + ")");
    }
    return out;
  };
  // Online the computer/human rule is not applied here: the handler decides who is paid.
  Fighter dead = fighter("dead", false, {0.0f, 0.0f}, 11);
  Fighter killer = fighter("killer", false, {5.0f, 20.0f}, 22);
  killer.foot->isActiveGroundDetection = false;
  killer.view->owner = 1;
  block("spear", {0.0f, 0.5f}, {1.0f, 1.0f}, GROUND_LAYER, "spear");
  dead.health->health = 0;
  dead.creature->isDead = true;  // the handler pays only for a death seen here
  dead.player->targetEnemy.reset(killer.root);
  match->localPlayer.reset(killer.player);

  step(3);
  EXPECT_EQ(sent(), (std::vector<std::string>{"11:RPC_GetBoneBonus(22)"}));
  // The call also ran here, where the killer is the local player.
  EXPECT_EQ(match->earnedCoins, ff::GameConstant::BONE_BREAK_COIN);

  // A killer without a network view cannot be named: no call, one line in the log.
  world.destroy(*killer.view);
  step();  // the view goes at the end of this frame
  calls.clear();
  eng::log::Capture log;
  step();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(log.contains("bone-break bonus needs network views"));
}

}  // namespace
}  // namespace fftest
