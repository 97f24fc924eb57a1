// A dropped player's fighter in the online match over the in-memory room service: it fights on under a
// computer brain on the room host (and on the next host when the host leaves), marked on every name tag;
// the player's game that rejoins with its token takes it back with the hit points, weapon and rounds the
// host handed over; without a rejoin it is gone from every game once the rejoin seconds have passed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "body/ragdoll_creature.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "control/ai_controller.h"
#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "hud/ui_floating_name.h"
#include "match/game_play.h"
#include "match/menu_link.h"
#include "match/stand_in_bot.h"
#include "menu/start_ui.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

constexpr double REJOIN_SECONDS = 6.0;

class DroppedPlayer : public ::testing::Test {
 protected:
  DroppedPlayer() : room(3, {.delay = 0.05, .rejoinSeconds = REJOIN_SECONDS}) {
    room.everywhere([](eng::World& w, int) { ff::Multiplayer::of(w).automaticallySyncScene = true; });
  }

  void SetUp() override {
    for (int i = 0; i < 3; ++i) room.mp(i).connect("1");
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(2).isConnected(); }));
    room.mp(0).createRoom({8, true, true, true});
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).inRoom(); }));
    room.mp(0).loadLevel("MainGame");
    for (int i = 1; i < 3; ++i) {
      room.mp(i).joinRandomRoom();
      ASSERT_TRUE(room.stepUntil([&] { return room.mp(i).inRoom() && scene(i) == "MainGame"; }));
    }
    ASSERT_TRUE(room.stepUntil([&] {
      for (int i = 0; i < 3; ++i)
        if (room.world(i).findAll<ff::PlayerController>().size() != 3u) return false;
      return true;
    }));
    room.step(1.0f);
    dropped = room.actor(1);
    viewId = room.world(1).findAll<ff::PlayerController>().empty()
                 ? 0
                 : ff::fighterOf(room.world(1), dropped)->get<ff::NetworkView>()->viewID;
  }

  std::string scene(int i) { return room.world(i).scenes().activeScene().name; }
  eng::Entity* fighter(int i) { return ff::fighterOf(room.world(i), dropped); }
  std::string nameTag(int i) {
    for (ff::UIFloatingName* tag : room.world(i).findAll<ff::UIFloatingName>())
      if (tag->myPlayer && &tag->myPlayer->rootEntity() == fighter(i) && tag->playerName) return tag->playerName->text;
    return "(no tag)";
  }
  /// Cuts the second game's connection as a failing network would.
  void drop() {
    room.service.cutOff(2, ff::DisconnectCause::ConnectionLost);
    ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).participant(dropped)->dropped && scene(1) == "StartScene"; }));
  }

  Room room;
  std::int32_t dropped = 0;
  std::int32_t viewId = 0;
};

TEST_F(DroppedPlayer, ItsFighterFightsOnUnderTheHostsBotMarkedOnEveryNameTag) {
  const std::string nickname = room.mp(0).participant(dropped)->nickname;
  drop();
  ASSERT_NE(fighter(0), nullptr);
  ASSERT_TRUE(ff::drivenByBot(*fighter(0)));
  const ff::AIController* brain = fighter(0)->get<ff::RagdollCreature>()->centerObj->get<ff::AIController>();
  ASSERT_NE(brain, nullptr);
  EXPECT_EQ(brain->teamRule, ff::AITeamRule::EveryoneAlone);
  ASSERT_NE(fighter(2), nullptr) << "it stays on the others' games";
  EXPECT_FALSE(ff::drivenByBot(*fighter(2))) << "only the host drives it";
  for (int i : {0, 2}) EXPECT_EQ(nameTag(i), nickname + ff::DROPPED_PLAYER_MARK) << "game " << i;
  // The host's brain moves it, and the third game's copy follows the host's states.
  // (Along the floor: a jump's height the copy reaches a moment late.)
  auto torso = [&](int i) { return fighter(i)->transform().find("Torso")->position().xy(); };
  const float before = torso(2).x;
  float apart = 0.0f;
  for (int k = 0; k < 30; ++k) {
    room.step(0.1f);
    apart = std::max(apart, std::abs(torso(0).x - torso(2).x));
  }
  EXPECT_GT(std::abs(torso(2).x - before), 0.5f) << "it walked";
  EXPECT_LT(apart, 1.0f);
  EXPECT_EQ(room.service.dropped().notOwner, 0);
  EXPECT_EQ(room.mp(2).dropped().notOwner, 0);

  // The host leaves: the third hosts now and its brain fights on for the dropped one.
  room.mp(0).leaveRoom();
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(2).isMasterClient(); }));
  room.step(0.2f);
  ASSERT_NE(fighter(2), nullptr);
  EXPECT_TRUE(ff::drivenByBot(*fighter(2)));
}

