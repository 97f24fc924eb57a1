/*
 * Converts points between world, screen and viewport through one uniform scale taken from the
 * screen height.
 */
#include "engine/render/camera_view.h"

#include <algorithm>

namespace eng {

float CameraView::pixelsPerUnit() const {
  float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  // The full visible height is twice the size: 720 pixels at size 5 give 72 pixels per unit.
  return screenSize.y / (2.0f * size);
}

Vec2 CameraView::worldToScreen(Vec2 world) const {
  // Turning by -angle undoes the camera's rotation. At 1280 by 720, size 5, no rotation and
  // position (0, 0), world (1, 1) lands on (712, 288).
  Vec2 local = rotate(world - position, -angle) * pixelsPerUnit();
  return {screenSize.x * 0.5f + local.x, screenSize.y * 0.5f - local.y};
}

Vec2 CameraView::screenToWorld(Vec2 screen) const {
  Vec2 local{screen.x - screenSize.x * 0.5f, screenSize.y * 0.5f - screen.y};
  return position + rotate(local / pixelsPerUnit(), angle);
}

Vec2 CameraView::screenToViewport(Vec2 screen) const {
  float w = screenSize.x > 0.0f ? screenSize.x : 1.0f;
  float h = screenSize.y > 0.0f ? screenSize.y : 1.0f;
  return {screen.x / w, screen.y / h};
}

Bounds CameraView::visibleWorldBounds() const {
  Vec2 corners[4] = {screenToWorld({0.0f, 0.0f}), screenToWorld({screenSize.x, 0.0f}),
                     screenToWorld({screenSize.x, screenSize.y}), screenToWorld({0.0f, screenSize.y})};
  // Starts from a real corner, as a zero box would wrongly take in the world origin.
  Bounds b{corners[0], corners[0]};
  for (Vec2 c : corners) {
    b.min = {std::min(b.min.x, c.x), std::min(b.min.y, c.y)};
    b.max = {std::max(b.max.x, c.x), std::max(b.max.y, c.y)};
  }
  return b;
}

}  // namespace eng
