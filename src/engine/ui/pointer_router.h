#pragma once
// Turns each frame's pointer states into pointer events on UI entities (the rules are in
// pointer_event.h). Owned by the Ui system; one record per pointer, so pointers never share a press
// or a drag.

#include <functional>
#include <map>
#include <vector>

#include "engine/core/ref.h"
#include "engine/input/input.h"
#include "engine/ui/pointer_event.h"

namespace eng {

class Entity;

class PointerRouter {
 public:
  using HitTest = std::function<Entity*(Vec2)>;

  /// Routes one frame. `hitTest` finds the topmost raycast target at a screen point; `dragThreshold`
  /// is in pixels.
  void route(const std::vector<PointerState>& pointers, const HitTest& hitTest, float dragThreshold);
  /// The deepest entity the pointer is over since the last route, or nullptr.
  Entity* hovered(int pointerId) const;
  /// Ends every press, drag and hover (the UI goes away): Up, EndDrag and Exit are sent.
  void releaseAll();

 private:
  struct Tracked {
    std::vector<Ref<Entity>> hovered;  // deepest first
    Ref<Entity> press, click, drag;
    Vec2 pressPosition, lastDragPosition, position;
    bool pressing = false;
    bool dragging = false;
    bool clickable = false;
  };

  void updateHover(int id, Tracked& t, Entity* hit, Vec2 position);
  void press(int id, Tracked& t, Entity* hit, Vec2 position);
  void dragStep(int id, Tracked& t, Entity* hit, Vec2 position, float threshold);
  void release(int id, Tracked& t, Entity* hit, Vec2 position);
  void exitAll(int id, Tracked& t, Entity* hit, Vec2 position);
  void send(PointerEventKind kind, Entity* target, int id, const Tracked& t, Entity* hit, Vec2 position, Vec2 delta);

  std::map<int, Tracked> tracked_;
};

/// The pointer id of presses that come from the keyboard or a gamepad (a focused control, a back).
inline constexpr int KEY_POINTER = -1;

/// Calls every enabled listener on `target` that takes `e.kind`, in component order, as the router does
/// (listeners may destroy or disable each other meanwhile). `e.target` is set to `target`.
void sendPointerEvent(Entity& target, PointerEvent e);
/// A tap on `target` that does not move: Down, Up and Click at `at` (screen pixels), each to the
/// listeners on `target` that take it. Keys and gamepad buttons press controls this way, so that they
/// reach whatever a pointer's click reaches.
void tapEntity(Entity& target, Vec2 at, int pointerId = KEY_POINTER);

/// Whether any enabled listener on `e` takes `kind`.
bool handlesPointer(const Entity& e, PointerEventKind kind);
/// The first entity from `from` upwards with a listener for any kind in `mask`, or nullptr.
Entity* pointerHandler(Entity* from, PointerMask mask);

}  // namespace eng
