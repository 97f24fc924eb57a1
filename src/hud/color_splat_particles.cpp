/*
 * Turns particle impacts into splat entities that outlast the particles. awake finds the particle
 * system on the same entity, and a collision report then spawns, tints and queues one splat per
 * hit. The queue runs from oldest to newest, so trimming works from its front.
 */
#include "hud/color_splat_particles.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ColorSplatParticles> registration(
    "ColorSplatParticles", [](eng::TypeBuilder<ColorSplatParticles>& type) {
      type.field("colorSplatPrefab", &ColorSplatParticles::colorSplatPrefab)
          .field("colorSplatParent", &ColorSplatParticles::colorSplatParent);
    });

}  // namespace

void ColorSplatParticles::awake() { particleSystem.reset(entity().get<eng::ParticleSystem>()); }

void ColorSplatParticles::onParticleCollision(const eng::ParticleCollision& collision) {
  const eng::ParticleSystem* system = particleSystem.get();
  if (!system || !colorSplatPrefab) return;
  const eng::Color colour = system->startColor;
  for (const eng::ParticleHit& hit : collision.hits) {
    eng::Entity* splat =
        world().spawn(*colorSplatPrefab, {hit.intersection.x, hit.intersection.y, 0.0f}, 0.0f, colorSplatParent.get());
    if (!splat) return;
    if (auto* sprite = splat->get<eng::SpriteRenderer>()) sprite->color = colour;
    splats_.emplace_back(splat);
  }
  // Trimming follows the whole batch: 398 splats plus 5 hits make 403, so the front 3 go. A splat
  // destroyed elsewhere leaves an empty reference, which still counts until it reaches the front.
  while (!splats_.empty() && (!splats_.front() || static_cast<int>(splats_.size()) > MAX_COLOR_SPLATS)) {
    if (eng::Entity* oldest = splats_.front().get()) world().destroy(*oldest);
    splats_.pop_front();
  }
}

}  // namespace ff
