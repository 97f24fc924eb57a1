/*
 * Keeps a record for each pointer id and turns per-frame pointer states into events, walking up
 * the parents of the hit entity to find who listens. Within a frame hover is settled first; press,
 * drag and release then work on targets fixed at the moment of the press. Every event ends in the
 * same delivery step, which calls the listening components of one entity, and key presses enter
 * there directly without a record. Records hold entities by Ref, because a listener may destroy
 * them between two events.
 */
#include "engine/ui/pointer_router.h"

#include <algorithm>
#include <set>

#include "engine/core/entity.h"

namespace eng {
namespace {

// One shared bit is enough, so a search with POINTER_DRAGS also finds a component that takes Drag
// alone. The mask is asked again on each call and may change while the component lives.
PointerListener* listenerOf(Component& c, PointerMask mask) {
  auto* l = dynamic_cast<PointerListener*>(&c);
  if (!l || c.isDestroyed() || !c.isActiveAndEnabled()) return nullptr;
  return (l->pointerEvents() & mask) ? l : nullptr;
}

void deliver(PointerListener& l, const PointerEvent& e) {
  switch (e.kind) {
    case PointerEventKind::Enter:
      l.onPointerEnter(e);
      break;
    case PointerEventKind::Exit:
      l.onPointerExit(e);
      break;
    case PointerEventKind::Down:
      l.onPointerDown(e);
      break;
    case PointerEventKind::Up:
      l.onPointerUp(e);
      break;
    case PointerEventKind::Click:
      l.onPointerClick(e);
      break;
    case PointerEventKind::BeginDrag:
      l.onBeginDrag(e);
      break;
    case PointerEventKind::Drag:
      l.onDrag(e);
      break;
    case PointerEventKind::EndDrag:
      l.onEndDrag(e);
      break;
  }
}

std::vector<Entity*> chainOf(Entity* hit) {
  std::vector<Entity*> out;
  for (Entity* e = hit; e; e = e->parentEntity()) out.push_back(e);
  return out;
}

}  // namespace

bool handlesPointer(const Entity& e, PointerEventKind kind) {
  for (auto& c : e.components())
    if (listenerOf(*c, pointerBit(kind))) return true;
  return false;
}

Entity* pointerHandler(Entity* from, PointerMask mask) {
  for (Entity* e = from; e; e = e->parentEntity())
    for (auto& c : e->components())
      if (listenerOf(*c, mask)) return e;
  return nullptr;
}

void sendPointerEvent(Entity& target, PointerEvent e) {
  e.target = &target;
  // Listeners may destroy or disable each other (or add components) while they run.
  std::vector<Ref<Component>> listeners;
  for (auto& c : target.components())
    if (listenerOf(*c, pointerBit(e.kind))) listeners.emplace_back(c.get());
  // The repeated listenerOf check drops a component that an earlier one has just disabled. A
  // component added during these calls is not in the list and misses this event.
  for (auto& ref : listeners) {
    Component* c = ref.get();
    if (!c) continue;
    if (PointerListener* l = listenerOf(*c, pointerBit(e.kind))) deliver(*l, e);
  }
}

void tapEntity(Entity& target, Vec2 at, int pointerId) {
  Ref<Entity> alive(&target);
  for (PointerEventKind kind : {PointerEventKind::Down, PointerEventKind::Up, PointerEventKind::Click}) {
    // A listener of an earlier kind may have destroyed the control (a click that loads a scene).
    Entity* e = alive.get();
    if (!e || e->isDestroying()) return;
    sendPointerEvent(*e, PointerEvent{kind, pointerId, at, {}, at, false, e, e});
  }
}

void PointerRouter::send(PointerEventKind kind, Entity* target, int id, const Tracked& t, Entity* hit, Vec2 position,
                         Vec2 delta) {
  // Callers pass Ref::get() straight in, so the event for an entity destroyed since the press is
  // dropped here.
  if (!target) return;
  sendPointerEvent(*target, PointerEvent{kind, id, position, delta, t.pressPosition, t.dragging, target, hit});
}

void PointerRouter::route(const std::vector<PointerState>& pointers, const HitTest& hitTest, float dragThreshold) {
  std::set<int> present;
  for (const PointerState& p : pointers) {
    present.insert(p.id);
    Tracked& t = tracked_[p.id];
    Entity* hit = hitTest(p.position);
    // A mouse keeps hovering after its button is released; only a touch leaves. A touch that goes
    // down and lifts within one frame has both flags set and still passes through hover, press,
    // release and exit in that order.
    bool lifted = p.isTouch() && p.released;
    // A lifting finger enters nothing new; it leaves everything after its release.
    if (!lifted || p.pressed) updateHover(p.id, t, hit, p.position);
    if (p.pressed) press(p.id, t, hit, p.position);
    if (t.pressing) dragStep(p.id, t, hit, p.position, dragThreshold);
    if (p.released && t.pressing) release(p.id, t, hit, p.position);
    if (lifted) exitAll(p.id, t, hit, p.position);
    t.position = p.position;
  }
  // A pointer missing from this frame ends at its last known position with no hit, so its press
  // gets an Up but cannot become a Click.
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (present.count(it->first)) {
      ++it;
      continue;
    }
    Tracked& t = it->second;
    if (t.pressing) release(it->first, t, nullptr, t.position);
    exitAll(it->first, t, nullptr, t.position);
    it = tracked_.erase(it);
  }
}

