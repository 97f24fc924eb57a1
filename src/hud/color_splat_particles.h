#pragma once
// On the colour-burst particle template: every particle that lands on something leaves a splat sprite
// there, in the burst's start colour. The oldest splats go once MAX_COLOR_SPLATS lie in the scene.

#include <deque>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/render/particle_collision.h"

namespace eng {
class Entity;
class ParticleSystem;
}  // namespace eng

namespace ff {

/// Most splats one burst keeps: each is an entity drawn every frame, and a long match would otherwise
/// pile up thousands of them.
inline constexpr int MAX_COLOR_SPLATS = 400;

class ColorSplatParticles final : public eng::Component, public eng::ParticleCollisionListener {
 public:
  /// The splat sprite to stamp.
  eng::TemplateRef colorSplatPrefab;
  /// Parent of the stamped splats; optional.
  eng::Ref<eng::Entity> colorSplatParent;

  void onParticleCollision(const eng::ParticleCollision& collision) override;
  /// Splats stamped and still in the scene.
  int splatCount() const { return static_cast<int>(splats_.size()); }

 protected:
  void awake() override;

 private:
  eng::Ref<eng::ParticleSystem> particleSystem;
  std::deque<eng::Ref<eng::Entity>> splats_;
};

}  // namespace ff
