#pragma once
// An explosive barrel or, on an entity tagged "platform", a bounce pad. A projectile that touches a
// barrel is destroyed and the barrel blows up: its first child (the blast's visual and sound) is shown
// and left behind, and an explosion with the barrel's radius and damage is created where it stood. A
// computer fighter that touches a barrel is bounced upwards; one that enters a pad's trigger is bounced
// less. Human fighters are never bounced.

#include <cstdint>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/contact_listener.h"

namespace ff {

class RagdollCreature;

/// Impulse a barrel gives a computer fighter that touches it.
inline constexpr eng::Vec2 BARREL_BOUNCE{0.0f, 120.0f};
/// Impulse a pad gives a computer fighter that enters it.
inline constexpr eng::Vec2 PAD_BOUNCE{0.0f, 50.0f};

class TnTAction final : public eng::Component, public eng::ContactListener {
 public:
  /// The explosion template (a BulletExplosion); it is expected to go off by itself when created.
  eng::TemplateRef bulletExplosion;
  /// Radius and damage given to the explosion.
  float damageRadius = 0.0f;
  std::int32_t damage = 15;

  void onContactEnter(const eng::Contact& contact) override;
  void onTriggerEnter(eng::Collider& other) override;

 private:
  bool isPad() const;
  void blowUp(eng::Entity& projectile);
};

/// The living computer fighter that the entity `limb` (a limb) belongs to, or nullptr.
RagdollCreature* livingComputerFighter(eng::Entity& limb);

}  // namespace ff
