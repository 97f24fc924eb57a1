#pragma once
// A spring joint: keeps the two anchors at `distance` from each other like a spring of `frequency`
// hertz (a rigid rod at frequency 0).

#include "engine/physics/joint.h"

namespace eng {

class SpringJoint final : public Joint {
 public:
  /// Rest length, world units. With autoDistance (the default) the anchors' distance when the joint is made.
  float distance() const { return distance_; }
  void setDistance(float distance);
  bool autoDistance() const { return autoDistance_; }
  void setAutoDistance(bool on);
  /// Spring frequency in Hz (1 by default; 0: rigid) and damping ratio (0 to 1).
  float frequency() const { return frequency_; }
  void setFrequency(float hertz);
  float dampingRatio() const { return dampingRatio_; }
  void setDampingRatio(float ratio);
  /// The anchors' distance now, world units (0 when the joint does not exist).
  float currentDistance() const;

 protected:
  b2Joint* create(b2World& world, const Frame& frame) override;

 private:
  friend struct PhysicsFields;
  float distance_ = 1.0f;
  bool autoDistance_ = true;
  float frequency_ = 1.0f;
  float dampingRatio_ = 0.0f;
};

}  // namespace eng
