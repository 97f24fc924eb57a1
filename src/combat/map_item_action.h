#pragma once
// Spins a level object about the axis out of the screen at a constant rate.

#include "engine/core/component.h"

namespace ff {

class MapItemAction final : public eng::Component {
 public:
  /// Degrees per second, counter-clockwise positive.
  float rotSpeed = 30.0f;

 protected:
  void update() override;
};

}  // namespace ff
