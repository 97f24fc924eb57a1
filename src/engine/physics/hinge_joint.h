#pragma once
// A hinge: the two bodies share the anchor point and turn freely about it, within limits if asked, and
// driven by a motor if asked. The joint angle is the own body's angle minus the connected body's, minus
// the reference angle.

#include "engine/physics/joint.h"

namespace eng {

class HingeJoint final : public Joint {
 public:
  /// Limits of the joint angle, degrees; lower <= upper (swapped with a log line otherwise).
  bool useLimits() const { return useLimits_; }
  void setUseLimits(bool on);
  float lowerAngle() const { return lowerAngle_; }
  float upperAngle() const { return upperAngle_; }
  void setLimits(float lowerDegrees, float upperDegrees);
  /// Motor: turns the joint at `motorSpeed` degrees per second with at most `maxMotorTorque`.
  bool useMotor() const { return useMotor_; }
  void setUseMotor(bool on);
  float motorSpeed() const { return motorSpeed_; }
  void setMotorSpeed(float degreesPerSecond);
  float maxMotorTorque() const { return maxMotorTorque_; }
  void setMaxMotorTorque(float torque);
  /// The relative angle that counts as zero, degrees. With autoReferenceAngle (the default) it is the
  /// relative angle when the joint is made.
  float referenceAngle() const { return referenceAngle_; }
  void setReferenceAngle(float degrees);
  bool autoReferenceAngle() const { return autoReferenceAngle_; }
  void setAutoReferenceAngle(bool on);

  /// Current joint angle, degrees (0 when the joint does not exist).
  float jointAngle() const;
  /// Degrees per second.
  float jointSpeed() const;

 protected:
  b2Joint* create(b2World& world, const Frame& frame) override;

 private:
  friend struct PhysicsFields;
  bool useLimits_ = false;
  float lowerAngle_ = 0.0f;
  float upperAngle_ = 0.0f;
  bool useMotor_ = false;
  float motorSpeed_ = 0.0f;
  float maxMotorTorque_ = 10000.0f;
  float referenceAngle_ = 0.0f;
  bool autoReferenceAngle_ = true;
};

}  // namespace eng
