/*
 * Makes a Box2D distance joint out of the component's fields. The fields reach Box2D only in
 * create(), so each setter stores its value first and calls rebuild() last.
 */
#include "engine/physics/spring_joint.h"
#include "engine/physics/physics_fields.h"

#include <cfloat>

#include <box2d/box2d.h>

namespace eng {

namespace {
const ComponentRegistration<SpringJoint> registration("SpringJoint", &PhysicsFields::spring);
}  // namespace

void PhysicsFields::spring(TypeBuilder<SpringJoint>& type) {
  joint(type)
      .field("distance", &SpringJoint::distance_, Range::atLeast(0.0, MAX_SHAPE_SIZE))
      .field("autoDistance", &SpringJoint::autoDistance_)
      .field("frequency", &SpringJoint::frequency_, NOT_NEGATIVE)
      .field("dampingRatio", &SpringJoint::dampingRatio_, NOT_NEGATIVE);
}

b2Joint* SpringJoint::create(b2World& world, const Frame& frame) {
  b2DistanceJointDef def;
  def.bodyA = frame.bodyA;
  def.bodyB = frame.bodyB;
  def.localAnchorA.Set(frame.localAnchorA.x, frame.localAnchorA.y);
  def.localAnchorB.Set(frame.localAnchorB.x, frame.localAnchorB.y);
  def.collideConnected = frame.collideConnected;
  // Measures the anchors as the bodies stand now and overwrites distance_, so distance() then
  // reports the measured length: anchors at (0, 0) and (3, 4) give 5.
  if (autoDistance_) {
    b2Vec2 a = def.bodyA->GetWorldPoint(def.localAnchorA), b = def.bodyB->GetWorldPoint(def.localAnchorB);
    distance_ = b2Distance(a, b);
  }
  def.length = distance_;
  if (frequency_ > 0.0f) {
    // A Box2D distance joint is only springy between distinct min and max lengths.
    def.minLength = 0.0f;
    def.maxLength = FLT_MAX;
    // Turns hertz and ratio into stiffness and damping using the two bodies' masses at this
    // moment; a later mass change does not alter them.
    b2LinearStiffness(def.stiffness, def.damping, frequency_, dampingRatio_, def.bodyA, def.bodyB);
  } else {
    // Equal limits make the rod rigid; stiffness and damping keep their zero defaults.
    def.minLength = def.maxLength = distance_;
  }
  return world.CreateJoint(&def);
}

void SpringJoint::setDistance(float distance) {
  distance_ = distance;
  // Must be cleared before rebuild(), or create() would replace the given distance with a measured
  // one.
  autoDistance_ = false;
  rebuild();
}

void SpringJoint::setAutoDistance(bool on) {
  autoDistance_ = on;
  rebuild();
}

void SpringJoint::setFrequency(float hertz) {
  frequency_ = hertz;
  rebuild();
}

void SpringJoint::setDampingRatio(float ratio) {
  dampingRatio_ = ratio;
  rebuild();
}

float SpringJoint::currentDistance() const {
  b2Joint* j = handle();
  return j ? static_cast<b2DistanceJoint*>(j)->GetCurrentLength() : 0.0f;
}

}  // namespace eng
