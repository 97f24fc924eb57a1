/*
 * Describes the physics components to a ComponentRegistry, tying a text name to each component
 * type and to its private fields. Two generic lambdas add the fields that colliders and joints
 * inherit from their base classes, then each type chains its own after them. The fields are bound
 * as member pointers, so a write through one does not pass through the component's setter and does
 * not by itself call rebuild().
 */
#include "engine/physics/physics_components.h"

#include "engine/core/registry.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/polygon_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/spring_joint.h"

namespace eng {

void registerPhysicsComponents(ComponentRegistry& registry) {
  // Lambdas share this friend function's access to the private fields.
  auto colliderFields = [](auto& type) -> auto& {
    // Returns the builder by reference so that the caller can go on chaining the derived type's
    // fields.
    return type.field("offset", &Collider::offset_)
        .field("density", &Collider::density_)
        .field("friction", &Collider::friction_)
        .field("bounciness", &Collider::bounciness_)
        .field("isTrigger", &Collider::isTrigger_);
  };
  auto jointFields = [](auto& type) -> auto& {
    // connectedAnchor counts as input only while autoConnectedAnchor is false; otherwise
    // Joint::tryCreate() overwrites it when the joint is made.
    return type.field("connectedBody", &Joint::connectedBody_)
        .field("anchor", &Joint::anchor_)
        .field("connectedAnchor", &Joint::connectedAnchor_)
        .field("autoConnectedAnchor", &Joint::autoConnectedAnchor_)
        .field("enableCollision", &Joint::enableCollision_);
  };

  // The text names stand apart from the member names: "inertia" leads to inertiaOverride_.
  // Renaming a member leaves its text name as it was.
  registry.add<RigidBody>("RigidBody")
      .field("bodyType", &RigidBody::bodyType_)
      .field("mass", &RigidBody::mass_)
      .field("useAutoMass", &RigidBody::useAutoMass_)
      .field("inertia", &RigidBody::inertiaOverride_)
      .field("linearDamping", &RigidBody::linearDamping_)
      .field("angularDamping", &RigidBody::angularDamping_)
      .field("gravityScale", &RigidBody::gravityScale_)
      .field("fixedRotation", &RigidBody::fixedRotation_)
      .field("continuousDetection", &RigidBody::continuousDetection_)
      .field("sleepingAllowed", &RigidBody::sleepingAllowed_);

  // Kept in a named variable because colliderFields takes a non-const reference, which cannot bind
  // to a temporary.
  auto box = registry.add<BoxCollider>("BoxCollider");
  colliderFields(box).field("size", &BoxCollider::size_);
  auto circle = registry.add<CircleCollider>("CircleCollider");
  colliderFields(circle).field("radius", &CircleCollider::radius_);
  auto capsule = registry.add<CapsuleCollider>("CapsuleCollider");
  colliderFields(capsule).field("size", &CapsuleCollider::size_).field("direction", &CapsuleCollider::direction_);
  auto polygon = registry.add<PolygonCollider>("PolygonCollider");
  colliderFields(polygon).field("points", &PolygonCollider::points_);

  auto hinge = registry.add<HingeJoint>("HingeJoint");
  // Angles and motor speed are in degrees here, as HingeJoint::create() does the conversion. A
  // referenceAngle given here has effect only with autoReferenceAngle false.
  jointFields(hinge)
      .field("useLimits", &HingeJoint::useLimits_)
      .field("lowerAngle", &HingeJoint::lowerAngle_)
      .field("upperAngle", &HingeJoint::upperAngle_)
      .field("useMotor", &HingeJoint::useMotor_)
      .field("motorSpeed", &HingeJoint::motorSpeed_)
      .field("maxMotorTorque", &HingeJoint::maxMotorTorque_)
      .field("referenceAngle", &HingeJoint::referenceAngle_)
      .field("autoReferenceAngle", &HingeJoint::autoReferenceAngle_);
  auto fixed = registry.add<FixedJoint>("FixedJoint");
  // FixedJoint::create() reads dampingRatio only when frequency is above 0.
  jointFields(fixed).field("frequency", &FixedJoint::frequency_).field("dampingRatio", &FixedJoint::dampingRatio_);
  auto spring = registry.add<SpringJoint>("SpringJoint");
  jointFields(spring)
      .field("distance", &SpringJoint::distance_)
      .field("autoDistance", &SpringJoint::autoDistance_)
      .field("frequency", &SpringJoint::frequency_)
      .field("dampingRatio", &SpringJoint::dampingRatio_);
}

}  // namespace eng
