#pragma once
// A fighter's weapon set, on its root entity: one weapon entity per weapon kind, selected and disabled
// by the match, the attack that uses the hand's current item, and the bone-break bonus. Online these
// arrive as remote calls ("RPC_OnAttack", "RPC_SelectWeapon", "RPC_DisableWeapon", "RPC_GetBoneBonus")
// through the root's network view.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/network_view.h"

namespace eng {
class Entity;
}

namespace ff {

class Interact;

class PlayerController final : public eng::Component {
 public:
  /// The weapon set: one entity per WeaponKind, at the index of its value.
  std::vector<eng::Ref<eng::Entity>> Weapons;
  /// The fighter's hand.
  eng::Ref<Interact> interact;
  /// The part of the fighter the camera follows.
  eng::Ref<eng::Entity> body;
  /// The fighter recorded as this fighter's killer (written by a projectile that hits it when dead).
  eng::Ref<eng::Entity> targetEnemy;

  /// Uses the hand's current item with the hand's dir; nothing without an item that can be used.
  void OnAttack();
  /// The same with a received direction.
  void RPC_OnAttack(eng::Vec2 dir);
  /// Activates Weapons[index] when `selected` (and makes it the hand's current item), deactivates it
  /// otherwise. An empty slot changes nothing; an index outside the set is logged and ignored.
  void SelectWeapon(bool selected, std::int32_t index);
  void RPC_SelectWeapon(bool selected, std::int32_t index);
  /// Deactivates every weapon; the current item stays.
  void DisableWeapon();
  /// Disables the weapons when `viewID` is this fighter's own view id.
  void RPC_DisableWeapon(std::int32_t viewID);
  /// Shows the match's bone-bonus popup and adds the bonus coins.
  void GetBoneBonus();
  /// Handler on the dead fighter: pays the bonus only on the participant whose own fighter (the match's
  /// local player) has `viewID`, is this fighter's recorded killer here and sees this fighter dead here;
  /// once per death, however many participants send the call.
  void RPC_GetBoneBonus(std::int32_t viewID);

 protected:
  /// The weapons' colliders stop colliding with the fighter's own colliders.
  void awake() override;

 private:
  void attackWith(eng::Vec2 dir);

  /// This fighter's bone-break bonus has been paid here.
  bool boneBonusPaid_ = false;
};

}  // namespace ff
