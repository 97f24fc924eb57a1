#include "engine/physics/capsule_collider.h"

#include <cmath>

namespace eng {

void CapsuleCollider::setSize(Vec2 size) {
  size_ = size;
  refresh();
}

void CapsuleCollider::setDirection(CapsuleDirection direction) {
  direction_ = direction;
  refresh();
}

void CapsuleCollider::localShapes(std::vector<ColliderShape>& out) const {
  bool vertical = direction_ == CapsuleDirection::Vertical;
  float across = std::fabs(vertical ? size_.x : size_.y);
  float along = std::fabs(vertical ? size_.y : size_.x);
  float r = across * 0.5f;
  if (r <= 0.0f) return;
  Vec2 c = offset();
  float half = along * 0.5f - r;  // from the centre to each end's circle centre
  if (half <= 0.0f) {
    out.push_back({ColliderShape::Kind::Circle, c, r, {}});
    return;
  }
  Vec2 axis = vertical ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
  Vec2 side = vertical ? Vec2{1.0f, 0.0f} : Vec2{0.0f, 1.0f};
  out.push_back({ColliderShape::Kind::Circle, c - axis * half, r, {}});
  out.push_back({ColliderShape::Kind::Circle, c + axis * half, r, {}});
  std::vector<Vec2> box{c - axis * half - side * r, c - axis * half + side * r, c + axis * half + side * r,
                        c + axis * half - side * r};
  if (!vertical) std::swap(box[1], box[3]);  // keep it counter-clockwise
  out.push_back({ColliderShape::Kind::Polygon, c, 0.0f, std::move(box)});
}

}  // namespace eng
