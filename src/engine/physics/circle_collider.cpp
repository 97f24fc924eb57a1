/*
 * Registers the circle collider's radius field and turns radius and offset into one local circle
 * piece; setting the radius rebuilds the fixtures.
 */
#include "engine/physics/circle_collider.h"
#include "engine/physics/physics_fields.h"

#include <cmath>

namespace eng {

namespace {
const ComponentRegistration<CircleCollider> registration("CircleCollider", &PhysicsFields::circle);
}  // namespace

void PhysicsFields::circle(TypeBuilder<CircleCollider>& type) {
  collider(type).field("radius", &CircleCollider::radius_, SHAPE_SIZE);
}

void CircleCollider::setRadius(float radius) {
  radius_ = radius;
  refresh();
}

void CircleCollider::localShapes(std::vector<ColliderShape>& out) const {
  // A negative radius counts by its magnitude, so -0.5 gives the same circle as 0.5.
  float r = std::fabs(radius_);
  if (r <= 0.0f) return;
  out.push_back({ColliderShape::Kind::Circle, offset(), r, {}});
}

}  // namespace eng
