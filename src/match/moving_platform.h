#pragma once
// Moves its entity back and forth between where it started and `targetPosition` at a constant speed,
// turning at either end without pausing a frame. It writes the entity's position itself each frame
// (no physics forces): a body on the entity follows it there.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace ff {

/// Squared distance, world units², below which the platform counts as at an end.
inline constexpr float PLATFORM_AT_END_SQUARED = 1e-10f;

class MovingPlatform final : public eng::Component {
 public:
  /// The far end of the way, world position.
  eng::Vec3 targetPosition;
  /// World units per second of game time.
  float speed = 1.0f;
  /// The entity's world position at creation.
  eng::Vec3 startPosition;
  /// The end the entity is moving toward.
  eng::Vec3 nextPosition;

 protected:
  void awake() override;
  /// Turns at an end, then moves at most speed × frame time toward the next end, landing on it exactly
  /// when the step reaches it.
  void update() override;
};

}  // namespace ff
