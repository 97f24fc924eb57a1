#pragma once
// The one place where a blow becomes damage. One per match scene: it listens to the limb contacts of
// every fighter and takes a harmful weapon's damage off the touched fighter's hit points (never from its
// own weapon's owner); explosions hand it their blows too. A fighter under spawn protection takes
// nothing. When the plain damage would bring the hit points to zero or below the fighter dies: the body
// goes limp and is thrown back, the kill coins are paid where the killer's player plays, a computer
// fighter is removed and later brought back under the same name, and the local player's death slows time
// and, 1.5 s of game time later, ends the match.
//
// Online, a fighter's owner alone decides its death: a deadly blow judged on a copy of another
// participant's fighter only shows its hit points at zero, and the copy dies when the owner's hit points
// come to zero or below (the kill then counted for the fighter whose blow landed on the copy last, if
// that was within KILL_CREDIT_SECONDS). An estimate the owner never confirms gives way to the owner's
// value (Health::ESTIMATE_HOLD).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class Entity;
class World;
struct Contact;
}  // namespace eng

namespace ff {

class Health;
class IWeapon;
class RagdollCreature;
class RagdollLimb;

/// Raised with the dead fighter's root entity.
class HealthSystemDeathEvent : public eng::Event<eng::Entity&> {};

/// One blow on a fighter, whatever dealt it: a weapon's or a hazard's touch, or an explosion.
struct Blow {
  /// Plain damage: the fighter dies when its hit points less this come to zero or below.
  std::int32_t damage = 0;
  /// Hit points taken off when the fighter lives on (offline a touch wounds by a factor of its damage).
  std::int32_t wound = 0;
  /// The root of the fighter that wielded or fired what dealt it; nullptr for a hazard. Valid for the call.
  const eng::Entity* owner = nullptr;
  /// Where the blow came from (world position): a dead body is thrown away from it.
  eng::Vec2 from;
  /// A spear's blow: the bone-break sound instead of the hit sound.
  bool breaksBones = false;
};

class HealthSystem final : public eng::Component {
 public:
  /// Game seconds until a fallen computer fighter comes back.
  static constexpr float RESPAWN_DELAY = 20.0f;
  /// Game seconds with no computer fighter standing after which a fallen one comes back early: an arena
  /// emptied of them would otherwise stand still until the first RESPAWN_DELAY ran out.
  static constexpr float EMPTY_ARENA_RETURN_DELAY = 1.5f;
  /// Game seconds until a fallen computer fighter's body is removed.
  static constexpr float REMOVAL_DELAY = 5.0f;
  /// Game seconds from the local player's death to the game-over panel.
  static constexpr float GAME_OVER_DELAY = 1.5f;
  /// Time scale while the local player dies.
  static constexpr float DEATH_TIME_SCALE = 0.25f;
  /// Impulse (mass times world units per second) that throws a dead body away from what killed it.
  static constexpr float DEATH_PUSH = 30.0f;
  /// Offline wound factors: a computer fighter takes five times the damage, the player half of it.
  static constexpr float AI_DAMAGE_FACTOR = 5.0f;
  static constexpr float HUMAN_DAMAGE_FACTOR = 0.5f;
  /// A fighter whose centre falls below this height (world units) has left the arena (thrown over a wall)
  /// and dies: nothing could reach it, and a player falling for ever would never end the match.
  static constexpr float FALL_OUT_DEPTH = -20.0f;
  /// A returning computer fighter takes one of the first this many spawn points.
  static constexpr int RESPAWN_POINTS = 8;
  /// Seconds within which the last blow judged here on a copy earns its fighter the kill when the
  /// owner's hit points then say the copy died: the owner's word comes a round trip or two later.
  static constexpr float KILL_CREDIT_SECONDS = 3.0f;

