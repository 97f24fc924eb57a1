/*
 * Makes the Box2D weld joint from the frame that Joint::tryCreate() prepares. Both setters store
 * the value and remake the joint through rebuild(), because create() is the one place where the
 * spring constants are worked out.
 */
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics_fields.h"

#include <box2d/box2d.h>

namespace eng {

namespace {
const ComponentRegistration<FixedJoint> registration("FixedJoint", &PhysicsFields::fixed);
}  // namespace

void PhysicsFields::fixed(TypeBuilder<FixedJoint>& type) {
  joint(type)
      .field("frequency", &FixedJoint::frequency_, NOT_NEGATIVE)
      .field("dampingRatio", &FixedJoint::dampingRatio_, NOT_NEGATIVE);
}

b2Joint* FixedJoint::create(b2World& world, const Frame& frame) {
  b2WeldJointDef def;
  def.bodyA = frame.bodyA;
  def.bodyB = frame.bodyB;
  def.localAnchorA.Set(frame.localAnchorA.x, frame.localAnchorA.y);
  def.localAnchorB.Set(frame.localAnchorB.x, frame.localAnchorB.y);
  def.referenceAngle = frame.relativeAngle;
  def.collideConnected = frame.collideConnected;
  // Turns hertz and damping ratio into stiffness and damping using the inertia both bodies have
  // now. Skipped at 0, where the zero defaults keep the weld rigid.
  if (frequency_ > 0.0f)
    b2AngularStiffness(def.stiffness, def.damping, frequency_, dampingRatio_, def.bodyA, def.bodyB);
  return world.CreateJoint(&def);
}

void FixedJoint::setFrequency(float hertz) {
  frequency_ = hertz;
  rebuild();
}

void FixedJoint::setDampingRatio(float ratio) {
  dampingRatio_ = ratio;
  rebuild();
}

}  // namespace eng
