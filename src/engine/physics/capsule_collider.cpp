#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_fields.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
const ComponentRegistration<CapsuleCollider> registration("CapsuleCollider", &PhysicsFields::capsule);
}  // namespace

void PhysicsFields::capsule(TypeBuilder<CapsuleCollider>& type) {
  collider(type).field("size", &CapsuleCollider::size_, SHAPE_SIZE).field("direction", &CapsuleCollider::direction_);
}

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
  // One convex piece: each rounded end as four points, eight in all (Box2D's most), so a capsule costs
  // one fixture instead of two circles and a box. The two inner points of an end sit far enough out that
  // the end's flat edge touches the circle's tip, so the piece spans exactly the capsule's length and width.
  Vec2 axis = vertical ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
  Vec2 side = vertical ? Vec2{1.0f, 0.0f} : Vec2{0.0f, 1.0f};
  std::vector<Vec2> outline;
  for (int end = 0; end < 2; ++end) {
    Vec2 centre = c + axis * (end == 0 ? -half : half);
    for (int i = 0; i < 4; ++i) {
      float a = PI * static_cast<float>(i) / 3.0f;  // 0, 60, 120, 180 degrees round the end
      float reach = (i == 0 || i == 3) ? r : r / std::cos(PI / 6.0f);
      Vec2 radial = side * std::cos(a) + axis * (end == 0 ? -std::sin(a) : std::sin(a));
      outline.push_back(centre + radial * reach);
    }
  }
  // Each end was walked from +side round to -side; one of the two runs clockwise (the lower end of a
  // vertical capsule, the right end of a horizontal one): turn it round so the outline is counter-clockwise.
  if (vertical)
    std::reverse(outline.begin(), outline.begin() + 4);
  else
    std::reverse(outline.begin() + 4, outline.end());
  out.push_back({ColliderShape::Kind::Polygon, c, 0.0f, std::move(outline)});
}

}  // namespace eng
