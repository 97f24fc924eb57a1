#pragma once
// A layer of the scenery that moves with a share of the main camera's movement, so that it seems to
// lie further back the larger the share: 0 stays put in the world, 1 moves with the screen. It places
// itself only when a picture is made (before the draw list is collected), so frames that nobody draws
// cost nothing.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class ParallaxLayer final : public Component {
 public:
  /// Share of the camera's movement the layer follows, 0 to 1.
  float follow = 0.5f;

  /// Puts the layer where it belongs for the main camera's position now: its scene position plus
  /// `follow` times the camera's. Called by the render state before each collected frame.
  void place();
  /// The position it was made at (world units), which `place` offsets.
  Vec2 anchor() const { return anchor_; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  Vec2 anchor_;
  int hook_ = -1;
};

}  // namespace eng
