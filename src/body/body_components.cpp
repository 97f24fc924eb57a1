/*
 * Publishes the ragdoll body's component types to a registry, each under a text name with its data
 * members and operations. One chained statement per type ties every name to a pointer to member,
 * through which the registry's users can reach the member without knowing the class. The
 * statements share no state beyond the registry passed in. A member left out of its chain still
 * works in C++ but cannot be found by name.
 */
#include "body/body_components.h"

#include "body/disable_collider2d.h"
#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "body/ragdoll_limb_ik.h"
#include "body/ragdoll_switcher.h"
#include "body/rotation_flipper.h"
#include "control/follow_mouse.h"
#include "engine/core/registry.h"
#include "engine/render/animator.h"

namespace ff {

void registerBodyComponents(eng::ComponentRegistry& registry) {
  // The strings match the members' spelling, but the compiler does not tie the two together. When
  // a member is renamed, only its pointer has to follow; changing the string as well changes the
  // name that users of the registry look up.
  registry.add<RagdollLimb>("RagdollLimb")
      .field("isMuscleActive", &RagdollLimb::isMuscleActive)
      .field("muscleRotation", &RagdollLimb::muscleRotation)
      .field("muscleForce", &RagdollLimb::muscleForce)
      .field("isActiveGroundDetection", &RagdollLimb::isActiveGroundDetection)
      .field("groundLayer", &RagdollLimb::groundLayer)
      .field("groundCheckOriginOffset", &RagdollLimb::groundCheckOriginOffset)
      .field("groundCheckRadius", &RagdollLimb::groundCheckRadius)
      .field("isGrounded", &RagdollLimb::isGrounded)
      .field("isCenterOfRagdoll", &RagdollLimb::isCenterOfRagdoll)
      .field("useCustomCenterOfMass", &RagdollLimb::useCustomCenterOfMass)
      .field("customCenterOfMass", &RagdollLimb::customCenterOfMass)
      .field("isGizmos", &RagdollLimb::isGizmos)
      .field("isMuscleRotationEditor", &RagdollLimb::isMuscleRotationEditor)
      .op("ResetMuscleRotation", &RagdollLimb::ResetMuscleRotation)
      .op("SyncMuscleRotationWithEntity", &RagdollLimb::SyncMuscleRotationWithEntity);

  // activeFighters looks this type up in the program's registry once, at its first call, and then
  // tells fighters by comparing type pointers. Registration there has to come before that call, or
  // it stays with the slower search by class for the rest of the process. A class derived from
  // RagdollCreature and registered on its own would have another type pointer and be passed over.
  // The spelling "velocityLenghtFactor" is part of the published name.
  registry.add<RagdollCreature>("RagdollCreature")
      .field("centerObj", &RagdollCreature::centerObj)
      .field("movement", &RagdollCreature::movement)
      .field("aiCont", &RagdollCreature::aiCont)
      .field("blueEntered", &RagdollCreature::blueEntered)
      .field("isGrounded", &RagdollCreature::isGrounded)
      .field("deactivateMusclesInAir", &RagdollCreature::deactivateMusclesInAir)
      .field("deactivateMusclesInAirDelay", &RagdollCreature::deactivateMusclesInAirDelay)
      .field("lastGroundedTime", &RagdollCreature::lastGroundedTime)
      .field("isDead", &RagdollCreature::isDead)
      .field("centerOfMass", &RagdollCreature::centerOfMass)
      .field("useAnimation", &RagdollCreature::useAnimation)
      .field("animator", &RagdollCreature::animator)
      .field("isGizmos", &RagdollCreature::isGizmos)
      .field("isDrawVelocity", &RagdollCreature::isDrawVelocity)
      .field("isNormalizedVelocity", &RagdollCreature::isNormalizedVelocity)
      .field("isDrawCenterOfMass", &RagdollCreature::isDrawCenterOfMass)
      .field("velocityLenghtFactor", &RagdollCreature::velocityLenghtFactor)
      .op("DeactivateAllMuscles", &RagdollCreature::DeactivateAllMuscles)
      .op("ActivateAllMuscles", &RagdollCreature::ActivateAllMuscles)
      .op("ResetAllMuscleRotations", &RagdollCreature::ResetAllMuscleRotations)
      .op("SyncAllMuscleRotationsWithEntity", &RagdollCreature::SyncAllMuscleRotationsWithEntity)
      .op("PlayWalkAnimation", &RagdollCreature::PlayWalkAnimation);

  // Only fields are published for this type, so a lookup of an operation by name finds none here.
  registry.add<RagdollLimbIK>("RagdollLimbIK")
      .field("angle", &RagdollLimbIK::angle)
      .field("fMouse", &RagdollLimbIK::fMouse)
      .field("ikTarget", &RagdollLimbIK::ikTarget)
      .field("firstLimb", &RagdollLimbIK::firstLimb)
      .field("lastLimb", &RagdollLimbIK::lastLimb)
      .field("chainLengthResolver", &RagdollLimbIK::chainLengthResolver)
      .field("chainLength", &RagdollLimbIK::chainLength)
      .field("isActive", &RagdollLimbIK::isActive)
      .field("isUseIKForce", &RagdollLimbIK::isUseIKForce)
      .field("ikMuscleForce", &RagdollLimbIK::ikMuscleForce)
      .field("forceLimbToBeActive", &RagdollLimbIK::forceLimbToBeActive);

  registry.add<RotationFlipper>("RotationFlipper")
      .field("scale", &RotationFlipper::scale)
      .field("offsetX", &RotationFlipper::offsetX)
      .field("fMouse", &RotationFlipper::fMouse)
      .field("activeRotationFlip", &RotationFlipper::activeRotationFlip)
      .field("flipMode", &RotationFlipper::flipMode);

  // The component's own source file registers the same name and the same two fields through a
  // static object, so a new field belongs in both lists. The targets last applied are internal and
  // stay unpublished.
  registry.add<DisableCollider2D>("DisableCollider2D")
      .field("target1", &DisableCollider2D::target1)
      .field("target2", &DisableCollider2D::target2);

  // Has an operation but no fields. Its name starts in lower case, unlike the other operations
  // here, and has to be written that way by whoever looks it up.
  registry.add<RagdollSwitcher>("RagdollSwitcher").op("switchRagdollState", &RagdollSwitcher::switchRagdollState);
}

}  // namespace ff
