#pragma once
// The data fields of the physics components, which are private to keep Box2D in step with them: each
// component's source file registers its own through these, and the fields its base class shares.

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

/// Largest size of a collider on any axis, and farthest a shape or an anchor may sit from its entity,
/// world units. The arena is a few dozen units across; Box2D is tuned for bodies of 0.1 to 10 units, and
/// past this its tolerances (millimetres) and mass sums lose their meaning.
inline constexpr double MAX_SHAPE_SIZE = 1e4;

/// Sizes and radii: above 0 (Box2D has no empty shapes), at most MAX_SHAPE_SIZE.
inline constexpr Range SHAPE_SIZE = Range::above(0.0, MAX_SHAPE_SIZE);
/// Offsets, anchors and outline points: within MAX_SHAPE_SIZE of their entity.
inline constexpr Range SHAPE_REACH = Range::between(-MAX_SHAPE_SIZE, MAX_SHAPE_SIZE);
/// Masses, densities, damping, torques, frequencies: not negative (Box2D asserts on negative damping).
inline constexpr Range NOT_NEGATIVE = Range::atLeast(0.0);

class RigidBody;
class BoxCollider;
class CircleCollider;
class CapsuleCollider;
class PolygonCollider;
class HingeJoint;
class FixedJoint;
class SpringJoint;

struct PhysicsFields {
  static void rigidBody(TypeBuilder<RigidBody>& type);
  static void box(TypeBuilder<BoxCollider>& type);
  static void circle(TypeBuilder<CircleCollider>& type);
  static void capsule(TypeBuilder<CapsuleCollider>& type);
  static void polygon(TypeBuilder<PolygonCollider>& type);
  static void hinge(TypeBuilder<HingeJoint>& type);
  static void fixed(TypeBuilder<FixedJoint>& type);
  static void spring(TypeBuilder<SpringJoint>& type);

  template <class T>
  static TypeBuilder<T>& collider(TypeBuilder<T>& type) {
    return type.field("offset", &Collider::offset_, SHAPE_REACH)
        .field("density", &Collider::density_, NOT_NEGATIVE)
        .field("friction", &Collider::friction_, NOT_NEGATIVE)
        .field("bounciness", &Collider::bounciness_, Range::between(0.0, 1.0))
        .field("isTrigger", &Collider::isTrigger_);
  }
  template <class T>
  static TypeBuilder<T>& joint(TypeBuilder<T>& type) {
    return type.field("connectedBody", &Joint::connectedBody_)
        .field("anchor", &Joint::anchor_, SHAPE_REACH)
        .field("connectedAnchor", &Joint::connectedAnchor_, SHAPE_REACH)
        .field("autoConnectedAnchor", &Joint::autoConnectedAnchor_)
        .field("enableCollision", &Joint::enableCollision_);
  }
};

}  // namespace eng
