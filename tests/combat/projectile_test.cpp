// Projectiles: what a contact does (nothing on another projectile or on the shooter; a killer's record,
// and no coins, on a fighter at zero hit points; an explosion with twice the damage), that a projectile
// which never touches anything is removed once it leaves the arena or outlives its lifetime, and that
// the arena's bounds of the shipped projectiles lie past its walls.

#include <algorithm>
#include <cmath>
#include <string>

#include "combat/bullet_explosion.h"
#include "combat_fixture.h"
#include "engine/assets/scenes.h"
#include "engine/physics/collider.h"
#include "platform/game_constant.h"

namespace fftest {
namespace {

using eng::Vec2;

/// A projectile from the shipped template `path` at `at`, owned by `owner`.
class ProjectileScene : public CombatScene {
 public:
  ff::SniperBullet& shot(const std::string& path, Vec2 at, eng::Entity* owner = nullptr) {
    auto* b = spawn(path, at).get<ff::SniperBullet>();
    b->_parent.reset(owner);
    return *b;
  }
  /// The projectile's contact with `other`, as the physics delivers it.
  static void touch(ff::SniperBullet& b, eng::Entity& other) {
    eng::Contact contact;
    contact.other = other.get<eng::Collider>();
    contact.otherEntity = &other;
    b.onContactEnter(contact);
  }
};

class CombatProjectile : public ::testing::Test, public ProjectileScene {};

TEST_F(CombatProjectile, ContactsWithAnotherProjectileOrTheShooterChangeNothing) {
  Fighter shooter = target("Shooter", {0.0f, 0.0f});
  struct Case {
    const char* name;
    bool otherIsProjectile;
  };
  for (const Case c : {Case{"another projectile", true}, Case{"the shooter's own limb", false}}) {
    SCOPED_TRACE(c.name);
    eng::Ref<ff::SniperBullet> b(&shot("Projectiles/Grenade", {0.0f, 3.0f}, shooter.root));
    eng::Entity& other =
        c.otherIsProjectile ? shot("Projectiles/Bullet", {1.0f, 3.0f}).entity() : shooter.torso->entity();
    touch(*b, other);
    step(3);
    ASSERT_TRUE(b);
    EXPECT_EQ(shooter.health->health, 200);
    EXPECT_EQ(count("Blast"), 0);
    world.destroy(b->entity());
  }
}

TEST_F(CombatProjectile, ContactExplodesWithTwiceTheDamageAndThenTheProjectileGoes) {
  Fighter victim = target("Victim", {0.0f, 0.0f});
  Fighter shooter = target("Shooter", {40.0f, 0.0f});
  // Just above the torso (at y = 3), within the blast but not touching it.
  ff::SniperBullet& b = shot("Projectiles/Grenade", {0.0f, 4.5f}, shooter.root);
  b.damage = 7;
  b.damageRadius = 2.0f;
  eng::Ref<ff::SniperBullet> grenade(&b);
  touch(b, victim.torso->entity());
  // The explosion went off at once: twice the projectile's damage off the fighter in its radius.
  EXPECT_EQ(victim.health->health, 200 - 14);
  EXPECT_EQ(count("Blast"), 1);
  EXPECT_EQ(victim.player->targetEnemy.get(), nullptr);  // alive: no killer recorded
  step();
  EXPECT_FALSE(grenade);
  EXPECT_TRUE(world.findAll<ff::BulletExplosion>().empty());

  // A plain bullet has no explosion: the fighter is not hurt by the contact itself (that is the damage
  // handling's part) and the bullet goes all the same.
  eng::Ref<ff::SniperBullet> plain(&shot("Projectiles/Bullet", {0.0f, 4.5f}, shooter.root));
  touch(*plain, victim.torso->entity());
  step();
  EXPECT_FALSE(plain);
  EXPECT_EQ(victim.health->health, 200 - 14);
}

TEST_F(CombatProjectile, AHitOnAFighterAtZeroRecordsTheKillerAndPaysNoCoinsOfItsOwn) {
  // Kill coins are paid once per death by the death handling; a shot into a body at zero pays nothing.
  struct Case {
    const char* name;
    bool online;
    int shooterOwner;  // participant owning the shooter's view (we are 1)
    bool pellet;       // no owner
    int coins;
  };
  const Case cases[] = {
      {"offline", false, 0, false, 0},
      {"online, our projectile", true, 1, false, 0},
      {"online, another participant's projectile", true, 2, false, 0},
      {"online, an ownerless pellet", true, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectileScene scene;
    ff::GamePlay& match = scene.match();
    if (c.online) scene.goOnline(1);
    Fighter victim = scene.target("Victim", {0.0f, 0.0f}, true, 0);
    Fighter shooter = scene.target("Shooter", {40.0f, 0.0f});
    scene.view(*shooter.root, 7, c.shooterOwner);
    ff::SniperBullet& b = scene.shot("Projectiles/Bullet", {0.0f, 3.0f}, c.pellet ? nullptr : shooter.root);
    touch(b, victim.torso->entity());
    EXPECT_EQ(match.earnedCoins, c.coins);
    EXPECT_EQ(victim.player->targetEnemy.get(), c.pellet ? nullptr : shooter.root);
  }
}

TEST_F(CombatProjectile, AProjectileThatTouchesNothingGoesOnceOutOfTheArenaOrTooOld) {
  struct Case {
    const char* name;
    Vec2 at;
    Vec2 velocity;
    float lifetime;
    float goneWithin;  // seconds
  };
  const Case cases[] = {
      {"past the right edge", {27.5f, 5.0f}, {20.0f, 0.0f}, 10.0f, 0.1f},
      {"past the left edge", {-27.5f, 5.0f}, {-20.0f, 0.0f}, 10.0f, 0.1f},
      {"below the floor bound", {0.0f, -19.5f}, {0.0f, -20.0f}, 10.0f, 0.1f},
      {"resting in the air", {0.0f, 5.0f}, {}, 0.3f, 0.35f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectileScene scene;
    eng::Ref<ff::SniperBullet> b(&scene.shot("Projectiles/Bullet", c.at));
    b->lifetime = c.lifetime;
    b->entity().get<eng::RigidBody>()->setVelocity(c.velocity);
    scene.step();
    EXPECT_TRUE(b);
    scene.until(c.goneWithin);
    EXPECT_FALSE(b);
  }
}

TEST_F(CombatProjectile, AFiredBulletHitsAFighterAndGoes) {
  // Anywhere inside the arena's walls (at ±27.5), near them too.
  for (float x : {6.0f, 25.0f, -25.0f}) {
    SCOPED_TRACE(x);
    ProjectileScene scene;
    Fighter victim = scene.target("Victim", {x, 7.0f});  // torso at (x, 10)
    const float side = x > 0.0f ? 1.0f : -1.0f;
    ff::Sniper& g = scene.gun("HandGun", {x - 6.0f * side, 10.0f});
    if (side < 0.0f) g.entity().transform().setLocalAngle(180.0f);
    std::vector<std::string> touched;
    victim.torso->OnRagdollLimbCollisionEnter2D.addListener([&](ff::RagdollLimb&, const eng::Contact& contact) {
      if (auto* weapon = contact.otherEntity->get<ff::IWeapon>())
        touched.push_back(contact.otherEntity->name() + " of " + weapon->_GetParent()->name() + " for " +
                          std::to_string(weapon->GetDamage()));
    });
    scene.until(1.0f);
    scene.fire(g);
    scene.until(1.4f);
    EXPECT_EQ(touched, (std::vector<std::string>{"Bullet of Hand for 3"}));
    EXPECT_TRUE(scene.projectiles().empty());
  }
}

TEST_F(CombatProjectile, TheShippedProjectilesLeaveOnlyPastTheArenasWalls) {
  ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
  float wallOuter = 0.0f;
  for (const char* wall : {"Arena/LeftWall", "Arena/RightWall"}) {
    eng::Entity* e = world.findByName(wall);
    ASSERT_NE(e, nullptr) << wall;
    const eng::Collider* collider = e->get<eng::Collider>();
    ASSERT_NE(collider, nullptr);
    wallOuter = std::max({wallOuter, std::fabs(collider->bounds().min.x), std::fabs(collider->bounds().max.x)});
  }
  for (const char* path : {"Projectiles/Bullet", "Projectiles/Pellet", "Projectiles/Grenade", "Projectiles/Rocket"}) {
    SCOPED_TRACE(path);
    auto* b = spawn(path, {0.0f, 50.0f}).get<ff::SniperBullet>();
    ASSERT_NE(b, nullptr);
    EXPECT_GE(b->arenaEdge, wallOuter);
  }
}

}  // namespace
}  // namespace fftest
