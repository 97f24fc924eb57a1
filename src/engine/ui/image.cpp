/*
 * Draws a UI image as a quad or an ellipse. filledScreenRect() first cuts the rectangle down to
 * the filled part, and drawUi() builds its shape from what remains, skipping an empty result.
 */
#include "engine/ui/image.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui_rect.h"

namespace eng {

namespace {

const ComponentRegistration<Image> registration("Image", [](TypeBuilder<Image>& type) {
  type.field("color", &Image::color)
      .field("raycastTarget", &Image::raycastTarget)
      .field("texture", &Image::texture)
      .field("fillMethod", &Image::fillMethod)
      .field("fillAmount", &Image::fillAmount)
      .field("fillFromEnd", &Image::fillFromEnd)
      .field("round", &Image::round)
      .op("SetFillAmount", &Image::setFillAmount);
});

}  // namespace

// One edge stays fixed while the opposite one moves. For a rectangle from y 0 to 100 with a
// vertical fill of 0.25, the default keeps 75 to 100 at the bottom, and fillFromEnd keeps 0 to 25
// at the top.
Bounds Image::filledScreenRect() const {
  UiRect* r = rect();
  if (!r) return {};
  Bounds b = r->screenRect();
  float fill = clampf(fillAmount, 0.0f, 1.0f);
  if (fillMethod == ImageFill::Horizontal) {
    float w = (b.max.x - b.min.x) * fill;
    if (fillFromEnd)
      b.min.x = b.max.x - w;
    else
      b.max.x = b.min.x + w;
  } else if (fillMethod == ImageFill::Vertical) {
    // Screen y grows downwards: the bottom of the rectangle is max.y.
    float h = (b.max.y - b.min.y) * fill;
    if (fillFromEnd)
      b.max.y = b.min.y + h;
    else
      b.min.y = b.max.y - h;
  }
  return b;
}

void Image::drawUi(DrawList& list, const UiDrawState& state) const {
  Bounds b = filledScreenRect();
  if (b.max.x - b.min.x <= 0.0f || b.max.y - b.min.y <= 0.0f) return;
  DrawCommand c;
  c.color = drawColor();
  // The ellipse is fitted to the filled rectangle, so a partial fill squeezes it instead of
  // cutting it off: a 100 pixel wide circle at half horizontal fill becomes 50 wide. The texture
  // is not used here.
  if (round) {
    constexpr int SEGMENTS = 40;
    c.kind = DrawCommand::Kind::Polygon;
    Vec2 centre = b.center(), half = b.size() * 0.5f;
    for (int i = 0; i < SEGMENTS; ++i) {
      float a = 2.0f * PI * static_cast<float>(i) / SEGMENTS;
      c.points.push_back({centre.x + half.x * std::cos(a), centre.y + half.y * std::sin(a)});
    }
    emit(list, std::move(c), state);
    return;
  }
  c.kind = DrawCommand::Kind::Quad;
  // Corners run top left, top right, bottom right, bottom left, the same order as boxOutline().
  c.points = {b.min, {b.max.x, b.min.y}, b.max, {b.min.x, b.max.y}};
  if (!texture.empty())
    if (RenderState* rs = world().findSystem<RenderState>()) c.texture = rs->texture(texture);
  emit(list, std::move(c), state);
}

}  // namespace eng
