#pragma once
// The computer fighter's brain, on the fighter's centre object: a name, the weapon in its hand, the
// target it walks to and the attack check the locomotion step asks every fixed step. It keeps fighting:
// a gun that runs dry is swapped for a weapon that still works, each weapon is used at a distance that
// suits it (explosives never at point-blank), a target that melee cannot reach is shot at or jumped to,
// and a fighter that has neither hit nor been hit for a while moves somewhere else and tries another
// weapon. Which fighters are foes is one rule (see isTeamMate); offline every computer fighter is on one
// team and only human fighters are enemies.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/world_system.h"
#include "platform/weapon_kind.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

class Interact;
class RagdollCreature;

/// What a computer fighter knows of one weapon of its set.
struct AIWeapon {
  bool melee = false;
  WeaponKind kind = WeaponKind::Sword;
  /// Rounds left (a melee weapon never runs out).
  std::int32_t rounds = 0;
  /// Launch speed of its projectile, units per second (a thrown grenade is aimed by it).
  float speed = 0.0f;

  bool ready() const { return melee || rounds > 0; }
};

/// The combat layer owns the weapons, so it fills `describe` when a world is made; unfilled, or for an
/// entity that is no weapon, there is no answer and the item counts as a melee weapon.
class AIWeapons : public eng::WorldSystem {
 public:
  explicit AIWeapons(eng::World& world) : WorldSystem(world) {}
  std::function<std::optional<AIWeapon>(const eng::Entity& item)> describe;
};

/// Distances, world units from the fighter's centre, at which a weapon is used.
struct AIReach {
  float min = 0.0f;
  float max = 0.0f;
  /// How far `distance` lies outside [min, max]; 0 inside.
  float miss(float distance) const;
};
/// The reach of a weapon; a melee weapon reaches `meleeRange`.
AIReach reachOf(const AIWeapon& weapon, float meleeRange);

/// Who is on whose side.
enum class AITeamRule : std::int32_t {
  /// Every computer fighter is on one team; human fighters are enemies (the offline match).
  ComputersTogether = 0,
  /// Every other fighter is an enemy.
  EveryoneAlone = 1,
};
/// `other` (a fighter's creature, or nullptr for anything that is no fighter) is on `self`'s side: never
/// a target. Non-fighters always count as team mates.
bool isTeamMate(const RagdollCreature& self, const RagdollCreature* other, AITeamRule rule);

/// The way (-1 left, 1 right) to walk from `from`, at its height, to the nearest spot at most
/// AI_GO_ROUND_REACH units aside and inside the arena's edges (±AI_EDGE_X) from where no ground stands
/// between it and `to`; on a tie the way toward `to`. 0 when no spot that near has a clear line. A
/// fighter on a ledge above or below its target goes round this way instead of mirroring the target's
/// steps along the ledge.
float wayToAClearLine(eng::World& world, eng::Vec2 from, eng::Vec2 to);

/// What the brain asks the locomotion step to do this fixed step.
struct AIIntent {
  /// -1 walk left, 1 walk right, 0 stand.
  float walk = 0.0f;
  bool attack = false;
  bool jump = false;
};

class AIController final : public eng::Component {
 public:
  /// Display name; set by the match at spawn.
  std::string AIName;
  /// Radius of the attack check with a melee weapon, world units; guns reach as far as suits them.
  float attackRange = 30.0f;
  /// Root entity of the enemy found by the last check; cleared at the start of every check.
  eng::Ref<eng::Entity> enemy;
  /// The fighter's hand.
  eng::Ref<Interact> interact;
  /// Weapon entities the fighter can hold; every filled slot is used.
  std::vector<eng::Ref<eng::Entity>> weapons = std::vector<eng::Ref<eng::Entity>>(6);
  /// Whose side the fighter is on.
  AITeamRule teamRule = AITeamRule::ComputersTogether;

  /// Deactivates every weapon in order, then activates weapons[index].
  void weaponSelected(int index);
  /// Looks for an enemy limb within the held weapon's reach (first collider the query returns that is
  /// not the fighter's own, not a team mate's or a dead fighter's and belongs to a limb) and remembers its
  /// root as `enemy`.
  bool EnemyInAttackRange();

