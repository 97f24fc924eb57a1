/*
 * Finds what the local player holds by going from match controller to player to hand to item, and
 * classifies that item for aiming. A missing step yields null, which the aim test accepts as no
 * item.
 */
#include "control/held_item.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"

namespace ff {

Interact* localPlayerHand(eng::World& world) {
  MatchControls* match = MatchControls::Instance(world);
  PlayerController* player = match ? match->localPlayer.get() : nullptr;
  return player ? player->interact.get() : nullptr;
}

eng::Entity* localPlayerHeldItem(eng::World& world) {
  Interact* hand = localPlayerHand(world);
  return hand ? hand->currentInteractable.get() : nullptr;
}

bool isGrenade(const eng::Entity& item) {
  std::string name = item.name();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char can hold for non-ASCII names.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return name.find("grenade") != std::string::npos;
}

bool aimsWithStickAlways(eng::World& world, const eng::Entity* item) {
  if (!item || !item->activeInHierarchy()) return false;
  const MeleeItems& melee = world.ensureSystem<MeleeItems>();
  // Calling an empty std::function throws, so isMelee is tested first; grenades are still
  // recognised by name when it is unfilled.
  return (melee.isMelee && melee.isMelee(*item)) || isGrenade(*item);
}

}  // namespace ff
