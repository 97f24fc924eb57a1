#include "control/player_controller.h"

#include <algorithm>
#include <string>

#include "body/ragdoll_creature.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/game_constant.h"
#include "platform/i_interactable.h"

namespace ff {

namespace {

const eng::ComponentRegistration<PlayerController> registration(
    "PlayerController", [](eng::TypeBuilder<PlayerController>& type) {
      type.field("Weapons", &PlayerController::Weapons)
          .field("interact", &PlayerController::interact)
          .field("body", &PlayerController::body)
          .field("targetEnemy", &PlayerController::targetEnemy)
          .op("OnAttack", &PlayerController::OnAttack)
          .op("DisableWeapon", &PlayerController::DisableWeapon)
          .op("GetBoneBonus", &PlayerController::GetBoneBonus)
          .rpc("RPC_OnAttack", &PlayerController::RPC_OnAttack)
          .rpc("RPC_SelectWeapon", &PlayerController::RPC_SelectWeapon)
          .rpc("RPC_DisableWeapon", &PlayerController::RPC_DisableWeapon)
          .rpc("RPC_GetBoneBonus", &PlayerController::RPC_GetBoneBonus, eng::RpcFrom::Anyone);
    });

}  // namespace

void PlayerController::awake() {
  // The set hangs from the fighter's own hand: its blades must not collide with the fighter itself,
  // whichever of them is shown later.
  std::vector<eng::Collider*> weaponColliders;
  for (const auto& weapon : Weapons)
    if (weapon)
      for (eng::Collider* c : weapon->findAllInDescendants<eng::Collider>(eng::Inactive::Include))
        weaponColliders.push_back(c);
  if (weaponColliders.empty()) return;
  eng::PhysicsWorld& physics = world().physics();
  // This search also finds weapons that hang below the same entity; they are skipped so that pairs
  // of weapons keep their collisions. With 10 body colliders and 3 on weapons it finds 13 and
  // switches off 10 x 3 = 30 pairs.
  for (eng::Collider* own : entity().findAllInDescendants<eng::Collider>(eng::Inactive::Include)) {
    if (std::find(weaponColliders.begin(), weaponColliders.end(), own) != weaponColliders.end()) continue;
    for (eng::Collider* blade : weaponColliders) physics.ignoreCollision(*own, *blade);
  }
}

void PlayerController::OnAttack() {
  if (interact) attackWith(interact->dir);
}

void PlayerController::RPC_OnAttack(eng::Vec2 dir) { attackWith(dir); }

void PlayerController::attackWith(eng::Vec2 dir) {
  Interact* hand = interact.get();
  // An empty hand or an item without IInteractable ends the attack silently. A missing hand body
  // is logged, since then a usable item exists but there is no entity to pass to it.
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
  // An empty slot leaves the hand as it was.
  eng::Entity* weapon = Weapons[static_cast<std::size_t>(index)].get();
  if (!weapon) return;
  weapon->setActive(selected);
  if (selected && interact) interact->take(*weapon);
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
  MatchControls* match = MatchControls::Instance(world());
  if (!match) return;
  if (match->boneBonusObj) match->boneBonusObj->setActive(true);
  match->AddCoins(GameConstant::BONE_BREAK_COIN);
}

void PlayerController::RPC_GetBoneBonus(std::int32_t viewID) {
  MatchControls* match = MatchControls::Instance(world());
  PlayerController* own = match ? match->localPlayer.get() : nullptr;
  NetworkView* view = own ? own->entity().get<NetworkView>() : nullptr;
  if (!view || view->viewID != viewID || boneBonusPaid_) return;
  // Anyone may say this body landed on a spear, but only a death seen here, by this participant's own
  // fighter's hand, pays: a call about a living fighter or another's kill changes nothing, whoever sends it.
  const RagdollCreature* creature = entity().get<RagdollCreature>();
  if (!creature || !creature->isDead || targetEnemy.get() != &own->entity()) return;
  // Every participant that sees the landing sends the call once; the killer is paid once per death.
  boneBonusPaid_ = true;
  GetBoneBonus();
}

}  // namespace ff
