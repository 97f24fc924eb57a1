/*
 * Decides when a joint can exist and works out where it attaches, leaving the Box2D joint type to
 * the subclass's create(). Enabling leads to tryCreate(), and the setters go through rebuild(),
 * which destroys and tries again. When a body is not available yet, the joint is queued with
 * PhysicsWorld. joint_ is set only once physics_ has been found, and is null whenever no Box2D
 * joint exists.
 */
#include "engine/physics/joint.h"

#include <cmath>

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

Vec2 localTo(const b2Body* body, Vec2 world) {
  b2Vec2 p = body->GetLocalPoint(b2Vec2(world.x, world.y));
  return {p.x, p.y};
}

}  // namespace

Joint::~Joint() {
  // Finds nothing left to do after onDestroy(), which has already cleared joint_.
  if (joint_ && physics_) physics_->b2world().DestroyJoint(joint_);
}

PhysicsWorld* Joint::physics() const {
  if (!physics_) physics_ = world().findSystem<PhysicsWorld>();
  return physics_;
}

RigidBody* Joint::body() const { return entity().findInAncestors<RigidBody>(); }

void Joint::onEnable() { tryCreate(); }

// Keeps the joint only if its own body is inactive too; onEnable() then finds joint_ set and makes
// no second one. Disabling the joint alone destroys it.
void Joint::onDisable() {
  if (!joint_) return;
  // Switched off with its body's entity: Box2D leaves joints of disabled bodies idle, and they come back.
  if (RigidBody* own = body(); own && !own->isActiveAndEnabled()) return;
  destroyJoint();
}

void Joint::onDestroy() {
  destroyJoint();
  if (physics_) physics_->forgetJoint(*this);
}

void Joint::destroyJoint() {
  if (!joint_) return;
  // Read both before DestroyJoint(), which frees the joint. Body B is this joint's own;
  // refiltering its fixtures is enough, since each pair between the two bodies includes one of
  // them.
  b2Body* own = joint_->GetBodyB();
  bool keptApart = !joint_->GetCollideConnected();
  physics_->b2world().DestroyJoint(joint_);
  joint_ = nullptr;
  // Box2D only looks for new pairs among moving proxies: two bodies resting in each other would never
  // start colliding again unless touched.
  if (keptApart)
    for (b2Fixture* f = own->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

void Joint::rebuild() {
  destroyJoint();
  tryCreate();
}

// Only a body that cannot be made yet queues the joint. The other failures just return false and
// leave the fields as they are, so a later setter or enable can try again.
bool Joint::tryCreate() {
  if (joint_) return true;
  if (isDestroyed() || !isActiveAndEnabled()) return false;
  PhysicsWorld* pw = physics();
  if (!pw) return false;
  RigidBody* own = body();
  if (!own) {
    log::warning(std::string(typeName()) + " on \"" + entity().path() +
                 "\": no rigid body on its entity or above; the joint does nothing");
    return false;
  }
  b2Body* b = own->ensureBody();
  if (!b) {
    pw->queueJoint(*this);
    return false;
  }
  b2Body* a = pw->groundBody();
  const Entity* connectedEntity = nullptr;
  // get() alone gives null both for a joint never connected, which belongs to the ground body, and
  // for one whose body was destroyed. The raw pointer tells them apart.
  if (connectedBody_.rawUnchecked()) {
    RigidBody* other = connectedBody_.get();
    if (!other) return false;  // its body was destroyed: broken until another is connected
    // Box2D asserts that a joint's two bodies differ.
    if (other == own) {
      log::warning(std::string(typeName()) + " on \"" + entity().path() +
                   "\": connected to its own body; the joint does nothing");
      return false;
    }
    a = other->ensureBody();
    if (!a) {
      pw->queueJoint(*this);
      return false;
    }
    connectedEntity = &other->entity();
    pw->pushPose(other->link_);
  }
  // Anchors and angles are taken from Box2D, so bring both bodies up to their entities first.
  pw->pushPose(own->link_);

  Vec2 worldAnchor = transform().toWorld(anchor_);
  Vec2 worldConnected;
  if (autoConnectedAnchor_) {
    worldConnected = worldAnchor;
    // With no rotation or scale, a world anchor of (5, 1) and a connected entity at (2, 0) store
    // (3, 1).
    connectedAnchor_ = connectedEntity ? connectedEntity->transform().toLocal(worldAnchor) : worldAnchor;
  } else {
    worldConnected = connectedEntity ? connectedEntity->transform().toWorld(connectedAnchor_) : connectedAnchor_;
  }
  // Box2D's solver asserts once a NaN gets in: a joint whose anchors cannot be placed is not made.
  if (!std::isfinite(worldAnchor.x) || !std::isfinite(worldAnchor.y) || !std::isfinite(worldConnected.x) ||
      !std::isfinite(worldConnected.y)) {
    log::warning(std::string(typeName()) + " on \"" + entity().path() +
                 "\": its anchors are not at finite positions; the joint does nothing");
    return false;
  }
  Frame frame;
  frame.bodyA = a;
  frame.bodyB = b;
  // Converted from world points because the joint's entity may lie below the body's, so anchor_
  // need not be in the body's frame.
  frame.localAnchorA = localTo(a, worldConnected);
  frame.localAnchorB = localTo(b, worldAnchor);
  frame.relativeAngle = b->GetAngle() - a->GetAngle();
  frame.collideConnected = enableCollision_;
  joint_ = create(pw->b2world(), frame);
  // Leads back to this component from code that holds only the b2Joint.
  if (joint_) joint_->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(this);
  return joint_ != nullptr;
}

void Joint::setConnectedBody(RigidBody* body) {
  connectedBody_.reset(body);
  rebuild();
}

void Joint::setAnchor(Vec2 local) {
  anchor_ = local;
  rebuild();
}

void Joint::setConnectedAnchor(Vec2 local) {
  connectedAnchor_ = local;
  // Cleared before rebuild(), or tryCreate() would compute the anchor afresh over the one just
  // set.
  autoConnectedAnchor_ = false;
  rebuild();
}

void Joint::setAutoConnectedAnchor(bool on) {
  autoConnectedAnchor_ = on;
  rebuild();
}

void Joint::setEnableCollision(bool on) {
  enableCollision_ = on;
  rebuild();
}

Vec2 Joint::reactionForce() const {
  if (!joint_ || !physics_) return {};
  // Box2D keeps the impulse of a step and multiplies it by the inverse step time: an impulse of
  // 0.5 over 0.02 s reads as a force of 25.
  b2Vec2 f = joint_->GetReactionForce(1.0f / physics_->lastStepTime());
  return {f.x, f.y};
}

float Joint::reactionTorque() const {
  if (!joint_ || !physics_) return 0.0f;
  return joint_->GetReactionTorque(1.0f / physics_->lastStepTime());
}

}  // namespace eng
