#pragma once
// A moving piece of the arena: a kinematic body that swings smoothly from where it starts to `offset`
// away and back, once per `period`, carrying (and pushing) whatever stands on it.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace ff {

class LevelMover final : public eng::Component {
 public:
  /// The far end of the way, relative to the start, world units.
  eng::Vec2 offset{4.0f, 0.0f};
  /// Seconds of game time for the way there and back.
  float period = 6.0f;
  /// Fraction of a period the piece starts at (0 at the start, 0.5 at the far end).
  float phase = 0.0f;

 protected:
  void start() override;
  void fixedUpdate() override;

 private:
  eng::Vec2 origin_;
  float elapsed_ = 0.0f;
};

}  // namespace ff
