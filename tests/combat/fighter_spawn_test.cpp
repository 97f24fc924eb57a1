// The spawn rule: which points are free (away from living enemies, off living allies), the uniform draw
// among them (the nearest of them for a computer fighter brought back), the farthest point when none is free, who counts as an enemy, and the shipped arenas'
// points, which keep every start apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "body/ragdoll_creature.h"
#include "combat/fighter_spawn.h"
#include "combat_fixture.h"
#include "control/ai_controller.h"
#include "control/match_controls.h"
#include "damage_fixture.h"
#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace fftest {
namespace {

using eng::Vec2;
using ff::SpawnNeighbour;

/// Points on a line, 10 u apart: 0, 10, 20, ...
std::vector<Vec2> row(int count) {
  std::vector<Vec2> out;
  for (int i = 0; i < count; ++i) out.push_back({10.0f * static_cast<float>(i), 0.0f});
  return out;
}

TEST(SpawnRule, TakesAFreePointUniformlyElseTheOneFarthestFromTheEnemies) {
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    std::vector<SpawnNeighbour> neighbours;
    std::set<std::size_t> drawn;  // exactly the indices a thousand draws give
  };
  const Case cases[] = {
      {"nobody there: every point", row(4), {}, {0, 1, 2, 3}},
      {"an enemy on point 1: the points at least 9 u off it", row(4), {{{10.0f, 0.0f}, true}}, {0, 2, 3}},
      {"an enemy 5 u from points 1 and 2", row(4), {{{15.0f, 0.0f}, true}}, {0, 3}},
      {"an enemy 8 u from points 1 and 2 only", row(4), {{{15.0f, 6.24f}, true}}, {0, 3}},
      {"an ally on a point: the others", row(3), {{{10.0f, 0.5f}, false}}, {0, 2}},
      {"an ally 2 u off a point does not take it", row(2), {{{0.0f, 2.0f}, false}}, {0, 1}},
      {"no point free, one at least 6 u off every enemy: that one",
       {{0.0f, 0.0f}, {7.0f, 0.0f}, {-7.5f, 0.0f}},
       {{{1.0f, 0.0f}, true}, {{-1.0f, 0.0f}, true}},
       {2}},
      {"no point free, all within 6 u: the farthest",
       {{0.0f, 0.0f}, {2.0f, 0.0f}, {5.0f, 0.0f}},
       {{{0.5f, 0.0f}, true}},
       {2}},
      {"no point free and only allies: the farthest from them",
       {{0.0f, 0.0f}, {1.0f, 0.0f}},
       {{{0.2f, 0.0f}, false}},
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Random random(7);
    std::set<std::size_t> drawn;
    for (int i = 0; i < 1000; ++i) drawn.insert(ff::pickSpawnIndex(c.points, c.neighbours, random).value());
    EXPECT_EQ(drawn, c.drawn);
  }
  eng::Random random;
  EXPECT_FALSE(ff::pickSpawnIndex({}, {}, random)) << "no points, no pick";
}

TEST(SpawnRule, AFighterBroughtBackTakesTheFreePointNearestTheFight) {
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    std::vector<SpawnNeighbour> neighbours;
    std::set<std::size_t> drawn;
  };
  const Case cases[] = {
      {"an enemy on point 0: the free point nearest it", row(4), {{{0.0f, 0.0f}, true}}, {1}},
      {"equally near on both sides: either", row(5), {{{20.0f, 0.0f}, true}}, {1, 3}},
      {"each point by its nearest enemy", row(6), {{{-9.5f, 0.0f}, true}, {{38.0f, 0.0f}, true}}, {0}},
      {"allies only: any free point", row(3), {{{10.0f, 0.5f}, false}}, {0, 2}},
      {"no point free: still the farthest", {{0.0f, 0.0f}, {5.0f, 0.0f}}, {{{0.5f, 0.0f}, true}}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Random random(7);
    std::set<std::size_t> drawn;
    for (int i = 0; i < 200; ++i)
      drawn.insert(ff::pickSpawnIndex(c.points, c.neighbours, random, ff::SpawnChoice::NearTheFight).value());
    EXPECT_EQ(drawn, c.drawn);
  }
}

class SpawnWorld : public ::testing::Test, public CombatScene {};

TEST_F(SpawnWorld, TheLivingFightersCountAsEnemiesUnlessBothAreComputerFighters) {
  Fighter player = target("Player", {0.0f, 0.0f}, false);
  Fighter ally = target("Ally", {20.0f, 0.0f}, true);
  Fighter dead = target("Dead", {40.0f, 0.0f}, true);
  dead.creature->isDead = true;
  struct Case {
    const char* name;
    bool computer;
    const ff::RagdollCreature* self;
    std::vector<bool> enemies;  // of the living fighters in creation order, the newcomer left out
  };
  const Case cases[] = {
      {"a computer fighter: the player is its enemy, the other computer fighter its ally",
       true,
       nullptr,
       {true, false}},
      {"a human: everybody", false, nullptr, {true, true}},
      {"the newcomer itself is left out", false, player.creature, {true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> enemies;
    for (const SpawnNeighbour& n : ff::spawnNeighbours(world, c.computer, c.self)) enemies.push_back(n.enemy);
    EXPECT_EQ(enemies, c.enemies);
  }
  // Where a fighter stands is its centre object, or its root without one.
  player.creature->centerObj.reset(&player.torso->entity());
  const std::vector<SpawnNeighbour> all = ff::spawnNeighbours(world, true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].at, player.torso->transform().position().xy());
  EXPECT_EQ(all[1].at, ally.root->transform().position().xy());
}

TEST(SpawnReturn, AComputerFighterBroughtBackStartsAwayFromThePlayerButNearestItAtOneOfTheFirstEightPoints) {
  std::set<float> taken;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    DamageScene scene;
    scene.world.random().seed(seed);
    CountingMatch& match = scene.countingMatch();
    match.aiPrefab = DamageScene::computerTemplate();
    // Ten points 6 u apart; the player's torso stands 3 above point 2. Points 8 and 9 are never taken.
    for (int i = 0; i < 10; ++i)
      match.spPoints.emplace_back(&scene.make("SP" + std::to_string(i), {6.0f * static_cast<float>(i), 0.0f}));
    scene.hurtable("Player", false, 200, 12.0f);
    Fighter victim = scene.hurtable("Victim", true, 5, 200.0f);
    scene.hit(scene.weapon("hazard", 10, nullptr), *victim.torso);
    scene.runFor(20.5f);
    const std::vector<ff::AIController*> back = scene.world.findAll<ff::AIController>();
    ASSERT_EQ(back.size(), 1u);
    taken.insert(back.front()->entity().parentEntity()->transform().position().x);
  }
  EXPECT_EQ(taken, (std::set<float>{0.0f, 24.0f}))
      << "at least 9 u from the player, within the first eight points, the nearest such (two equally near)";
}

/// The shipped match scenes' spawn points.
std::vector<Vec2> shippedPoints(const char* scene) {
  eng::World world;
  eng::log::setConsoleLevel(eng::log::Level::Error);
  EXPECT_TRUE(world.scenes().loadSceneNow(scene));
  eng::log::setConsoleLevel(eng::log::Level::Info);
  std::vector<Vec2> out;
  if (ff::MatchControls* match = ff::MatchControls::Instance(world))
    for (const auto& p : match->spPoints)
      if (p) out.push_back(p->transform().position().xy());
  return out;
}

TEST(SpawnPoints, TheShippedArenasKeepEveryStartApart) {
  for (const char* scene : {"MainGame_off", "MainGame"}) {
    SCOPED_TRACE(scene);
    const std::vector<Vec2> points = shippedPoints(scene);
    ASSERT_GE(points.size(), 8u);
    // No draw of distinct points can put two fighters within 6 u of each other.
    for (std::size_t i = 0; i < points.size(); ++i)
      for (std::size_t j = i + 1; j < points.size(); ++j)
        EXPECT_GE((points[i] - points[j]).length(), ff::SPAWN_MIN_ENEMY_DISTANCE) << i << " and " << j;
    // Wherever the player starts, four points stand free for the computer fighters (at least the
    // enemy clearance from the player), so the offline start never falls back.
    for (const Vec2& player : points) {
      const auto free = std::count_if(points.begin(), points.end(),
                                      [&](Vec2 p) { return (p - player).length() >= ff::SPAWN_ENEMY_CLEARANCE; });
      EXPECT_GE(free, 4) << "player at " << player.x << ", " << player.y;
    }
  }
}

}  // namespace
}  // namespace fftest
