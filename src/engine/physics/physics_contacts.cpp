// Contact filtering, the contact events Box2D reports, and their delivery to listeners after the step.
// Box2D callbacks only record: nothing in the world changes inside them.

#include <box2d/box2d.h>

#include "engine/core/entity.h"
#include "engine/physics/body_link.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_listener.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace eng {

namespace {

Collider* colliderOf(b2Fixture* fixture) { return reinterpret_cast<Collider*>(fixture->GetUserData().pointer); }

// Listener passes per delivery point: events raised by listeners themselves (a collider disabled in a
// callback) are delivered in further passes, up to this many; the rest wait for the next step.
constexpr int DELIVERY_PASSES = 4;

}  // namespace

struct PhysicsWorld::Callbacks final : b2ContactListener, b2ContactFilter, b2DestructionListener {
  explicit Callbacks(PhysicsWorld& w) : world(w) {}
  void BeginContact(b2Contact* contact) override { world.contactBegan(contact); }
  void EndContact(b2Contact* contact) override { world.contactEnded(contact); }
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return world.shouldCollide(a, b); }
  void SayGoodbye(b2Joint* joint) override { world.jointGone(joint); }
  // Fixtures of a destroyed body are forgotten by the body's owner after Box2D is done with them.
  void SayGoodbye(b2Fixture* /*fixture*/) override {}
  PhysicsWorld& world;
};

void PhysicsWorld::CallbacksDeleter::operator()(Callbacks* callbacks) const { delete callbacks; }

void PhysicsWorld::installCallbacks() {
  callbacks_.reset(new Callbacks(*this));
  b2world_->SetContactListener(callbacks_.get());
  b2world_->SetContactFilter(callbacks_.get());
  b2world_->SetDestructionListener(callbacks_.get());
}

bool PhysicsWorld::shouldCollide(b2Fixture* fa, b2Fixture* fb) const {
  // Two limbs of one ragdoll: told apart by the fixtures alone (see cliques_).
  int16 clique = fa->GetFilterData().groupIndex;
  if (clique != 0 && clique == fb->GetFilterData().groupIndex) return false;
  const Collider* a = colliderOf(fa);
  const Collider* b = colliderOf(fb);
  if (!a || !b) return false;
  if ((layerMasks_[static_cast<std::size_t>(a->filterLayer_)] & (1u << b->filterLayer_)) == 0) return false;
  return !isIgnoring(*a, *b);
}

void PhysicsWorld::contactBegan(b2Contact* contact) {
  Collider* a = colliderOf(contact->GetFixtureA());
  Collider* b = colliderOf(contact->GetFixtureB());
  if (!a || !b) return;
  // Colliders made of several fixtures touch once: the pair enters with its first touching fixture pair.
  TouchState& state = touching_[pairOf(*a, *b)];
  if (state.fixturePairs++ > 0) return;
  state.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  queueEvent(contact, true, state.trigger);
}

void PhysicsWorld::contactEnded(b2Contact* contact) {
  Collider* a = colliderOf(contact->GetFixtureA());
  Collider* b = colliderOf(contact->GetFixtureB());
  if (!a || !b) return;
  auto it = touching_.find(pairOf(*a, *b));
  if (it == touching_.end() || --it->second.fixturePairs > 0) return;
  bool trigger = it->second.trigger;
  touching_.erase(it);
  queueEvent(contact, false, trigger);
}

void PhysicsWorld::jointGone(b2Joint* joint) {
  auto* owner = reinterpret_cast<Joint*>(joint->GetUserData().pointer);
  if (!owner) return;
  owner->joint_ = nullptr;
  // It may come back once its bodies exist again (a rigid body replaced on the same entity).
  queueJoint(*owner);
}

void PhysicsWorld::queueEvent(b2Contact* contact, bool enter, bool trigger) {
  PendingEvent e;
  e.enter = enter;
  e.trigger = trigger;
  b2Fixture* fixtures[2] = {contact->GetFixtureA(), contact->GetFixtureB()};
  for (int i = 0; i < 2; ++i) {
    Collider* c = colliderOf(fixtures[i]);
    e.colliders[i].reset(c);
    if (const BodyLink* link = c->link_) {
      e.bodyEntities[i].reset(link->entity);
      e.bodies[i].reset(link->rigidBody);
    }
    b2Vec2 v = fixtures[i]->GetBody()->GetLinearVelocity();
    e.velocities[i] = {v.x, v.y};
  }
  if (enter && !trigger) {
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    e.normal = {manifold.normal.x, manifold.normal.y};
    int count = contact->GetManifold()->pointCount;
    for (int i = 0; i < count; ++i) e.points.push_back({manifold.points[i].x, manifold.points[i].y});
  }
  events_.push_back(std::move(e));
}

void PhysicsWorld::deliverEvents() {
  for (int pass = 0; pass < DELIVERY_PASSES && !events_.empty(); ++pass) {
    std::vector<PendingEvent> batch;
    batch.swap(events_);
    for (const PendingEvent& e : batch) deliver(e);
  }
}

void PhysicsWorld::deliverEventsOf(const Collider& collider) {
  if (events_.empty()) return;
  std::vector<PendingEvent> mine;
  std::vector<PendingEvent> rest;
  for (PendingEvent& e : events_) {
    bool involves = e.colliders[0].rawUnchecked() == &collider || e.colliders[1].rawUnchecked() == &collider;
    (involves ? mine : rest).push_back(std::move(e));
  }
  events_.swap(rest);
  for (const PendingEvent& e : mine) deliver(e);
}

void PhysicsWorld::deliver(const PendingEvent& event) {
  const Collider* a = event.colliders[0].get();
  const Collider* b = event.colliders[1].get();
  if (!a || !b) return;
  int first = a->serial() <= b->serial() ? 0 : 1;
  deliverSide(event, first);
  deliverSide(event, 1 - first);
}

void PhysicsWorld::deliverSide(const PendingEvent& event, int side) {
  Collider* own = event.colliders[side].get();
  Collider* other = event.colliders[1 - side].get();
  if (!own || !other) return;
  Entity* targets[2] = {&own->entity(), event.bodyEntities[side].get()};
  if (targets[1] == targets[0]) targets[1] = nullptr;

  Contact contact;
  if (!event.trigger) {
    contact.other = other;
    contact.otherEntity = &other->entity();
    contact.otherBody = event.bodies[1 - side].get();
    contact.own = own;
    contact.relativeVelocity = event.velocities[side] - event.velocities[1 - side];
    if (event.enter) {
      contact.points = event.points;
      contact.normal = side == 0 ? -event.normal : event.normal;
    }
  }
  for (Entity* target : targets) {
    if (!target) continue;
    // Gathered first: a listener may add components to its entity.
    for (ContactListener* listener : target->getAll<ContactListener>()) {
      auto* component = dynamic_cast<Component*>(listener);
      if (!component || !component->isActiveAndEnabled()) continue;
      if (event.trigger)
        event.enter ? listener->onTriggerEnter(*other) : listener->onTriggerExit(*other);
      else
        event.enter ? listener->onContactEnter(contact) : listener->onContactExit(contact);
    }
  }
}

}  // namespace eng
