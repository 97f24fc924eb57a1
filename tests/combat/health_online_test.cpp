// Hit points, deaths and name tags between two participants of one room: the owner's next change
// overwrites a copy's own estimate, and an estimate the owner never confirms gives way to the owner's
// value; forged changes are dropped; name tags show the owners' nicknames; a deadly touch judged on a copy
// waits for the owner's hit points, which kill the copy (and pay the kill to the fighter whose blow
// landed on it) or leave it standing; the owner's game over removes its fighter everywhere.

#include <string>
#include <utility>
#include <vector>

#include "damage_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "hud/ui_floating_name.h"
#include "platform/game_constant.h"
#include "support/room.h"

namespace fftest {
namespace {

constexpr int FIRST_VIEW = 1001;   // owned by actor 1
constexpr int SECOND_VIEW = 2001;  // owned by actor 2

/// A human fighter with hit points built alike on every participant, owned by `owner`.
Fighter participantFighter(eng::World& world, const std::string& name, int viewID, int owner, float x) {
  Fighter f = buildFighter(
      world, name, {.x = x, .hand = false, .locomotion = false, .health = true, .viewID = viewID, .owner = owner});
  f.root->add<eng::AudioSource>();
  return f;
}

class CombatHealthOnline : public ::testing::Test {
 protected:
  CombatHealthOnline() : room(2) {
    room.mp(0).setNickname("Bolt");
    room.mp(1).setNickname("Rivet");
    room.joinAll();
    room.everywhere([&](eng::World& w, int) {
      w.create("Room").add<ff::RoomManager>();
      w.create("UI").add<eng::Canvas>();
      systems.push_back(&w.create("HealthSystem").add<ff::HealthSystem>());
      first.push_back(participantFighter(w, "first", FIRST_VIEW, 1, 0.0f));
      second.push_back(participantFighter(w, "second", SECOND_VIEW, 2, 20.0f));
    });
    room.step(0.04f);
  }
  static std::string tagText(const Fighter& f) {
    auto* tag = f.health->floatName ? f.health->floatName->get<ff::UIFloatingName>() : nullptr;
    return tag && tag->playerName ? tag->playerName->text : "?";
  }
  static bool arrowShown(const Fighter& f) {
    auto* tag = f.health->floatName ? f.health->floatName->get<ff::UIFloatingName>() : nullptr;
    return tag && tag->arrowObj && tag->arrowObj->activeSelf();
  }

  Room room;
  std::vector<ff::HealthSystem*> systems;
  std::vector<Fighter> first, second;  // per participant
};

// The change event tells the owner's values (the owner's own, and its call where it arrives) from a
// participant's own estimate of a fighter it does not own.
TEST_F(CombatHealthOnline, TheOwnersNextChangeOverwritesACopysOwnEstimate) {
  std::vector<std::pair<int, bool>> atOwner, atCopy;
  first[0].health->changed.addListener([&](std::int32_t v, bool own) { atOwner.emplace_back(v, own); });
  first[1].health->changed.addListener([&](std::int32_t v, bool own) { atCopy.emplace_back(v, own); });
  first[1].health->SetHealth(90);  // the second participant's estimate of a fighter it does not own
  first[0].health->SetHealth(140);
  room.step(0.1f);
  EXPECT_EQ(first[1].health->health, 140);
  EXPECT_EQ(atOwner, (std::vector<std::pair<int, bool>>{{140, true}}));
  EXPECT_EQ(atCopy, (std::vector<std::pair<int, bool>>{{90, false}, {140, true}}));
}

TEST_F(CombatHealthOnline, ACallNotFromTheOwnerIsDroppedByTheReceivers) {
  // A forged change of the first fighter, sent by the second participant through the first's view.
  first[1].view->RPC("RPC_SetHealth", std::int32_t{1});
  room.step(0.1f);
  EXPECT_EQ(first[0].health->health, 200);
}

TEST_F(CombatHealthOnline, NameTagsShowTheOwnersNicknamesAndTheArrowOnlyOverOnesOwnFighter) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_EQ(tagText(first[static_cast<std::size_t>(i)]), "Bolt");
    EXPECT_EQ(tagText(second[static_cast<std::size_t>(i)]), "Rivet");
    EXPECT_EQ(arrowShown(first[static_cast<std::size_t>(i)]), i == 0);
    EXPECT_EQ(arrowShown(second[static_cast<std::size_t>(i)]), i == 1);
  }
}

TEST_F(CombatHealthOnline, AnEstimateTheOwnerNeverConfirmsGivesWayToTheOwnersValue) {
  first[1].health->SetHealth(150);  // a hit the owner never felt
  room.step(ff::Health::ESTIMATE_HOLD * 0.5f);
  EXPECT_EQ(first[1].health->health, 150) << "an estimate stands a while";
  room.step(ff::Health::ESTIMATE_HOLD * 0.5f + 0.1f);
  EXPECT_EQ(first[1].health->health, 200);
  EXPECT_EQ(first[0].health->health, 200) << "the owner's own value is never an estimate";
}

