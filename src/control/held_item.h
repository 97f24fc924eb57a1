#pragma once
// The local player's held item and the two tests the sticks and the aim make on it.

#include <functional>

#include "engine/core/world_system.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

class Interact;

/// Which items are melee weapons (carry a Sword). The combat layer owns the weapons, so it fills `isMelee`
/// when a world is made; unfilled, no item is one.
class MeleeItems : public eng::WorldSystem {
 public:
  explicit MeleeItems(eng::World& world) : WorldSystem(world) {}
  std::function<bool(const eng::Entity& item)> isMelee;
};

/// The match's local player's hand, or nullptr (no match controller, no local player, no hand).
Interact* localPlayerHand(eng::World& world);
/// The item in the local player's hand, or nullptr.
eng::Entity* localPlayerHeldItem(eng::World& world);
/// The entity's name, lower-cased, contains "grenade".
bool isGrenade(const eng::Entity& item);
/// The item is active in the scene and is a melee weapon (carries a Sword) or a grenade: the aim then
/// follows the attack stick even inside its dead zone.
bool aimsWithStickAlways(eng::World& world, const eng::Entity* item);

}  // namespace ff
