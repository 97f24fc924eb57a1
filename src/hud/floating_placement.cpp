/*
 * Projects fighters onto the match canvas and lays out their floating labels. Before each picture
 * arrange() groups bars and tags into one stack per body, measures each stack, collects the blocks
 * to avoid with labelKeepOut, gets a move per stack from arrangeLabels, and writes positions and
 * alpha back. Wanted places are worked out afresh from the bodies on each pass, so moves do not
 * add up over frames. The layout works in canvas units from the centre, y up, which is why screen
 * rectangles go through toCanvas first.
 */
#include "hud/floating_placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "body/ragdoll_creature.h"
#include "engine/core/entity.h"
#include "engine/core/system_registration.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect.h"
#include "hud/ui_floating_health_bar.h"
#include "hud/ui_floating_name.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::SystemRegistration<FloatingLabelLayout> registration(eng::SystemRank::GAME);

eng::Bounds shifted(const eng::Bounds& b, eng::Vec2 d) { return {{b.min.x + d.x, b.min.y + d.y}, {b.max.x + d.x, b.max.y + d.y}}; }

eng::Bounds unite(const eng::Bounds& a, const eng::Bounds& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

/// A screen rectangle (pixels, y down) in canvas units from the centre, y up.
eng::Bounds toCanvas(const eng::Canvas& canvas, const eng::Bounds& screen) {
  const eng::Vec2 topLeft = canvas.screenToCanvas(screen.min);
  const eng::Vec2 bottomRight = canvas.screenToCanvas(screen.max);
  // The y values swap corners because the axis flips: corners at (-100, 50) and (100, 20) become
  // min (-100, 20) and max (100, 50). Left unswapped, min.y would exceed max.y and the overlap
  // tests would fail.
  return {{topLeft.x, bottomRight.y}, {bottomRight.x, topLeft.y}};
}

// True also promises a UiRect, which extentOf and labelKeepOut dereference without a test of their
// own.
bool drawsItself(const eng::Entity& e) {
  if (!e.get<eng::UiRect>()) return false;
  for (const eng::UiGraphic* g : e.getAll<eng::UiGraphic>())
    if (g->enabled() && g->visible && g->drawColor().a > 0.0f) return true;
  return false;
}

bool isFloatingLabel(const eng::Entity& e) { return e.get<UIFloatingName>() || e.get<UIFloatingHealthBar>(); }

bool coversCanvas(const eng::UiRect& rect) {
  // Looks at the anchors only, so a stretched panel with inset margins counts as covering the
  // canvas too.
  return rect.anchorMin.x <= 0.0f && rect.anchorMin.y <= 0.0f && rect.anchorMax.x >= 1.0f && rect.anchorMax.y >= 1.0f;
}

/// What a label covers, canvas units relative to its centre: its own rectangle and those of its
/// active parts that draw (a name tag's arrow).
std::optional<eng::Bounds> extentOf(const eng::Canvas& canvas, const eng::Entity& label) {
  const auto* rect = label.get<eng::UiRect>();
  if (!rect) return std::nullopt;
  const eng::Bounds own = toCanvas(canvas, rect->screenRect());
  eng::Bounds all = own;
  // Only direct children are measured; parts nested deeper do not widen the extent.
  for (const eng::Transform* child : label.transform().children()) {
    const eng::Entity& part = child->entity();
    if (part.activeInHierarchy() && drawsItself(part))
      all = unite(all, toCanvas(canvas, part.get<eng::UiRect>()->screenRect()));
  }
  // Measured from the rectangle's own centre (its pivot, where the anchored position puts it), which
  // holds whether or not the rectangles were laid out since the label last moved.
  const eng::Vec2 at = own.center();
  return shifted(all, {-at.x, -at.y});
}

// Hides by tint alpha over the whole subtree and leaves the entities active, so extentOf still
// counts their active state as before. Showing writes alpha 1, which replaces any other tint alpha
// on these graphics.
void setShown(eng::Entity& label, bool shown) {
  const float alpha = shown ? 1.0f : 0.0f;
  std::vector<eng::Entity*> todo{&label};
  while (!todo.empty()) {
    eng::Entity* e = todo.back();
    todo.pop_back();
    for (eng::UiGraphic* g : e->getAll<eng::UiGraphic>()) g->tint.a = alpha;
    for (eng::Transform* child : e->transform().children()) todo.push_back(&child->entity());
  }
}

/// One fighter's labels: its health bar below, its name tag on top.
struct Stack {
  // Null when the fighter has no such label. The pointers are gathered anew in each pass and must
  // not be kept beyond it.
  eng::Entity* bar = nullptr;
  eng::Entity* name = nullptr;
  const eng::Canvas* canvas = nullptr;
  eng::Vec2 barAt, nameAt;
  eng::Bounds wanted;
};

}  // namespace

eng::Vec2 worldToCanvas(eng::World& world, const eng::Canvas& canvas, eng::Vec2 worldPoint) {
  eng::Vec2 viewport = world.render().mainView().worldToViewport(worldPoint);
  // The camera's viewport runs top down; the canvas counts from its bottom-left corner.
  viewport.y = 1.0f - viewport.y;
  const eng::Vec2 size = canvas.size();
  // On an 800 × 600 canvas a flipped viewport point (0.75, 0.75) becomes (600 - 400, 450 - 300) =
  // (200, 150).
  return {viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f};
}

