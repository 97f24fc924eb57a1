// The match watcher's counts, read frame by frame from the components it finds in the world: fighters'
// hit points and deaths, rounds leaving firearms (held or put away), explosions made, and which weapon
// dealt each hit and kill.

#include <gtest/gtest.h>

#include "../combat/damage_fixture.h"
#include "app/match_stats.h"
#include "body/ragdoll_creature.h"
#include "combat/bullet_explosion.h"
#include "combat/health.h"
#include "combat/sniper.h"
#include "combat/sniper_bullet.h"
#include "combat/sword.h"
#include "engine/core/world.h"
#include "support/fighters.h"

namespace fftest {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

TEST(MatchStats, CountsHitsDeathsShotsAndExplosionsOfTheComponentsItFinds) {
  eng::World world;
  const ff::MatchStats& stats = world.installSystem<ff::MatchStats>();
  ff::RagdollCreature* fighter = spawnShippedFighter(world, {0.0f, 0.0f});
  ASSERT_NE(fighter, nullptr);
  ff::Health* health = fighter->entity().get<ff::Health>();
  ASSERT_NE(health, nullptr);
  // Put away, as a fighter's unselected weapons are: their entities are inactive and still counted.
  eng::Entity& stored = world.create("StoredGun");
  stored.setActive(false);
  ff::Sniper& gun = stored.add<ff::Sniper>();
  world.frame(FRAME);

  health->health -= 10;
  gun.ammo_num -= 3;
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().hits, 1);
  EXPECT_EQ(stats.counts().shots, 3);

  world.frame(FRAME);
  EXPECT_EQ(stats.counts().hits, 1) << "hit points that stay put are no new hit";
  gun.ammo_num += 5;  // a reload fires nothing
  health->health = 0;
  fighter->isDead = true;
  world.frame(FRAME);
  gun.ammo_num -= 1;
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().hits, 2);
  EXPECT_EQ(stats.counts().deaths, 1);
  EXPECT_EQ(stats.counts().shots, 4);

  // An inactive fighter is not watched; a death while it is away counts once it is back.
  fighter->isDead = false;
  world.frame(FRAME);
  fighter->entity().setActive(false);
  fighter->isDead = true;
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().deaths, 1);
  fighter->entity().setActive(true);
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().deaths, 2);

  // Each explosion counts once however long it lasts, inactive ones too.
  eng::Entity& blast = world.create("Blast");
  blast.setActive(false);
  blast.add<ff::BulletExplosion>();
  world.frame(FRAME);
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().explosions, 1);
  world.destroy(blast);
  world.frame(FRAME);
  eng::Entity& next = world.create("NextBlast");
  next.setActive(false);
  next.add<ff::BulletExplosion>();
  world.frame(FRAME);
  EXPECT_EQ(stats.counts().explosions, 2);
  EXPECT_EQ(stats.counts().respawns, 0) << "no match runs, so nobody is brought back";
}

// Touches go through the creature's limb contact event, as the physics delivers them, so the damage
// handling and the watcher both hear them.
class MatchStatsWeapons : public ::testing::Test, public DamageScene {
 protected:
  MatchStatsWeapons() : stats(world.installSystem<ff::MatchStats>()) { healthSystem(); }

  void strike(eng::Entity& by, const Fighter& victim) {
    victim.creature->OnRagdollLimbCollisionEnter2D.invoke(*victim.torso, touch(by, *victim.torso));
    step();
  }
  ff::Sniper& gun(const char* name, ff::WeaponKind kind, const Fighter& holder) {
    ff::Sniper& g = make(name, {20.0f, 1.0f}, holder.root).add<ff::Sniper>();
    g.weaponKind = kind;
    return g;
  }
  /// A projectile of `holder` at the muzzle of its guns, as a gun's shot makes it.
  ff::SniperBullet& shot(const char* name, const Fighter& holder) {
    eng::Entity& e = make(name, {20.4f, 1.0f});
    e.add<eng::BoxCollider>().setSize({0.1f, 0.1f});
    ff::SniperBullet& b = e.add<ff::SniperBullet>();
    b._parent.reset(holder.root);
    b.damage = 3;
    return b;
  }
  const ff::WeaponFigures& figures(const std::string& weapon) const {
    static const ff::WeaponFigures none;
    auto it = stats.weapons().find(weapon);
    return it == stats.weapons().end() ? none : it->second;
  }

