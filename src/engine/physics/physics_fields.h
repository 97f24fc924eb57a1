#pragma once
// The data fields of the physics components, which are private to keep Box2D in step with them: each
// component's source file registers its own through these, and the fields its base class shares.

#include "engine/core/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"

namespace eng {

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
    return type.field("offset", &Collider::offset_)
        .field("density", &Collider::density_)
        .field("friction", &Collider::friction_)
        .field("bounciness", &Collider::bounciness_)
        .field("isTrigger", &Collider::isTrigger_);
  }
  template <class T>
  static TypeBuilder<T>& joint(TypeBuilder<T>& type) {
    return type.field("connectedBody", &Joint::connectedBody_)
        .field("anchor", &Joint::anchor_)
        .field("connectedAnchor", &Joint::connectedAnchor_)
        .field("autoConnectedAnchor", &Joint::autoConnectedAnchor_)
        .field("enableCollision", &Joint::enableCollision_);
  }
};

}  // namespace eng
