// The match watcher's counts, read frame by frame from the components it finds in the world: fighters'
// hit points and deaths, rounds leaving firearms (held or put away), explosions made.

#include <gtest/gtest.h>

#include "app/match_stats.h"
#include "body/ragdoll_creature.h"
#include "combat/bullet_explosion.h"
#include "combat/health.h"
#include "combat/sniper.h"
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

}  // namespace
}  // namespace fftest
