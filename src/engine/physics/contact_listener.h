#pragma once
// What a component hears of its body's contacts and trigger overlaps. Events are queued during the
// physics step and delivered after it, so a listener may change the world freely.

#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class Entity;
class RigidBody;

/// One contact between a collider of the listener's body and another collider. Pointers are valid only
/// during the callback; copy what must outlive it.
struct Contact {
  /// The collider that was touched, its entity and the rigid body carrying it (nullptr for a static
  /// collider).
  Collider* other = nullptr;
  Entity* otherEntity = nullptr;
  RigidBody* otherBody = nullptr;
  /// This side's collider (one of the listener's body's colliders).
  Collider* own = nullptr;
  /// Own body's linear velocity minus the other's when the event happened, world units per second
  /// (measured before the collision response, so an impact reads at full speed).
  Vec2 relativeVelocity;
  /// World contact points on entering (at most two); empty on exits and for triggers.
  std::vector<Vec2> points;
  /// Unit normal pointing from the other collider toward this one (zero on exits).
  Vec2 normal;
};

/// A mixin for components. A component that derives from Component and ContactListener receives the
/// events of the colliders of the body on its entity (or of its entity's own static colliders), and of
/// the colliders on its own entity when they belong to an ancestor's body. Only enabled components of
/// active entities are called.
///
/// Delivery order: after every fixed step, events in the order Box2D produced them; for one event, the
/// side whose collider was created first hears it first, and on one side the collider's own entity
/// before its body's entity. Exits caused outside a step (a collider or body disabled or destroyed) are
/// delivered after the next step, or when the collider is destroyed if that comes first, so that its
/// pointer is still valid. Contacts and triggers only happen when at least one of the two bodies is
/// dynamic.
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  /// Two solid colliders started touching.
  virtual void onContactEnter(const Contact& /*contact*/) {}
  /// They stopped touching, or one of them was disabled or destroyed.
  virtual void onContactExit(const Contact& /*contact*/) {}
  /// A trigger (sensor) pair started overlapping: `other` is the collider on the far side.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  /// The trigger pair stopped overlapping, or one side was disabled or destroyed.
  virtual void onTriggerExit(Collider& /*other*/) {}
};

}  // namespace eng
