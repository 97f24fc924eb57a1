/*
 * Registers the box collider's size field and turns size and offset into one local four-point
 * polygon; setting the size rebuilds the fixtures.
 */
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_fields.h"

#include <cmath>

namespace eng {

namespace {
const ComponentRegistration<BoxCollider> registration("BoxCollider", &PhysicsFields::box);
}  // namespace

void PhysicsFields::box(TypeBuilder<BoxCollider>& type) {
  collider(type).field("size", &BoxCollider::size_, SHAPE_SIZE);
}

void BoxCollider::setSize(Vec2 size) {
  size_ = size;
  refresh();
}

void BoxCollider::localShapes(std::vector<ColliderShape>& out) const {
  // Taking absolute values keeps the corners below counter-clockwise: a size of (-2, 1) gives half
  // extents 1 and 0.5.
  float hx = std::fabs(size_.x) * 0.5f, hy = std::fabs(size_.y) * 0.5f;
  if (hx <= 0.0f || hy <= 0.0f) return;
  Vec2 c = offset();
  out.push_back({ColliderShape::Kind::Polygon,
                 c,
                 0.0f,
                 {c + Vec2{-hx, -hy}, c + Vec2{hx, -hy}, c + Vec2{hx, hy}, c + Vec2{-hx, hy}}});
}

}  // namespace eng
