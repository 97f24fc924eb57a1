/*
 * Carries a projectile from launch to its end. While it flies, update ages it and removes it
 * without an explosion once it is too old or outside the arena. A contact that is neither another
 * bullet nor the shooter starts explode, which hands damage, radius and owner to a separate
 * explosion entity and removes the projectile a little later. The touch itself takes no hit points
 * here.
 */
#include "combat/sniper_bullet.h"

#include <cmath>

#include "body/ragdoll_limb.h"
#include "combat/bullet_explosion.h"
#include "combat/health.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Farthest arena bound from the origin, units: far past any level.
constexpr double MAX_ARENA = 100000.0;

const eng::ComponentRegistration<SniperBullet> registration("SniperBullet", [](eng::TypeBuilder<SniperBullet>& type) {
  type.field("damage", &SniperBullet::damage, eng::Range::atLeast(0.0))
      .field("expObj", &SniperBullet::expObj)
      .field("weaponType", &SniperBullet::weaponType)
      .field("bulletExplosion", &SniperBullet::bulletExplosion)
      .field("damageRadius", &SniperBullet::damageRadius, eng::Range::atLeast(0.0, 1000.0))
      .field("_parent", &SniperBullet::_parent)
      .field("lifetime", &SniperBullet::lifetime, eng::Range::above(0.0, 3600.0))
      .field("arenaEdge", &SniperBullet::arenaEdge, eng::Range::above(0.0))
      .field("arenaFloor", &SniperBullet::arenaFloor, eng::Range::between(-MAX_ARENA, MAX_ARENA));
});

// Entities with this tag are ignored on contact, so projectiles do not set one another off.
constexpr const char* BULLET_TAG = "Bullet";

}  // namespace

void SniperBullet::update() {
  age_ += world().clock().deltaTime();
  const eng::Vec3 p = transform().position();
  // The edge is tested on both sides through the absolute x, but height only downwards: a
  // projectile may fly up without limit until its lifetime ends.
  if (age_ >= lifetime || std::fabs(p.x) > arenaEdge || p.y < arenaFloor) world().destroy(entity());
}

void SniperBullet::onContactEnter(const eng::Contact& contact) {
  eng::Entity* other = contact.otherEntity;
  if (!other || other->hasTag(BULLET_TAG)) return;
  eng::Entity& victim = other->rootEntity();
  // No explosion on the shooter.
  if (_parent && &victim == _parent.get()) return;
  if (other->get<RagdollLimb>()) {
    // The limb is looked up on the touched entity but Health on its root. Credit is given here
    // only when the hit points were already at zero or below at the moment of contact.
    const Health* health = victim.get<Health>();
    if (health && health->health <= 0) creditKill(victim);
  }
  startRoutine(explode());
}

void SniperBullet::creditKill(eng::Entity& victim) {
  // The kill coins are the death handling's, paid once per death in both modes.
  if (auto* player = victim.get<PlayerController>()) player->targetEnemy.reset(_parent.get());
}

eng::Routine SniperBullet::explode() {
  if (bulletExplosion) {
    eng::Entity* made = world().spawn(*bulletExplosion, transform().position());
    if (auto* explosion = made ? made->get<BulletExplosion>() : nullptr) {
      if (expObj) explosion->expObj = expObj;
      explosion->explosionRadius = damageRadius;
      // The blast deals twice the projectile's damage, so 3 becomes 6. All fields are filled in
      // before OnExplode is called.
      explosion->damage = 2 * damage;
      explosion->owner = _parent;
      explosion->OnExplode();
    }
  }
  co_await eng::seconds(PROJECTILE_AFTER_CONTACT);
  world().destroy(entity());
}

}  // namespace ff
