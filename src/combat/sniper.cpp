/*
 * Turns each use of a gun into projectiles in flight. A use passes the fire delay, the ammunition
 * count and the muzzle check in that order, and then launch spawns the projectile and gives it
 * damage, blast radius and velocity. The weapon kind decides the rest: a grenade follows the aim
 * and turns the gun, a shotgun adds two pellets through Shoot, and some kinds fly without gravity.
 * The muzzle's angle and dir carry state between these steps, so their order matters. Empty clicks
 * keep a clock of their own and never delay a shot.
 */
#include "combat/sniper.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "combat/sniper_bullet.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace ff {

namespace {

/// Largest ammunition a gun holds; data has no use for more.
constexpr double MAX_AMMO = 100000.0;
/// Largest projectile speed, units per second: faster ones cross the arena within a fixed step.
constexpr double MAX_BULLET_SPEED = 2000.0;

// The range of fireRate starts above zero because interact divides by it; its upper end of 1000
// gives a delay of 0.002 s.
const eng::ComponentRegistration<Sniper> registration("Sniper", [](eng::TypeBuilder<Sniper>& type) {
  type.field("weaponKind", &Sniper::weaponKind)
      .field("ammo_num", &Sniper::ammo_num, eng::Range::between(0.0, MAX_AMMO))
      .field("startPosition", &Sniper::startPosition)
      .field("bulletPrefab", &Sniper::bulletPrefab)
      .field("damage", &Sniper::damage, eng::Range::atLeast(0.0))
      .field("bulletSpeed", &Sniper::bulletSpeed, eng::Range::between(0.0, MAX_BULLET_SPEED))
      .field("fireRate", &Sniper::fireRate, eng::Range::above(0.0, 1000.0))
      .field("muzzleEffect", &Sniper::muzzleEffect)
      .field("damageRadius", &Sniper::damageRadius, eng::Range::atLeast(0.0, 1000.0))
      .field("soundFire", &Sniper::soundFire)
      .field("soundEmpty", &Sniper::soundEmpty)
      .field("explodeEffect", &Sniper::explodeEffect)
      .field("recoil", &Sniper::recoil, eng::Range::atLeast(0.0))
      .field("shootDelay", &Sniper::shootDelay, eng::Range::atLeast(0.0))
      .field("lastShootTime", &Sniper::lastShootTime, eng::Range::atLeast(0.0))
      .field("dir", &Sniper::dir, eng::Range::between(-1.0, 1.0));
});

// The kinds not named here keep whatever gravity scale their projectile template has.
bool firesWithoutGravity(WeaponKind kind) {
  return kind == WeaponKind::HandGun || kind == WeaponKind::AssaultRifle || kind == WeaponKind::Uzi;
}

}  // namespace

void Sniper::interact(eng::Entity& parent, eng::Vec2 _dir) {
  // Recomputed at each attempt, so a fireRate changed during play counts at once and a shootDelay
  // from the data is overwritten. A fireRate of 10 gives 0.2 s between shots.
  shootDelay = 2.0f / fireRate;
  const float now = world().clock().time();
  if (now < lastShootTime + shootDelay) return;
  if (ammo_num < 1) {
    clickEmpty(now);
    return;
  }
  eng::Entity* muzzle = startPosition.get();
  if (!muzzle) {
    eng::log::warning("Sniper on " + entity().path() + ": no muzzle (startPosition) to fire from");
    return;
  }
  // Undo the shotgun's turns of the previous shot.
  muzzle->transform().setLocalAngle(0.0f);
  // Read only after the local angle is back at zero: a shotgun blast leaves the muzzle turned by
  // 15 - 30 = -15 degrees, which would otherwise tilt the next shot.
  dir = weaponKind == WeaponKind::Grenade ? _dir : muzzle->transform().right();

  playSound(soundFire);
  showMuzzleFlash(*muzzle);

  SniperBullet* bullet = launch(dir);
  // Leaving here keeps ammo_num and lastShootTime as they were, so a gun without a usable
  // projectile template spends no round.
  if (!bullet) return;
  if (weaponKind == WeaponKind::Grenade) {
    // The grenade leaves from where the turned hand's muzzle now is.
    transform().rotate(GRENADE_TURN);
    bullet->transform().setPosition(muzzle->transform().position());
    bullet->transform().setAngle(muzzle->transform().angle());
  }
  if (firesWithoutGravity(weaponKind))
    if (auto* body = bullet->entity().get<eng::RigidBody>()) body->setGravityScale(0.0f);
  // The root is stored, not the gun itself, because the projectile compares this owner with the
  // root of whatever it touches.
  bullet->_parent.reset(&entity().rootEntity());
  bullet->expObj = explodeEffect;
  --ammo_num;
  // The grenade's aim can come in at any length; at unit length the recoil force below has exactly
  // the size of recoil.
  dir = dir.normalized();

  if (weaponKind == WeaponKind::ShotGun) {
    muzzle->transform().rotate(SHOTGUN_SPREAD);
    // The muzzle itself is turned because launch also takes the pellet's starting angle from it.
    // From zero it goes to +15 degrees, then by -30 to -15, with the first projectile between the
    // two.
    dir = muzzle->transform().right();
    SniperBullet* up = Shoot(dir);
    muzzle->transform().rotate(-2.0f * SHOTGUN_SPREAD);
    dir = muzzle->transform().right();
    SniperBullet* down = Shoot(dir);
    passThroughOneAnother({bullet, up, down});
  }
  if (auto* body = parent.get<eng::RigidBody>()) body->addForce(-dir * recoil, eng::ForceMode::Force);
  lastShootTime = now;
}

