#pragma once
// A firearm of the weapon set, as far as the match screen reads it: the rounds left.

#include <cstdint>

#include "engine/core/component.h"

namespace ff {

class Sniper : public eng::Component {
 public:
  /// Rounds left; one is used per accepted shot.
  std::int32_t ammo_num = 20;
};

}  // namespace ff
