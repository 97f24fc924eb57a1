/*
 * Places labels by projecting a world point through the main view and rescaling it to the canvas.
 * placeAbove adds the height before projecting, so that offset is in world units, not canvas
 * units.
 */
#include "hud/floating_placement.h"

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"

namespace ff {

eng::Vec2 worldToCanvas(eng::World& world, const eng::Canvas& canvas, eng::Vec2 worldPoint) {
  eng::Vec2 viewport = world.render().mainView().worldToViewport(worldPoint);
  // The camera's viewport runs top down; the canvas counts from its bottom-left corner.
  viewport.y = 1.0f - viewport.y;
  const eng::Vec2 size = canvas.size();
  // On an 800 × 600 canvas, a flipped viewport point (0.75, 0.75) gives (600 - 400, 450 - 300) =
  // (200, 150).
  return {viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f};
}

void placeAbove(eng::Entity& label, const eng::Canvas* canvas, const eng::Entity& followed, float height,
                float zoomScale) {
  auto* rect = label.get<eng::UiRect>();
  if (!canvas || !rect) return;
  eng::Vec2 p = followed.transform().position().xy() + eng::Vec2{0.0f, height * zoomScale};
  rect->anchoredPosition = worldToCanvas(label.world(), *canvas, p);
}

}  // namespace ff
