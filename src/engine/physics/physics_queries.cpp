// Circle overlap and ray queries.

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace eng {

namespace {

Collider* colliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider*>(fixture->GetUserData().pointer); }

bool onMask(const Collider& c, std::uint32_t mask) { return (mask & (1u << c.entity().layer())) != 0; }

/// Whether a circle overlaps a fixture's exact shape, as b2TestOverlap decides it (shapes closer than
/// ten b2_epsilon touch), without its general distance search for the common circles and polygons.
bool circleOverlaps(b2Vec2 centre, float radius, const b2Fixture& fixture, const b2CircleShape& asShape) {
  const b2Shape* shape = fixture.GetShape();
  const b2Transform& xf = fixture.GetBody()->GetTransform();
  const float reach = radius + shape->m_radius + 10.0f * b2_epsilon;
  if (shape->GetType() == b2Shape::e_circle) {
    b2Vec2 d = b2Mul(xf, static_cast<const b2CircleShape*>(shape)->m_p) - centre;
    return b2Dot(d, d) < reach * reach;
  }
  if (shape->GetType() != b2Shape::e_polygon) {
    b2Transform at(centre, b2Rot(0.0f));
    for (int child = 0; child < shape->GetChildCount(); ++child)
      if (b2TestOverlap(&asShape, 0, shape, child, at, xf)) return true;
    return false;
  }
  // The face the centre lies furthest outside of holds the nearest point: on it or at one of its ends.
  const auto* polygon = static_cast<const b2PolygonShape*>(shape);
  b2Vec2 p = b2MulT(xf, centre);
  int face = 0;
  float separation = -b2_maxFloat;
  for (int i = 0; i < polygon->m_count; ++i) {
    float s = b2Dot(polygon->m_normals[i], p - polygon->m_vertices[i]);
    if (s >= reach) return false;
    if (s > separation) {
      separation = s;
      face = i;
    }
  }
  if (separation <= 0.0f) return true;
  b2Vec2 v1 = polygon->m_vertices[face];
  b2Vec2 v2 = polygon->m_vertices[face + 1 < polygon->m_count ? face + 1 : 0];
  if (b2Dot(p - v1, v2 - v1) <= 0.0f) return b2DistanceSquared(p, v1) < reach * reach;
  if (b2Dot(p - v2, v1 - v2) <= 0.0f) return b2DistanceSquared(p, v2) < reach * reach;
  return true;
}

/// Collects the colliders whose fixtures overlap a circle, from Box2D's tree or the static tree, among
/// those that `wanted` accepts: all of them, or with `oldestOnly` the oldest alone.
template <class Wanted>
class OverlapQuery final : public b2QueryCallback {
 public:
  OverlapQuery(Vec2 centre, float radius, Wanted wanted, const b2DynamicTree* tree, bool oldestOnly = false)
      : wanted_(wanted), tree_(tree), oldestOnly_(oldestOnly) {
    circle_.m_radius = radius;
    at_.Set(b2Vec2(centre.x, centre.y), 0.0f);
  }
  bool ReportFixture(b2Fixture* fixture) override {
    Collider* c = colliderOf(fixture);
    if (!c) return true;
    if (oldestOnly_ ? oldest && oldest->serial() <= c->serial() : !found.empty() && found.back() == c) return true;
    if (!wanted_(*c)) return true;
    // The tree reports fattened boxes: confirm with the exact shapes.
    if (!circleOverlaps(at_.p, circle_.m_radius, *fixture, circle_)) return true;
    if (oldestOnly_)
      oldest = c;
    else
      found.push_back(c);
    return true;
  }
  /// Called by b2DynamicTree::Query on the static tree, whose proxies carry their fixture.
  bool QueryCallback(int proxy) { return ReportFixture(static_cast<b2Fixture*>(tree_->GetUserData(proxy))); }
  std::vector<Collider*> found;
  Collider* oldest = nullptr;

 private:
  b2CircleShape circle_;
  b2Transform at_;
  Wanted wanted_;
  const b2DynamicTree* tree_;
  bool oldestOnly_;
};

class RayQuery final : public b2RayCastCallback {
 public:
  explicit RayQuery(std::uint32_t mask) : mask_(mask) {}
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    Collider* c = colliderOf(fixture);
    if (!c || fixture->IsSensor() || !onMask(*c, mask_)) return -1.0f;
    bool better =
        !hit || fraction < hit->fraction || (fraction == hit->fraction && c->serial() < hit->collider->serial());
    if (better) hit = RayHit{c, {point.x, point.y}, {normal.x, normal.y}, fraction};
    return fraction;
  }
  std::optional<RayHit> hit;

 private:
  std::uint32_t mask_;
};

}  // namespace

std::vector<Collider*> PhysicsWorld::overlapCircle(Vec2 centre, float radius, std::uint32_t layerMask) const {
  if (!(radius >= 0.0f) || layerMask == 0) return {};
  // The layer as of the last step, like the pose.
  auto onLayers = [layerMask](const Collider& c) { return (layerMask & (1u << c.filterLayer_)) != 0; };
  OverlapQuery query(centre, radius, onLayers, staticTree_.get());
  b2AABB box;
  box.lowerBound.Set(centre.x - radius, centre.y - radius);
  box.upperBound.Set(centre.x + radius, centre.y + radius);
  // Box2D's tree holds every moving body; layers without them need only the static colliders.
  if ((layerMask & movingLayers_) == 0)
    staticTree_->Query(&query, box);
  else
    b2world_->QueryAABB(&query, box);
  std::vector<Collider*>& found = query.found;
  std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return std::move(found);
}

Collider* PhysicsWorld::firstOverlap(Vec2 centre, float radius, std::uint32_t layerMask,
                                     const std::function<bool(const Collider&)>& accept) const {
  if (!(radius >= 0.0f) || layerMask == 0) return nullptr;
  auto wanted = [layerMask, &accept](const Collider& c) {
    return (layerMask & (1u << c.filterLayer_)) != 0 && (!accept || accept(c));
  };
  OverlapQuery query(centre, radius, wanted, staticTree_.get(), true);
  b2AABB box;
  box.lowerBound.Set(centre.x - radius, centre.y - radius);
  box.upperBound.Set(centre.x + radius, centre.y + radius);
  if ((layerMask & movingLayers_) == 0)
    staticTree_->Query(&query, box);
  else
    b2world_->QueryAABB(&query, box);
  return query.oldest;
}

std::optional<RayHit> PhysicsWorld::raycast(Vec2 from, Vec2 to, std::uint32_t layerMask) const {
  // Box2D asserts on a zero-length ray (and on a NaN one, whose length is no more than zero either).
  if (!((to - from).lengthSquared() > 0.0f) || !std::isfinite((to - from).lengthSquared()) || layerMask == 0)
    return std::nullopt;
  RayQuery query(layerMask);
  b2world_->RayCast(&query, b2Vec2(from.x, from.y), b2Vec2(to.x, to.y));
  return query.hit;
}

}  // namespace eng
