#pragma once
// A polygon collider: any simple polygon (convex or not, either winding), split into convex pieces of at
// most eight points for Box2D.

#include <vector>

#include "engine/physics/collider.h"

namespace eng {

class PolygonCollider final : public Collider {
 public:
  /// Outline in local units, offset applied on top (a unit square by default). Fewer than three
  /// distinct points, or no area, make no shape (logged). A self-crossing outline uses its convex hull.
  const std::vector<Vec2>& points() const { return points_; }
  void setPoints(std::vector<Vec2> points);

 protected:
  void localShapes(std::vector<ColliderShape>& out) const override;

 private:
  friend struct PhysicsFields;
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  mutable bool warned_ = false;  // a bad outline is logged once, not at every bounds() call
};

}  // namespace eng
