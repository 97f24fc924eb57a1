/*
 * Works out how many screen pixels one canvas unit takes and converts points between the two
 * spaces. Everything is derived from the current screen size on each call, with nothing cached, so
 * a resized window takes effect at once.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/ui.h"

namespace eng {

namespace {

const ComponentRegistration<Canvas> registration("Canvas", [](TypeBuilder<Canvas>& type) {
  type.field("scaling", &Canvas::scaling)
      .field("pixelScale", &Canvas::pixelScale)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("match", &Canvas::match)
      .field("keepWidth", &Canvas::keepWidth)
      .field("sortOrder", &Canvas::sortOrder);
});

}  // namespace

Vec2 Canvas::screenSize() const {
  Ui* ui = world().findSystem<Ui>();
  return ui ? ui->screenSize() : Ui::DEFAULT_SCREEN_SIZE;
}

float Canvas::scale() const {
  // The floor keeps size() and screenToCanvas() from dividing by zero.
  if (scaling == CanvasScaling::ConstantPixelSize) return pixelScale > 1e-4f ? pixelScale : 1e-4f;
  Vec2 screen = screenSize();
  float rw = referenceResolution.x > 1.0f ? referenceResolution.x : 1.0f;
  float rh = referenceResolution.y > 1.0f ? referenceResolution.y : 1.0f;
  // A blend in log space, so that matching halfway treats halving and doubling alike.
  float t = clampf(match, 0.0f, 1.0f);
  // A 960x2160 screen against 1920x1080 gives logs -1 and 1; halfway is 0, so scale 1, where a
  // plain mean of 0.5 and 2 would give 1.25. With keepWidth the scale drops to 0.5.
  float logScale = lerpf(std::log2(screen.x / rw), std::log2(screen.y / rh), t);
  if (keepWidth) logScale = std::min(logScale, std::log2(screen.x / rw));
  return std::exp2(logScale);
}

Vec2 Canvas::size() const { return screenSize() / scale(); }

bool Canvas::isRoot() const {
  for (Entity* e = entity().parentEntity(); e; e = e->parentEntity())
    if (e->get<Canvas>()) return false;
  return true;
}

Vec2 Canvas::screenToCanvas(Vec2 screen) const {
  Vec2 s = screenSize();
  float k = scale();
  // At 1920x1080 and scale 2, the top right corner (1920, 0) becomes (480, 270).
  return {(screen.x - s.x * 0.5f) / k, (s.y * 0.5f - screen.y) / k};
}

Vec2 Canvas::canvasToScreen(Vec2 p) const {
  Vec2 s = screenSize();
  float k = scale();
  return {s.x * 0.5f + p.x * k, s.y * 0.5f - p.y * k};
}

}  // namespace eng
