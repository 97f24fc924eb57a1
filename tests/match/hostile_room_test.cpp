// The online match against a hostile participant that speaks the room protocol directly: what it spawns
// away from a fighter's start, or of another template, is never built; its bone-bonus calls pay nothing
// but for a death this game's own fighter caused; its joining and leaving costs an honest game one
// weapon call per short while; and the host's loads of other scenes, or of the match again, leave the
// honest fighters standing and a later joiner sees exactly those.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "body/ragdoll_creature.h"
#include "combat/health.h"
#include "control/player_controller.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/game_constant.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

class HostileRoom : public ::testing::Test {
 protected:
  HostileRoom() : room(3, {.delay = 0.05}) {
    room.everywhere([](eng::World& w, int) { ff::Multiplayer::of(w).automaticallySyncScene = true; });
  }

  /// Participant `i` joins at random and follows the room into the match.
  void join(int i) {
    room.mp(i).connect("1");
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(i).isConnected(); }));
    room.mp(i).joinRandomRoom();
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(i).inRoom() && scene(i) == "MainGame" && match(i)->localPlayer; }))
        << "participant " << i << " did not reach the match";
    room.step(0.7f);  // the crate's weapons are handed out
  }
  /// The first `n` participants in a match that participant 0 hosts.
  void startMatch(int n) {
    room.mp(0).connect("1");
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).isConnected(); }));
    room.mp(0).createRoom({8, true, true, true});
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).inRoom(); }));
    room.mp(0).loadLevel("MainGame");
    ASSERT_TRUE(room.stepUntil([&] { return scene(0) == "MainGame" && match(0)->localPlayer; }));
    for (int i = 1; i < n; ++i) join(i);
  }

  std::string scene(int i) { return room.world(i).scenes().activeScene().name; }
  ff::GamePlay* match(int i) { return ff::GamePlay::Instance(room.world(i)); }
  int fighters(int i) { return static_cast<int>(room.world(i).findAll<ff::PlayerController>().size()); }
  ff::PlayerController& own(int i) { return *match(i)->localPlayer; }
  std::int32_t viewOf(const ff::PlayerController& f) { return f.entity().get<ff::NetworkView>()->viewID; }
  eng::Vec2 spawnPoint(int i, int k) { return match(i)->spPoints[static_cast<std::size_t>(k)]->transform().position().xy(); }
  std::int32_t fighterViews() {
    return room.world(0).resources().loadTemplate(ff::PLAYER_CONTROLLER_PATH)->componentCount("NetworkView");
  }

  Room room;
};

TEST_F(HostileRoom, WhatIsNoFighterAtItsStartIsNeverBuiltOnTheHonestSide) {
  startMatch(2);
  RawParticipant hostile(room);
  room.step(0.3f);
  const eng::Vec2 torso = own(1).body->transform().position().xy();
  struct Case {
    const char* name;
    const char* path;
    eng::Vec2 at;
    std::int32_t views;
    bool built;
  };
  const Case cases[] = {
      {"an explosion at a fighter's torso", "Projectiles/Explosion", torso, 1, false},
      {"a fighter on a fighter's torso", ff::PLAYER_CONTROLLER_PATH, torso, fighterViews(), false},
      {"a fighter on a spawn point with a view short", ff::PLAYER_CONTROLLER_PATH, spawnPoint(0, 3), fighterViews() - 1,
       false},
      {"a player spawner away from the origin", ff::PLAYER_MANAGER_PATH, {5.0f, 5.0f}, 1, false},
      {"a fighter on a spawn point", ff::PLAYER_CONTROLLER_PATH, spawnPoint(0, 3), fighterViews(), true},
  };
  std::int32_t slot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before[2] = {fighters(0), fighters(1)};
    const int health[2] = {own(0).entity().get<ff::Health>()->health, own(1).entity().get<ff::Health>()->health};
    hostile.send(ff::request::Spawn{c.path, c.at, {}, hostile.actor * ff::VIEW_IDS_PER_ACTOR + slot, c.views});
    slot += ff::MAX_VIEWS_PER_SPAWN;
    room.step(0.5f);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(fighters(i), before[i] + (c.built ? 1 : 0));
      EXPECT_EQ(own(i).entity().get<ff::Health>()->health, health[i]);
      EXPECT_EQ(room.world(i).findByName("Explosion"), nullptr);
    }
  }
}

