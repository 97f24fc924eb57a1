#pragma once
// What a particle system reports when its particles hit colliders. Components on the particle
// system's own entity that implement ParticleCollisionListener receive one call per hit entity per
// frame, after that frame's particle step.

#include <vector>

#include "engine/core/math.h"

namespace eng {

class Collider;
class Entity;
class ParticleSystem;

/// One particle meeting one collider.
struct ParticleHit {
  Collider* collider = nullptr;
  /// World point where the particle's path met the collider's surface.
  Vec2 intersection;
  /// Surface normal there (unit length, pointing out of the collider).
  Vec2 normal;
  /// The particle's velocity just before the hit, world units per second.
  Vec2 velocity;
};

/// Every hit of one frame on one entity, in the order they happened. Pointers are valid for the call only.
struct ParticleCollision {
  ParticleSystem* system = nullptr;
  Entity* other = nullptr;
  std::vector<ParticleHit> hits;
};

/// A mixin for components next to a ParticleSystem.
class ParticleCollisionListener {
 public:
  virtual ~ParticleCollisionListener() = default;
  /// Called in the particle system's update, once for each entity its particles hit this frame.
  virtual void onParticleCollision(const ParticleCollision& collision) = 0;
};

}  // namespace eng
