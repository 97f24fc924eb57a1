/*
 * Carries out a blast at the object's position, either from start or when the registered operation
 * is called. It spawns the effect and plays the sound, then pushes the limbs in range and hurts
 * the fighters they belong to, and finally destroys the whole object.
 */
#include "combat/bullet_explosion.h"

#include <algorithm>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/explosion.h"
#include "combat/health.h"
#include "combat/health_system.h"
#include "control/input_system_switcher.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<BulletExplosion> registration(
    "BulletExplosion", [](eng::TypeBuilder<BulletExplosion>& type) {
      type.field("explosionRadius", &BulletExplosion::explosionRadius, eng::Range::atLeast(0.0, 1000.0))
          .field("explosionForce", &BulletExplosion::explosionForce, eng::Range::atLeast(0.0))
          .field("expObj", &BulletExplosion::expObj)
          .field("damage", &BulletExplosion::damage, eng::Range::atLeast(0.0))
          .field("explodeOnStart", &BulletExplosion::explodeOnStart)
          .field("sound", &BulletExplosion::sound)
          .field("owner", &BulletExplosion::owner)
          .op("OnExplode", &BulletExplosion::OnExplode);
    });

}  // namespace

void BulletExplosion::awake() { useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(world()); }

void BulletExplosion::start() {
  // The flag covers a blast triggered before start has run, which would otherwise be repeated
  // here.
  if (explodeOnStart && !exploded_) OnExplode();
}

void BulletExplosion::OnExplode() {
  exploded_ = true;
  const eng::Vec3 centre = transform().position();
  if (expObj) world().spawn(*expObj, centre);
  // The second argument grows with the radius and is capped at 1; half of LOUD_BLAST_RADIUS gives
  // 0.5.
  if (auto* source = entity().get<eng::AudioSource>(); source && sound)
    source->playOneShot(sound, std::min(1.0f, explosionRadius / LOUD_BLAST_RADIUS));
  HealthSystem* deaths = HealthSystem::Instance(world());
  Blow blow;
  // One blow serves every limb, so damage does not fall off with distance from the centre.
  blow.damage = blow.wound = damage;
  blow.owner = owner.get();
  blow.from = centre.xy();
  for (RagdollLimb* limb : pushCentreLimbs(world(), centre.xy(), explosionRadius, explosionForce)) {
    RagdollCreature* fighter = limb->GetRootParent();
    // A limb outside any creature has already been pushed, but takes no damage.
    if (!fighter) continue;
    fighter->deactivateMusclesInAir = true;
    if (deaths) {
      deaths->takeBlow(*limb, blow);
    } else if (auto* health = fighter->entity().get<Health>()) {
      // A scene without death handling (a sandbox) has no deaths to judge.
      health->SetHealth(health->health - damage);
    }
  }
  // This removes the root, so parents of this component's entity go with it.
  world().destroy(entity().rootEntity());
}

}  // namespace ff
