#include "hud/color_splat_particles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "hud/color_splat_stain.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ColorSplatParticles> registration(
    "ColorSplatParticles", [](eng::TypeBuilder<ColorSplatParticles>& type) {
      type.field("colorSplatPrefab", &ColorSplatParticles::colorSplatPrefab)
          .field("colorSplatParent", &ColorSplatParticles::colorSplatParent);
    });

constexpr float RADIANS_TO_DEGREES = 57.29577951308232f;

/// A share in [0, 1) that depends only on where a drop landed: stains differ in size without a draw
/// from the world's random source, which would change the course of the match.
float spotShare(eng::Vec2 at, float salt) {
  const float v = std::sin(at.x * 12.9898f + at.y * 78.233f + salt) * 43758.5453f;
  return v - std::floor(v);
}

/// Shortens and moves a stain of `length` centred `centre` along `along` from `at` so that it does not
/// reach past the box `box` of what it lies on: a drop landing by a ledge's end does not smear into the air.
void keepOnTheSurface(const eng::Bounds& box, eng::Vec2 at, eng::Vec2 along, float& length, float& centre) {
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (eng::Vec2 corner : {box.min, box.max, eng::Vec2{box.min.x, box.max.y}, eng::Vec2{box.max.x, box.min.y}}) {
    const float d = eng::dot(corner - at, along);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  if (!(hi > lo)) return;
  length = std::min(length, hi - lo);
  centre = std::clamp(centre, lo + length * 0.5f, hi - length * 0.5f);
}

}  // namespace

void ColorSplatParticles::awake() { particleSystem.reset(entity().get<eng::ParticleSystem>()); }

void ColorSplatParticles::onParticleCollision(const eng::ParticleCollision& collision) {
  const eng::ParticleSystem* system = particleSystem.get();
  if (!system || !colorSplatPrefab) return;
  const eng::Color colour = system->startColor;
  for (const eng::ParticleHit& hit : collision.hits) stamp(hit, collision.other, colour);
  dropSurplus();
}

void ColorSplatParticles::stamp(const eng::ParticleHit& hit, eng::Entity* landedOn, eng::Color colour) {
  const eng::Vec2 normal = hit.normal.length() > 1e-5f ? hit.normal.normalized() : eng::Vec2{0.0f, 1.0f};
  const eng::Vec2 along{normal.y, -normal.x};
  // The splat's x axis lies along the surface, its y axis out of it.
  const float angle = std::atan2(normal.y, normal.x) * RADIANS_TO_DEGREES - 90.0f;
  eng::Entity* parent = colorSplatParent ? colorSplatParent.get() : landedOn;
  eng::Entity* splat = world().spawn(*colorSplatPrefab, {hit.intersection.x, hit.intersection.y, 0.0f}, angle, parent);
  if (!splat) return;
  double gone = std::numeric_limits<double>::infinity();
  if (auto* stain = splat->get<ColorSplatStain>()) {
    stain->color = colour;
    // A drop that lands sliding smears ahead of where it touched.
    const float slide = eng::dot(hit.velocity, along);
    const float smear = std::min(1.0f + std::abs(slide) / SPLAT_SMEAR_SPEED, SPLAT_MAX_SMEAR);
    stain->size.x *= 0.7f + 0.6f * spotShare(hit.intersection, 0.0f);
    stain->size.y *= 0.75f + 0.5f * spotShare(hit.intersection, 1.7f);
    const float shift = (smear - 1.0f) * stain->size.x * 0.5f;
    stain->size.x *= smear;
    float centre = slide >= 0.0f ? shift : -shift;
    if (hit.collider) keepOnTheSurface(hit.collider->bounds(), hit.intersection, along, stain->size.x, centre);
    const eng::Vec2 at = hit.intersection + along * centre;
    splat->transform().setPosition({at.x, at.y, 0.0f});
    gone = world().clock().preciseTime() + static_cast<double>(stain->lifetime);
  }
  if (auto* sprite = splat->get<eng::SpriteRenderer>()) sprite->color = colour;
  splats_.push_back({eng::Ref<eng::Entity>(splat), gone});
}

void ColorSplatParticles::dropSurplus() {
  while (!splats_.empty() && (!splats_.front().entity || static_cast<int>(splats_.size()) > MAX_COLOR_SPLATS)) {
    if (eng::Entity* oldest = splats_.front().entity.get()) world().destroy(*oldest);
    splats_.pop_front();
  }
}

void ColorSplatParticles::update() {
  // Stamped in order with one lifetime, so they fade in order: only the front needs looking at.
  const double now = world().clock().preciseTime();
  while (!splats_.empty() && (!splats_.front().entity || splats_.front().gone <= now)) {
    if (eng::Entity* faded = splats_.front().entity.get()) world().destroy(*faded);
    splats_.pop_front();
  }
}

}  // namespace ff