/// Touches the `i`-th participant's copy of `f` with a blade of `damage` owned by `owner` (or none).
void touch(Room& room, std::vector<ff::HealthSystem*>& systems, std::vector<Fighter>& f, int i, std::int32_t damage,
           eng::Entity* owner = nullptr) {
  const auto at = static_cast<std::size_t>(i);
  eng::Entity& blade = room.world(i).create("blade");
  blade.add<eng::BoxCollider>();
  auto& weapon = blade.add<TestWeapon>();
  weapon.damage = damage;
  weapon.owner.reset(owner);
  systems[at]->doHitDamage(*f[at].torso, DamageScene::touch(blade, *f[at].torso));
}

TEST_F(CombatHealthOnline, ADeadlyTouchOnACopyOnlyShowsItEmptyUntilItsOwnerSaysSo) {
  touch(room, systems, second, 0, 500, first[0].root);
  EXPECT_FALSE(second[0].creature->isDead) << "the copy died before its owner";
  EXPECT_EQ(second[0].health->health, 0);
  room.step(ff::Health::ESTIMATE_HOLD + 0.2f);
  EXPECT_FALSE(second[0].creature->isDead);
  EXPECT_FALSE(second[1].creature->isDead);
  EXPECT_EQ(second[0].health->health, 200) << "the owner's hit points stand";
}

TEST_F(CombatHealthOnline, AnOwnersDeathKillsItsCopiesPaysTheLastBlowAndItsGameOverRemovesItEverywhere) {
  room.everywhere([](eng::World& w, int) { w.create("Match").add<CountingMatch>(); });
  eng::Ref<eng::Entity> copies[2] = {eng::Ref<eng::Entity>(second[0].root), eng::Ref<eng::Entity>(second[1].root)};
  for (int i = 0; i < 2; ++i) second[static_cast<std::size_t>(i)].health->health = 5;
  // The first participant's fighter strikes the copy there; the owner's own fighter takes a blow of its own.
  touch(room, systems, second, 0, 10, first[0].root);
  touch(room, systems, second, 1, 10);
  EXPECT_FALSE(second[0].creature->isDead);
  EXPECT_TRUE(second[1].creature->isDead);
  EXPECT_EQ(room.world(1).clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);
  room.step(0.1f);
  EXPECT_TRUE(second[0].creature->isDead) << "the owner's hit points did not kill the copy";
  EXPECT_EQ(room.world(0).clock().timeScale(), 1.0f) << "not this participant's fighter";
  auto* match = room.world(0).findFirst<CountingMatch>();
  EXPECT_EQ(match->coins, ff::GameConstant::KILL_MAN_COIN) << "the kill goes to the fighter whose blow landed here";

  // 1.5 s of game time at a quarter speed, then the owner's "RPC_DestroySelf" reaches everyone.
  room.step(6.5f);
  EXPECT_EQ(room.world(1).clock().timeScale(), 1.0f);
  EXPECT_FALSE(copies[0]);
  EXPECT_FALSE(copies[1]);
}

// Calls are not replayed to a participant who enters later: the owner says its fighter's hit points again,
// so the newcomer's copy, built at full hit points, shows what the others show.
TEST(CombatHealthLateJoiner, ANewcomersCopyGetsTheOwnersHitPoints) {
  Room room(3);
  for (int i = 0; i < 3; ++i) room.mp(i).connect("1");
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).isConnected() && room.mp(2).isConnected(); }));
  room.mp(0).createRoom({8, true, true, true});
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(0).inRoom(); }));
  room.mp(1).joinRandomRoom();
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(1).inRoom(); }));
  std::vector<Fighter> fighter;
  room.everywhere([&](eng::World& w, int) {
    w.create("Room").add<ff::RoomManager>();
    fighter.push_back(participantFighter(w, "first", FIRST_VIEW, 1, 0.0f));
  });
  room.step(0.04f);
  fighter[0].health->SetHealth(140);
  room.step(0.1f);
  ASSERT_EQ(fighter[1].health->health, 140);
  ASSERT_EQ(fighter[2].health->health, 200) << "the newcomer heard the call before it entered";

  room.mp(2).joinRandomRoom();
  ASSERT_TRUE(room.stepUntil([&] { return room.mp(2).inRoom(); }));
  room.step(0.1f);
  EXPECT_EQ(fighter[2].health->health, 140);
  EXPECT_EQ(fighter[2].health->ownersValue(), 140);
  EXPECT_EQ(fighter[1].health->health, 140);
  EXPECT_EQ(fighter[0].health->health, 140);
}

}  // namespace
}  // namespace fftest