TEST_F(HostileRoom, ABoneBonusPaysOnlyOnceForADeathThatThisGamesFighterCausedAndSawHere) {
  startMatch(2);
  RawParticipant hostile(room);
  room.step(0.3f);
  struct Case {
    const char* name;
    bool dead;
    int killer;  // -1: none recorded; else the participant whose fighter is recorded
    bool namesOwn;
    bool paid;
  };
  const Case cases[] = {
      {"a living fighter", false, 0, true, false},
      {"a dead fighter nobody is recorded to have killed", true, -1, true, false},
      {"a dead fighter the other participant killed", true, 1, true, false},
      {"a dead fighter this game killed, naming another's view", true, 0, false, false},
      {"a dead fighter this game killed", true, 0, true, true},
  };
  std::int32_t slot = 1;
  int point = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fighter of the hostile's for every case, as its spawns would bring.
    const std::int32_t victim = hostile.actor * ff::VIEW_IDS_PER_ACTOR + slot;
    slot += ff::MAX_VIEWS_PER_SPAWN;
    hostile.send(ff::request::Spawn{ff::PLAYER_CONTROLLER_PATH, spawnPoint(0, point++ % 8), {}, victim, fighterViews()});
    room.step(0.3f);
    ff::NetworkView* copy = room.mp(0).findView(victim);
    ASSERT_NE(copy, nullptr);
    copy->entity().get<ff::RagdollCreature>()->isDead = c.dead;
    ff::PlayerController& body = *copy->entity().get<ff::PlayerController>();
    if (c.killer >= 0) {
      const ff::NetworkView* killerView = room.mp(0).findView(viewOf(own(c.killer)));
      body.targetEnemy.reset(&killerView->entity());
    }
    const std::int32_t named = c.namesOwn ? viewOf(own(0)) : viewOf(own(1));
    const int earned = match(0)->earnedCoins;
    for (int call = 0; call < 3; ++call)
      hostile.send(ff::request::Call{victim, "RPC_GetBoneBonus", {named}});
    room.step(0.3f);
    EXPECT_EQ(match(0)->earnedCoins - earned, c.paid ? ff::GameConstant::BONE_BREAK_COIN : 0);
  }
}

TEST_F(HostileRoom, JoiningAndLeavingCostsAnHonestGameOneWeaponCallPerBatchAtMost) {
  startMatch(2);
  RawParticipant observer(room);
  room.step(1.0f);  // the re-sends for the observer's own arrival
  observer.receive();
  RawParticipant hostile(room);
  constexpr int ARRIVALS = 20;
  constexpr float EVERY = 0.1f;
  for (int k = 0; k < ARRIVALS; ++k) {
    hostile.send(ff::request::LeaveRoom{});
    room.step(EVERY / 2);
    hostile.send(ff::request::JoinRandom{"raw", {}});
    room.step(EVERY / 2);
  }
  room.step(1.0f);
  int calls[2] = {0, 0};
  for (const auto& d : observer.receive())
    if (const auto* call = std::get_if<ff::delivery::Call>(&d); call && call->method == "RPC_SelectWeapon")
      for (int i = 0; i < 2; ++i) calls[i] += call->sender == room.actor(i) ? 1 : 0;
  const float churn = ARRIVALS * EVERY + 1.0f;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_GE(calls[i], 1);
    EXPECT_LE(calls[i], static_cast<int>(churn / ff::ARRIVAL_BATCH_SECONDS) + 1);
  }
}

TEST_F(HostileRoom, AHostsLoadsOfOtherScenesAndReloadsLeaveALaterJoinerTheLivingFightersOnly) {
  RawParticipant hostile(room, true);
  hostile.send(ff::request::LoadLevel{"MainGame"});
  join(0);
  for (const char* other : {"StartScene", "MainGame_off", "Sandbox"}) {
    SCOPED_TRACE(other);
    hostile.send(ff::request::LoadLevel{other});
    room.step(0.3f);
    EXPECT_EQ(scene(0), "MainGame");
  }
  // Loads of the scene it is in change nothing here, and so nothing of its objects at the service.
  for (int reload = 0; reload < 6; ++reload) {
    hostile.send(ff::request::LoadLevel{"MainGame"});
    room.step(0.3f);
    ASSERT_EQ(fighters(0), 1);
  }
  join(1);
  room.step(0.5f);
  EXPECT_EQ(fighters(1), 2);
  EXPECT_EQ(fighters(0), 2);
}

}  // namespace
}  // namespace fftest
