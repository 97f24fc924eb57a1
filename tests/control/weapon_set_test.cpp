// The shipped fighter's weapon set: one weapon per kind at its index with the ammunition its item names,
// the blades owned by the fighter and never touching its own body, the weapon bar's selection (the
// empty slot included), and a shot that leaves along the arm that holds the gun.

#include <algorithm>
#include <cmath>
#include <string>

#include "../combat/combat_fixture.h"
#include "combat/sword.h"
#include "engine/physics/physics_world.h"
#include "platform/weapon_kind.h"

namespace fftest {
namespace {

using eng::Vec2;

class WeaponSetScene : public CombatScene {
 public:
  WeaponSetScene() {
    world.physics().setGravity(eng::DEFAULT_GRAVITY);
    creature = spawnShippedFighter(world, {0.0f, 0.0f});
    player = creature->entity().get<ff::PlayerController>();
  }
  eng::Entity* weapon(int i) const { return player->Weapons[static_cast<std::size_t>(i)].get(); }
  /// What the weapon bar does for one change: every slot in order, selected only for `on` (-1: none).
  void weaponBar(int on) {
    for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) player->SelectWeapon(i == on, i);
  }
  ff::RagdollCreature* creature = nullptr;
  ff::PlayerController* player = nullptr;
};

class ControlWeaponSet : public ::testing::Test, public WeaponSetScene {};

TEST_F(ControlWeaponSet, TheShippedFighterCarriesOneWeaponPerKindWithItsAmmunition) {
  ASSERT_EQ(player->Weapons.size(), static_cast<std::size_t>(ff::WEAPON_KIND_COUNT));
  const int ammo[] = {0, 0, 20, 100, 100, 5, 10, 5};
  for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) {
    SCOPED_TRACE(i);
    eng::Entity* w = weapon(i);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->activeSelf());
    EXPECT_EQ(&w->rootEntity(), &creature->entity());
    if (i < 2) {
      auto* sword = w->get<ff::Sword>();
      ASSERT_NE(sword, nullptr);
      EXPECT_EQ(sword->_GetParent(), &creature->entity());
      EXPECT_EQ(w->tag(), i == 0 ? "sword" : "tyre");
    } else {
      auto* gun = w->get<ff::Sniper>();
      ASSERT_NE(gun, nullptr);
      EXPECT_EQ(static_cast<int>(gun->weaponKind), i);
      EXPECT_EQ(gun->ammo_num, ammo[i]);
      EXPECT_TRUE(gun->bulletPrefab);
      ASSERT_TRUE(gun->startPosition);
    }
  }
}

TEST_F(ControlWeaponSet, BladesNeverTouchTheirOwnFighter) {
  eng::PhysicsWorld& physics = world.physics();
  std::vector<eng::Collider*> blades;
  for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i)
    for (eng::Collider* c : weapon(i)->findAllInDescendants<eng::Collider>(eng::Inactive::Include)) blades.push_back(c);
  ASSERT_FALSE(blades.empty());
  for (eng::Collider* c : creature->entity().findAllInDescendants<eng::Collider>(eng::Inactive::Include)) {
    if (std::find(blades.begin(), blades.end(), c) != blades.end()) continue;
    for (eng::Collider* blade : blades) EXPECT_TRUE(physics.isIgnoring(*c, *blade)) << c->entity().path();
  }
}

TEST_F(ControlWeaponSet, TheWeaponBarLeavesTheSelectedWeaponInHandAndTheRestPutAway) {
  ff::Interact& grip = *player->interact;
  weaponBar(3);
  for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) EXPECT_EQ(weapon(i)->activeSelf(), i == 3) << i;
  EXPECT_EQ(grip.currentInteractable.get(), weapon(3));
  // No toggle on: everything put away, the hand still points at the last one.
  weaponBar(-1);
  for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) EXPECT_FALSE(weapon(i)->activeSelf()) << i;
  EXPECT_EQ(grip.currentInteractable.get(), weapon(3));
  // An empty slot leaves the hand's item as it was.
  player->Weapons[5].reset();
  player->SelectWeapon(true, 5);
  EXPECT_EQ(grip.currentInteractable.get(), weapon(3));
}

TEST_F(ControlWeaponSet, AShotLeavesAlongTheArmThatHoldsTheGun) {
  weaponBar(static_cast<int>(ff::WeaponKind::HandGun));
  until(1.5f);
  eng::Entity* shoulder = creature->entity().find("UpperArmFront");
  eng::Entity* front = creature->entity().find("HandFront");
  ASSERT_TRUE(shoulder && front);
  player->OnAttack();
  auto shots = projectiles();
  ASSERT_EQ(shots.size(), 1u);
  const Vec2 arm = (front->transform().position().xy() - shoulder->transform().position().xy()).normalized();
  const Vec2 launched = shots[0]->entity().get<eng::RigidBody>()->velocity();
  // It flies clear of its own fighter, undeflected.
  step(3);
  ASSERT_EQ(projectiles().size(), 1u);
  EXPECT_LT(eng::distance(shots[0]->entity().get<eng::RigidBody>()->velocity(), launched), 1e-3f);
  const Vec2 flight = launched.normalized();
  EXPECT_GT(eng::dot(arm, flight), std::cos(30.0f * eng::DEG_TO_RAD))
      << "flies (" << flight.x << ", " << flight.y << "), arm (" << arm.x << ", " << arm.y << ")";
  // It leaves beyond the hand, not inside the fighter.
  EXPECT_GT(eng::dot(shots[0]->transform().position().xy() - front->transform().position().xy(), arm), 0.2f);
}

TEST_F(ControlWeaponSet, ALooseItemWithinTheHandsReachCanBePickedUp) {
  step(5);
  eng::Entity* front = creature->entity().find("HandFront");
  UseCounter& gun = item("LooseGun", front->transform().position().xy());
  gun.entity().setTag("Equipable");
  gun.entity().get<eng::RigidBody>()->setGravityScale(0.0f);
  step(2);
  EXPECT_EQ(player->interact->nearestInteractable.get(), &gun.entity());
  player->interact->RPC_OnInteract();
  EXPECT_EQ(player->interact->currentInteractable.get(), &gun.entity());
}

}  // namespace
}  // namespace fftest
