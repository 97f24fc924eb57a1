#pragma once
// The movement tuning of fighters: one record shared by every fighter that names the same data file
// (assets/data/<path>.json). The locomotion controller reads it; the creature only carries it.

#include "engine/assets/record.h"
#include "engine/physics/physics_world.h"

namespace ff {

struct RagdollCreatureMovement {
  /// Ground speed factor; the locomotion step overwrites it each fixed step before use.
  int movementSpeed = 18;
  /// Rate at which the horizontal velocity approaches its target, per second.
  int movementLerpFactor = 25;
  /// Air speed factor; overwritten like movementSpeed.
  int jumpMovementSpeed = 8;
  /// Least time from one jump to the next, seconds.
  float jumpDelay = 0.75f;
  /// Upward jump impulse.
  int highForce = 240;
  /// Upward jump impulse when the jump is pressed inside a beam zone.
  int blueForce = 350;
  /// Kept with the record; nothing reads it.
  int jumpForce = 200;
  /// Gravity scale of a limb rising while the body is in the air.
  float jumpGravityScale = 2.0f;
  /// Gravity scale of a limb falling while the body is in the air.
  float fallGravityScale = 2.0f;
  /// Gravity scale of every limb while the body is grounded.
  float groundGravityScale = 0.5f;
  /// Zero the vertical velocity of all limbs before the jump impulse.
  bool isRemoveYVelocityBeforeJumping = true;
  /// Zero the horizontal velocity of all limbs when the input turns against the body's motion.
  bool isRemoveXVelocityBeforeDirectionSwitch = true;
  /// Damp the vertical speed of ground-sensing limbs while grounded.
  bool isSmootherWalking = false;
  /// Which input path drives this record's fighters; set from the world's switch by the controller.
  bool useNewInputSystem = false;
};

}  // namespace ff

template <>
struct eng::RecordSchema<ff::RagdollCreatureMovement> {
  static constexpr const char* NAME = "RagdollCreatureMovement";
  static void describe(RecordFields<ff::RagdollCreatureMovement>& f) {
    using M = ff::RagdollCreatureMovement;
    const auto notNegative = Range::atLeast(0.0);
    const auto gravityScale = Range::between(-MAX_GRAVITY_SCALE, MAX_GRAVITY_SCALE);
    f.field("movementSpeed", &M::movementSpeed, notNegative)
        .field("movementLerpFactor", &M::movementLerpFactor, notNegative)
        .field("jumpMovementSpeed", &M::jumpMovementSpeed, notNegative)
        .field("jumpDelay", &M::jumpDelay, notNegative)
        .field("highForce", &M::highForce, notNegative)
        .field("blueForce", &M::blueForce, notNegative)
        .field("jumpForce", &M::jumpForce, notNegative)
        .field("jumpGravityScale", &M::jumpGravityScale, gravityScale)
        .field("fallGravityScale", &M::fallGravityScale, gravityScale)
        .field("groundGravityScale", &M::groundGravityScale, gravityScale)
        .field("isRemoveYVelocityBeforeJumping", &M::isRemoveYVelocityBeforeJumping)
        .field("isRemoveXVelocityBeforeDirectionSwitch", &M::isRemoveXVelocityBeforeDirectionSwitch)
        .field("isSmootherWalking", &M::isSmootherWalking)
        .field("useNewInputSystem", &M::useNewInputSystem);
  }
};