// Reads startPosition without a check, so the caller must have made sure the muzzle exists, as
// interact does before any shot.
SniperBullet* Sniper::launch(eng::Vec2 direction) {
  if (!bulletPrefab) {
    eng::log::warning("Sniper on " + entity().path() + ": no projectile template (bulletPrefab)");
    return nullptr;
  }
  const eng::Transform& muzzle = startPosition->transform();
  eng::Entity* projectile = world().spawn(*bulletPrefab, muzzle.position(), muzzle.angle());
  SniperBullet* bullet = projectile ? projectile->get<SniperBullet>() : nullptr;
  if (!bullet) {
    eng::log::warning("Sniper on " + entity().path() + ": projectile template " + bulletPrefab.path +
                      " has no SniperBullet");
    // A spawned entity without a SniperBullet would have nothing here to steer or own it, so it is
    // removed again before the failure is reported.
    if (projectile) world().destroy(*projectile);
    return nullptr;
  }
  bullet->damageRadius = damageRadius;
  bullet->damage = damage;
  // Normalizing keeps the speed independent of the direction's length: (3, 4) at a bulletSpeed of
  // 60 flies at (36, 48).
  if (auto* body = projectile->get<eng::RigidBody>()) body->setVelocity(direction.normalized() * bulletSpeed);
  return bullet;
}

SniperBullet* Sniper::Shoot(eng::Vec2 direction) {
  SniperBullet* pellet = launch(direction);
  // The pellet's own explosion shows the gun's effect; the template it came from is left as it is.
  if (pellet && explodeEffect) pellet->expObj = explodeEffect;
  return pellet;
}

void Sniper::passThroughOneAnother(std::initializer_list<SniperBullet*> shots) {
  // They leave from one point: colliding there would scatter them before they fly.
  std::vector<eng::Collider*> colliders;
  // A shot may be null when its launch failed, and one without a collider has nothing to ignore;
  // both are left out.
  for (SniperBullet* shot : shots)
    if (eng::Collider* c = shot ? shot->entity().get<eng::Collider>() : nullptr) colliders.push_back(c);
  // Visits each pair once: three colliders give (0,1), (0,2) and (1,2).
  for (std::size_t i = 0; i < colliders.size(); ++i)
    for (std::size_t j = i + 1; j < colliders.size(); ++j)
      world().physics().ignoreCollision(*colliders[i], *colliders[j]);
}

void Sniper::clickEmpty(float now) {
  // The longer of the two waits wins: a 0.2 s shot delay still clicks only every 0.3 s, while a 1
  // s delay clicks once a second. The far negative starting value of lastEmptyClick_ lets the
  // first click through.
  if (now < lastEmptyClick_ + std::max(shootDelay, EMPTY_CLICK_GAP)) return;
  lastEmptyClick_ = now;
  playSound(soundEmpty);
}

void Sniper::playSound(const std::shared_ptr<eng::AudioClip>& clip) {
  // One-shots: a fast gun's shots ring over one another instead of cutting each other off.
  if (auto* source = entity().get<eng::AudioSource>(); source && clip) source->playOneShot(clip);
}

void Sniper::showMuzzleFlash(eng::Entity& muzzle) {
  if (!muzzleEffect) return;
  // Spawned under the muzzle, so the flash moves with the gun; the local values set below replace
  // the template's own placement.
  eng::Entity* flash = world().spawnUnder(*muzzleEffect, muzzle);
  if (!flash) return;
  flash->transform().setLocalPosition({MUZZLE_FLASH_OFFSET, 0.0f, 0.0f});
  flash->transform().setLocalAngle(0.0f);
  flash->transform().setLocalScale({MUZZLE_FLASH_SCALE, MUZZLE_FLASH_SCALE, MUZZLE_FLASH_SCALE});
}

}  // namespace ff
