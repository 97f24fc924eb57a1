#pragma once
// The base of the joints: ties the body of its entity (the nearest RigidBody on it or an ancestor) to a
// connected body, or to a fixed point of the world when none is connected. The Box2D joint is made when
// the component is active and enabled and both bodies exist, and rebuilt when a field that Box2D cannot
// change in place is set. Joints may be added and connected at run time:
//
//   auto& hinge = limb.add<HingeJoint>();   // pinned to the world at the limb's origin for now
//   hinge.setConnectedBody(otherBody);      // rebuilt between the two bodies
//
// Deactivating the body's entity leaves the joint in place but idle; destroying either body ends it.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

class b2Body;
class b2Joint;
class b2World;

namespace eng {

class PhysicsWorld;
class RigidBody;

class Joint : public Component {
 public:
  ~Joint() override;

  /// The other body, or nullptr for a joint to the world. A connected body that was destroyed leaves
  /// the joint broken until another is set.
  RigidBody* connectedBody() const { return connectedBody_.get(); }
  void setConnectedBody(RigidBody* body);
  /// The joint point in this entity's local units.
  Vec2 anchor() const { return anchor_; }
  void setAnchor(Vec2 local);
  /// The joint point in the connected body's entity's local units (world units with no connected body).
  /// While autoConnectedAnchor is on it is computed when the joint is made, so the joint starts
  /// satisfied; setting it turns autoConnectedAnchor off.
  Vec2 connectedAnchor() const { return connectedAnchor_; }
  void setConnectedAnchor(Vec2 local);
  bool autoConnectedAnchor() const { return autoConnectedAnchor_; }
  void setAutoConnectedAnchor(bool on);
  /// Whether the two joined bodies still collide with each other (off by default).
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool on);

  /// This joint's own body (nearest RigidBody on the entity or above), or nullptr.
  RigidBody* body() const;
  /// A Box2D joint exists for it now.
  bool isCreated() const { return joint_ != nullptr; }
  /// Force and torque the joint applied to its own body in the last step.
  Vec2 reactionForce() const;
  float reactionTorque() const;

 protected:
  /// What a joint kind needs to make its Box2D joint. Body A is the connected body (or the world's ground
  /// body), body B this joint's own. Local points are in each body's frame.
  struct Frame {
    b2Body* bodyA = nullptr;
    b2Body* bodyB = nullptr;
    Vec2 localAnchorA;
    Vec2 localAnchorB;
    /// Angle of B minus angle of A now, radians.
    float relativeAngle = 0.0f;
    bool collideConnected = false;
  };
  Joint() = default;
  virtual b2Joint* create(b2World& world, const Frame& frame) = 0;
  /// Remakes the Box2D joint from the fields (if it can exist now).
  void rebuild();
  b2Joint* handle() const { return joint_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct PhysicsFields;

  PhysicsWorld* physics() const;
  /// Makes the Box2D joint if it can exist now; returns whether it exists.
  bool tryCreate();
  void destroyJoint();

  Ref<RigidBody> connectedBody_;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConnectedAnchor_ = true;
  bool enableCollision_ = false;

  mutable PhysicsWorld* physics_ = nullptr;
  b2Joint* joint_ = nullptr;
};

}  // namespace eng
