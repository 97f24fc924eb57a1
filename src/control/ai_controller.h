#pragma once
// The computer fighter's brain, on the fighter's centre object: a name, one weapon picked at start, and
// the attack check the locomotion step asks every fixed step. Every computer fighter is on one team;
// only human fighters are enemies.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

class Interact;

class AIController final : public eng::Component {
 public:
  /// Display name; set by the match at spawn.
  std::string AIName;
  /// Radius of the attack check around this entity, world units.
  float attackRange = 30.0f;
  /// Root entity of the enemy found by the last check; cleared at the start of every check.
  eng::Ref<eng::Entity> enemy;
  /// The fighter's hand.
  eng::Ref<Interact> interact;
  /// Weapon entities the fighter can hold (six slots; only the first five are ever picked).
  std::vector<eng::Ref<eng::Entity>> weapons = std::vector<eng::Ref<eng::Entity>>(6);

  /// Deactivates every weapon in order, then activates weapons[index].
  void weaponSelected(int index);
  /// Looks for an enemy limb within attackRange (first collider the query returns that is not the
  /// fighter's own, not a team mate's and belongs to a limb) and remembers its root as `enemy`.
  bool EnemyInAttackRange();

 protected:
  /// Picks a weapon uniformly among slots 0 to 4 and puts it in the hand.
  void start() override;

 private:
  /// `obj` is a direct child of this entity's parent (the fighter's own top-level parts).
  bool IsMe(eng::Entity& obj) const;
  /// `obj`'s root carries no creature (never a target) or a computer-controlled one.
  bool IsTeam(eng::Entity& obj) const;
};

/// The weapon slots a computer fighter picks from: 0 to AI_WEAPON_PICKS - 1.
inline constexpr int AI_WEAPON_PICKS = 5;

}  // namespace ff
