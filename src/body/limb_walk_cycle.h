#pragma once
// The fighter's walk animation: while the creature's animator has "WalkR" or "WalkL" set, the legs'
// target angles swing in a stepping cycle facing that way; otherwise they return to standing (0).
// The creature sets the two flags from the movement input every frame.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Animator;
class ComponentRegistry;
}  // namespace eng

namespace ff {

class RagdollLimb;

class LimbWalkCycle final : public eng::Component {
 public:
  /// The animator whose "WalkR" / "WalkL" flags start the cycle.
  eng::Ref<eng::Animator> animator;
  /// Thigh and shin limbs, one pair per leg in the same order; the legs step in turn.
  std::vector<eng::Ref<RagdollLimb>> upperLegs;
  std::vector<eng::Ref<RagdollLimb>> lowerLegs;
  /// Swing of a thigh to each side of straight down, degrees.
  float hipSwing = 32.0f;
  /// Largest bend of a knee while its leg swings forward, degrees.
  float kneeBend = 45.0f;
  /// Full cycles (two steps) per second.
  float cyclesPerSecond = 1.6f;
  /// How fast the legs settle back to standing when the walk stops, 1/s.
  float settleRate = 12.0f;

  /// Where the cycle is, in turns (0 to 1).
  float phase() const { return phase_; }

 protected:
  void update() override;

 private:
  float phase_ = 0.0f;
};

}  // namespace ff