eng::Vec2 canvasPointAbove(const eng::Canvas& canvas, const eng::Entity& followed, float height, float zoomScale) {
  const eng::Vec2 p = followed.transform().position().xy() + eng::Vec2{0.0f, height * zoomScale};
  return worldToCanvas(followed.world(), canvas, p);
}

void placeAbove(eng::Entity& label, const eng::Canvas* canvas, const eng::Entity& followed, float height,
                float zoomScale) {
  auto* rect = label.get<eng::UiRect>();
  if (!canvas || !rect) return;
  rect->anchoredPosition = canvasPointAbove(*canvas, followed, height, zoomScale);
}

// `gap` is the whole distance required between the two, not a margin for each. The comparisons are
// strict: with a gap of 4, edges at 10 and 14 are free of each other, edges at 10 and 13.9 are
// not.
bool overlaps(const eng::Bounds& a, const eng::Bounds& b, float gap) {
  return a.min.x < b.max.x + gap && b.min.x < a.max.x + gap && a.min.y < b.max.y + gap && b.min.y < a.max.y + gap;
}

std::vector<std::optional<eng::Vec2>> arrangeLabels(std::span<const eng::Bounds> wanted,
                                                    std::span<const eng::Bounds> keepOut, float gap, float maxShift) {
  std::vector<std::optional<eng::Vec2>> moves(wanted.size());
  std::vector<std::size_t> order(wanted.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than rectangles, so moves[i] still answers wanted[i]. Being stable, it
  // keeps the caller's order for labels of equal height.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return wanted[a].min.y < wanted[b].min.y; });

  // Starts as the fixed blocks and grows with each label placed. A placed label is not moved
  // again, so later ones must work around it.
  std::vector<eng::Bounds> taken(keepOut.begin(), keepOut.end());
  // A gap a hair wider than the one tested, so that a place found against a rectangle is free of it
  // after the float sums.
  const float step = gap * 1.01f + 0.01f;
  auto isFree = [&](const eng::Bounds& b) {
    return std::none_of(taken.begin(), taken.end(), [&](const eng::Bounds& t) { return overlaps(b, t, gap); });
  };
  // A sideways move of 100 costs 150, so an upward move of 140 is tried before it.
  auto cost = [](eng::Vec2 d) { return std::abs(d.x) * LABEL_SIDEWAYS_COST + std::abs(d.y); };
  std::vector<eng::Vec2> candidates;
  for (std::size_t i : order) {
    const eng::Bounds& w = wanted[i];
    // Staying put costs 0 and comes first in the stable sort, so a label whose own place is free
    // does not move.
    candidates.assign(1, eng::Vec2{0.0f, 0.0f});
    for (const eng::Bounds& t : taken) {
      // With a gap of 4, step is 4.05. For a rectangle whose top is at 50 and a label whose bottom
      // is at 40, the move is 14.05; the bottom lands at 54.05, just past the required 54.
      candidates.push_back({0.0f, t.max.y + step - w.min.y});
      candidates.push_back({0.0f, t.min.y - step - w.max.y});
      candidates.push_back({t.max.x + step - w.min.x, 0.0f});
      candidates.push_back({t.min.x - step - w.max.x, 0.0f});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](eng::Vec2 a, eng::Vec2 b) { return cost(a) < cost(b); });
    for (eng::Vec2 d : candidates) {
      if (std::hypot(d.x, d.y) > maxShift) break;
      const eng::Bounds placed = shifted(w, d);
      if (!isFree(placed)) continue;
      moves[i] = d;
      // Only a label that found a place is added, so a hidden one blocks nobody.
      taken.push_back(placed);
      break;
    }
  }
  return moves;
}

std::vector<eng::Bounds> labelKeepOut(const eng::Canvas& canvas) {
  std::vector<eng::Bounds> out;
  for (const eng::Transform* child : canvas.entity().transform().children()) {
    const eng::Entity& block = child->entity();
    const auto* rect = block.get<eng::UiRect>();
    // Floating labels must be left out here, or each stack would be pushed away from its own
    // current rectangle.
    if (!rect || !block.activeInHierarchy() || isFloatingLabel(block) || coversCanvas(*rect)) continue;
    if (drawsItself(block)) {
      out.push_back(toCanvas(canvas, rect->screenRect()));
      continue;
    }
    // A container that draws nothing gives only its drawing parts, which leaves the space between
    // them free for labels.
    for (const eng::Transform* grandchild : block.transform().children()) {
      const eng::Entity& part = grandchild->entity();
      if (part.activeInHierarchy() && drawsItself(part))
        out.push_back(toCanvas(canvas, part.get<eng::UiRect>()->screenRect()));
    }
  }
  return out;
}

