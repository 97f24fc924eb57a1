#pragma once
// Every gun of the game (handgun, assault rifle, uzi, grenade, shotgun, rocket launcher): a use checks
// the fire delay and the ammunition, fires one projectile from the muzzle (three for the shotgun), shows
// a muzzle flash, plays the gun's sound and pushes the holder's hand back; an empty gun clicks.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "platform/i_interactable.h"
#include "platform/weapon_kind.h"

namespace eng {
class AudioClip;
class Entity;
}  // namespace eng

namespace ff {

class SniperBullet;

/// Degrees the shotgun's two extra pellets leave at, either side of the gun's pointing direction.
inline constexpr float SHOTGUN_SPREAD = 15.0f;
/// Degrees a thrown grenade turns at each throw.
inline constexpr float GRENADE_TURN = -180.0f;
/// Local scale of the muzzle flash, and its offset along the muzzle's right axis (local units): the
/// flash starts at the muzzle itself, since a unit further on it would float clear of every gun.
inline constexpr float MUZZLE_FLASH_SCALE = 0.25f;
inline constexpr float MUZZLE_FLASH_OFFSET = 0.0f;
/// Least seconds between two clicks of an empty gun, however fast it fires: a held trigger clicks, it
/// does not buzz.
inline constexpr float EMPTY_CLICK_GAP = 0.3f;

class Sniper final : public eng::Component, public IInteractable {
 public:
  /// Which gun this is (HandGun to RocketLauncher); selects the kind-specific steps of a shot.
  WeaponKind weaponKind = WeaponKind::HandGun;
  /// Rounds left; one per accepted shot (the shotgun's extra pellets cost none).
  std::int32_t ammo_num = 20;
  /// The muzzle: projectiles appear at it and leave along its right axis.
  eng::Ref<eng::Entity> startPosition;
  /// The projectile template (a SniperBullet with a rigid body).
  eng::TemplateRef bulletPrefab;
  /// Damage handed to each projectile, hit points.
  std::int32_t damage = 3;
  /// Projectile speed, units per second.
  float bulletSpeed = 60.0f;
  /// Shots per 2 seconds: the least time between shots is 2 / fireRate seconds.
  float fireRate = 2.0f;
  /// Flash shown at the muzzle on each shot; none when unset.
  eng::TemplateRef muzzleEffect;
  /// Radius handed to the projectile for its explosion, units.
  float damageRadius = 0.0f;
  /// Played once on the gun's audio source at each accepted shot; none when unset.
  std::shared_ptr<eng::AudioClip> soundFire;
  /// Played on the gun's audio source when it is used with no round left, at most once per shot delay
  /// (and EMPTY_CLICK_GAP); none when unset.
  std::shared_ptr<eng::AudioClip> soundEmpty;
  /// Visual effect handed to the projectile for its explosion; none when unset.
  eng::TemplateRef explodeEffect;
  /// Size of the force that pushes the holder's hand back.
  float recoil = 0.0f;
  /// Least time between shots, seconds; recomputed as 2 / fireRate at every attempt.
  float shootDelay = 2.0f;
  /// Game clock at the last accepted shot, seconds.
  float lastShootTime = 0.0f;
  /// Unit direction of the last projectile fired.
  eng::Vec2 dir;

  /// One shot, unless the delay has not passed or no round is left. `parent` is the hand body's entity
  /// (pushed back by the recoil); `_dir` is the aim direction, which only a thrown grenade follows.
  void interact(eng::Entity& parent, eng::Vec2 _dir) override;

 private:
  /// Creates a projectile at the muzzle, flying along `direction` at bulletSpeed; nullptr without a template.
  SniperBullet* launch(eng::Vec2 direction);
  /// One extra shotgun pellet along `direction`: no owner; nullptr without a template.
  SniperBullet* Shoot(eng::Vec2 direction);
  /// The shots of one shotgun blast do not collide with one another.
  void passThroughOneAnother(std::initializer_list<SniperBullet*> shots);
  void showMuzzleFlash(eng::Entity& muzzle);
  /// The empty gun's click, no more often than the gun could fire.
  void clickEmpty(float now);
  void playSound(const std::shared_ptr<eng::AudioClip>& clip);

  float lastEmptyClick_ = -1.0e9f;
};

}  // namespace ff
