// The melee weapon: the swing delay, the push along the arm's own down direction, and the one-second
// window in which the blade hurts.

#include <cmath>
#include <string>
#include <vector>

#include "../control/control_fixture.h"
#include "combat/sword.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"

namespace fftest {
namespace {

using eng::Vec2;

/// An arm body (mass 1, gravity off) and a sword.
class SwordScene : public ControlScene {
 public:
  SwordScene() {
    arm = &make("Arm", {0.0f, 5.0f}).add<eng::RigidBody>();
    arm->entity().add<eng::BoxCollider>();
    sword = &make("Sword").add<ff::Sword>();
  }
  /// Runs frames until the clock has reached `t`.
  void until(float t) {
    while (world.clock().time() < t) step();
  }
  eng::RigidBody* arm = nullptr;
  ff::Sword* sword = nullptr;
};

class CombatSword : public ::testing::Test, public SwordScene {};

TEST_F(CombatSword, SwingsAreAcceptedOnlyOnceTheDelayHasPassed) {
  until(3.0f);
  const float now = world.clock().time();
  struct Case {
    const char* name;
    float lastHitTime;
    float hitDelay;
    bool accepted;
  };
  const Case cases[] = {
      {"1.5 s after the last swing with a delay of 2", now - 1.5f, 2.0f, false},
      {"exactly the delay after the last swing", 0.0f, now, true},
      {"just before the delay is over", 0.0f, std::nextafter(now, 10.0f), false},
      {"never swung, clock below the delay", 0.0f, now + 1.0f, false},
      {"never swung, clock past the delay", 0.0f, 2.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sword->lastHitTime = c.lastHitTime;
    sword->hitDelay = c.hitDelay;
    sword->SetWeaponType(ff::WeaponType::Harmless);
    sword->interact(arm->entity(), {});
    EXPECT_EQ(sword->lastHitTime == now, c.accepted);
    // A refused swing does nothing at all, not even the hit window.
    EXPECT_EQ(sword->GetWeaponType(), c.accepted ? ff::WeaponType::Meele : ff::WeaponType::Harmless);
  }
}

TEST_F(CombatSword, SwingPushesTheArmAlongItsOwnDownDirection) {
  struct Case {
    float angle;
    Vec2 push;
  };
  for (const Case c : {Case{0.0f, {0.0f, -60.0f}}, Case{90.0f, {60.0f, 0.0f}}}) {
    SCOPED_TRACE(c.angle);
    SwordScene scene;
    scene.arm->entity().transform().setAngle(c.angle);
    scene.arm->setFixedRotation(true);
    scene.until(2.0f);
    const Vec2 v0 = scene.arm->velocity();
    scene.sword->interact(scene.arm->entity(), {});
    scene.step();
    // A force over one step of 0.02 s on a body of mass 1.
    const Vec2 dv = scene.arm->velocity() - v0;
    EXPECT_NEAR(dv.x, c.push.x * 0.02f / scene.arm->mass(), 1e-3f);
    EXPECT_NEAR(dv.y, c.push.y * 0.02f / scene.arm->mass(), 1e-3f);
  }
}

TEST_F(CombatSword, BladeHurtsFromTheStartThenOnlyForASecondAfterEachSwing) {
  EXPECT_EQ(sword->GetWeaponType(), ff::WeaponType::Meele);
  until(2.0f);
  eng::Entity& noBody = make("Hand");
  sword->interact(noBody, {});  // no body to push: the window opens all the same
  EXPECT_EQ(sword->GetWeaponType(), ff::WeaponType::Meele);
  until(2.98f);
  EXPECT_EQ(sword->GetWeaponType(), ff::WeaponType::Meele);
  until(3.02f);
  EXPECT_EQ(sword->GetWeaponType(), ff::WeaponType::Harmless);
}

TEST_F(CombatSword, ContractAccessorsKeepTheirFields) {
  eng::Entity& owner = make("Owner");
  ff::IWeapon& weapon = *sword;
  weapon.SetParent(&owner);
  weapon.SetDamage(33);
  weapon.SetWeaponType(ff::WeaponType::Bullet);
  EXPECT_EQ(weapon._GetParent(), &owner);
  EXPECT_EQ(sword->damage, 33);
  EXPECT_EQ(sword->weaponType, ff::WeaponType::Bullet);
  world.destroy(owner);
  step();
  EXPECT_EQ(weapon._GetParent(), nullptr);  // a destroyed owner reads as none
}

TEST_F(CombatSword, TheShippedBladeReachesALimbItTouchesWithItsOwnerAndDamage) {
  // Fighter B's torso stands below A's sword arm, which comes down on it.
  Fighter b = buildFighter(world, "B", {.x = 0.0f, .y = 0.0f, .hand = false, .locomotion = false});
  eng::Entity& ownerA = make("A");
  arm->setFixedRotation(true);
  auto tpl = world.resources().loadTemplate("Weapons/Sword");
  eng::Entity* blade = world.spawnUnder(*tpl, arm->entity());
  blade->setActive(true);
  blade->get<ff::Sword>()->SetParent(&ownerA);
  std::vector<std::string> hits;
  b.torso->OnRagdollLimbCollisionEnter2D.addListener([&](ff::RagdollLimb&, const eng::Contact& contact) {
    const ff::IWeapon* weapon = contact.otherEntity->get<ff::IWeapon>();
    if (!weapon) return;
    hits.push_back(contact.otherEntity->name() + " of " + weapon->_GetParent()->name() + ": " +
                   (weapon->GetWeaponType() == ff::WeaponType::Meele ? "harmful" : "harmless") + " for " +
                   std::to_string(weapon->GetDamage()));
  });
  arm->setVelocity({0.0f, -5.0f});
  until(0.5f);
  EXPECT_EQ(hits, (std::vector<std::string>{"Sword of A: harmful for 10"}));
}

}  // namespace
}  // namespace fftest
