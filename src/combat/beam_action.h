#pragma once
// A beam zone of the level, a trigger outlined by four corner markers. A computer fighter whose limb
// leaves it is lifted by forceSize; leaving a beam tagged "end" (the end of the level) also turns it back
// to walk left. The jump button reads the corners to tell whether a fighter stands inside the zone (its
// jump then uses the stronger beam impulse). Human fighters are never lifted.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/contact_listener.h"

namespace eng {
class Entity;
}

namespace ff {

/// The walking input a computer fighter gets when it leaves the beam at the end of the level.
inline constexpr eng::Vec2 END_OF_LEVEL_WALK{-2.0f, 0.0f};

class BeamAction final : public eng::Component, public eng::ContactListener {
 public:
  /// Size of the upward impulse given to a computer fighter that leaves the beam.
  float forceSize = 50.0f;
  /// Corner markers of the zone: left bottom, right bottom, left top, right top (world positions count).
  eng::Ref<eng::Entity> LB;
  eng::Ref<eng::Entity> RB;
  eng::Ref<eng::Entity> LT;
  eng::Ref<eng::Entity> RT;

  /// True when `p` lies strictly inside the zone (LB.x < x < RB.x and LB.y < y < LT.y); false while a
  /// marker is missing.
  bool contains(eng::Vec2 p) const;

  void onTriggerExit(eng::Collider& other) override;
};

}  // namespace ff
