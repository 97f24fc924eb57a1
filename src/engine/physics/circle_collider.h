#pragma once
// A circle collider. Under a non-uniform scale the radius takes the larger of the two scales.

#include "engine/physics/collider.h"

namespace eng {

class CircleCollider final : public Collider {
 public:
  /// Local units (0.5 by default). Zero makes no shape.
  float radius() const { return radius_; }
  void setRadius(float radius);

 protected:
  void localShapes(std::vector<ColliderShape>& out) const override;

 private:
  friend struct PhysicsFields;
  float radius_ = 0.5f;
};

}  // namespace eng
