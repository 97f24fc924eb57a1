#pragma once
// A damaging hazard of the level (spikes; tagged "spear" it also breaks bones): always harmful, with no
// behaviour of its own. The damage handling finds the weapon contract on the hazard's collider entity.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/i_weapon.h"

namespace eng {
class Entity;
}

namespace ff {

class MapItemDamage final : public eng::Component, public IWeapon {
 public:
  /// Hit points taken per damaging touch.
  std::int32_t damage = 0;
  /// Meele from creation.
  WeaponType weaponType = WeaponType::Meele;
  /// Normally unset, so the hazard hurts every fighter.
  eng::Ref<eng::Entity> _parent;

  eng::Entity* _GetParent() const override { return _parent.get(); }
  void SetParent(eng::Entity* parent) override { _parent.reset(parent); }
  WeaponType GetWeaponType() const override { return weaponType; }
  void SetWeaponType(WeaponType type) override { weaponType = type; }
  std::int32_t GetDamage() const override { return damage; }
  void SetDamage(std::int32_t value) override { damage = value; }
};

}  // namespace ff
