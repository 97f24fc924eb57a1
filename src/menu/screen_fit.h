#pragma once
// The menu screens' layout rule for the device's resolution, against the design resolution of 1920 by
// 1080: a block's scale follows the screen height, its anchored position follows both axes. On a screen
// narrower than 16:9 (a 4:3 tablet, a phone held upright) the width is the smaller ratio and sets the
// scale and the vertical position too: the design shrinks whole to the width, centred, so that no block
// runs off the sides and blocks laid out to meet still meet. Each block keeps its design position, so
// the rule can be applied again when the window is resized.

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Component;
class UiRect;
}  // namespace eng

namespace ff {

/// The design resolution the menu screens are laid out for, pixels.
inline constexpr eng::Vec2 DESIGN_SCREEN{1920.0f, 1080.0f};

struct ScreenFit {
  /// Local scale = `scale` * min(sx, sy) on all three axes.
  float scale = 1.0f;
  /// Anchored position (x, y) -> (x * sx * spread, y * min(sx, sy) * spread).
  float spread = 1.0f;
};

/// Lays `rect` out for `screen` by `fit`, from the design position `design`.
void applyScreenFit(eng::UiRect& rect, eng::Vec2 design, ScreenFit fit, eng::Vec2 screen);

/// Lays `rect` out for the world's current screen now, and again on every resize for as long as `owner`
/// lives (from the position `rect` had at this call). Nothing for a null rect.
void fitToScreen(eng::Component& owner, eng::UiRect* rect, ScreenFit fit);

}  // namespace ff
