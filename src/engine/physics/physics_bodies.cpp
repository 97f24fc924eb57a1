// The physics world's bookkeeping of bodies and colliders: which Box2D body carries which collider,
// the static bodies of colliders without a rigid body, and what waits for the next step.

#include <algorithm>
#include <cassert>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/physics/body_link.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

int depthOf(const Entity& e) {
  int depth = 0;
  for (const Entity* p = e.parentEntity(); p; p = p->parentEntity()) ++depth;
  return depth;
}

}  // namespace

Vec2 PhysicsWorld::worldXY(const Transform& t) {
  Vec2 local = t.localPosition().xy();
  return t.parent() ? t.parent()->toWorld(local) : local;
}

void PhysicsWorld::addLink(BodyLink& link) {
  // A write to the entity or to a parent may move the body: the steps learn of one from the world.
  link.entity->transform().watchWrites();
  link.depth = depthOf(*link.entity);
  link.order = nextLinkOrder_++;
  auto at = std::upper_bound(links_.begin(), links_.end(), &link, [](const BodyLink* x, const BodyLink* y) {
    return x->depth != y->depth ? x->depth < y->depth : x->order < y->order;
  });
  links_.insert(at, &link);
}

void PhysicsWorld::removeLink(BodyLink& link) { std::erase(links_, &link); }

BodyLink& PhysicsWorld::staticLinkFor(Entity& entity) {
  std::unique_ptr<BodyLink>& slot = staticLinks_[&entity];
  if (slot) return *slot;
  slot = std::make_unique<BodyLink>();
  const Transform& t = entity.transform();
  Vec2 p = worldXY(t);
  float a = t.angle();
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position.Set(p.x, p.y);
  def.angle = a * DEG_TO_RAD;
  slot->body = b2world_->CreateBody(&def);
  slot->entity = &entity;
  stamp(*slot);
  addLink(*slot);
  return *slot;
}

void PhysicsWorld::attach(Collider& collider) {
  if (collider.link_ || !collider.isActiveAndEnabled()) return;
  if (RigidBody* rb = collider.entity().findInAncestors<RigidBody>()) {
    // Making the body attaches every collider below it, this one included.
    if (!rb->ensureBody() || collider.link_) return;
    attachTo(collider, rb->link_);
    return;
  }
  attachTo(collider, staticLinkFor(collider.entity()));
}

namespace {

/// Largest distance of a shape's point from its body's origin. Beyond it Box2D's contact and mass
/// sums lose every digit of a limb-sized shape, and products of coordinates head for overflow.
constexpr float MAX_SHAPE_REACH = 1e6f;

bool usablePoint(const b2Vec2& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= MAX_SHAPE_REACH &&
         std::fabs(p.y) <= MAX_SHAPE_REACH;
}

// b2PolygonShape::Set asserts on pieces it would weld into fewer than three points or that have no
// area, and its hull search never ends on a NaN. Box2D measures the area from the first point, so this
// does too (in double, with a margin for its float rounding).
bool usablePolygon(const b2Vec2* points, int count) {
  if (count < 3 || count > b2_maxPolygonVertices) return false;
  for (int i = 0; i < count; ++i)
    if (!usablePoint(points[i])) return false;
  const float weld = 0.5f * b2_linearSlop;
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (b2DistanceSquared(points[i], points[j]) < weld * weld) return false;
  double area2 = 0.0;
  for (int i = 1; i + 1 < count; ++i) {
    double ax = points[i].x - points[0].x, ay = points[i].y - points[0].y;
    double bx = points[i + 1].x - points[0].x, by = points[i + 1].y - points[0].y;
    area2 += ax * by - ay * bx;
  }
  return area2 > 100.0 * b2_epsilon;
}

}  // namespace

void PhysicsWorld::attachTo(Collider& collider, BodyLink& link) {
  assert(!collider.link_);
  const Transform& bodyTransform = link.entity->transform();
  Vec2 origin = bodyTransform.position().xy();
  float angle = bodyTransform.angle();
  auto toBody = [&](Vec2 w) {
    Vec2 local = rotate(w - origin, -angle);
    return b2Vec2(local.x, local.y);
  };

  collider.link_ = &link;
  collider.filterLayer_ = collider.entity().layer();
  b2FixtureDef def;
  // Box2D recomputes mass from fixture densities when fixtures come and go, and asserts if that mass
  // is off; its fixtures get none, and the body's mass comes from RigidBody::applyMass alone.
  def.density = 0.0f;
  def.friction = collider.friction_;
  def.restitution = collider.bounciness_;
  def.isSensor = collider.isTrigger_;
  def.filter.groupIndex = static_cast<int16>(collider.clique_);
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&collider);
  bool outOfReach = false;
  for (const ColliderShape& shape : collider.worldShapes()) {
    if (shape.kind == ColliderShape::Kind::Circle) {
      b2Vec2 centre = toBody(shape.centre);
      if (!(shape.radius <= MAX_SHAPE_REACH) || !usablePoint(centre)) outOfReach = true;
      if (!(shape.radius > 0.0f) || !(shape.radius <= MAX_SHAPE_REACH) || !usablePoint(centre)) continue;
      b2CircleShape circle;
      circle.m_p = centre;
      circle.m_radius = shape.radius;
      def.shape = &circle;
      collider.fixtures_.push_back(link.body->CreateFixture(&def));
    } else {
      b2Vec2 points[b2_maxPolygonVertices];
      int count = static_cast<int>(std::min<std::size_t>(shape.points.size(), b2_maxPolygonVertices));
      for (int i = 0; i < count; ++i) {
        points[i] = toBody(shape.points[static_cast<std::size_t>(i)]);
        outOfReach = outOfReach || !usablePoint(points[i]);
      }
      if (!usablePolygon(points, count)) continue;
      b2PolygonShape polygon;
      polygon.Set(points, count);
      def.shape = &polygon;
      collider.fixtures_.push_back(link.body->CreateFixture(&def));
    }
  }
  if (outOfReach)
    log::warning(std::string(collider.typeName()) + " on \"" + collider.entity().path() +
                 "\": a shape is not finite or reaches beyond " + std::to_string(static_cast<int>(MAX_SHAPE_REACH)) +
                 " units from its body; left out");
  link.colliders.push_back(&collider);
  attached_.push_back(&collider);
  reindex(collider);
  if (link.rigidBody) link.rigidBody->applyMass();
}

