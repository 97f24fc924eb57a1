// One online match of two participants over the in-memory room service, with delay: each spawns its own
// player fighter over the network, both choose weapons, one fires and one swings, the swing's touches
// kill the other, and both sides agree on every step.

#include <gtest/gtest.h>

#include <string>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/health.h"
#include "combat/health_system.h"
#include "combat/sniper.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/contact_listener.h"
#include "engine/ui/canvas.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/layers.h"
#include "platform/network_view.h"
#include "platform/weapon_kind.h"
#include "support/room.h"

namespace fftest {
namespace {

// The test spawns the plain player fighter over the network.
const ff::NetworkedTemplateDeclaration playerTemplate("Fighters/Player");

constexpr int SWORD_SLOT = static_cast<int>(ff::WeaponKind::Sword);
constexpr int HANDGUN_SLOT = static_cast<int>(ff::WeaponKind::HandGun);

class OnlineMatch : public ::testing::Test {
 protected:
  OnlineMatch() : room(2, {.delay = 0.05}) {}
  void SetUp() override {
    room.joinAll();
    room.everywhere([](eng::World& w, int) {
      w.create("Room").add<ff::RoomManager>();
      w.create("UI").add<eng::Canvas>();
      w.create("HealthSystem").add<ff::HealthSystem>();
      w.create("Match").add<ff::GamePlay>();
      eng::Entity& floor = w.create("Floor");
      floor.setLayer(ff::GROUND_LAYER);
      floor.transform().setPosition({0.0f, -0.5f, 0.0f});
      floor.add<eng::BoxCollider>().setSize({60.0f, 1.0f});
    });
    // Each participant's own fighter, far enough apart that no limb touches the other's.
    for (int i = 0; i < 2; ++i) {
      eng::Entity* own = room.mp(i).instantiate("Fighters/Player", {i == 0 ? -4.0f : 4.0f, 1.2f});
      ASSERT_NE(own, nullptr);
      ids[i] = own->get<ff::NetworkView>()->viewID;
      ff::GamePlay::Instance(room.world(i))->localPlayer.reset(own->get<ff::PlayerController>());
    }
    ASSERT_TRUE(room.stepUntil([&] { return fighter(0, 1) && fighter(1, 0); })) << "the spawns did not arrive";
    room.step(0.5f);
  }

  /// The copy, on participant `where`, of the fighter of participant `whose`; nullptr when there is none.
  eng::Entity* fighter(int where, int whose) {
    for (ff::NetworkView* view : room.world(where).findAll<ff::NetworkView>())
      if (view->viewID == ids[whose]) return &view->entity();
    return nullptr;
  }
  ff::PlayerController& weapons(int where, int whose) { return *fighter(where, whose)->get<ff::PlayerController>(); }
  eng::Entity* held(int where, int whose) { return weapons(where, whose).interact->currentInteractable.get(); }
  int hitPoints(int where, int whose) { return fighter(where, whose)->get<ff::Health>()->health; }

  /// What the weapon bar of participant `i` sends for a choice of `slot`: one call per slot, in order.
  void choose(int i, int slot) {
    ff::NetworkView* view = fighter(i, i)->get<ff::NetworkView>();
    for (int s = 0; s < 8; ++s) view->RPC("RPC_SelectWeapon", s == slot, std::int32_t{s});
  }

  /// On both participants, the held blade of `attacker`'s fighter touches the torso of `victim`'s.
  void touch(int attacker, int victim) {
    for (int where = 0; where < 2; ++where) {
      eng::Entity* blade = held(where, attacker);
      auto* torso = fighter(where, victim)->get<ff::RagdollCreature>()->centerObj->get<ff::RagdollLimb>();
      eng::Contact contact;
      contact.other = blade->get<eng::Collider>();
      contact.otherEntity = blade;
      contact.own = torso->entity().get<eng::Collider>();
      contact.points = {torso->transform().position().xy()};
      room.world(where).findFirst<ff::HealthSystem>()->doHitDamage(*torso, contact);
    }
  }

