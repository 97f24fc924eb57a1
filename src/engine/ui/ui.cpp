#include "engine/ui/ui.h"

#include <algorithm>

#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_state.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_graphic.h"
#include "engine/ui/ui_rect.h"

namespace eng {

namespace {
const SystemRegistration<Ui> registration(SystemRank::UI);
}  // namespace

Ui& World::ui() { return *findSystem<Ui>(); }

/// One graphic in drawing order, with the clip its ancestors impose.
struct Ui::Item {
  Entity* entity;
  UiGraphic* graphic;
  Ref<Component> alive;
  bool clipped;
  Bounds clip;
  int order;
};

Ui::Ui(World& world)
    : WorldSystem(world), router_(std::make_unique<PointerRouter>()), focus_(std::make_unique<FocusNavigator>(*this)) {
  attachDrawHook();
}

// The router is not told: the world is going away, and components must not hear from a dying UI.
Ui::~Ui() = default;

void Ui::setScreenSize(Vec2 pixels) {
  if (!(pixels.x >= 1.0f && pixels.y >= 1.0f)) return;
  if (pixels.x == screenSize_.x && pixels.y == screenSize_.y) return;
  screenSize_ = pixels;
  screenResized.invoke(pixels);
}

void Ui::attachDrawHook() {
  if (hooked_) return;
  RenderState* rs = world().findSystem<RenderState>();
  if (!rs) return;
  hooked_ = true;
  std::weak_ptr<const void> alive = alive_;
  // Whichever of the two systems goes first, the hook never reaches a dead UI.
  rs->addDrawHook([this, alive](DrawList& list) {
    if (!alive.expired()) draw(list);
  });
}

void Ui::beginFrame(float unscaledDt) {
  frameDt_ = unscaledDt;
  attachDrawHook();
}

std::vector<Canvas*> Ui::rootCanvases() const {
  std::vector<Canvas*> out;
  for (Canvas* c : world().findAll<Canvas>())
    if (c->isRoot()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  return out;
}

void Ui::collect(std::vector<Item>& out) const {
  for (Canvas* c : rootCanvases()) walk(c->entity(), false, {}, c->sortOrder, out);
}

void Ui::walk(Entity& e, bool clipped, Bounds clip, int order, std::vector<Item>& out) {
  if (!e.activeSelf() || e.isDestroying()) return;
  UiRect* rect = e.get<UiRect>();
  for (auto& c : e.components())
    if (auto* g = dynamic_cast<UiGraphic*>(c.get()); g && rect && !c->isDestroyed() && c->enabled())
      out.push_back({&e, g, Ref<Component>(c.get()), clipped, clip, order});
  if (rect && rect->clipChildren) {
    Bounds own = rect->screenRect();
    if (clipped) {
      own.min = {std::max(own.min.x, clip.min.x), std::max(own.min.y, clip.min.y)};
      own.max = {std::min(own.max.x, clip.max.x), std::min(own.max.y, clip.max.y)};
    }
    // Nothing of the subtree can show (or be hit) through an empty clip.
    if (own.max.x <= own.min.x || own.max.y <= own.min.y) return;
    clipped = true;
    clip = own;
  }
  for (Transform* child : e.transform().children()) walk(child->entity(), clipped, clip, order, out);
}

Entity* Ui::hitIn(const std::vector<Item>& items, Vec2 screen) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    // A listener earlier in the same dispatch may have loaded a scene over these entities.
    if (!it->alive || !it->graphic->raycastTarget || it->entity->isDestroying()) continue;
    if (it->clipped && !it->clip.contains(screen)) continue;
    UiRect* rect = it->graphic->rect();
    if (rect && rect->containsScreenPoint(screen)) return it->entity;
  }
  return nullptr;
}

Entity* Ui::hitTest(Vec2 screen) const {
  std::vector<Item> items;
  collect(items);
  return hitIn(items, screen);
}

bool Ui::clickReaches(Entity& e) const {
  const UiRect* rect = e.get<UiRect>();
  return rect && pointerHandler(hitTest(rect->screenRect().center()), pointerBit(PointerEventKind::Click)) == &e;
}

Entity* Ui::hovered(int pointerId) const { return router_->hovered(pointerId); }

void Ui::draw(DrawList& list) const {
  std::vector<Item> items;
  collect(items);
  for (const Item& item : items) {
    if (!item.graphic->visible) continue;
    UiDrawState state;
    state.order = item.order;
    if (item.clipped) state.clip = item.clip;
    item.graphic->drawUi(list, state);
  }
  if (focus_->visible()) drawFocus(list);
}

