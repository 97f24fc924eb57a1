#pragma once
// What the ragdoll reads of the layers above it. The arm chain aims with the match's sticks, the local
// player's held item and a computer fighter's enemy; a dead limb's bone-break bonus asks who killed the
// fighter, its hit points, and pays the match's local player. Those belong to control, combat and the
// match, so each fills its own slots here when a world is made; an empty slot reads as "nothing there"
// (sticks at rest, no enemy, no hit points).

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world_system.h"

namespace eng {
class Entity;
}

namespace ff {

class BodyLinks : public eng::WorldSystem {
 public:
  explicit BodyLinks(eng::World& world) : WorldSystem(world) {}

  /// The match's attack and move sticks (unit range), read by the arm chain.
  std::function<eng::Vec2()> attackStick;
  std::function<eng::Vec2()> moveStick;
  /// The local player holds an item that the aim follows even inside the attack stick's dead zone.
  std::function<bool()> heldItemAimsWithStickAlways;
  /// The root of the enemy a computer fighter's brain (on `centre`) aims at, or nullptr.
  std::function<eng::Entity*(eng::Entity& centre)> computerEnemy;
  /// The root of the fighter that last hit the fighter `root`, or nullptr.
  std::function<eng::Entity*(eng::Entity& root)> lastAttacker;
  /// The hit points of the fighter `root`; nothing when it has none.
  std::function<std::optional<std::int32_t>(eng::Entity& root)> hitPoints;
  /// Pays the bone-break bonus to the match's local player (offline).
  std::function<void()> payLocalBoneBonus;
};

/// The world's links (installed on first use).
BodyLinks& bodyLinks(eng::World& world);

/// The facing an aim point keeps, which the arm chain reads at rest: the control layer's aim point
/// derives from it.
class AimFacing : public eng::Component {
 public:
  /// Last horizontal facing chosen by a stick: 1 right, -1 left.
  std::int32_t direction = 1;
};

}  // namespace ff
