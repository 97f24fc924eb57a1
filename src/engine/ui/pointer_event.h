#pragma once
// Pointer events of the UI and the mixin that receives them.
//
// Each pointer (the mouse, each touch) is routed on its own, so several can press and drag at once.
// The target of an event is found from the topmost raycast-target graphic under the pointer:
//   Enter, Exit        every entity from that graphic up to its canvas that the pointer came onto or
//                      left (deepest first); a touch enters when it goes down and exits when it lifts
//   Down               the first entity upwards with a listener for Down (else for Click)
//   Up                 the entity that got Down, when the pointer lifts
//   Click              on lifting, when the first Click listener upwards is the one found at the press
//   BeginDrag, Drag,   the first entity upwards (from the press) with a listener for drag events,
//   EndDrag            once the pointer has moved `Ui::dragThreshold` pixels; a drag taken by another
//                      entity than the pressed one ends the press (Up, no Click)
// On the chosen entity every enabled listener component that wants the kind is called, in component
// order. Calls happen in the Ui system's preUpdate, before any component's update.

#include <cstdint>

#include "engine/core/math.h"

namespace eng {

class Entity;

enum class PointerEventKind : std::uint8_t { Enter, Exit, Down, Up, Click, BeginDrag, Drag, EndDrag };

using PointerMask = std::uint16_t;
constexpr PointerMask pointerBit(PointerEventKind k) {
  return static_cast<PointerMask>(1u << static_cast<unsigned>(k));
}
inline constexpr PointerMask POINTER_ALL = 0xFF;
inline constexpr PointerMask POINTER_DRAGS = pointerBit(PointerEventKind::BeginDrag) |
                                             pointerBit(PointerEventKind::Drag) | pointerBit(PointerEventKind::EndDrag);

struct PointerEvent {
  PointerEventKind kind = PointerEventKind::Enter;
  /// 0 the mouse, 1, 2, ... touches.
  int pointerId = 0;
  /// Screen pixels, origin top left, y down.
  Vec2 position;
  /// Movement since the pointer's previous event of this kind of step (drags: since the last Drag).
  Vec2 delta;
  /// Where the pointer went down (Down, Up, Click and drags).
  Vec2 pressPosition;
  bool dragging = false;
  /// The entity being called (valid for the call only).
  Entity* target = nullptr;
  /// The topmost raycast target under the pointer now, or nullptr.
  Entity* hit = nullptr;
};

/// Mixed into components that react to pointers. Override the calls you need and, so that the other
/// kinds pass on to ancestors, say which ones in pointerEvents().
class PointerListener {
 public:
  virtual ~PointerListener() = default;
  /// The kinds this listener takes (bits of pointerBit); every kind by default.
  virtual PointerMask pointerEvents() const { return POINTER_ALL; }
  virtual void onPointerEnter(const PointerEvent&) {}
  virtual void onPointerExit(const PointerEvent&) {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  virtual void onBeginDrag(const PointerEvent&) {}
  virtual void onDrag(const PointerEvent&) {}
  virtual void onEndDrag(const PointerEvent&) {}
};

}  // namespace eng
