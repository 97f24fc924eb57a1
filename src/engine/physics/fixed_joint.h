#pragma once
// A fixed joint: welds the two bodies together at the anchor, keeping their relative angle as it was when
// the joint was made. With a frequency above 0 the weld is a stiff angular spring instead.

#include "engine/physics/joint.h"

namespace eng {

class FixedJoint final : public Joint {
 public:
  /// Angular spring frequency in Hz (0: rigid) and damping ratio (0 to 1).
  float frequency() const { return frequency_; }
  void setFrequency(float hertz);
  float dampingRatio() const { return dampingRatio_; }
  void setDampingRatio(float ratio);

 protected:
  b2Joint* create(b2World& world, const Frame& frame) override;

 private:
  friend struct PhysicsFields;
  float frequency_ = 0.0f;
  float dampingRatio_ = 0.0f;
};

}  // namespace eng
