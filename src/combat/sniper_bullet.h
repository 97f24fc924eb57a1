#pragma once
// A gun's projectile, tagged "Bullet": carries the weapon contract so that the damage handling hurts
// the limb it touches; on its first contact it may set off an explosion, records its owner as the
// killer of a fighter it hits at zero hit points or below, and goes. A projectile that never touches
// anything goes once it leaves the arena or its lifetime is over.

#include <cstdint>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/contact_listener.h"
#include "platform/i_weapon.h"

namespace eng {
class Entity;
}

namespace ff {

/// Seconds a projectile lives on after its first contact, before it goes.
inline constexpr float PROJECTILE_AFTER_CONTACT = 0.01f;

class SniperBullet final : public eng::Component, public IWeapon, public eng::ContactListener {
 public:
  /// Damage per damaging contact, hit points; written by the gun.
  std::int32_t damage = 0;
  /// Visual effect for its explosion; written by the gun.
  eng::TemplateRef expObj;
  /// Always Bullet.
  WeaponType weaponType = WeaponType::Bullet;
  /// Explosion to create on impact; none for plain bullets.
  eng::TemplateRef bulletExplosion;
  /// Radius for its explosion, units; written by the gun.
  float damageRadius = 0.0f;
  /// The owner: the root entity of the firing fighter (none for the shotgun's extra pellets).
  eng::Ref<eng::Entity> _parent;
  /// Seconds after creation at which a projectile that touched nothing goes.
  float lifetime = 10.0f;
  /// The arena: a projectile beyond x = ±arenaEdge or below y = arenaFloor goes (world units). The
  /// match arena's walls end at ±28, so nothing inside them is out of a shot's reach.
  float arenaEdge = 28.0f;
  float arenaFloor = -20.0f;

  /// Sets off the explosion (if any), then removes the projectile PROJECTILE_AFTER_CONTACT seconds later.
  eng::Routine explode();

  eng::Entity* _GetParent() const override { return _parent.get(); }
  void SetParent(eng::Entity* parent) override { _parent.reset(parent); }
  WeaponType GetWeaponType() const override { return weaponType; }
  void SetWeaponType(WeaponType type) override { weaponType = type; }
  std::int32_t GetDamage() const override { return damage; }
  void SetDamage(std::int32_t value) override { damage = value; }

  void onContactEnter(const eng::Contact& contact) override;

 protected:
  void update() override;

 private:
  /// A hit on a fighter at zero hit points or below: its owner becomes the fighter's killer.
  void creditKill(eng::Entity& victim);
  float age_ = 0.0f;
};

}  // namespace ff
