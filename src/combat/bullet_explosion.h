#pragma once
// An explosion with damage: throws every fighter whose centre limb lies within its radius away from its
// centre, makes it go limp while it flies and deals each one a blow of `damage` through the death
// handling (so a fighter brought to zero or below dies, and a kill by a player's rocket or grenade pays
// like any other). It removes itself at once; its
// visual effect lives on by its own timer. A projectile sets it off right after creating it; a template
// with explodeOnStart goes off by itself once its creator has set its radius and damage.

#include <cstdint>
#include <memory>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/i_input_system.h"

namespace eng {
class AudioClip;
}

namespace ff {

/// An explosion of this radius or more sounds at full volume; a smaller one (a shotgun pellet's pop) as
/// much quieter as it is smaller.
inline constexpr float LOUD_BLAST_RADIUS = 3.0f;

class BulletExplosion final : public eng::Component, public IInputSystem {
 public:
  /// Radius of the area searched for fighters, units.
  float explosionRadius = 2.0f;
  /// Size of the impulse given to each fighter found.
  float explosionForce = 100.0f;
  /// Copied from the world's input path flag at creation; no other effect.
  bool useNewInputSystem = false;
  /// Visual effect created at the centre; none when unset.
  eng::TemplateRef expObj;
  /// Played once on the explosion's audio source as it goes off (it outlives the explosion), as loud as
  /// the radius is against LOUD_BLAST_RADIUS; none when unset.
  std::shared_ptr<eng::AudioClip> sound;
  /// Hit points taken from each fighter found.
  std::int32_t damage = 0;
  /// Goes off by itself before its first frame, unless OnExplode was called by then (a barrel's blast).
  bool explodeOnStart = false;
  /// The fighter whose projectile made it (the projectile's owner); unset for a barrel's blast.
  eng::Ref<eng::Entity> owner;

  /// Sets the explosion off: the effect, the push and the damage, then removes the explosion's root.
  void OnExplode();

  bool UseNewInputSystem() const override { return useNewInputSystem; }
  void SetUseNewInputSystem(bool b) override { useNewInputSystem = b; }

 protected:
  void awake() override;
  void start() override;

 private:
  bool exploded_ = false;
};

}  // namespace ff
