// The spawn rule and the one way a fighter is brought into a match.

#include "combat/fighter_spawn.h"

#include <algorithm>
#include <limits>

#include "body/ragdoll_creature.h"
#include "control/ai_controller.h"
#include "engine/core/entity.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Points whose nearest enemies lie within this many units of each other are equally near the fight.
constexpr float NEAR_TIE = 0.01f;

// The comparison is strict, so a point exactly at the clearance still counts as free, and with no
// neighbours every point is free.
bool isFree(eng::Vec2 point, const std::vector<SpawnNeighbour>& neighbours) {
  for (const SpawnNeighbour& n : neighbours)
    if ((n.at - point).length() < (n.enemy ? SPAWN_ENEMY_CLEARANCE : SPAWN_ALLY_CLEARANCE)) return false;
  return true;
}

/// The distance to the nearest neighbour of one kind; infinite when there is none.
float nearest(eng::Vec2 point, const std::vector<SpawnNeighbour>& neighbours, bool enemies) {
  float least = std::numeric_limits<float>::infinity();
  for (const SpawnNeighbour& n : neighbours)
    if (n.enemy == enemies) least = std::min(least, (n.at - point).length());
  return least;
}

eng::Vec2 standsAt(const RagdollCreature& fighter) {
  const eng::Entity* centre = fighter.centerObj.get();
  return (centre ? *centre : fighter.entity()).transform().position().xy();
}

}  // namespace

std::optional<std::size_t> pickSpawnIndex(const std::vector<eng::Vec2>& points,
                                          const std::vector<SpawnNeighbour>& neighbours, eng::Random& random,
                                          SpawnChoice choice) {
  if (points.empty()) return std::nullopt;
  // Holds indices into `points`, not positions, so the result needs no translation for the caller.
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (isFree(points[i], neighbours)) free.push_back(i);
  const bool anyEnemy =
      std::any_of(neighbours.begin(), neighbours.end(), [](const SpawnNeighbour& n) { return n.enemy; });
  if (!free.empty() && choice == SpawnChoice::NearTheFight && anyEnemy) {
    // Free points are all far enough; the nearest of them (one of the equally near, drawn) brings the
    // fighter back into the fight soonest.
    float least = std::numeric_limits<float>::infinity();
    for (std::size_t i : free) least = std::min(least, nearest(points[i], neighbours, true));
    // The point that set `least` passes its own test, so the list cannot become empty here. With
    // nearest enemies at 9.5, 9.505 and 12 units, the limit is 9.51: the third point goes and the
    // draw is between the first two.
    std::erase_if(free, [&](std::size_t i) { return nearest(points[i], neighbours, true) > least + NEAR_TIE; });
  }
  if (!free.empty()) return free[static_cast<std::size_t>(random.range(0, static_cast<int>(free.size())))];
  std::size_t best = 0;
  // Starts below any distance so that the first point is always accepted; the strict comparison
  // then keeps the earliest of equals. Nearest enemies at 4, 7 and 7 units give index 1.
  float farthest = -1.0f;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // With at least one enemy about, allies no longer count here; they are measured only when
    // every neighbour is an ally. As no point was free, there is some neighbour and the distance
    // is finite.
    const float d = nearest(points[i], neighbours, anyEnemy);
    if (d > farthest) {
      farthest = d;
      best = i;
    }
  }
  return best;
}

bool spawnEnemies(bool computerFighter, const RagdollCreature& other) { return !(computerFighter && other.aiCont); }

std::vector<SpawnNeighbour> spawnNeighbours(eng::World& world, bool computerFighter, const RagdollCreature* self) {
  std::vector<SpawnNeighbour> out;
  for (const RagdollCreature* other : world.findAll<RagdollCreature>()) {
    // Leaving out the newcomer itself keeps the place where it now stands from blocking the points
    // around it.
    if (other == self || other->isDead) continue;
    out.push_back({standsAt(*other), spawnEnemies(computerFighter, *other)});
  }
  return out;
}

eng::Entity* pickSpawnPoint(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                            std::size_t limit, const RagdollCreature* self, SpawnChoice choice) {
  std::vector<eng::Entity*> entities;
  std::vector<eng::Vec2> places;
  // The limit counts places in the list, unset ones included: a limit of 3 with one unset entry
  // among the first three leaves two candidates.
  for (std::size_t i = 0; i < points.size() && i < limit; ++i) {
    eng::Entity* point = points[i].get();
    if (!point) continue;
    entities.push_back(point);
    places.push_back(point->transform().position().xy());
  }
  // Both lists grew together, skipping the same unset entries, so the index picked among the
  // places also fits the entities.
  std::optional<std::size_t> index =
      pickSpawnIndex(places, spawnNeighbours(world, computerFighter, self), world.random(), choice);
  return index ? entities[*index] : nullptr;
}

FighterMaker templateMaker(eng::World& world, const eng::TemplateRef& prefab) {
  if (!prefab) return {};
  // The maker keeps its own copy of the template reference but only a reference to the world, so
  // it must not be called after the world is gone.
  return [&world, prefab](eng::Vec2 at) { return world.spawn(*prefab, {at.x, at.y, 0.0f}); };
}

eng::Entity* spawnFighter(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                          const FighterMaker& make, const std::string& name, std::size_t limit,
                          SpawnChoice choice) {
  eng::Entity* point = pickSpawnPoint(world, points, computerFighter, limit, nullptr, choice);
  // An empty maker, as templateMaker gives without a template, ends here before it could be
  // called.
  if (!point || !make) return nullptr;
  eng::Entity* root = make(point->transform().position().xy());
  if (!root || !computerFighter) return root;
  RagdollCreature* creature = root->get<RagdollCreature>();
  eng::Entity* centre = creature ? creature->centerObj.get() : nullptr;
  // The brain is looked up on the centre object, not the root; a fighter lacking either is still
  // returned, just unnamed.
  if (AIController* brain = centre ? centre->get<AIController>() : nullptr) brain->AIName = name;
  return root;
}

}  // namespace ff