  Room room;
  int ids[2] = {0, 0};
};

TEST_F(OnlineMatch, ChoicesAttacksHitPointsAndTheDeathAgreeOnBothSides) {
  // Weapon choices: the first takes the sword, the second the handgun; each copy follows its owner.
  choose(0, SWORD_SLOT);
  choose(1, HANDGUN_SLOT);
  room.step(0.3f);
  for (int where = 0; where < 2; ++where) {
    SCOPED_TRACE("participant " + std::to_string(where));
    ASSERT_NE(held(where, 0), nullptr);
    ASSERT_NE(held(where, 1), nullptr);
    EXPECT_EQ(held(where, 0)->name(), "Sword");
    EXPECT_EQ(held(where, 1)->name(), "HandGun");
    for (int s = 0; s < 8; ++s) {
      EXPECT_EQ(weapons(where, 0).Weapons[s]->activeSelf(), s == SWORD_SLOT) << s;
      EXPECT_EQ(weapons(where, 1).Weapons[s]->activeSelf(), s == HANDGUN_SLOT) << s;
    }
  }

  // An attack request on the copy of someone else's fighter sends nothing; the owner's fires everywhere.
  fighter(0, 1)->get<ff::PlayerController>()->interact->OnShot();
  room.step(0.3f);
  EXPECT_EQ(held(1, 1)->get<ff::Sniper>()->ammo_num, 20);
  weapons(1, 1).interact->OnShot();
  room.step(0.3f);
  for (int where = 0; where < 2; ++where) EXPECT_EQ(held(where, 1)->get<ff::Sniper>()->ammo_num, 19) << where;

  // The first swings; its blade is harmful on both sides until the swing ends.
  weapons(0, 0).interact->OnShot();
  room.step(0.06f);
  touch(0, 1);
  room.step(0.2f);
  for (int where = 0; where < 2; ++where) EXPECT_EQ(hitPoints(where, 1), 190) << where;
  EXPECT_EQ(hitPoints(0, 0), hitPoints(1, 0));

  // Eighteen more touches leave 10; the next one kills the second participant's fighter on both sides.
  for (int k = 0; k < 18; ++k) touch(0, 1);
  room.step(0.2f);
  for (int where = 0; where < 2; ++where) EXPECT_EQ(hitPoints(where, 1), 10) << where;
  // A new swing: the last one's window is over by now.
  room.step(1.0f);
  weapons(0, 0).interact->OnShot();
  room.step(0.06f);
  touch(0, 1);
  eng::Ref<eng::Entity> dead[2] = {eng::Ref<eng::Entity>(fighter(0, 1)), eng::Ref<eng::Entity>(fighter(1, 1))};
  room.step(0.3f);
  for (int where = 0; where < 2; ++where) {
    SCOPED_TRACE("participant " + std::to_string(where));
    EXPECT_TRUE(dead[where]->get<ff::RagdollCreature>()->isDead);
    EXPECT_EQ(hitPoints(where, 1), 0);
    // The owner's loss of all weapons reaches every copy.
    for (const auto& w : weapons(where, 1).Weapons) EXPECT_FALSE(w->activeSelf());
    EXPECT_FALSE(fighter(where, 0)->get<ff::RagdollCreature>()->isDead);
  }
  EXPECT_EQ(room.world(0).clock().timeScale(), 1.0f) << "not the first participant's own fighter";
  EXPECT_EQ(room.world(1).clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);

  // The owner's game over removes the dead fighter everywhere; the winner plays on at its own
  // participant, while the loser's side, its match over, clears every fighter.
  room.step(6.5f);
  EXPECT_FALSE(dead[0]);
  EXPECT_FALSE(dead[1]);
  EXPECT_NE(fighter(0, 0), nullptr);
  EXPECT_EQ(fighter(1, 0), nullptr);
}

}  // namespace
}  // namespace fftest
