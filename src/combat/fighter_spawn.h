#pragma once
// Where a fighter starts and how it is brought into a match, one rule for every way a fighter appears:
// the offline start, a computer fighter brought back, the online spawner and a local player joining.
// A point is free when it stands at least SPAWN_ENEMY_CLEARANCE from every living enemy and
// SPAWN_ALLY_CLEARANCE from every living ally; a fighter takes a free point drawn uniformly (a computer
// fighter brought back takes the free point nearest the fight, so that it is back in it soon), and when
// none is free, the point whose nearest living enemy is farthest (so a point at least
// SPAWN_MIN_ENEMY_DISTANCE away is taken whenever there is one).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
class Random;
class World;
}  // namespace eng

namespace ff {

class RagdollCreature;

/// World units no fighter should start within of an enemy: out of reach of a sword or a burst.
inline constexpr float SPAWN_MIN_ENEMY_DISTANCE = 6.0f;
/// World units a free point stands from every living enemy: a fighter running at another covers about
/// 2 u in the first quarter second, so a start this far apart is still beyond SPAWN_MIN_ENEMY_DISTANCE.
inline constexpr float SPAWN_ENEMY_CLEARANCE = 9.0f;
/// World units a fighter starts from every living ally, so that two bodies never start inside each other.
inline constexpr float SPAWN_ALLY_CLEARANCE = 1.5f;

/// A living fighter as the spawn rule sees it: where its centre stands and whether it is the
/// newcomer's enemy.
struct SpawnNeighbour {
  eng::Vec2 at;
  bool enemy = true;
};

/// How a free point is chosen.
enum class SpawnChoice {
  /// Uniformly among the free points: the match's start and a player's (re)spawn.
  Spread,
  /// The free point whose nearest enemy is nearest (drawn among equally near ones): a computer fighter
  /// brought back into a running match. With no enemy, as Spread.
  NearTheFight,
};

/// The index of the point the rule picks among `points`: among the free ones as `choice` says, else the
/// first of those whose nearest enemy (or, with no enemy, nearest ally) is farthest. Nothing when
/// `points` is empty.
std::optional<std::size_t> pickSpawnIndex(const std::vector<eng::Vec2>& points,
                                          const std::vector<SpawnNeighbour>& neighbours, eng::Random& random,
                                          SpawnChoice choice = SpawnChoice::Spread);

/// Two fighters are enemies unless both are computer-controlled.
bool spawnEnemies(bool computerFighter, const RagdollCreature& other);

/// The living fighters of `world` (not dead) as neighbours of a newcomer that is `computerFighter`;
/// `self`, the newcomer when it already exists, is left out.
std::vector<SpawnNeighbour> spawnNeighbours(eng::World& world, bool computerFighter,
                                            const RagdollCreature* self = nullptr);

/// The spawn point the rule picks among the first `limit` set entries of `points` for a newcomer that
/// is `computerFighter` (`self` when it exists already); nullptr when there is none.
eng::Entity* pickSpawnPoint(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                            std::size_t limit = SIZE_MAX, const RagdollCreature* self = nullptr,
                            SpawnChoice choice = SpawnChoice::Spread);

/// Makes a fighter's root at a world position (a template copy here, or a networked spawn).
using FighterMaker = std::function<eng::Entity*(eng::Vec2 at)>;

/// Makes copies of `prefab` in `world` (an empty maker without a template).
FighterMaker templateMaker(eng::World& world, const eng::TemplateRef& prefab);

/// Brings a fighter into the match: picks its point among the first `limit` of `points` (as `choice`
/// says), makes it there
/// with `make`, and gives a computer fighter `name`. Returns its root, or nullptr when there is no point
/// or nothing was made.
eng::Entity* spawnFighter(eng::World& world, const std::vector<eng::Ref<eng::Entity>>& points, bool computerFighter,
                          const FighterMaker& make, const std::string& name = {}, std::size_t limit = SIZE_MAX,
                          SpawnChoice choice = SpawnChoice::Spread);

}  // namespace ff
