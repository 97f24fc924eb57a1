#include "control/player_controller.h"

#include <string>

#include "combat/i_interactable.h"
#include "control/interact.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "match/game_play.h"

namespace ff {

void PlayerController::OnAttack() {
  if (interact) attackWith(interact->dir);
}

void PlayerController::RPC_OnAttack(eng::Vec2 dir) { attackWith(dir); }

void PlayerController::attackWith(eng::Vec2 dir) {
  Interact* hand = interact.get();
  eng::Entity* item = hand ? hand->currentInteractable.get() : nullptr;
  IInteractable* usable = item ? item->get<IInteractable>() : nullptr;
  if (!usable) return;
  eng::RigidBody* handBody = hand->parent.get();
  if (!handBody) {
    eng::log::warning("PlayerController on " + entity().path() + ": the hand has no body to use " + item->name());
    return;
  }
  usable->interact(handBody->entity(), dir);
}

void PlayerController::SelectWeapon(bool selected, std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(Weapons.size())) {
    eng::log::warning("PlayerController on " + entity().path() + ": no weapon slot " + std::to_string(index));
    return;
  }
  eng::Entity* weapon = Weapons[static_cast<std::size_t>(index)].get();
  if (weapon) weapon->setActive(selected);
  if (selected && interact) interact->currentInteractable.reset(weapon);
}

void PlayerController::RPC_SelectWeapon(bool selected, std::int32_t index) { SelectWeapon(selected, index); }

void PlayerController::DisableWeapon() {
  for (const auto& weapon : Weapons)
    if (weapon) weapon->setActive(false);
}

void PlayerController::RPC_DisableWeapon(std::int32_t viewID) {
  NetworkView* view = entity().get<NetworkView>();
  if (view && view->viewID == viewID) DisableWeapon();
}

void PlayerController::GetBoneBonus() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match) return;
  if (match->boneBonusObj) match->boneBonusObj->setActive(true);
  match->AddCoins(BONE_BONUS_COINS);
}

void PlayerController::RPC_GetBoneBonus(std::int32_t viewID) {
  GamePlay* match = GamePlay::Instance(world());
  PlayerController* own = match ? match->localPlayer.get() : nullptr;
  NetworkView* view = own ? own->entity().get<NetworkView>() : nullptr;
  if (view && view->viewID == viewID) GetBoneBonus();
}

bool PlayerController::onRpc(std::string_view method, const RpcArgs& args) {
  auto bad = [&] {
    eng::log::warning(std::string(method) + " on " + entity().path() + ": arguments of the wrong types");
    return true;
  };
  if (method == "RPC_OnAttack") {
    eng::Vec2 dir;
    if (!rpcArg(args, 0, dir)) return bad();
    RPC_OnAttack(dir);
    return true;
  }
  if (method == "RPC_SelectWeapon") {
    bool selected = false;
    std::int32_t index = 0;
    if (!rpcArg(args, 0, selected) || !rpcArg(args, 1, index)) return bad();
    RPC_SelectWeapon(selected, index);
    return true;
  }
  if (method == "RPC_DisableWeapon" || method == "RPC_GetBoneBonus") {
    std::int32_t viewID = 0;
    if (!rpcArg(args, 0, viewID)) return bad();
    if (method == "RPC_DisableWeapon")
      RPC_DisableWeapon(viewID);
    else
      RPC_GetBoneBonus(viewID);
    return true;
  }
  return false;
}

}  // namespace ff
