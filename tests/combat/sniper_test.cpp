// The guns: the fire delay and the ammunition, the shotgun's three pellets, the grenade thrown along the
// aim, gravity and direction per kind, the muzzle flash and the recoil.

#include <cmath>
#include <string>

#include "combat/explode_effect.h"
#include "combat_fixture.h"
#include "platform/weapon_kind.h"

namespace fftest {
namespace {

using eng::Vec2;

/// Direction of a velocity in degrees.
float heading(Vec2 v) { return std::atan2(v.y, v.x) * eng::RAD_TO_DEG; }

class CombatSniper : public CombatTest {};

TEST_F(CombatSniper, FireRateSetsTheLeastTimeBetweenShots) {
  ff::Sniper& g = gun("HandGun");
  g.fireRate = 2.0f;  // one shot a second
  // Before the first second has passed not even the first shot goes.
  fire(g);
  EXPECT_EQ(g.ammo_num, 20);
  until(1.0f);
  fire(g);
  ASSERT_EQ(g.ammo_num, 19);
  const float first = g.lastShootTime;
  EXPECT_FLOAT_EQ(g.shootDelay, 1.0f);
  until(first + 0.9f);
  fire(g);
  EXPECT_EQ(g.ammo_num, 19);
  EXPECT_EQ(g.lastShootTime, first);
  until(first + 1.0f);
  fire(g);
  EXPECT_EQ(g.ammo_num, 18);
}

TEST_F(CombatSniper, TheLastRoundFiresThenNothingHappens) {
  ff::Sniper& g = gun("HandGun");
  g.ammo_num = 1;
  g.recoil = 50.0f;
  until(1.0f);
  fire(g);
  EXPECT_EQ(g.ammo_num, 0);
  EXPECT_EQ(projectiles().size(), 1u);
  EXPECT_EQ(world.findAll<ff::ExplodeEffect>().size(), 1u);  // the flash
  step();
  EXPECT_LT(hand->velocity().x, 0.0f);  // pushed back against the shot

  until(3.0f);
  hand->setVelocity({});
  const std::size_t flashes = world.findAll<ff::ExplodeEffect>().size();
  const std::size_t shots = projectiles().size();
  fire(g);
  step();
  EXPECT_EQ(g.ammo_num, 0);
  EXPECT_EQ(projectiles().size(), shots);
  EXPECT_EQ(world.findAll<ff::ExplodeEffect>().size(), flashes);
  EXPECT_EQ(hand->velocity(), (Vec2{}));
}

TEST_F(CombatSniper, ShotgunFiresThreePelletsForOneRound) {
  ff::Sniper& g = gun("ShotGun");
  g.ammo_num = 1;
  until(2.0f);
  fire(g);
  EXPECT_EQ(g.ammo_num, 0);
  auto pellets = projectiles();
  ASSERT_EQ(pellets.size(), 3u);
  const float headings[] = {0.0f, 15.0f, -15.0f};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    eng::RigidBody* body = pellets[i]->entity().get<eng::RigidBody>();
    EXPECT_NEAR(heading(body->velocity()), headings[i], 1e-3f);
    EXPECT_NEAR(body->velocity().length(), g.bulletSpeed, 1e-3f);
    EXPECT_EQ(pellets[i]->damage, g.damage);
    EXPECT_EQ(pellets[i]->damageRadius, g.damageRadius);
    // Only the main projectile has an owner; the extra pellets hurt anyone.
    EXPECT_EQ(pellets[i]->_GetParent(), i == 0 ? &hand->entity() : nullptr);
    EXPECT_TRUE(pellets[i]->bulletExplosion);
  }
  EXPECT_NEAR(heading(g.dir), -15.0f, 1e-3f);
  // Leaving from one point, the pellets pass through one another instead of scattering.
  step(2);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_NEAR(heading(pellets[i]->entity().get<eng::RigidBody>()->velocity()), headings[i], 1e-3f) << i;
  // The next shot starts from the gun's own direction again.
  g.ammo_num = 1;
  until(4.0f);
  fire(g);
  EXPECT_NEAR(heading(projectiles().back()->entity().get<eng::RigidBody>()->velocity()), -15.0f, 1e-3f);
  EXPECT_NEAR(heading(projectiles()[projectiles().size() - 3]->entity().get<eng::RigidBody>()->velocity()), 0.0f,
              1e-3f);
}

TEST_F(CombatSniper, EachKindFiresItsWay) {
  struct Case {
    const char* gun;
    Vec2 aim;
    Vec2 velocity;  // of the projectile
    float gravityScale;
    float gunTurn;  // degrees the gun turned
  };
  const Case cases[] = {
      {"HandGun", {0.0f, 1.0f}, {40.0f, 0.0f}, 0.0f, 0.0f},
      {"AssaultRifle", {0.0f, 1.0f}, {50.0f, 0.0f}, 0.0f, 0.0f},
      {"Uzi", {0.0f, -1.0f}, {45.0f, 0.0f}, 0.0f, 0.0f},
      {"RocketLauncher", {0.0f, 1.0f}, {22.0f, 0.0f}, 0.2f, 0.0f},
      // Only the grenade follows the aim, and it turns over at each throw.
      {"Grenade", {0.0f, 2.0f}, {0.0f, 14.0f}, 1.0f, -180.0f},
      {"Grenade", {}, {}, 1.0f, -180.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.gun) + " aimed at (" + std::to_string(c.aim.x) + ", " + std::to_string(c.aim.y) + ")");
    CombatScene scene;
    ff::Sniper& g = scene.gun(c.gun);
    scene.until(3.0f);
    scene.fire(g, c.aim);
    auto shots = scene.projectiles();
    ASSERT_EQ(shots.size(), 1u);
    eng::RigidBody* body = shots[0]->entity().get<eng::RigidBody>();
    EXPECT_NEAR(body->velocity().x, c.velocity.x, 1e-3f);
    EXPECT_NEAR(body->velocity().y, c.velocity.y, 1e-3f);
    EXPECT_EQ(body->gravityScale(), c.gravityScale);
    EXPECT_EQ(g.transform().localAngle(), c.gunTurn);
    EXPECT_EQ(shots[0]->_GetParent(), &scene.hand->entity());
    EXPECT_EQ(shots[0]->damage, g.damage);
    // The projectile leaves from the muzzle.
    EXPECT_LT(eng::distance(shots[0]->transform().position().xy(), g.startPosition->transform().position().xy()),
              1e-4f);
  }
}

