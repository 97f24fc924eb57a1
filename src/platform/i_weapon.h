#pragma once
// What the damage handling asks of anything that touches a fighter: is it harmful now, how much damage
// it deals, and who owns it (a fighter's own weapon never hurts it). Implemented by a component on the
// same entity as the touching collider, so the contract is found with entity.get<IWeapon>().
// Every implementation keeps three plain fields behind these accessors: the owner, the damage and the
// weapon type; the getters return them and the setters store them, nothing else.

#include <cstdint>

#include "platform/weapon_type.h"

namespace eng {
class Entity;
}

namespace ff {

class IWeapon {
 public:
  virtual ~IWeapon() = default;
  /// The root entity of the fighter that wields or fired it; nullptr for a hazard, an ownerless
  /// projectile, or an owner that was destroyed.
  virtual eng::Entity* _GetParent() const = 0;
  virtual void SetParent(eng::Entity* parent) = 0;
  virtual WeaponType GetWeaponType() const = 0;
  virtual void SetWeaponType(WeaponType weaponType) = 0;
  /// Hit points taken per damaging touch.
  virtual std::int32_t GetDamage() const = 0;
  virtual void SetDamage(std::int32_t damage) = 0;
};

}  // namespace ff
