#pragma once
// The base of everything the UI draws in a rectangle (images, text). A graphic sits on an entity with
// a UiRect; without one it draws nothing and is never hit. Graphics draw in hierarchy order (a parent
// before its children, earlier siblings before later ones), so later ones are on top and are hit first.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/draw_list.h"

namespace eng {

class UiRect;

/// What the UI tells a graphic as it draws: the draw order of its canvas and the screen clip rectangle
/// (max.x <= min.x for none).
struct UiDrawState {
  int order = 0;
  Bounds clip{{0.0f, 0.0f}, {0.0f, 0.0f}};
};

class UiGraphic : public Component {
 public:
  Color color;
  /// Whether the pointer can hit this graphic (and so reach its entity's listeners).
  bool raycastTarget = true;

  /// Run-time state set by controls, not data: a tint multiplied into `color` (a pressed button), and
  /// whether it shows at all (a toggle's checkmark).
  Color tint;
  bool visible = true;

  /// The UiRect of this entity, or nullptr.
  UiRect* rect() const;
  /// The colour it draws with: `color` times `tint`.
  Color drawColor() const { return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a}; }

  /// Appends this graphic's commands; called by the Ui system for enabled, visible graphics.
  virtual void drawUi(DrawList& list, const UiDrawState& state) const = 0;

 protected:
  /// Pushes `command` with the state's order and clip.
  static void emit(DrawList& list, DrawCommand command, const UiDrawState& state);
};

}  // namespace eng
