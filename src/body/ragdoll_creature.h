#pragma once
// The whole fighter: sits at the root of a ragdoll, collects its limbs, picks the limb that stands for
// the body, tells whether the body touches the ground, switches all muscles together (also by itself
// while the body is in the air), plays the walk animation, and relays every limb's contact and trigger
// events through four events of its own.

#include <memory>
#include <vector>

#include "body/ragdoll_creature_movement.h"
#include "body/ragdoll_limb_events.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reportable.h"

namespace eng {
class Animator;
class AudioClip;
class Entity;
}  // namespace eng

namespace ff {

class RagdollLimb;

/// Seconds a fighter must have been in the air for its touching down to sound as a landing: a walking
/// step that leaves the ground for a moment is no landing.
inline constexpr float LANDING_MIN_AIR_TIME = 0.3f;

class RagdollCreature final : public eng::Component, public eng::Reportable {
 public:
  /// The fighter's centre object: its position is the fighter's for steering; on AI fighters it
  /// carries the AIController.
  eng::Ref<eng::Entity> centerObj;
  /// The shared movement record (read by the locomotion controller, not by the creature).
  std::shared_ptr<RagdollCreatureMovement> movement;
  /// Computer-controlled fighter.
  bool aiCont = false;
  /// The last jump press happened inside a beam zone (written by the match controller).
  bool blueEntered = false;
  /// Some limb is grounded; recomputed every frame.
  bool isGrounded = false;
  /// Go limp after deactivateMusclesInAirDelay seconds in the air.
  bool deactivateMusclesInAir = true;
  /// Seconds in the air before the muscles switch off.
  float deactivateMusclesInAirDelay = 0.2f;
  /// Clock time (s) of the last fixed step that found the body grounded while deactivateMusclesInAir was set.
  float lastGroundedTime = 0.0f;
  /// Set at death, never cleared.
  bool isDead = false;
  /// Every limb, in hierarchy order (found at initialisation).
  std::vector<eng::Ref<RagdollLimb>> ragdollLimbs;
  /// The limb that stands for the body; it receives the locomotion forces.
  eng::Ref<RagdollLimb> centerOfMass;
  /// Drive the walk animation through animator's booleans "WalkR" and "WalkL".
  bool useAnimation = false;
  eng::Ref<eng::Animator> animator;
  /// Authoring display switches and factor; no effect at run time.
  bool isGizmos = false;
  bool isDrawVelocity = false;
  bool isNormalizedVelocity = false;
  bool isDrawCenterOfMass = false;
  float velocityLenghtFactor = 0.5f;
  /// The fighter's own sounds, played on its root's audio source: a jump, a landing after at least
  /// LANDING_MIN_AIR_TIME in the air (a living fighter only), and its death. None when unset.
  std::shared_ptr<eng::AudioClip> soundJump;
  std::shared_ptr<eng::AudioClip> soundLand;
  std::shared_ptr<eng::AudioClip> soundDeath;

  /// Relays of every limb's events; the first argument is the limb concerned.
  RagdollLimbCollisionEvent OnRagdollLimbCollisionEnter2D;
  RagdollLimbCollisionEvent OnRagdollLimbCollisionExit2D;
  RagdollLimbTriggerEvent OnRagdollLimbTriggerEnter2D;
  RagdollLimbTriggerEvent OnRagdollLimbTriggerExit2D;

  /// Every limb's isMuscleActive := false / true.
  void DeactivateAllMuscles();
  void ActivateAllMuscles();
  /// Every limb's muscleRotation := 0.
  void ResetAllMuscleRotations();
  /// Every limb takes its current local angle as its target.
  void SyncAllMuscleRotationsWithEntity();
  /// With an animator and useAnimation: "WalkR" := moveVector.x > 0, "WalkL" := moveVector.x < 0.
  void PlayWalkAnimation(eng::Vec2 moveVector);
  /// Plays `clip` once on the audio source of this fighter's entity; nothing without either.
  void playSound(const std::shared_ptr<eng::AudioClip>& clip);

  /// Under "fighter": centre position [x, y], angle (degrees), velocity [x, y], isGrounded, isDead,
  /// musclesActive ("all", "none" or the count of active limbs) and limbCount.
  void report(nlohmann::json& entry) const override;

 protected:
  void awake() override;
  void update() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void SetMuscleActive(bool isMuscleActive);
  void Initialize();
  std::vector<eng::Ref<RagdollLimb>> GetAllRagdollLimbs() const;
  /// Removes the relays this creature added to its limbs.
  void resetEvents();

  float leftGroundTime_ = 0.0f;  // clock time the body last left the ground

  /// The listener ids of the relays on one limb.
  struct Relays {
    eng::Ref<RagdollLimb> limb;
    int collisionEnter = 0, collisionExit = 0, triggerEnter = 0, triggerExit = 0;
  };
  std::vector<Relays> relays_;
};

}  // namespace ff
