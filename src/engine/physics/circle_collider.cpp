#include "engine/physics/circle_collider.h"

#include <cmath>

namespace eng {

void CircleCollider::setRadius(float radius) {
  radius_ = radius;
  refresh();
}

void CircleCollider::localShapes(std::vector<ColliderShape>& out) const {
  float r = std::fabs(radius_);
  if (r <= 0.0f) return;
  out.push_back({ColliderShape::Kind::Circle, offset(), r, {}});
}

}  // namespace eng
