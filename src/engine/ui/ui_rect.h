#pragma once
// A UI rectangle, laid out inside its parent's rectangle (or its canvas, or the screen).
//
// The anchors are points of the parent rectangle as fractions (0, 0) bottom left to (1, 1) top right.
// Equal anchors pin the rectangle to one point and `sizeOffset` is its size; spread anchors stretch it
// with the parent and `sizeOffset` is added to their span. The pivot (a fraction of the rectangle
// itself) sits `anchoredPosition` away from the anchors' reference point (the point between the anchors
// at the pivot's fractions). The entity's local scale (x, y) scales the rectangle about its pivot.
// Rotation is not used by the UI. All of it is in parent units, y up; a UiRect on a root canvas's
// entity is the canvas's own rectangle and ignores its fields.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

class Canvas;
class Entity;

/// Where a UI space lies on the screen: its bottom-left corner in screen pixels, its size in its own
/// units, and the screen pixels per own unit on each axis.
struct UiPlacement {
  Vec2 origin;
  Vec2 size;
  Vec2 unit{1.0f, 1.0f};

  /// Own units from the bottom-left corner (y up) to screen pixels (y down), and back.
  Vec2 toScreen(Vec2 local) const { return {origin.x + local.x * unit.x, origin.y - local.y * unit.y}; }
  Vec2 toLocal(Vec2 screen) const;
  Bounds screenRect() const;
};

/// The UI space of an entity: its UiRect's, else (for an entity without one) its parent's, up to a root
/// canvas or, above every canvas, the whole screen at one pixel per unit.
UiPlacement uiPlacement(const Entity& entity);

class UiRect final : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  /// The pivot's offset from the anchors' reference point, parent units.
  Vec2 anchoredPosition;
  /// Size beyond the anchors' span, own units (with equal anchors: the size). Zero by default, so
  /// that spread anchors alone fill their span.
  Vec2 sizeOffset;
  /// Children draw (and are hit) only inside this rectangle.
  bool clipChildren = false;

  /// Own size, own units.
  Vec2 size() const { return placement().size; }
  /// Sets `sizeOffset` so that the size becomes `size` under the current anchors and parent.
  void setSize(Vec2 size);

  UiPlacement placement() const { return uiPlacement(entity()); }
  /// The rectangle on the screen, pixels (min top left, max bottom right).
  Bounds screenRect() const { return placement().screenRect(); }
  bool containsScreenPoint(Vec2 screen) const { return screenRect().contains(screen); }
  /// A screen point in own units relative to the pivot, y up; and back.
  Vec2 screenToLocal(Vec2 screen) const;
  Vec2 localToScreen(Vec2 local) const;

  /// The root canvas above (or on) this entity, or nullptr.
  Canvas* canvas() const;
};

}  // namespace eng