Entity* PointerRouter::hovered(int pointerId) const {
  auto it = tracked_.find(pointerId);
  if (it == tracked_.end()) return nullptr;
  for (const Ref<Entity>& e : it->second.hovered)
    if (Entity* alive = e.get()) return alive;
  return nullptr;
}

void PointerRouter::releaseAll() {
  for (auto& [id, t] : tracked_) {
    if (t.pressing) release(id, t, nullptr, t.position);
    exitAll(id, t, nullptr, t.position);
  }
  tracked_.clear();
}

void PointerRouter::updateHover(int id, Tracked& t, Entity* hit, Vec2 position) {
  std::vector<Entity*> now = chainOf(hit);
  std::vector<Ref<Entity>> old = t.hovered;
  // Stored before any event goes out, so hovered() already answers with the new chain inside a
  // listener. Going from icon, button, canvas to label, button, canvas sends Exit to the icon and
  // Enter to the label; the shared parents hear nothing.
  t.hovered.assign(now.begin(), now.end());
  for (const Ref<Entity>& ref : old)
    if (Entity* e = ref.get(); e && std::find(now.begin(), now.end(), e) == now.end())
      send(PointerEventKind::Exit, e, id, t, hit, position, {});
  for (Entity* e : now) {
    bool wasOver = std::any_of(old.begin(), old.end(), [e](const Ref<Entity>& r) { return r.get() == e; });
    if (!wasOver) send(PointerEventKind::Enter, e, id, t, hit, position, {});
  }
}

void PointerRouter::press(int id, Tracked& t, Entity* hit, Vec2 position) {
  t.pressing = true;
  t.dragging = false;
  t.clickable = true;
  t.pressPosition = t.lastDragPosition = position;
  Entity* down = pointerHandler(hit, pointerBit(PointerEventKind::Down));
  Entity* click = pointerHandler(hit, pointerBit(PointerEventKind::Click));
  // With only a Click listener found, no Down is sent, yet this entity is still the one addressed
  // by Up and compared with the drag target.
  t.press.reset(down ? down : click);
  t.click.reset(click);
  t.drag.reset(pointerHandler(hit, POINTER_DRAGS));
  send(PointerEventKind::Down, down, id, t, hit, position, {});
}

void PointerRouter::dragStep(int id, Tracked& t, Entity* hit, Vec2 position, float threshold) {
  Entity* target = t.drag.get();
  if (!target) return;
  if (!t.dragging) {
    // With a threshold of 10, a press at (100,100) and a move to (106,108) is a distance of
    // exactly 10, so the drag starts. BeginDrag and the first Drag both carry (6,8); a listener
    // that sums deltas must count the Drag ones only.
    if (distance(position, t.pressPosition) < threshold) return;
    t.dragging = true;
    t.clickable = false;  // a drag is not a click
    if (Entity* pressed = t.press.get(); pressed && pressed != target) {
      send(PointerEventKind::Up, pressed, id, t, hit, position, {});
      t.press.reset();
    }
    send(PointerEventKind::BeginDrag, target, id, t, hit, position, position - t.pressPosition);
    // Read from the Ref again, because the BeginDrag listener may have destroyed the target.
    send(PointerEventKind::Drag, t.drag.get(), id, t, hit, position, position - t.lastDragPosition);
    t.lastDragPosition = position;
    return;
  }
  if (position == t.lastDragPosition) return;
  send(PointerEventKind::Drag, target, id, t, hit, position, position - t.lastDragPosition);
  t.lastDragPosition = position;
}

void PointerRouter::release(int id, Tracked& t, Entity* hit, Vec2 position) {
  Ref<Entity> pressed = t.press, click = t.click, drag = t.drag;
  bool clickable = t.clickable, dragging = t.dragging;
  send(PointerEventKind::Up, pressed.get(), id, t, hit, position, {});
  // Looked up after Up has run, so whatever that listener disabled or destroyed counts. Parents
  // are searched, so pressing a button's icon and lifting over its label still clicks.
  Entity* clickNow = pointerHandler(hit, pointerBit(PointerEventKind::Click));
  if (clickable && click.get() && clickNow == click.get())
    send(PointerEventKind::Click, click.get(), id, t, hit, position, {});
  if (dragging) send(PointerEventKind::EndDrag, drag.get(), id, t, hit, position, position - t.lastDragPosition);
  t.pressing = t.dragging = t.clickable = false;
  t.press.reset();
  t.click.reset();
  t.drag.reset();
}

void PointerRouter::exitAll(int id, Tracked& t, Entity* hit, Vec2 position) {
  std::vector<Ref<Entity>> old;
  // Emptying the list first makes a second call harmless: a lifted touch is passed here again once
  // it is missing from the frame, and no Exit is repeated.
  old.swap(t.hovered);
  for (const Ref<Entity>& ref : old) send(PointerEventKind::Exit, ref.get(), id, t, hit, position, {});
}

}  // namespace eng