  /// Raised once per death with the dead fighter's root entity.
  HealthSystemDeathEvent OnDeath;
  /// The fighters listened to so far; entries are never removed.
  std::vector<eng::Ref<RagdollCreature>> listened;
  /// The fighter of the contact being handled.
  eng::Ref<RagdollCreature> ragdollCreature;

  /// The death handling of `world` (published at creation), or nullptr.
  static HealthSystem* Instance(eng::World& world);

  /// Listener of every fighter's limb contact-enter event: `limb` was touched by `contact.other`. A
  /// harmful weapon of another fighter (or an ownerless one) deals its blow.
  void doHitDamage(RagdollLimb& limb, const eng::Contact& contact);
  /// The one damage path: `blow` lands on the fighter of `limb`. Nothing on a dead fighter, one without
  /// hit points or one under spawn protection; a death when the damage brings its hit points to zero or
  /// below; else the wound is taken off.
  void takeBlow(RagdollLimb& limb, const Blow& blow);

  /// After RESPAWN_DELAY, or once no computer fighter has stood for EMPTY_ARENA_RETURN_DELAY (one of the
  /// fallen at a time), unless the game state says the match has ended: a new computer fighter named
  /// `name` at one of the first RESPAWN_POINTS spawn points, picked by the spawn rule.
  eng::Routine Respawn(std::string name);
  /// After REMOVAL_DELAY: destroys the fighter if it still exists.
  eng::Routine DestroyObjCoroutine(eng::Ref<RagdollCreature> creature);
  /// After GAME_OVER_DELAY, for the local player's fighter: time scale back to 1, the match ended, the
  /// game-over panel shown, the fighter destroyed everywhere and every "ragdoll" entity removed.
  eng::Routine ShowGameOver(eng::Ref<RagdollCreature> creature);

  /// The wound of `damage` for an offline fighter: damage times its factor, rounded to the nearest
  /// integer with halves to the even neighbour (the product taken in single precision).
  static std::int32_t offlineWound(std::int32_t damage, bool computerFighter);

 protected:
  void awake() override;
  /// Starts listening to every fighter not yet listened to; a fighter fallen out of the arena dies, and
  /// so does a copy whose owner's hit points came to zero or below.
  void update() override;
  /// A match left while its player is dying (the back button, a scene load) gives the time scale back.
  void onDestroy() override;

 private:
  void die(RagdollCreature& creature, Health& health, const Blow& blow, RagdollLimb& limb);
  /// The owner's hit points of `creature`, if a copy of another participant's fighter, are `value`: at
  /// zero or below it dies here too.
  void ownerSaid(RagdollCreature& creature, std::int32_t value);
  /// The last blow judged here on each copy of another participant's fighter.
  struct LastBlow {
    eng::Ref<RagdollCreature> victim;
    eng::Ref<eng::Entity> owner;
    eng::Ref<RagdollLimb> limb;
    eng::Vec2 from;
    float at = 0.0f;
  };
  void rememberBlow(RagdollCreature& victim, RagdollLimb& limb, const Blow& blow);
  std::vector<LastBlow> lastBlows_;
  void pushBack(RagdollCreature& creature, RagdollLimb& limb, eng::Vec2 from);
  /// A living fighter below FALL_OUT_DEPTH dies, as by a blow from nobody.
  void dieIfFallenOut(RagdollCreature& creature);
  /// Some computer fighter of the world is alive.
  bool computerFighterStanding();
  /// The kill coins of `victim`'s death go to this device's match: the killer (`owner`) is a human
  /// fighter other than the victim, offline the player (and the victim a computer fighter), online a
  /// fighter this participant owns. One rule for both modes; each device pays only its own player.
  bool killPaysHere(const RagdollCreature& victim, const eng::Entity* owner) const;
  /// The local player's match is over (the game-over step of ShowGameOver).
  void endMatch();
  /// Time scale back to 1 if this component slowed it.
  void restoreTime();

  /// The local player's death slowed the game and the game-over step has not yet sped it up.
  bool slowed_ = false;
};

}  // namespace ff