void PhysicsWorld::reindex(Collider& collider) {
  if (collider.countedLayer_ >= 0) {
    auto layer = static_cast<std::size_t>(collider.countedLayer_);
    if (--movingColliders_[layer] == 0) movingLayers_ &= ~(1u << layer);
    collider.countedLayer_ = -1;
  }
  for (int proxy : collider.staticProxies_) staticTree_->DestroyProxy(proxy);
  collider.staticProxies_.clear();

  b2Body* body = collider.link_ ? collider.link_->body : nullptr;
  if (!body) return;
  if (body->GetType() != b2_staticBody) {
    auto layer = static_cast<std::size_t>(collider.filterLayer_);
    ++movingColliders_[layer];
    movingLayers_ |= 1u << layer;
    collider.countedLayer_ = collider.filterLayer_;
    return;
  }
  // Box2D keeps no proxies for a disabled body; neither does the index.
  if (!body->IsEnabled()) return;
  for (b2Fixture* f : collider.fixtures_)
    for (int child = 0; child < f->GetShape()->GetChildCount(); ++child) {
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
      collider.staticProxies_.push_back(staticTree_->CreateProxy(box, f));
    }
}

void PhysicsWorld::reindexColliders(BodyLink& link) {
  for (Collider* c : link.colliders) reindex(*c);
}

void PhysicsWorld::countContinuous(bool asked, int change) {
  if (asked) continuousBodies_ += change;
}

void PhysicsWorld::forgetAttached(Collider& collider) { std::erase(attached_, &collider); }

void PhysicsWorld::detach(Collider& collider) {
  BodyLink* link = collider.link_;
  if (!link) return;
  // Box2D reports the end of touching contacts while the fixtures still know their collider.
  for (b2Fixture* f : collider.fixtures_) link->body->DestroyFixture(f);
  collider.fixtures_.clear();
  collider.link_ = nullptr;
  reindex(collider);
  std::erase(link->colliders, &collider);
  forgetAttached(collider);
  if (link->rigidBody) {
    link->rigidBody->applyMass();
  } else if (link->colliders.empty()) {
    removeLink(*link);
    b2world_->DestroyBody(link->body);
    staticLinks_.erase(link->entity);
  }
}

void PhysicsWorld::refilter(Collider& collider) {
  collider.filterLayer_ = collider.entity().layer();
  for (b2Fixture* f : collider.fixtures_) f->Refilter();
  reindex(collider);
}

void PhysicsWorld::colliderDestroyed(Collider& collider, bool deliver) {
  detach(collider);
  leaveClique(collider);
  // Partners keep this serial in their lists; serials are never reused, so it never matches again.
  collider.ignoredPartners_.clear();
  std::erase_if(reattach_, [&](const Ref<Collider>& r) { return r.rawUnchecked() == &collider; });
  if (deliver) {
    deliverEventsOf(collider);
  } else {
    std::erase_if(events_, [&](const PendingEvent& e) {
      return e.colliders[0].rawUnchecked() == &collider || e.colliders[1].rawUnchecked() == &collider;
    });
  }
}

void PhysicsWorld::queueReattach(Collider& collider) { reattach_.emplace_back(&collider); }

void PhysicsWorld::queueJoint(Joint& joint) {
  for (const Ref<Joint>& r : pendingJoints_)
    if (r.rawUnchecked() == &joint) return;
  pendingJoints_.emplace_back(&joint);
}

void PhysicsWorld::forgetJoint(Joint& joint) {
  std::erase_if(pendingJoints_, [&](const Ref<Joint>& r) { return r.rawUnchecked() == &joint; });
}

PhysicsWorld::Move& PhysicsWorld::queueMove(RigidBody& body) {
  if (body.moveRound_ == moveRound_) return moves_[body.moveIndex_];
  body.moveRound_ = moveRound_;
  body.moveIndex_ = moves_.size();
  Move& move = moves_.emplace_back();
  move.rigidBody = &body;
  move.body = body.link_.body;
  return move;
}

void PhysicsWorld::forgetMoves(RigidBody& body) {
  if (body.moveRound_ == moveRound_) moves_[body.moveIndex_] = Move{};
  body.moveRound_ = 0;
}

void PhysicsWorld::remeasureMove(RigidBody& body) {
  if (body.moveRound_ != moveRound_) return;
  Move& move = moves_[body.moveIndex_];
  move.subSteps = subStepsFor(move);
}

}  // namespace eng
