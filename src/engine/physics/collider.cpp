#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/physics/body_link.h"
#include "engine/physics/convex_split.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

Collider::~Collider() {
  // Normally gone in onDestroy; this covers a collider attached before its awake and discarded with it.
  if (physics_) physics_->colliderDestroyed(*this, false);
}

PhysicsWorld* Collider::physics() const {
  if (!physics_) physics_ = world().findSystem<PhysicsWorld>();
  return physics_;
}

void Collider::onEnable() {
  if (PhysicsWorld* pw = physics()) pw->attach(*this);
}

void Collider::onDisable() {
  if (!link_) return;
  // A body switched off with its entity keeps its fixtures: they come back with it.
  if (link_->rigidBody && !link_->rigidBody->isActiveAndEnabled()) return;
  physics_->detach(*this);
}

void Collider::onDestroy() {
  if (physics_) physics_->colliderDestroyed(*this, true);
}

void Collider::refresh() {
  if (!link_) return;
  physics_->detach(*this);
  physics_->attach(*this);
}

RigidBody* Collider::attachedBody() const { return link_ ? link_->rigidBody : nullptr; }

// Fields ---------------------------------------------------------------------------------------------------

void Collider::setOffset(Vec2 offset) {
  offset_ = offset;
  refresh();
}

void Collider::setDensity(float density) {
  density_ = density;
  if (RigidBody* rb = attachedBody()) rb->applyMass();
}

void Collider::setFriction(float friction) {
  friction_ = friction;
  applyMaterial();
}

void Collider::setBounciness(float bounciness) {
  bounciness_ = bounciness;
  applyMaterial();
}

void Collider::applyMaterial() {
  if (fixtures_.empty()) return;
  for (b2Fixture* f : fixtures_) {
    f->SetFriction(friction_);
    f->SetRestitution(bounciness_);
  }
  // Existing contacts keep the mix they were made with unless told.
  for (b2ContactEdge* edge = link_->body->GetContactList(); edge; edge = edge->next) {
    b2Contact* c = edge->contact;
    bool mine = std::find(fixtures_.begin(), fixtures_.end(), c->GetFixtureA()) != fixtures_.end() ||
                std::find(fixtures_.begin(), fixtures_.end(), c->GetFixtureB()) != fixtures_.end();
    if (!mine) continue;
    c->ResetFriction();
    c->ResetRestitution();
  }
}

void Collider::setTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  // Rebuilt rather than switched in place, so that touching pairs exit as what they entered as.
  refresh();
}

// Shapes ---------------------------------------------------------------------------------------------------

std::vector<ColliderShape> Collider::worldShapes() const {
  std::vector<ColliderShape> shapes;
  localShapes(shapes);
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  float radiusScale = std::max(std::fabs(scale.x), std::fabs(scale.y));
  for (ColliderShape& s : shapes) {
    if (s.kind == ColliderShape::Kind::Circle) {
      s.centre = t.toWorld(s.centre);
      s.radius *= radiusScale;
      continue;
    }
    for (Vec2& p : s.points) p = t.toWorld(p);
    // A mirroring scale turns the winding round.
    if (signedArea2(s.points) < 0.0f) std::reverse(s.points.begin(), s.points.end());
  }
  return shapes;
}

Bounds Collider::bounds() const {
  // While the body's entity sits where the last step left it, the fixtures are the shape: read their
  // boxes from Box2D instead of rebuilding the outline (ground checks ask for this every frame).
  if (!fixtures_.empty() && link_ && link_->body) {
    if (PhysicsWorld::unmoved(*link_)) {
      Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
      for (const b2Fixture* f : fixtures_) {
        b2AABB box;
        const b2Shape* shape = f->GetShape();
        shape->ComputeAABB(&box, link_->body->GetTransform(), 0);
        // Polygons carry Box2D's thin skin in their box; the outline itself does not.
        float skin = shape->GetType() == b2Shape::e_polygon ? shape->m_radius : 0.0f;
        b.min = {std::min(b.min.x, box.lowerBound.x + skin), std::min(b.min.y, box.lowerBound.y + skin)};
        b.max = {std::max(b.max.x, box.upperBound.x - skin), std::max(b.max.y, box.upperBound.y - skin)};
      }
      return b;
    }
  }
  std::vector<ColliderShape> shapes = worldShapes();
  if (shapes.empty()) {
    Vec2 p = transform().position().xy();
    return {p, p};
  }
  Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  auto grow = [&](Vec2 lo, Vec2 hi) {
    b.min = {std::min(b.min.x, lo.x), std::min(b.min.y, lo.y)};
    b.max = {std::max(b.max.x, hi.x), std::max(b.max.y, hi.y)};
  };
  for (const ColliderShape& s : shapes) {
    if (s.kind == ColliderShape::Kind::Circle)
      grow(s.centre - Vec2{s.radius, s.radius}, s.centre + Vec2{s.radius, s.radius});
    else
      for (Vec2 p : s.points) grow(p, p);
  }
  return b;
}

}  // namespace eng
