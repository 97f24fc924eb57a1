// One fixed step: poses in, moves, Box2D, poses out, events.

#include <algorithm>
#include <cmath>
#include <string>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/body_link.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

float wrapRadians(float radians) { return wrapAngle(radians * RAD_TO_DEG) * DEG_TO_RAD; }

bool finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

/// Sub-steps that cover `amount` in pieces of at most `piece`, as a count that fits MAX_SUB_STEPS (a NaN
/// or huge amount asks for the most).
int piecesFor(float amount, float piece) {
  // Most moves fit in one piece (the count is then at most 1, and callers count at least one step).
  if (amount <= piece) return 1;
  float n = std::ceil(amount / piece);
  return std::isnan(n) || n >= static_cast<float>(MAX_SUB_STEPS) ? MAX_SUB_STEPS : static_cast<int>(n);
}

}  // namespace

namespace {

ParentPose poseOf(const Transform* parent) {
  if (!parent) return {};
  // A root's local values are its world pose; only deeper parents need their chain worked out.
  if (!parent->parent()) return {parent->localPosition().xy(), parent->localAngle(), parent->localScale().xy()};
  return {parent->position().xy(), parent->angle(), parent->lossyScale().xy()};
}

/// The stamp of a link whose parent's pose is already known.
void stampWith(BodyLink& link, const ParentPose& parentPose) {
  const Transform& t = link.entity->transform();
  link.syncedLocalPosition = t.localPosition().xy();
  link.syncedLocalAngle = t.localAngle();
  link.syncedParent = t.parent();
  link.syncedParentPose = parentPose;
  link.syncedWrites = t.writeCount();
  link.syncedParentWrites = t.parent() ? t.parent()->writeCount() : 0;
}

}  // namespace

void PhysicsWorld::stamp(BodyLink& link) { stampWith(link, poseOf(link.entity->transform().parent())); }

bool PhysicsWorld::untouched(const BodyLink& link) {
  const Transform& t = link.entity->transform();
  const Transform* parent = t.parent();
  return t.writeCount() == link.syncedWrites && parent == link.syncedParent &&
         (!parent || (!parent->parent() && parent->writeCount() == link.syncedParentWrites));
}

bool PhysicsWorld::unmoved(const BodyLink& link) {
  if (untouched(link)) return true;
  const Transform& t = link.entity->transform();
  return t.localPosition().xy() == link.syncedLocalPosition && t.localAngle() == link.syncedLocalAngle &&
         t.parent() == link.syncedParent && poseOf(t.parent()) == link.syncedParentPose;
}

void PhysicsWorld::reportNonFinite(BodyLink& link, const char* what) {
  if (link.reportedNonFinite) return;
  link.reportedNonFinite = true;
  log::warning("physics: \"" + link.entity->path() + "\" " + what);
}

void PhysicsWorld::restoreFinite(BodyLink& link) {
  b2Body* body = link.body;
  body->SetTransform(b2Vec2(link.lastFinitePosition.x, link.lastFinitePosition.y), link.lastFiniteAngle);
  body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  body->SetAngularVelocity(0.0f);
  writePose(link);
}

void PhysicsWorld::pushPose(BodyLink& link) {
  if (untouched(link)) return;
  const Transform& t = link.entity->transform();
  const ParentPose& was = link.syncedParentPose;
  ParentPose parent = poseOf(t.parent());
  bool parentTurned = t.parent() != link.syncedParent || parent.angle != was.angle;
  bool turned = parentTurned || t.localAngle() != link.syncedLocalAngle;
  bool shifted = parentTurned || parent.position != was.position || parent.scale != was.scale ||
                 t.localPosition().xy() != link.syncedLocalPosition;
  if (!turned && !shifted) {
    // Written with the values it had: the stamp's counts catch up, so the next step need not compare.
    stampWith(link, parent);
    return;
  }
  // Box2D must never see a NaN (its solver asserts on one): an entity moved there keeps its body's pose.
  Vec2 moved = shifted ? worldXY(t) : Vec2{};
  if (!std::isfinite(moved.x) || !std::isfinite(moved.y) || (turned && !std::isfinite(t.angle()))) {
    reportNonFinite(link, "was moved to a position or angle that is not a finite number; it keeps its body's pose");
    writePose(link);
    return;
  }
  b2Body* body = link.body;
  // An entity that only turned keeps Box2D's own position, which its transform merely rounds.
  b2Vec2 position = body->GetPosition();
  if (shifted) {
    Vec2 p = worldXY(t);
    position.Set(p.x, p.y);
  }
  // The entity's angle is wrapped; Box2D's is not, and joint limits compare unwrapped angles. Keep the
  // Box2D angle continuous by turning it the shortest way to the new one.
  float angle = body->GetAngle();
  if (turned) angle += wrapRadians(t.angle() * DEG_TO_RAD - angle);
  body->SetTransform(position, angle);
  link.lastFinitePosition = {position.x, position.y};
  link.lastFiniteAngle = angle;
  if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
  if (body->GetType() == b2_staticBody) reindexColliders(link);
  if (link.rigidBody) remeasureMove(*link.rigidBody);
  stamp(link);
}