// The host, standing in, speaks for the owner: hits it judged on the silent copy while the connection
// was failing (estimates the owner never confirmed) do not become the fighter's hit points there, and what
// the host judges then reaches every game as the owner's word would.
TEST_F(DroppedPlayer, TheHostStandingInHoldsTheOwnersHitPointsNotItsOwnEstimate) {
  auto hitPoints = [&](int i) { return fighter(i)->get<ff::Health>()->health; };
  fighter(1)->get<ff::Health>()->SetHealth(180);
  room.step(0.5f);
  ASSERT_EQ(hitPoints(0), 180);
  room.service.cutOff(2, ff::DisconnectCause::ConnectionLost);
  // Touched again and again until the host hears of the drop, as a copy standing in a fight is.
  std::int32_t estimate = 180;
  ASSERT_TRUE(room.stepUntil([&] {
    if (ff::Health* copy = fighter(0)->get<ff::Health>(); !room.mp(0).participant(dropped)->dropped) {
      copy->SetHealth(copy->health - 1);
      estimate = copy->health;
    }
    return room.mp(0).participant(dropped)->dropped;
  }));
  ASSERT_LT(estimate, 180) << "the host had an estimate of its own when it took the fighter over";
  room.step(0.2f);
  ASSERT_TRUE(ff::drivenByBot(*fighter(0)));
  EXPECT_EQ(hitPoints(0), 180) << "the owner's last word, as the third game holds it";
  EXPECT_EQ(hitPoints(2), 180);
  EXPECT_EQ(ff::fighterState(*fighter(0)).front(), ff::RpcArg(std::int32_t{180}));
  // A hit the host judges now is the fighter's, on every game, at once.
  fighter(0)->get<ff::Health>()->SetHealth(150);
  room.step(0.3f);
  EXPECT_EQ(hitPoints(0), 150);
  EXPECT_EQ(hitPoints(2), 150);
  EXPECT_EQ(room.mp(2).dropped().notOwner, 0);
}

