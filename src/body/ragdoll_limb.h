#pragma once
// One limb of an active ragdoll: a rigid body held at a target angle by its muscle, with an optional
// ground sensor below it. Every contact and trigger of the limb is raised again as a limb event, which
// the creature above it relays. Landing dead on a "spear" pays the killer the bone-break bonus.

#include <cstdint>

#include "body/ragdoll_limb_events.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/contact_listener.h"

namespace eng {
class Collider;
class RigidBody;
}  // namespace eng

namespace ff {

class RagdollCreature;

class RagdollLimb final : public eng::Component, public eng::ContactListener {
 public:
  /// Lower bound of muscleForce, and the absolute inertia used below it.
  static constexpr float MINIMUM_MUSCLE_FORCE = 0.001f;

  /// The muscle turns the limb this step. The creature writes it for all limbs at once.
  bool isMuscleActive = true;
  /// Target world angle of the limb's body, degrees.
  float muscleRotation = 0.0f;
  /// Multiplier of the rotational inertia the body had at creation.
  float muscleForce = 1.0f;
  /// This limb senses the ground (cleared on every limb at death).
  bool isActiveGroundDetection = false;
  /// Layers that count as ground, one bit per layer; 0 never senses anything.
  std::uint32_t groundLayer = 0;
  /// Centre of the sensing circle from the collider's bounds centre, in the limb's own axes (world units).
  eng::Vec2 groundCheckOriginOffset{0.0f, -1.0f};
  /// Radius of the sensing circle, world units.
  float groundCheckRadius = 0.25f;
  /// Result of the last ground check (each frame).
  bool isGrounded = false;
  /// Marks the limb that stands for the whole body.
  bool isCenterOfRagdoll = false;
  /// Keep the body's centre of mass at customCenterOfMass (body-local units).
  bool useCustomCenterOfMass = false;
  eng::Vec2 customCenterOfMass;
  /// Authoring display switches; no effect at run time.
  bool isGizmos = false;
  bool isMuscleRotationEditor = false;

  /// Raised with (this limb, the contact) on contact enter and exit.
  RagdollLimbCollisionEvent OnRagdollLimbCollisionEnter2D;
  RagdollLimbCollisionEvent OnRagdollLimbCollisionExit2D;
  /// Raised with (this limb, the other collider) on trigger enter and exit.
  RagdollLimbTriggerEvent OnRagdollLimbTriggerEnter2D;
  RagdollLimbTriggerEvent OnRagdollLimbTriggerExit2D;

  /// The limb's own rigid body and first collider, found at creation.
  eng::Ref<eng::RigidBody> rigidbody;
  eng::Ref<eng::Collider> collider;
  /// The body's rotational inertia as found at creation: the base muscleForce scales.
  float currentInertia = 0.0f;
  /// isMuscleActive as seen at the previous frame.
  bool currentIsMuscleActive = false;
  /// Set by the frame in which the muscle was switched on; every fixed step until the next frame sees it.
  /// When no fixed step runs before the next frame, it stays set until one has.
  bool muscleActivated = false;

  /// muscleRotation := 0.
  void ResetMuscleRotation();
  /// muscleRotation := the limb's local z angle, degrees in [0, 360).
  void SyncMuscleRotationWithEntity();
  /// The first RagdollCreature met walking up from the limb's parent (not the limb itself), or nullptr.
  RagdollCreature* GetRootParent() const;
  /// Damps the limb's vertical speed for 0.35 s of game time after the muscle comes back on. Started by
  /// the limb.
  eng::Routine SmoothStandUp();

  /// The limb's rigid body: the one found at creation, or (before this limb's creation ran) the one on
  /// its entity. nullptr when there is none.
  eng::RigidBody* body() const;
  /// How many SmoothStandUp routines this limb has started so far (checks and tools).
  int standUpsStarted() const { return standUpsStarted_; }

  void onContactEnter(const eng::Contact& contact) override;
  void onContactExit(const eng::Contact& contact) override;
  void onTriggerEnter(eng::Collider& other) override;
  void onTriggerExit(eng::Collider& other) override;

 protected:
  void awake() override;
  void update() override;
  void fixedUpdate() override;

 private:
  /// One ground check: the first hit not skipped grounds the limb and is tested for the bonus.
  bool senseGround();
  void testBoneBreakBonus(eng::Collider& hit);
  void enforceCentreOfMass();

  int standUpsStarted_ = 0;
  /// A fixed step has started the stand-up of the current muscleActivated.
  bool activationSeen_ = false;
};

}  // namespace ff