  /// One fixed step's decision: the target to walk to, the weapon to hold, whether to stand and attack,
  /// whether to jump. `toward`: the way the steering would walk (-1 or 1). `speed`: the fighter's
  /// horizontal speed.
  AIIntent decide(float toward, float speed);
  /// The fighter it walks to: the living enemy of the last check, else the match's local player; nullptr
  /// if neither.
  RagdollCreature* target();
  /// The slot in the hand, -1 before the first pick.
  int selected() const { return selected_; }
  /// The held weapon's reach.
  AIReach reach() const;

 protected:
  /// Picks a weapon uniformly among the filled slots and puts it in the hand.
  void start() override;

 private:
  /// `obj` is a direct child of this entity's parent (the fighter's own top-level parts).
  bool IsMe(eng::Entity& obj) const;
  /// `obj`'s root carries no creature (never a target), a dead one or a team mate's.
  bool IsTeam(eng::Entity& obj) const;
  RagdollCreature* self() const;
  AIWeapon weaponAt(int index) const;
  /// Puts weapons[index] in the hand.
  void hold(int index);
  /// The ready weapon that best suits `distance` (melee scores badly when `meleeCannotReach`); ties are
  /// drawn at random; `avoid` is taken only when nothing else is ready. -1 when none is ready.
  int bestFor(float distance, bool meleeCannotReach, int avoid);
  /// Swaps a held weapon that is empty, cannot reach the target or would hurt its holder at `distance`
  /// for the ready one that suits best.
  void keepAWeaponThatServes(float distance, bool meleeCannotReach);
  /// After AI_IDLE_SECONDS without a hit given or taken: another weapon and a new way to walk for
  /// AI_MOVE_SECONDS. True when it starts, and the fighter jumps.
  bool moveOnWhenIdle(eng::Vec2 to, float toward, float now);
  /// Restarts the stall clock when the fighter's or its target's hit points changed.
  void watchHits(RagdollCreature* target, float now);
  /// A living foe's centre lies within `radius` + AI_FIGHTER_EXTENT of this one.
  bool foeNear(float radius) const;
  /// A living team mate stands in the line from the fighter to its target `to` (relative), or, for an
  /// explosive, near the target.
  bool mateInTheWay(eng::Vec2 to, const AIWeapon& weapon) const;
  /// With a gun in hand (not a grenade), ground stands between the fighter and its target `to`.
  bool groundInTheWay(eng::Vec2 to) const;
  /// The way to go round ground between the fighter and its target `to` (relative): toward the nearest
  /// clear line, or either way at random when there is none near.
  float goRoundWay(eng::Vec2 to);
  /// Points the hand for a grenade throw that lands on `to` (the target relative to the fighter).
  void aimThrow(eng::Vec2 to, float speed);

  int selected_ = -1;
  float lastHit_ = 0.0f;
  std::optional<std::int32_t> ownHitPoints_, targetHitPoints_;
  eng::Entity* watchedTarget_ = nullptr;
  /// While the clock is before this, the fighter walks `moveWay_` whatever else it does.
  float moveUntil_ = -1.0f;
  float moveWay_ = 1.0f;
  float stuck_ = 0.0f;
};

/// Seconds without a hit given or taken after which a computer fighter moves and tries another weapon.
inline constexpr float AI_IDLE_SECONDS = 2.5f;
/// Seconds it then walks its new way.
inline constexpr float AI_MOVE_SECONDS = 1.2f;
/// A target this much higher than the fighter's centre is beyond a melee weapon's reach.
inline constexpr float AI_MELEE_REACH_UP = 1.4f;
/// Seconds pushing at a speed below AI_STUCK_SPEED before the fighter jumps.
inline constexpr float AI_STUCK_SECONDS = 0.5f;
inline constexpr float AI_STUCK_SPEED = 0.3f;
/// The farthest aside, world units, a fighter looks for a clear line to its target, and the step.
inline constexpr float AI_GO_ROUND_REACH = 9.0f;
inline constexpr float AI_GO_ROUND_STEP = 1.0f;
/// The farthest a fighter's limbs reach from its centre, world units.
inline constexpr float AI_FIGHTER_EXTENT = 3.0f;
/// A team mate whose centre lies within this many units of the line of fire blocks the shot.
inline constexpr float AI_LINE_CLEARANCE = 1.0f;
/// A team mate this close to the target of a grenade or rocket blocks the shot.
inline constexpr float AI_BLAST_CLEARANCE = 4.5f;

}  // namespace ff
