// The spawn rule and the one way a fighter is brought into a match.

#include "combat/fighter_spawn.h"

#include <limits>

#include "body/ragdoll_creature.h"
#include "control/ai_controller.h"
#include "engine/core/entity.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// How far the nearest neighbour stands beyond its clearance; negative when the point is not free.
float margin(eng::Vec2 point, const std::vector<SpawnNeighbour>& neighbours) {
  float least = std::numeric_limits<float>::infinity();
  for (const SpawnNeighbour& n : neighbours) least = std::min(least, (n.at - point).length() - n.clearance);
  return least;
}

eng::Vec2 standsAt(const RagdollCreature& fighter) {
  const eng::Entity* centre = fighter.centerObj.get();
  return (centre ? *centre : fighter.entity()).transform().position().xy();
}

}  // namespace

std::optional<std::size_t> pickSpawnIndex(const std::vector<eng::Vec2>& points,
                                          const std::vector<SpawnNeighbour>& neighbours, eng::Random& random) {
  if (points.empty()) return std::nullopt;
  std::vector<std::size_t> free;
  std::size_t best = 0;
  float bestMargin = -std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float m = margin(points[i], neighbours);
    if (m >= 0.0f) free.push_back(i);
    if (m > bestMargin) {
      bestMargin = m;
      best = i;
    }
  }
  if (free.empty()) return best;
  return free[static_cast<std::size_t>(random.range(0, static_cast<int>(free.size())))];
}

bool spawnEnemies(bool computerFighter, const RagdollCreature& other) { return !(computerFighter && other.aiCont); }

std::vector<SpawnNeighbour> spawnNeighbours(eng::World& world, bool computerFighter, const RagdollCreature* self) {
  std::vector<SpawnNeighbour> out;
  for (const RagdollCreature* other : world.findAll<RagdollCreature>()) {
    if (other == self || other->isDead) continue;
    out.push_back({standsAt(*other),
                   spawnEnemies(computerFighter, *other) ? SPAWN_ENEMY_CLEARANCE : SPAWN_ALLY_CLEARANCE});
  }
  return out;
}

eng::Entity* pickSpawnPoint(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                            std::size_t limit, const RagdollCreature* self) {
  std::vector<eng::Entity*> entities;
  std::vector<eng::Vec2> places;
  for (std::size_t i = 0; i < points.size() && i < limit; ++i) {
    eng::Entity* point = points[i].get();
    if (!point) continue;
    entities.push_back(point);
    places.push_back(point->transform().position().xy());
  }
  std::optional<std::size_t> index =
      pickSpawnIndex(places, spawnNeighbours(world, computerFighter, self), world.random());
  return index ? entities[*index] : nullptr;
}

eng::Entity* spawnFighter(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                          const FighterMaker& make, const std::string& name, std::size_t limit) {
  eng::Entity* point = pickSpawnPoint(world, points, computerFighter, limit);
  if (!point || !make) return nullptr;
  eng::Entity* root = make(point->transform().position().xy());
  if (!root || !computerFighter) return root;
  RagdollCreature* creature = root->get<RagdollCreature>();
  eng::Entity* centre = creature ? creature->centerObj.get() : nullptr;
  if (AIController* brain = centre ? centre->get<AIController>() : nullptr) brain->AIName = name;
  return root;
}

}  // namespace ff