void PhysicsWorld::retryPending() {
  if (!reattach_.empty()) {
    std::vector<Ref<Collider>> list;
    list.swap(reattach_);
    for (const Ref<Collider>& r : list)
      if (Collider* c = r.get()) attach(*c);
  }
  if (!pendingJoints_.empty()) {
    std::vector<Ref<Joint>> list;
    list.swap(pendingJoints_);
    for (const Ref<Joint>& r : list)
      if (Joint* j = r.get()) j->tryCreate();
  }
}

void PhysicsWorld::pollLayers() {
  // A changed layer is noticed here, before it matters to a step; the world counts the layers set, so
  // most steps need not look at every collider.
  if (world().layerWriteCount() == polledLayerWrites_) return;
  polledLayerWrites_ = world().layerWriteCount();
  for (Collider* c : attached_)
    if (c->entity().layer() != c->filterLayer_) refilter(*c);
}

int PhysicsWorld::subStepsFor(const Move& move) {
  const b2Body* body = move.body;
  if (!body || body->GetType() == b2_staticBody) return 1;
  // Box2D caps one step's turn at b2_maxRotation and travel at b2_maxTranslation; stay under both.
  int steps = 1;
  if (move.hasAngle) {
    float turn = std::fabs(wrapRadians(move.angle - body->GetAngle()));
    steps = std::max(steps, piecesFor(turn, 0.9f * b2_maxRotation));
  }
  if (move.hasPosition) {
    b2Vec2 d = b2Vec2(move.position.x, move.position.y) - body->GetPosition();
    steps = std::max(steps, piecesFor(d.Length(), 0.9f * b2_maxTranslation));
  }
  return steps;
}

int PhysicsWorld::subStepsNeeded() const {
  int steps = subSteps_;
  for (const Move& move : moves_) steps = std::max(steps, move.subSteps);
  return std::clamp(steps, 1, MAX_SUB_STEPS);
}

