/*
 * Turns one outline into convex polygon shapes for the base collider, moved by its offset, and
 * warns once when an outline yields none.
 */
#include "engine/physics/polygon_collider.h"

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/physics/convex_split.h"
#include "engine/physics/physics_fields.h"

namespace eng {

namespace {
const ComponentRegistration<PolygonCollider> registration("PolygonCollider", &PhysicsFields::polygon);
}  // namespace

void PhysicsFields::polygon(TypeBuilder<PolygonCollider>& type) {
  collider(type).field("points", &PolygonCollider::points_, SHAPE_REACH);
}

void PolygonCollider::setPoints(std::vector<Vec2> points) {
  points_ = std::move(points);
  // Lets the new outline be warned about in its turn, even if the old one was.
  warned_ = false;
  refresh();
}

void PolygonCollider::localShapes(std::vector<ColliderShape>& out) const {
  std::vector<Vec2> outline = points_;
  // The offset goes into a copy, so points_ keeps the outline as it was set.
  for (Vec2& p : outline) p += offset();
  std::vector<std::vector<Vec2>> pieces = splitConvex(std::move(outline));
  if (pieces.empty()) {
    if (warned_) return;
    warned_ = true;
    log::warning("PolygonCollider on \"" + entity().path() + "\": the outline has no area; no shape");
    return;
  }
  for (auto& piece : pieces) out.push_back({ColliderShape::Kind::Polygon, offset(), 0.0f, std::move(piece)});
}

}  // namespace eng
