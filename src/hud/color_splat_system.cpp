/*
 * Turns weapon contacts on fighters' limbs into particle bursts. update() hooks doColorSplat onto
 * the contact event of each fighter it has not met yet; from then on that event drives the code.
 * doColorSplat drops the contacts that show nothing and picks the bursts by weapon type, and both
 * kinds end in playBurst, which spawns a particle system on first use and reuses it afterwards.
 * All fighters share these instances, so a new hit takes a burst over from the one before.
 */
#include "hud/color_splat_system.h"

#include <algorithm>
#include <cmath>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/contact_listener.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "platform/i_weapon.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ColorSplatSystem> registration(
    "ColorSplatSystem", [](eng::TypeBuilder<ColorSplatSystem>& type) {
      type.field("colorSplatParticleSystemPrefab", &ColorSplatSystem::colorSplatParticleSystemPrefab)
          .field("hitParticleSystemPrefab", &ColorSplatSystem::hitParticleSystemPrefab);
    });

constexpr float RADIANS_TO_DEGREES = 57.29577951308232f;

}  // namespace

void ColorSplatSystem::update() {
  for (RagdollCreature* creature : world().findAll<RagdollCreature>()) {
    // Without this check a fighter would gain another listener each frame, and one hit would
    // restart the burst once per listener.
    const bool known = std::any_of(subscribed.begin(), subscribed.end(),
                                   [creature](const eng::Ref<RagdollCreature>& r) { return r.get() == creature; });
    if (known) continue;
    creature->OnRagdollLimbCollisionEnter2D.addListener(
        [this](RagdollLimb& limb, const eng::Contact& col) { doColorSplat(limb, col); }, lifeToken());
    subscribed.emplace_back(creature);
  }
  // A gone fighter can never match again; dropping it keeps the scan short.
  std::erase_if(subscribed, [](const eng::Ref<RagdollCreature>& r) { return !r; });
}

void ColorSplatSystem::doColorSplat(RagdollLimb& limb, const eng::Contact& col) {
  const IWeapon* weapon = col.otherEntity ? col.otherEntity->get<IWeapon>() : nullptr;
  if (!weapon) return;
  // A limb of no fighter, or of a dead one, does not splat.
  RagdollCreature* creature = limb.GetRootParent();
  if (!creature || creature->isDead) return;
  // Only hits of others: a fighter's own weapon never splats it.
  if (weapon->_GetParent() == &creature->entity()) return;
  switch (weapon->GetWeaponType()) {
    case WeaponType::Bullet:
      SpwanColorSplats(limb, col);
      SpawnBulletHitEffect(limb, col);
      break;
    case WeaponType::Meele:
      SpwanColorSplats(limb, col);
      break;
    case WeaponType::Harmless:
      break;
  }
}

// Reads col.otherEntity untested: doColorSplat has already returned when it is null.
void ColorSplatSystem::SpwanColorSplats(RagdollLimb& limb, const eng::Contact& col) {
  playBurst(colorSplatSystem, colorSplatParticleSystemPrefab, limb, col, col.otherEntity->transform().angle());
}

void ColorSplatSystem::SpawnBulletHitEffect(RagdollLimb& limb, const eng::Contact& col) {
  // The impact burst flies along the line of the hit.
  const eng::Vec2 v = col.relativeVelocity;
  // A relative velocity of (0, 5) turns the burst to 90 degrees, (-3, 3) to 135.
  playBurst(hitParticleSystem, hitParticleSystemPrefab, limb, col, std::atan2(v.y, v.x) * RADIANS_TO_DEGREES);
}

bool ColorSplatSystem::playBurst(eng::Ref<eng::ParticleSystem>& instance, const eng::TemplateRef& prefab,
                                 RagdollLimb& limb, const eng::Contact& col, float angle) {
  const auto* sprite = limb.entity().get<eng::SpriteRenderer>();
  if (!sprite) return false;
  // `instance` refers to the member itself, so a system spawned here serves later hits, and one
  // that has since gone is spawned anew.
  if (!instance) {
    if (!prefab) return false;
    eng::Entity* made = world().spawn(*prefab, {});
    instance.reset(made ? made->findInDescendants<eng::ParticleSystem>() : nullptr);
    if (!instance) {
      if (made) eng::log::warning("ColorSplatSystem: template \"" + prefab.path + "\" has no ParticleSystem");
      return false;
    }
  }
  eng::ParticleSystem& burst = *instance;
  // ColorSplatParticles reads startColor when drops land, so this colour reaches the stains as
  // well as the particles.
  burst.startColor = sprite->color;
  // A contact without points falls back to the limb's own position.
  const eng::Vec2 at = col.points.empty() ? limb.transform().position().xy() : col.points.front();
  burst.transform().setPosition({at.x, at.y, 0.0f});
  burst.transform().setAngle(angle);
  burst.play();
  return true;
}

}  // namespace ff