void PhysicsWorld::driveMoves(float h, float remaining) {
  b2Vec2 g = b2world_->GetGravity();
  for (Move& move : moves_) {
    b2Body* body = move.body;
    if (!body || !body->IsEnabled()) continue;
    bool first = !move.driven;
    b2BodyType type = body->GetType();
    if (first) {
      move.savedVelocity = {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
      move.savedAngularVelocity = body->GetAngularVelocity();
      move.driven = true;
      move.kinematic = type == b2_kinematicBody;
      if (move.kinematic) ++kinematicMoves_;
    }
    float angle = body->GetAngle();
    float finalAngle = move.hasAngle ? angle + wrapRadians(move.angle - angle) : angle;
    if (type == b2_staticBody) {
      if (!first) continue;
      b2Vec2 p = move.hasPosition ? b2Vec2(move.position.x, move.position.y) : body->GetPosition();
      body->SetTransform(p, finalAngle);
      reindexColliders(move.rigidBody->link_);
      writePose(move.rigidBody->link_);
      continue;
    }
    bool dynamic = type == b2_dynamicBody;
    // Box2D integrates v' = (v + h g) / (1 + h damping) before moving: aim so that v' is the move's speed.
    if (move.hasAngle) {
      float w = (finalAngle - angle) / remaining;
      if (dynamic) w *= 1.0f + h * body->GetAngularDamping();
      body->SetAngularVelocity(w);
    }
    if (move.hasPosition) {
      b2Vec2 target = b2Vec2(move.position.x, move.position.y) + b2Mul(b2Rot(finalAngle), body->GetLocalCenter());
      b2Vec2 v = (1.0f / remaining) * (target - body->GetWorldCenter());
      if (dynamic) {
        v *= 1.0f + h * body->GetLinearDamping();
        v -= (h * body->GetGravityScale()) * g;
      }
      body->SetLinearVelocity(v);
    }
    // A kinematic body's pose is read back after a step in which it moved.
    if (!dynamic) move.rigidBody->link_.movedThisStep = true;
  }
}

void PhysicsWorld::endMoves() {
  for (std::size_t i = 0; kinematicMoves_ > 0 && i < moves_.size(); ++i) {
    const Move& move = moves_[i];
    if (!move.kinematic) continue;
    --kinematicMoves_;
    if (b2Body* body = move.body; body && body->GetType() == b2_kinematicBody) {
      if (move.hasPosition) body->SetLinearVelocity(b2Vec2(move.savedVelocity.x, move.savedVelocity.y));
      if (move.hasAngle) body->SetAngularVelocity(move.savedAngularVelocity);
    }
  }
  kinematicMoves_ = 0;
  moves_.clear();
  // Every body's stamp goes stale at once: nothing needs to be reset body by body.
  ++moveRound_;
}

void PhysicsWorld::writePose(BodyLink& link) {
  const b2Body* body = link.body;
  b2Vec2 p = body->GetPosition();
  float degrees = wrapAngle(body->GetAngle() * RAD_TO_DEG);
  Transform& t = link.entity->transform();
  float z = t.localPosition().z;
  const Transform* parent = t.parent();
  // Writing the entity leaves its parent as it is: the parent's pose is worked out once, for both.
  ParentPose pose = poseOf(parent);
  if (!parent) {
    t.setLocalPosition({p.x, p.y, z});
    t.setLocalAngle(degrees);
  } else if (!parent->parent() && pose.angle == 0.0f && pose.scale == Vec2{1.0f, 1.0f}) {
    // The common case of the arithmetic below, a root parent that neither turns nor scales: the same
    // values, without it.
    t.setLocalPosition({p.x - pose.position.x, p.y - pose.position.y, z});
    t.setLocalAngle(degrees);
  } else if (!parent->parent()) {
    // A root parent's local values are its world pose: Transform::toLocal's arithmetic for one level.
    Vec2 local = rotate(Vec2{p.x, p.y} - pose.position, -pose.angle);
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    t.setLocalPosition({div(local.x, pose.scale.x), div(local.y, pose.scale.y), z});
    t.setLocalAngle(wrapAngle(degrees - Transform::turnAngle(pose.angle)));
  } else {
    Vec2 local = parent->toLocal({p.x, p.y});
    t.setLocalPosition({local.x, local.y, z});
    t.setLocalAngle(wrapAngle(degrees - parent->angle()));
  }
  stampWith(link, pose);
  if (!wroteUnderBody_)
    for (const Transform* child : t.children())
      if (child->watchesWrites()) {
        wroteUnderBody_ = true;
        break;
      }
}

void PhysicsWorld::pullPoses() {
  for (BodyLink* link : links_) {
    if (!link->rigidBody) continue;
    b2Body* body = link->body;
    if (!body->IsEnabled()) continue;
    if (body->IsAwake() || link->awakeAtLastPull) {
      // A state that overflowed would spread through every contact and joint of the next step.
      if (!finite(body->GetPosition()) || !std::isfinite(body->GetAngle()) || !finite(body->GetLinearVelocity()) ||
          !std::isfinite(body->GetAngularVelocity())) {
        reportNonFinite(*link,
                        "reached a position, angle or velocity that is not a finite number; put back at its last "
                        "finite pose, at rest");
        restoreFinite(*link);
        continue;
      }
      link->lastFinitePosition = {body->GetPosition().x, body->GetPosition().y};
      link->lastFiniteAngle = body->GetAngle();
    }
    bool write = false;
    if (body->GetType() == b2_dynamicBody) {
      // A body that fell asleep in this step still moved in it.
      bool awake = body->IsAwake();
      write = awake || link->awakeAtLastPull;
      link->awakeAtLastPull = awake;
    } else if (body->GetType() == b2_kinematicBody) {
      // A kinematic body at rest follows its transform (and its parent); one with a velocity leads.
      write =
          link->movedThisStep || body->GetLinearVelocity().LengthSquared() > 0.0f || body->GetAngularVelocity() != 0.0f;
      link->movedThisStep = false;
    }
    if (write) writePose(*link);
  }
}

void PhysicsWorld::fixedStep(float dt) {
  if (!(dt > 0.0f)) return;
  lastDt_ = dt;
  retryPending();
  pollLayers();
  // Since the last step's poses were written back, no entity with a body nor a parent of one was
  // written: then every body is where its entity is, and none need be looked at.
  if (world().watchedWriteCount() != pulledWrites_)
    for (BodyLink* link : links_) pushPose(*link);
  wroteUnderBody_ = false;
  b2world_->SetContinuousPhysics(continuousBodies_ > 0);
  int steps = subStepsNeeded();
  float h = dt / static_cast<float>(steps);
  for (int i = 0; i < steps; ++i) {
    if (!moves_.empty()) driveMoves(h, dt - h * static_cast<float>(i));
    b2world_->Step(h, velocityIterations_, positionIterations_);
  }
  b2world_->ClearForces();
  endMoves();
  pullPoses();
  // A body written back carries what hangs below it: a body there must then be looked at next step.
  pulledWrites_ = wroteUnderBody_ ? ~std::uint64_t{0} : world().watchedWriteCount();
  deliverEvents();
}

}  // namespace eng
