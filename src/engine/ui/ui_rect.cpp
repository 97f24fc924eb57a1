/*
 * Works out where a UI entity lies on the screen. uiPlacement climbs the parents to a root canvas
 * or the whole screen, then each UiRect on the way back turns its parent's placement into its own.
 * Nothing is cached here, so every size or point query repeats the climb and sees the current
 * fields.
 */
#include "engine/ui/ui_rect.h"

#include <algorithm>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"

namespace eng {
namespace {

const ComponentRegistration<UiRect> registration("UiRect", [](TypeBuilder<UiRect>& type) {
  type.field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("anchoredPosition", &UiRect::anchoredPosition)
      .field("sizeOffset", &UiRect::sizeOffset)
      .field("clipChildren", &UiRect::clipChildren);
});

}  // namespace

namespace {

// Keeps divisors away from zero, so an axis scaled to 0 gives huge local coordinates instead of a
// division by zero.
float safe(float unit) { return std::fabs(unit) > 1e-9f ? unit : 1e-9f; }

Canvas* rootCanvasOn(const Entity& e) {
  Canvas* c = e.get<Canvas>();
  return c && c->isRoot() ? c : nullptr;
}

UiPlacement screenPlacement(const Entity& e) {
  Ui* ui = e.world().findSystem<Ui>();
  Vec2 screen = ui ? ui->screenSize() : Ui::DEFAULT_SCREEN_SIZE;
  // The origin is the bottom-left corner and screen y runs down, so a 1280 x 720 screen starts at
  // (0, 720).
  return {{0.0f, screen.y}, screen, {1.0f, 1.0f}};
}

}  // namespace

Vec2 UiPlacement::toLocal(Vec2 screen) const {
  return {(screen.x - origin.x) / safe(unit.x), (origin.y - screen.y) / safe(unit.y)};
}

Bounds UiPlacement::screenRect() const {
  // A negative scale puts the far corner on the other side of the origin, hence the min and max on
  // both axes.
  Vec2 far = toScreen(size);
  return {{std::min(origin.x, far.x), std::min(origin.y, far.y)},
          {std::max(origin.x, far.x), std::max(origin.y, far.y)}};
}

UiPlacement uiPlacement(const Entity& e) {
  if (Canvas* c = rootCanvasOn(e)) {
    float k = c->scale();
    Vec2 screen = c->screenSize();
    // At scale 2, a screen 1280 pixels wide is 640 units of 2 pixels each.
    return {{0.0f, screen.y}, screen / k, {k, k}};
  }
  const Entity* parent = e.parentEntity();
  UiPlacement p = parent ? uiPlacement(*parent) : screenPlacement(e);
  const UiRect* r = e.get<UiRect>();
  if (!r) return p;

  // On one axis, a parent 400 wide with anchors 0.25 and 0.75 gives a span of 200, and sizeOffset
  // 20 makes the size 220. With pivot 0.5 the reference is 100 + 100 = 200, and anchoredPosition
  // 10 puts the pivot at 210.
  Vec2 span{(r->anchorMax.x - r->anchorMin.x) * p.size.x, (r->anchorMax.y - r->anchorMin.y) * p.size.y};
  Vec2 size = span + r->sizeOffset;
  Vec2 reference{p.size.x * r->anchorMin.x + span.x * r->pivot.x, p.size.y * r->anchorMin.y + span.y * r->pivot.y};
  Vec2 pivotAt = reference + r->anchoredPosition;
  Vec3 s3 = e.transform().localScale();
  Vec2 scale{s3.x, s3.y};
  // Scale moves the corner but not the pivot: in that example it lies at 100 for scale 1 and at
  // -10 for scale 2. The size stays 220 and the unit grows instead, so children lay out in
  // unscaled units.
  Vec2 corner{pivotAt.x - r->pivot.x * size.x * scale.x, pivotAt.y - r->pivot.y * size.y * scale.y};
  return {p.toScreen(corner), size, {p.unit.x * scale.x, p.unit.y * scale.y}};
}

void UiRect::setSize(Vec2 size) {
  const Entity* parent = entity().parentEntity();
  Vec2 ps = parent ? uiPlacement(*parent).size : screenPlacement(entity()).size;
  // Inverts the size formula of uiPlacement: for a span of 200, asking for 220 stores 20.
  sizeOffset = size - Vec2{(anchorMax.x - anchorMin.x) * ps.x, (anchorMax.y - anchorMin.y) * ps.y};
}

Vec2 UiRect::screenToLocal(Vec2 screen) const {
  UiPlacement p = placement();
  Vec2 local = p.toLocal(screen);
  // Placement counts from the bottom-left corner, so the pivot's distance from it is taken off;
  // localToScreen adds it back.
  return {local.x - pivot.x * p.size.x, local.y - pivot.y * p.size.y};
}

Vec2 UiRect::localToScreen(Vec2 local) const {
  UiPlacement p = placement();
  return p.toScreen({local.x + pivot.x * p.size.x, local.y + pivot.y * p.size.y});
}

Canvas* UiRect::canvas() const {
  Canvas* found = nullptr;
  for (const Entity* e = &entity(); e; e = e->parentEntity())
    if (Canvas* c = e->get<Canvas>()) found = c;
  return found;
}

}  // namespace eng
