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

class OverlapQuery final : public b2QueryCallback {
 public:
  OverlapQuery(Vec2 centre, float radius, std::uint32_t mask) : mask_(mask) {
    circle_.m_radius = radius;
    at_.Set(b2Vec2(centre.x, centre.y), 0.0f);
  }
  bool ReportFixture(b2Fixture* fixture) override {
    Collider* c = colliderOf(fixture);
    if (!c || !onMask(*c, mask_)) return true;
    if (!found.empty() && found.back() == c) return true;
    // The tree reports fattened boxes: confirm with the exact shapes.
    const b2Shape* shape = fixture->GetShape();
    for (int child = 0; child < shape->GetChildCount(); ++child)
      if (b2TestOverlap(&circle_, 0, shape, child, at_, fixture->GetBody()->GetTransform())) {
        found.push_back(c);
        break;
      }
    return true;
  }
  std::vector<Collider*> found;

 private:
  b2CircleShape circle_;
  b2Transform at_;
  std::uint32_t mask_;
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
  OverlapQuery query(centre, radius, layerMask);
  b2AABB box;
  box.lowerBound.Set(centre.x - radius, centre.y - radius);
  box.upperBound.Set(centre.x + radius, centre.y + radius);
  b2world_->QueryAABB(&query, box);
  std::vector<Collider*>& found = query.found;
  std::sort(found.begin(), found.end(), [](const Collider* a, const Collider* b) { return a->serial() < b->serial(); });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return std::move(found);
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
