#pragma once
// Weapon hits on living fighters, shown: one per match scene, it listens to every fighter's limb
// contacts and, when a weapon of somebody else hits a limb, plays a burst of particles in the limb's
// colour at the contact point; a bullet adds an impact burst along the line of the hit. Both bursts are
// single instances, moved and restarted by each hit.

#include <vector>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class ParticleSystem;
struct Contact;
}  // namespace eng

namespace ff {

class RagdollCreature;
class RagdollLimb;

class ColorSplatSystem final : public eng::Component {
 public:
  /// The colour burst and the bullet-impact burst (templates whose root carries a ParticleSystem).
  eng::TemplateRef colorSplatParticleSystemPrefab;
  eng::TemplateRef hitParticleSystemPrefab;

  /// Listener of every fighter's limb contact-enter event.
  void doColorSplat(RagdollLimb& limb, const eng::Contact& col);

  /// The burst instances made so far (nullptr before the first hit that needs one).
  eng::ParticleSystem* colorBurst() const { return colorSplatSystem.get(); }
  eng::ParticleSystem* impactBurst() const { return hitParticleSystem.get(); }

 protected:
  /// Subscribes to every fighter not yet subscribed.
  void update() override;

 private:
  void SpwanColorSplats(RagdollLimb& limb, const eng::Contact& col);
  void SpawnBulletHitEffect(RagdollLimb& limb, const eng::Contact& col);
  /// Moves the burst `instance` (made from `prefab` on first use) to the contact, in the limb's colour,
  /// turned to `angle` degrees, and plays it. False when the limb has no sprite or the burst cannot be made.
  bool playBurst(eng::Ref<eng::ParticleSystem>& instance, const eng::TemplateRef& prefab, RagdollLimb& limb,
                 const eng::Contact& col, float angle);

  eng::Ref<eng::ParticleSystem> colorSplatSystem;
  eng::Ref<eng::ParticleSystem> hitParticleSystem;
  std::vector<eng::Ref<RagdollCreature>> subscribed;
};

}  // namespace ff