TEST_F(CombatSniper, MuzzleFlashSitsOnTheMuzzleAndGoesAfterItsLifetime) {
  ff::Sniper& g = gun("HandGun");
  until(1.0f);
  fire(g);
  auto flashes = world.findAll<ff::ExplodeEffect>();
  ASSERT_EQ(flashes.size(), 1u);
  eng::Transform& flash = flashes[0]->transform();
  EXPECT_EQ(flash.parent(), &g.startPosition->transform());
  EXPECT_EQ(flash.localPosition(), (eng::Vec3{ff::MUZZLE_FLASH_OFFSET, 0.0f, 0.0f}));
  EXPECT_EQ(flash.localScale().x, ff::MUZZLE_FLASH_SCALE);
  const float shot = world.clock().time();
  const float lifetime = flashes[0]->lifetime;
  ASSERT_GT(lifetime, 0.04f);
  until(shot + lifetime - 0.03f);
  EXPECT_EQ(world.findAll<ff::ExplodeEffect>().size(), 1u);
  until(shot + lifetime + 0.03f);
  EXPECT_TRUE(world.findAll<ff::ExplodeEffect>().empty());
}

TEST_F(CombatSniper, MissingPartsEndTheShotWithOneLine) {
  ff::Sniper& g = gun("HandGun");
  until(1.0f);
  eng::log::Capture log;
  g.bulletPrefab = {};
  fire(g);
  EXPECT_TRUE(log.contains("no projectile template"));
  g.startPosition.reset();
  fire(g);
  EXPECT_TRUE(log.contains("no muzzle"));
  EXPECT_EQ(g.ammo_num, 20);
  EXPECT_TRUE(projectiles().empty());
}

}  // namespace
}  // namespace fftest
