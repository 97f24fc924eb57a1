#pragma once
// A beam zone of the level. For now only its corner markers, which the jump button reads to tell
// whether a fighter stands inside the zone (then its jump uses the stronger beam impulse); the lifting
// of computer fighters that leave a beam arrives with the level hazards.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

class BeamAction : public eng::Component {
 public:
  /// Corner markers of the zone: left bottom, right bottom, left top (their world positions count).
  eng::Ref<eng::Entity> LB;
  eng::Ref<eng::Entity> RB;
  eng::Ref<eng::Entity> LT;

  /// True when `p` lies strictly inside the zone (LB.x < x < RB.x and LB.y < y < LT.y); false while a
  /// marker is missing.
  bool contains(eng::Vec2 p) const;
};

}  // namespace ff
