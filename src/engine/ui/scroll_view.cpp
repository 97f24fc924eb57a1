/*
 * Scrolls a content rectangle by shifting its anchored position and reports the normalised result.
 * Each move measures both axes afresh from the screen rectangles, works out the wanted lower edges
 * in pixels with y up, and passes them to one function that converts them to the content's units.
 * Drags count from a saved start, the late update springs stretched content back, and both end in
 * a report that calls out only on a change.
 */
#include "engine/ui/scroll_view.h"

#include <cmath>
#include <limits>

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/smoothing.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"

namespace eng {
namespace {

const ComponentRegistration<ScrollView> registration("ScrollView", [](TypeBuilder<ScrollView>& type) {
  type.field("content", &ScrollView::content)
      .field("viewport", &ScrollView::viewport)
      .field("horizontal", &ScrollView::horizontal)
      .field("vertical", &ScrollView::vertical)
      .field("movement", &ScrollView::movement)
      .field("elasticity", &ScrollView::elasticity)
      .field("onValueChanged", &ScrollView::onValueChanged)
      .op("SetScrollPosition", &ScrollView::setScrollPosition);
});

}  // namespace

namespace {

// Past its limits, content follows the pointer less and less, never more than one viewport further.
float rubberBand(float over, float viewSize) {
  if (viewSize <= 0.0f) return 0.0f;
  // The sign is kept and the result nears viewSize without reaching it: with a view of 100, 100
  // over gives 50 and 300 over gives 75.
  return over / (1.0f + std::fabs(over) / viewSize);
}

}  // namespace

// Signed: above hi it is positive, below lo negative, inside zero. Subtracting it from contentMin
// gives the nearest limit.
float ScrollView::Axis::overshoot() const { return contentMin - clampf(contentMin, lo, hi); }

float ScrollView::Axis::normalized() const {
  // With no room to move, the division below would be by zero or nearly so.
  if (hi - lo < 1e-4f) return 0.5f;
  return clampf((hi - contentMin) / (hi - lo), 0.0f, 1.0f);
}

UiRect* ScrollView::viewRect() const {
  if (UiRect* v = viewport.get()) return v;
  return entity().get<UiRect>();
}

bool ScrollView::axes(Axis& x, Axis& y) const {
  UiRect* v = viewRect();
  UiRect* c = content.get();
  if (!v || !c) return false;
  Bounds vb = v->screenRect(), cb = c->screenRect();
  // Screen y grows downwards; the axes here grow upwards like the UI's own units.
  x = {vb.min.x, vb.max.x, cb.min.x, cb.max.x, 0, 0};
  // Negating y swaps the ends, so max.y supplies the lower one.
  y = {-vb.max.y, -vb.min.y, -cb.max.y, -cb.min.y, 0, 0};
  for (Axis* a : {&x, &y}) {
    float contentSize = a->contentMax - a->contentMin, viewSize = a->viewMax - a->viewMin;
    // Larger content must cover the view, smaller content must stay inside it. For a view of 0 to
    // 100, content 300 wide gets lo -200 and hi 0, and content 40 wide gets lo 0 and hi 60.
    if (contentSize >= viewSize) {
      a->lo = a->viewMax - contentSize;
      a->hi = a->viewMin;
    } else {
      a->lo = a->viewMin;
      a->hi = a->viewMax - contentSize;
    }
  }
  return true;
}

void ScrollView::moveContentTo(Vec2 edge, const Axis& x, const Axis& y) {
  UiRect* c = content.get();
  if (!c) return;
  const Entity* parent = c->entity().parentEntity();
  Vec2 unit = parent ? uiPlacement(*parent).unit : Vec2{1.0f, 1.0f};
  auto safe = [](float u) { return std::fabs(u) > 1e-9f ? u : 1e-9f; };
  // The shift in pixels is divided by the parent's unit: at a unit of 2, 30 pixels add 15. An axis
  // whose edge equals contentMin stays put.
  c->anchoredPosition.x += (edge.x - x.contentMin) / safe(unit.x);
  c->anchoredPosition.y += (edge.y - y.contentMin) / safe(unit.y);
}

Vec2 ScrollView::scrollPosition() const {
  Axis x, y;
  // Falling back to the last reported value means report() sees no change while a rectangle is
  // missing.
  if (!axes(x, y)) return reported_;
  return {x.normalized(), y.normalized()};
}

void ScrollView::setScrollPosition(Vec2 position) {
  Axis x, y;
  if (!axes(x, y)) return;
  Vec2 edge{x.contentMin, y.contentMin};
  // An axis without room keeps its edge. With lo -200 and hi 0, a position of 0.25 puts the edge
  // at -50. The horizontal and vertical flags are not consulted here; they limit drags.
  if (x.hi - x.lo >= 1e-4f) edge.x = x.hi - clampf(position.x, 0.0f, 1.0f) * (x.hi - x.lo);
  if (y.hi - y.lo >= 1e-4f) edge.y = y.hi - clampf(position.y, 0.0f, 1.0f) * (y.hi - y.lo);
  moveContentTo(edge, x, y);
  report();
}

int ScrollView::addChangeListener(std::function<void(Vec2)> fn) { return changed_.addListener(std::move(fn)); }

void ScrollView::removeChangeListener(int id) { changed_.removeListener(id); }

void ScrollView::onBeginDrag(const PointerEvent& e) {
  if (isDragging() || !isActiveAndEnabled()) return;
  Axis x, y;
  if (!axes(x, y)) return;
  dragPointer_ = e.pointerId;
  dragStartPointer_ = {e.position.x, -e.position.y};
  dragStartEdge_ = {x.contentMin, y.contentMin};
  // Otherwise the spring would resume after the drag with its old speed.
  springVelocity_ = {};
}

void ScrollView::onDrag(const PointerEvent& e) {
  if (e.pointerId != dragPointer_) return;
  Axis x, y;
  if (!axes(x, y)) return;
  // Measured from the start of the drag, not added up step by step, so clamping or stretching
  // leaves no lasting offset and the content meets the pointer again on the way back.
  Vec2 moved = Vec2{e.position.x, -e.position.y} - dragStartPointer_;
  Vec2 edge{horizontal ? dragStartEdge_.x + moved.x : x.contentMin,
            vertical ? dragStartEdge_.y + moved.y : y.contentMin};
  float* parts[2] = {&edge.x, &edge.y};
  const Axis* limits[2] = {&x, &y};
  for (int i = 0; i < 2; ++i) {
    const Axis& a = *limits[i];
    // Inside the limits nothing is left over and the content follows one to one. Free matches
    // neither branch and keeps the raw edge.
    float inside = clampf(*parts[i], a.lo, a.hi);
    if (movement == ScrollMovement::Clamped)
      *parts[i] = inside;
    else if (movement == ScrollMovement::Elastic)
      *parts[i] = inside + rubberBand(*parts[i] - inside, a.viewMax - a.viewMin);
  }
  moveContentTo(edge, x, y);
  report();
}

void ScrollView::onEndDrag(const PointerEvent& e) {
  if (e.pointerId == dragPointer_) dragPointer_ = -1;
}

void ScrollView::start() {
  // The starting position becomes the baseline, so it is not announced as a change.
  reported_ = scrollPosition();
  hasReported_ = true;
}

// A disabled listener gets no EndDrag from the router, so the drag must be ended here or the view
// would stay tied to that pointer.
void ScrollView::onDisable() { dragPointer_ = -1; }

void ScrollView::lateUpdate() {
  Axis x, y;
  if (!isDragging() && movement == ScrollMovement::Elastic && axes(x, y)) {
    float dt = world().clock().unscaledDeltaTime();
    Vec2 edge{x.contentMin, y.contentMin};
    float* parts[2] = {&edge.x, &edge.y};
    float* velocity[2] = {&springVelocity_.x, &springVelocity_.y};
    const Axis* limits[2] = {&x, &y};
    for (int i = 0; i < 2; ++i) {
      float over = limits[i]->overshoot();
      if (over == 0.0f) continue;
      // The target is the nearest limit. Within 0.01 pixel the edge snaps to it, which ends the
      // long tail of the smoothing.
      float target = *parts[i] - over;
      *parts[i] = std::fabs(over) < 0.01f ? target
                                          : smoothToward(*parts[i], target, *velocity[i], elasticity,
                                                         std::numeric_limits<float>::infinity(), dt);
    }
    moveContentTo(edge, x, y);
  }
  // Outside the condition, so content moved by other code is noticed in each movement mode and
  // during drags.
  report();
}

void ScrollView::report() {
  Vec2 n = scrollPosition();
  if (!hasReported_) {
    reported_ = n;
    hasReported_ = true;
    return;
  }
  if (std::fabs(n.x - reported_.x) <= 1e-5f && std::fabs(n.y - reported_.y) <= 1e-5f) return;
  // Stored before the calls, so a listener that sets the same position again finds no change and
  // does not recurse.
  reported_ = n;
  invokeAll(onValueChanged, OpArg{n});
  changed_.invoke(n);
}

}  // namespace eng
