#pragma once
// The pure geometry of an orthographic 2D view: which part of the world lands on which pixels.
//
// Three kinds of point:
//   world     world units, y up
//   screen    pixels, origin at the top left of the drawing surface, y down (as input events and the UI)
//   viewport  the screen point divided by the screen size: (0, 0) top left, (1, 1) bottom right

#include "engine/core/math.h"

namespace eng {

struct CameraView {
  /// World point at the centre of the screen.
  Vec2 position;
  /// Degrees counter-clockwise; the world appears turned the other way.
  float angle = 0.0f;
  /// Half the visible height, world units (> 0).
  float orthographicSize = 5.0f;
  /// Drawing surface size, pixels.
  Vec2 screenSize{1280.0f, 720.0f};
  /// What the backend clears the frame to.
  Color background{0.0f, 0.0f, 0.0f, 1.0f};

  /// Pixels per world unit (the same on both axes).
  float pixelsPerUnit() const;

  Vec2 worldToScreen(Vec2 world) const;
  Vec2 screenToWorld(Vec2 screen) const;
  Vec2 worldToViewport(Vec2 world) const { return screenToViewport(worldToScreen(world)); }
  Vec2 viewportToWorld(Vec2 viewport) const { return screenToWorld(viewportToScreen(viewport)); }
  Vec2 screenToViewport(Vec2 screen) const;
  Vec2 viewportToScreen(Vec2 viewport) const { return {viewport.x * screenSize.x, viewport.y * screenSize.y}; }

  /// The axis-aligned world box that holds everything visible (the rotated view's bounding box).
  Bounds visibleWorldBounds() const;
};

}  // namespace eng