bool isOwnFighter(eng::Entity& body) {
  eng::Entity& root = body.rootEntity();
  const RagdollCreature* creature = root.get<RagdollCreature>();
  // Tested before ownership, so a computer fighter is refused even where its network view is this
  // participant's.
  if (creature && creature->aiCont) return false;
  if (!isOnline(body.world())) return true;
  const NetworkView* view = root.get<NetworkView>();
  return view && view->IsMine();
}

FloatingLabelLayout::FloatingLabelLayout(eng::World& world) : WorldSystem(world) {
  world.render().beforeCollect.addListener([this] { arrange(); }, life_);
}

void FloatingLabelLayout::arrange() {
  std::vector<UIFloatingHealthBar*> bars = world().findAll<UIFloatingHealthBar>();
  std::vector<UIFloatingName*> names = world().findAll<UIFloatingName>();
  if (bars.empty() && names.empty()) return;

  std::vector<Stack> stacks;
  std::unordered_map<const eng::Entity*, std::size_t> byBody;
  // The returned reference holds only until the next call, since adding a stack may reallocate the
  // vector; the map stores indices for the same reason.
  auto stackOf = [&](eng::Entity* body) -> Stack& {
    auto [it, fresh] = byBody.try_emplace(body, stacks.size());
    if (fresh) stacks.emplace_back();
    return stacks[it->second];
  };
  // Bars go before names, so a fighter's bar decides the canvas and its tag is projected onto that
  // same one.
  for (UIFloatingHealthBar* bar : bars)
    if (eng::Entity* body = bar->myPlayer.get(); body && bar->uiCanvas) {
      Stack& s = stackOf(body);
      s.bar = &bar->entity();
      s.canvas = bar->uiCanvas.get();
      s.barAt = canvasPointAbove(*s.canvas, *body, bar->height, bar->zoomScale);
    }
  for (UIFloatingName* name : names)
    if (eng::Entity* body = name->myPlayer.get(); body && name->uiCanvas) {
      Stack& s = stackOf(body);
      s.name = &name->entity();
      if (!s.canvas) s.canvas = name->uiCanvas.get();
      s.nameAt = canvasPointAbove(*s.canvas, *body, name->height, name->zoomScale);
      // A nameless tag (a computer fighter online) shows nothing and takes no room.
      if (!name->hasName()) {
        // Hidden here because clearing s.name keeps the final loop from touching the tag. Once it
        // has a name, that loop sets its alpha again.
        setShown(*s.name, false);
        s.name = nullptr;
      }
    }

  std::vector<eng::Bounds> wanted;
  std::vector<std::size_t> placedStacks;
  const eng::Canvas* canvas = nullptr;
  for (std::size_t i = 0; i < stacks.size(); ++i) {
    Stack& s = stacks[i];
    const std::optional<eng::Bounds> barExtent = s.bar ? extentOf(*s.canvas, *s.bar) : std::nullopt;
    const std::optional<eng::Bounds> nameExtent = s.name ? extentOf(*s.canvas, *s.name) : std::nullopt;
    if (!barExtent && !nameExtent) continue;
    const eng::Bounds barBox = barExtent.value_or(eng::Bounds{});
    const eng::Bounds nameBox = nameExtent.value_or(eng::Bounds{});
    // With barAt.y 100, a bar top of 10 and a tag bottom of -12, the tag goes to 100 + 10 + 4 + 12
    // = 126; its lower edge is then at 114, one LABEL_GAP above the bar's 110.
    if (barExtent && nameExtent)
      // The tag sits on the bar, so that one fighter's two labels read as one and never cross.
      s.nameAt = {s.barAt.x, s.barAt.y + barBox.max.y + LABEL_GAP - nameBox.min.y};
    if (barExtent && nameExtent)
      s.wanted = unite(shifted(barBox, s.barAt), shifted(nameBox, s.nameAt));
    else
      s.wanted = barExtent ? shifted(barBox, s.barAt) : shifted(nameBox, s.nameAt);
    wanted.push_back(s.wanted);
    // Unmeasured stacks are skipped, so wanted and stacks differ in index; this list leads from a
    // move back to its stack.
    placedStacks.push_back(i);
    // The blocks are read from this first canvas alone, so the layout relies on the labels sharing
    // one canvas.
    if (!canvas) canvas = s.canvas;
  }
  if (!canvas) return;

  const std::vector<eng::Bounds> keepOut = labelKeepOut(*canvas);
  const std::vector<std::optional<eng::Vec2>> moves = arrangeLabels(wanted, keepOut);
  for (std::size_t k = 0; k < placedStacks.size(); ++k) {
    Stack& s = stacks[placedStacks[k]];
    // A stack without a place stays at its wanted position with alpha 0. Bar and tag get the same
    // move, which keeps the stack together.
    const eng::Vec2 d = moves[k].value_or(eng::Vec2{0.0f, 0.0f});
    if (s.bar) {
      s.bar->get<eng::UiRect>()->anchoredPosition = s.barAt + d;
      setShown(*s.bar, moves[k].has_value());
    }
    if (s.name) {
      s.name->get<eng::UiRect>()->anchoredPosition = s.nameAt + d;
      setShown(*s.name, moves[k].has_value());
    }
  }
}

}  // namespace ff
