#pragma once
// The melee weapon (sword and tyre iron): a use swings the holder's arm with a force and opens a
// one-second window in which the blade hurts. A sword that was never swung hurts from the start.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "platform/i_interactable.h"
#include "platform/i_weapon.h"

namespace eng {
class AudioClip;
class Entity;
}  // namespace eng

namespace ff {

/// Seconds a swing keeps the blade harmful.
inline constexpr float SWORD_HIT_WINDOW = 1.0f;

class Sword final : public eng::Component, public IInteractable, public IWeapon {
 public:
  /// Hit points taken per damaging touch.
  std::int32_t damage = 10;
  /// Size of the force that swings the holder's arm.
  float hitForce = 60.0f;
  /// Least time between two swings, seconds.
  float hitDelay = 2.0f;
  /// Game clock at the last accepted swing, seconds.
  float lastHitTime = 0.0f;
  /// Current harmfulness; switched by the swing window.
  WeaponType weaponType = WeaponType::Meele;
  /// The owner (the fighter's root entity); set in the fighter's template.
  eng::Ref<eng::Entity> _parent;
  /// Played once on the weapon's audio source at each accepted swing; none when unset.
  std::shared_ptr<eng::AudioClip> soundSwing;

  /// One swing, unless the last one was less than hitDelay ago: pushes `parent`'s body along its own
  /// downward direction with hitForce (a force, not an impulse) and opens the hit window. `_dir` is ignored.
  void interact(eng::Entity& parent, eng::Vec2 _dir) override;
  /// The swing window: Meele now, Harmless one second of game time later.
  eng::Routine Hit();

  eng::Entity* _GetParent() const override { return _parent.get(); }
  void SetParent(eng::Entity* parent) override { _parent.reset(parent); }
  WeaponType GetWeaponType() const override { return weaponType; }
  void SetWeaponType(WeaponType type) override { weaponType = type; }
  std::int32_t GetDamage() const override { return damage; }
  void SetDamage(std::int32_t value) override { damage = value; }
};

}  // namespace ff