TEST_F(DroppedPlayer, ARejoinTakesTheFighterBackWithItsHitPointsWeaponAndRounds) {
  drop();
  // Hit and shot at while the player is away, as the host judged it.
  eng::Entity& onHost = *fighter(0);
  onHost.get<ff::Health>()->SetHealth(123);
  const auto* player = onHost.get<ff::PlayerController>();
  int slot = -1;
  for (std::size_t i = 0; i < player->Weapons.size(); ++i)
    if (player->Weapons[i] && player->Weapons[i]->activeSelf()) slot = static_cast<int>(i);
  ff::Sniper* gun = slot >= 0 ? player->Weapons[static_cast<std::size_t>(slot)]->get<ff::Sniper>() : nullptr;
  if (gun) gun->ammo_num = 7;
  room.step(0.5f);

  // (The harness's cut connection stays cut; a game's own network client connects again.)
  room.mp(1).useTransport(room.service.open());
  ASSERT_FALSE(room.mp(1).rejoinToken.empty()) << "the game kept its place's token";
  ff::StartUI& menu = *dynamic_cast<ff::StartUI*>(ff::MenuLink::Instance(room.world(1)));
  room.step(0.1f);
  ASSERT_TRUE(menu.rejoinButton->activeSelf()) << "the menu offers to rejoin";
  EXPECT_FALSE(menu.quickMatchButton->activeSelf()) << "in the quick match's place";
  menu.Rejoin();
  ASSERT_TRUE(room.stepUntil([&] { return !room.mp(0).participant(dropped)->dropped; }, 8.0f));
  room.step(0.5f);
  EXPECT_TRUE(room.mp(1).rejoined());
  EXPECT_EQ(room.actor(1), dropped) << "the same participant";
  EXPECT_EQ(scene(1), "MainGame");
  ASSERT_NE(fighter(1), nullptr);
  EXPECT_EQ(fighter(1)->get<ff::NetworkView>()->viewID, viewId) << "the same fighter";
  EXPECT_TRUE(fighter(1)->get<ff::NetworkView>()->IsMine());
  ASSERT_NE(ff::GamePlay::Instance(room.world(1))->localPlayer.get(), nullptr);
  EXPECT_EQ(&ff::GamePlay::Instance(room.world(1))->localPlayer->entity(), fighter(1));
  EXPECT_EQ(room.world(1).findAll<ff::PlayerController>().size(), 3u) << "no second fighter of its own";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("game " + std::to_string(i));
    EXPECT_EQ(fighter(i)->get<ff::Health>()->health, 123);
    EXPECT_FALSE(ff::drivenByBot(*fighter(i)));
  }
  const auto* back = fighter(1)->get<ff::PlayerController>();
  if (gun) {
    ASSERT_TRUE(back->Weapons[static_cast<std::size_t>(slot)]->activeSelf());
    EXPECT_EQ(back->Weapons[static_cast<std::size_t>(slot)]->get<ff::Sniper>()->ammo_num, 7);
  }
  EXPECT_EQ(nameTag(2), room.mp(2).participant(dropped)->nickname) << "the mark is gone";
  // Its states drive the others' copies again, on its game's clock that started again with the new
  // connection: none is refused, and the copies follow its fighter.
  const std::int64_t refused = room.mp(0).dropped().malformed + room.mp(2).dropped().malformed;
  room.step(2.0f);
  EXPECT_EQ(room.mp(0).dropped().malformed + room.mp(2).dropped().malformed, refused);
  EXPECT_EQ(room.service.dropped().notOwner, 0);
  auto torso = [&](int i) { return fighter(i)->transform().find("Torso")->position().xy(); };
  EXPECT_LT((torso(1) - torso(0)).length(), 0.5f);
  EXPECT_LT((torso(1) - torso(2)).length(), 0.5f);
}

TEST_F(DroppedPlayer, WithoutARejoinTheFighterIsGoneEverywhereAfterTheRejoinSeconds) {
  drop();
  room.step(static_cast<float>(REJOIN_SECONDS) - 1.5f);
  EXPECT_NE(fighter(0), nullptr);
  EXPECT_NE(fighter(2), nullptr);
  room.step(2.0f);
  EXPECT_EQ(fighter(0), nullptr);
  EXPECT_EQ(fighter(2), nullptr);
  EXPECT_EQ(room.mp(0).participant(dropped), nullptr);
  // Its token finds nothing now: the menu says so, and the game is connected for an ordinary start.
  room.mp(1).useTransport(room.service.open());
  ff::StartUI& menu = *dynamic_cast<ff::StartUI*>(ff::MenuLink::Instance(room.world(1)));
  menu.Rejoin();
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(1).isConnected(); }));
  room.step(0.1f);
  EXPECT_FALSE(room.mp(1).rejoined());
  EXPECT_TRUE(room.mp(1).rejoinToken.empty());
  EXPECT_EQ(scene(1), "StartScene");
  ASSERT_NE(menu.noticeText.get(), nullptr);
  EXPECT_NE(menu.noticeText->text.find("no longer in the room"), std::string::npos) << menu.noticeText->text;
  EXPECT_FALSE(menu.rejoinButton->activeSelf());
  EXPECT_TRUE(menu.quickMatchButton->activeSelf());
}

}  // namespace
}  // namespace fftest