  const ff::MatchStats& stats;
};

TEST_F(MatchStatsWeapons, ThePlayersBladeHitsAndKillsAComputerFighter) {
  Fighter victim = hurtable("victim", true, 100);
  Fighter player = hurtable("player", false, 100, 20.0f);
  eng::Entity& blade = make("Sword", {-3.0f, 3.0f});
  blade.add<eng::BoxCollider>().setSize({0.1f, 0.9f});
  blade.add<ff::Sword>()._parent.reset(player.root);
  step();

  strike(blade, player);
  EXPECT_EQ(figures("Sword").hits, 0) << "a fighter's own blade is no hit";
  strike(blade, victim);
  EXPECT_EQ(victim.health->health, 50) << "offline a computer fighter takes five times the damage";
  EXPECT_EQ(figures("Sword").hits, 1);
  EXPECT_EQ(figures("Sword").damage, 50);
  step(30);
  strike(blade, victim);
  EXPECT_EQ(figures("Sword").hits, 2);
  EXPECT_FALSE(victim.creature->isDead) << "left at zero, it dies at its next touch";
  strike(blade, victim);
  ASSERT_TRUE(victim.creature->isDead);
  const ff::WeaponFigures& sword = figures("Sword");
  EXPECT_EQ(sword.hits, 2) << "the death sets the hit points it already had";
  EXPECT_EQ(sword.kills, 1);
  EXPECT_EQ(sword.playerKills, 1);
  ASSERT_EQ(sword.secondsToKill.size(), 1u);
  EXPECT_NEAR(sword.secondsToKill[0], 32 * world.clock().fixedDeltaTime(), 1e-4) << "from its first hit to the kill";
  EXPECT_EQ(stats.counts().deaths, 1);
  EXPECT_EQ(stats.weapons().size(), 1u);
}

TEST_F(MatchStatsWeapons, AProjectileCountsForTheGunThatFiredItAndABlastForTheProjectileThatSetItOff) {
  Fighter shooter = hurtable("shooter", true, 100, 20.0f);
  Fighter victim = hurtable("victim", true, 1000);
  ff::Sniper& uzi = gun("Uzi", ff::WeaponKind::Uzi, shooter);
  ff::Sniper& launcher = gun("Launcher", ff::WeaponKind::RocketLauncher, shooter);
  step();

  // Both guns are as near the projectile; the one whose rounds went down fired it.
  --uzi.ammo_num;
  ff::SniperBullet& bullet = shot("Bullet", shooter);
  step();
  strike(bullet.entity(), victim);
  EXPECT_EQ(figures("Uzi").hits, 1);
  EXPECT_EQ(figures("Uzi").damage, 15);

  --launcher.ammo_num;
  ff::SniperBullet& rocket = shot("Rocket", shooter);
  rocket.bulletExplosion.tpl = world.resources().loadTemplate("Projectiles/Explosion");
  ASSERT_TRUE(rocket.bulletExplosion);
  step();
  // It went off beside the victim: the blast takes hit points without a touch.
  rocket.entity().transform().setPosition({0.5f, 0.0f, 0.0f});
  make("Blast").add<ff::BulletExplosion>();
  victim.health->health -= 24;
  step();
  EXPECT_EQ(figures("RocketLauncher").hits, 1);
  EXPECT_EQ(figures("RocketLauncher").damage, 24);

  make("Far from any projectile", {-8.0f, 0.0f}).add<ff::BulletExplosion>();
  victim.health->health -= 30;
  step();
  EXPECT_EQ(figures(ff::BARREL_BLAST).damage, 30) << "a blast no projectile set off is a barrel's";

  victim.health->health -= 1;
  step();
  EXPECT_EQ(figures(ff::UNKNOWN_WEAPON).hits, 1) << "nothing touched it and nothing went off";
  EXPECT_EQ(stats.counts().hits, 4);
  EXPECT_EQ(stats.counts().shots, 2);
}

}  // namespace
}  // namespace fftest