void Ui::preUpdate() {
  Input* input = world().findSystem<Input>();
  if (!input) return;
  std::vector<Item> items;
  bool collected = false;
  // One list of graphics for the whole dispatch (made only when a pointer needs it); what listeners add
  // or hide counts from the next frame.
  auto hit = [&](Vec2 screen) {
    if (!collected) collect(items);
    collected = true;
    return hitIn(items, screen);
  };
  router_->route(input->pointers(), hit, dragThreshold_);
  focus_->update(input->state(), frameDt_);
}

namespace {

/// Whether a press of `c` means something now: an enabled, interactable, navigable button or toggle.
bool focusable(const Component& c) {
  if (c.isDestroyed() || !c.isActiveAndEnabled()) return false;
  if (const auto* b = dynamic_cast<const Button*>(&c)) return b->interactable && b->navigable;
  if (const auto* t = dynamic_cast<const Toggle*>(&c)) return t->interactable && t->navigable;
  return false;
}

/// Whether `e` or an active descendant draws something that can be seen.
bool showsSomething(const Entity& e) {
  if (!e.activeSelf() || e.isDestroying()) return false;
  for (auto& c : e.components())
    if (auto* g = dynamic_cast<const UiGraphic*>(c.get()); g && c->enabled() && g->visible && g->color.a > 0.0f)
      return true;
  for (Transform* child : e.transform().children())
    if (showsSomething(child->entity())) return true;
  return false;
}

void focusablesUnder(Entity& e, std::vector<Entity*>& out) {
  if (!e.activeSelf() || e.isDestroying()) return;
  if (std::any_of(e.components().begin(), e.components().end(), [](auto& c) { return focusable(*c); }))
    out.push_back(&e);
  for (Transform* child : e.transform().children()) focusablesUnder(child->entity(), out);
}

}  // namespace

std::vector<FocusCandidate> Ui::focusCandidates() const {
  std::vector<Canvas*> canvases = rootCanvases();
  std::vector<Item> items;
  bool collected = false;
  std::vector<FocusCandidate> out;
  Bounds screen{{0.0f, 0.0f}, screenSize_};
  for (auto it = canvases.rbegin(); it != canvases.rend() && out.empty(); ++it) {
    std::vector<Entity*> found;
    focusablesUnder((*it)->entity(), found);
    for (Entity* e : found) {
      UiRect* rect = e->get<UiRect>();
      if (!rect) continue;
      Bounds r = rect->screenRect();
      if (!(r.max.x > r.min.x && r.max.y > r.min.y) || !screen.contains(r.center()) || !showsSomething(*e)) continue;
      if (!collected) collect(items);
      collected = true;
      // Only what a click at its centre would reach: a panel in front hides the controls behind it.
      if (pointerHandler(hitIn(items, r.center()), pointerBit(PointerEventKind::Click)) != e) continue;
      out.push_back({e, r});
    }
  }
  return out;
}

void Ui::drawFocus(DrawList& list) const {
  std::vector<FocusCandidate> candidates = focusCandidates();
  Entity* focused = focus_->focusedAmong(candidates);
  auto it = std::find_if(candidates.begin(), candidates.end(),
                         [focused](const FocusCandidate& c) { return c.entity == focused; });
  if (it == candidates.end()) return;
  UiRect* rect = focused->get<UiRect>();
  Canvas* canvas = rect ? rect->canvas() : nullptr;
  int order = canvas ? canvas->sortOrder : 0;
  // A light ring inside a dark one reads on any background; both grow with the screen height.
  float unit = std::max(1.0f, screenSize_.y / 1080.0f);
  struct Ring {
    float gap, width;
    Color color;
  };
  const Ring rings[] = {{2.0f * unit, 7.0f * unit, Color{0.05f, 0.06f, 0.1f, 0.85f}},
                        {3.0f * unit, 4.0f * unit, Color{1.0f, 0.85f, 0.3f, 1.0f}}};
  for (const Ring& ring : rings) {
    Bounds in{it->rect.min - Vec2{ring.gap, ring.gap}, it->rect.max + Vec2{ring.gap, ring.gap}};
    Bounds out{in.min - Vec2{ring.width, ring.width}, in.max + Vec2{ring.width, ring.width}};
    auto band = [&](Vec2 a, Vec2 b) {
      list.quad(DrawSpace::Screen, a, {b.x, a.y}, b, {a.x, b.y}, 0, ring.color, order);
    };
    band(out.min, {out.max.x, in.min.y});               // top
    band({out.min.x, in.max.y}, out.max);               // bottom
    band({out.min.x, in.min.y}, {in.min.x, in.max.y});  // left
    band({in.max.x, in.min.y}, {out.max.x, in.max.y});  // right
  }
}

}  // namespace eng
