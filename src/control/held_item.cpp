#include "control/held_item.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "combat/sword.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "match/game_play.h"

namespace ff {

Interact* localPlayerHand(eng::World& world) {
  GamePlay* match = GamePlay::Instance(world);
  PlayerController* player = match ? match->localPlayer.get() : nullptr;
  return player ? player->interact.get() : nullptr;
}

eng::Entity* localPlayerHeldItem(eng::World& world) {
  Interact* hand = localPlayerHand(world);
  return hand ? hand->currentInteractable.get() : nullptr;
}

bool isGrenade(const eng::Entity& item) {
  std::string name = item.name();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return name.find("grenade") != std::string::npos;
}

bool aimsWithStickAlways(const eng::Entity* item) {
  return item && item->activeInHierarchy() && (item->get<Sword>() != nullptr || isGrenade(*item));
}

}  // namespace ff
