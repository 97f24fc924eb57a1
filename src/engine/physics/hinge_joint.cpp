/*
 * Makes a Box2D revolute joint from fields kept in degrees, converting to radians on the way in
 * and back to degrees when angle and speed are read. Limit and motor setters store the value and
 * also change a live joint in place; without one, the stored value waits for create(). The
 * reference angle cannot be changed in place, so its setters go through rebuild().
 */
#include "engine/physics/hinge_joint.h"

#include <string>
#include <utility>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/physics/physics_fields.h"

namespace eng {

namespace {
const ComponentRegistration<HingeJoint> registration("HingeJoint", &PhysicsFields::hinge);
}  // namespace

void PhysicsFields::hinge(TypeBuilder<HingeJoint>& type) {
  joint(type)
      .field("useLimits", &HingeJoint::useLimits_)
      .field("lowerAngle", &HingeJoint::lowerAngle_)
      .field("upperAngle", &HingeJoint::upperAngle_)
      .field("useMotor", &HingeJoint::useMotor_)
      .field("motorSpeed", &HingeJoint::motorSpeed_)
      .field("maxMotorTorque", &HingeJoint::maxMotorTorque_, NOT_NEGATIVE)
      .field("referenceAngle", &HingeJoint::referenceAngle_)
      .field("autoReferenceAngle", &HingeJoint::autoReferenceAngle_)
      .check([](const HingeJoint& j) {
        // Compares two fields with each other, which a rule on a single field such as NOT_NEGATIVE
        // cannot do. Equal limits pass.
        return j.lowerAngle_ > j.upperAngle_
                   ? "lowerAngle " + describeNumber(j.lowerAngle_) + " is above upperAngle " +
                         describeNumber(j.upperAngle_) + "; expected lowerAngle at most upperAngle"
                   : std::string();
      });
}

namespace {

// The cast holds because a handle() of this class comes from create() below, which makes nothing
// but revolute joints.
b2RevoluteJoint* revolute(b2Joint* joint) { return static_cast<b2RevoluteJoint*>(joint); }

}  // namespace

b2Joint* HingeJoint::create(b2World& world, const Frame& frame) {
  b2RevoluteJointDef def;
  def.bodyA = frame.bodyA;
  def.bodyB = frame.bodyB;
  def.localAnchorA.Set(frame.localAnchorA.x, frame.localAnchorA.y);
  def.localAnchorB.Set(frame.localAnchorB.x, frame.localAnchorB.y);
  // Stored back in the field, so referenceAngle() reports it. With the own body at 90 degrees and
  // the other at 30, it becomes 60 and the joint angle starts at 0. Every remake measures again:
  // setAnchor() in mid-swing also moves the zero that the limits count from.
  if (autoReferenceAngle_) referenceAngle_ = frame.relativeAngle * RAD_TO_DEG;
  def.referenceAngle = referenceAngle_ * DEG_TO_RAD;
  def.enableLimit = useLimits_;
  def.lowerAngle = lowerAngle_ * DEG_TO_RAD;
  def.upperAngle = upperAngle_ * DEG_TO_RAD;
  def.enableMotor = useMotor_;
  def.motorSpeed = motorSpeed_ * DEG_TO_RAD;
  def.maxMotorTorque = maxMotorTorque_;
  def.collideConnected = frame.collideConnected;
  return world.CreateJoint(&def);
}

void HingeJoint::setUseLimits(bool on) {
  useLimits_ = on;
  if (b2Joint* j = handle()) revolute(j)->EnableLimit(on);
}

void HingeJoint::setLimits(float lowerDegrees, float upperDegrees) {
  if (lowerDegrees > upperDegrees) {
    log::warning("HingeJoint on \"" + entity().path() + "\": lower limit " + std::to_string(lowerDegrees) +
                 " is above upper limit " + std::to_string(upperDegrees) + "; swapped");
    // Box2D asserts that lower is at most upper. setLimits(30, -10) therefore stores -10 and 30.
    std::swap(lowerDegrees, upperDegrees);
  }
  lowerAngle_ = lowerDegrees;
  upperAngle_ = upperDegrees;
  if (b2Joint* j = handle()) revolute(j)->SetLimits(lowerDegrees * DEG_TO_RAD, upperDegrees * DEG_TO_RAD);
}

void HingeJoint::setUseMotor(bool on) {
  useMotor_ = on;
  if (b2Joint* j = handle()) revolute(j)->EnableMotor(on);
}

void HingeJoint::setMotorSpeed(float degreesPerSecond) {
  motorSpeed_ = degreesPerSecond;
  if (b2Joint* j = handle()) revolute(j)->SetMotorSpeed(degreesPerSecond * DEG_TO_RAD);
}

void HingeJoint::setMaxMotorTorque(float torque) {
  maxMotorTorque_ = torque;
  if (b2Joint* j = handle()) revolute(j)->SetMaxMotorTorque(torque);
}

void HingeJoint::setReferenceAngle(float degrees) {
  referenceAngle_ = degrees;
  // Must be cleared before rebuild(), or create() would overwrite the angle just given.
  autoReferenceAngle_ = false;
  rebuild();
}

void HingeJoint::setAutoReferenceAngle(bool on) {
  // Turning this on makes the present relative angle the new zero; turning it off keeps the last
  // stored angle, so the zero stays where it was.
  autoReferenceAngle_ = on;
  rebuild();
}

float HingeJoint::jointAngle() const {
  b2Joint* j = handle();
  return j ? revolute(j)->GetJointAngle() * RAD_TO_DEG : 0.0f;
}

float HingeJoint::jointSpeed() const {
  b2Joint* j = handle();
  return j ? revolute(j)->GetJointSpeed() * RAD_TO_DEG : 0.0f;
}

}  // namespace eng
