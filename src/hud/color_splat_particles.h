#pragma once
// On the colour-burst particle template: every particle that lands on something leaves a splat there,
// in the burst's start colour, lying flat along the surface it hit (turned to its normal) and riding on
// what it hit (a moving platform carries it, a barrel that blows up takes it along). A splat that is a
// fading stain is removed once it has faded; the oldest go once MAX_COLOR_SPLATS lie in the scene.

#include <deque>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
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
/// A particle sliding along the surface as it lands smears its stain: the stain grows by its start
/// length for every this many units per second of speed along the surface...
inline constexpr float SPLAT_SMEAR_SPEED = 6.0f;
/// ...up to this many times its start length.
inline constexpr float SPLAT_MAX_SMEAR = 2.5f;

class ColorSplatParticles final : public eng::Component, public eng::ParticleCollisionListener {
 public:
  /// The splat to stamp: a ColorSplatStain (a fading stain) or a SpriteRenderer (a lasting sprite).
  eng::TemplateRef colorSplatPrefab;
  /// Parent of the stamped splats; optional. Without it each splat goes under the entity it landed on.
  eng::Ref<eng::Entity> colorSplatParent;

  void onParticleCollision(const eng::ParticleCollision& collision) override;
  /// Splats stamped and still in the scene.
  int splatCount() const { return static_cast<int>(splats_.size()); }

 protected:
  void awake() override;
  /// Removes the stains that have faded away.
  void update() override;

 private:
  struct Splat {
    eng::Ref<eng::Entity> entity;
    double gone;  ///< game time it has faded by (infinite for a lasting sprite)
  };
  void stamp(const eng::ParticleHit& hit, eng::Entity* landedOn, eng::Color colour);
  void dropSurplus();

  eng::Ref<eng::ParticleSystem> particleSystem;
  std::deque<Splat> splats_;
};

}  // namespace ff
