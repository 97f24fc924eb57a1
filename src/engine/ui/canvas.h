#pragma once
// The root of a user interface: it maps its UI rectangles onto the screen. A canvas's own rectangle
// covers the whole screen; its size in canvas units is the screen size divided by its scale.
//
// Canvas units and UI rectangle coordinates are y up, like the world; the screen is y down. Only
// canvases without a canvas above them are roots; a nested canvas counts as a plain entity.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/field_codec.h"
#include "engine/core/math.h"

namespace eng {

enum class CanvasScaling : std::uint8_t {
  ConstantPixelSize,    ///< one canvas unit is `pixelScale` screen pixels
  ScaleWithScreenSize,  ///< `referenceResolution` fills the screen, blending width and height by `match`
};

template <>
struct EnumNames<CanvasScaling> {
  static constexpr std::pair<const char*, CanvasScaling> values[] = {
      {"ConstantPixelSize", CanvasScaling::ConstantPixelSize},
      {"ScaleWithScreenSize", CanvasScaling::ScaleWithScreenSize},
  };
};

class Canvas final : public Component {
 public:
  CanvasScaling scaling = CanvasScaling::ConstantPixelSize;
  /// Screen pixels per canvas unit with ConstantPixelSize (> 0).
  float pixelScale = 1.0f;
  /// The design resolution, pixels (ScaleWithScreenSize).
  Vec2 referenceResolution{1920.0f, 1080.0f};
  /// 0 scales by the width ratio, 1 by the height ratio, between: a geometric blend.
  float match = 0.0f;
  /// ScaleWithScreenSize: the scale never exceeds the width ratio, so the canvas is always at least the
  /// reference width across and what is anchored to its two sides never meets (a screen narrower
  /// than the reference's shape, a phone held upright, gets a taller canvas instead).
  bool keepWidth = false;
  /// Canvases draw in increasing order, later ones on top (and hit first); ties by creation.
  int sortOrder = 0;

  /// Screen pixels per canvas unit now.
  float scale() const;
  /// The canvas's extent in canvas units.
  Vec2 size() const;
  /// The screen size the canvas covers, pixels (the Ui system's).
  Vec2 screenSize() const;
  /// False when another canvas sits above this one.
  bool isRoot() const;

  /// Screen point to canvas units relative to the canvas centre, y up; and back.
  Vec2 screenToCanvas(Vec2 screen) const;
  Vec2 canvasToScreen(Vec2 canvasPoint) const;
};

}  // namespace eng
