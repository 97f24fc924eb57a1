#pragma once
// Where floating labels sit on the match canvas. A world point is seen through the main camera as a point
// relative to the canvas centre (the labels are anchored there); no clamping: a fighter outside the view
// puts its labels outside the canvas. Each frame, after every label has followed its body, the layout
// stacks each fighter's name tag on its health bar and moves whole stacks apart, and off the other blocks
// of the canvas (weapon bar, touch controls, buttons, popups), or hides a stack that finds no place near
// its fighter, so that no two shown labels and no label and block overlap in any picture.

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world_system.h"

namespace eng {
class Canvas;
class Entity;
class World;
}  // namespace eng

namespace ff {

class UIFloatingHealthBar;
class UIFloatingName;

/// Canvas units kept free between two labels, and between a label and a block of the canvas.
inline constexpr float LABEL_GAP = 4.0f;
/// How far (canvas units) a stack may move from its fighter; one that finds no free place nearer is hidden.
inline constexpr float LABEL_MAX_SHIFT = 260.0f;
/// A sideways move counts this much more than an upward or downward one: a label stays over its fighter.
inline constexpr float LABEL_SIDEWAYS_COST = 1.5f;

/// `worldPoint` on `canvas`, canvas units from its centre, y up.
eng::Vec2 worldToCanvas(eng::World& world, const eng::Canvas& canvas, eng::Vec2 worldPoint);

/// The canvas point `height` × `zoomScale` world units above `followed`.
eng::Vec2 canvasPointAbove(const eng::Canvas& canvas, const eng::Entity& followed, float height, float zoomScale);

/// Puts `label`'s UI rectangle at the canvas point `height` × `zoomScale` world units above `followed`.
/// Nothing without a canvas or a rectangle.
void placeAbove(eng::Entity& label, const eng::Canvas* canvas, const eng::Entity& followed, float height,
                float zoomScale);

/// Whether the two rectangles overlap, counting a strip of `gap` around each as theirs.
bool overlaps(const eng::Bounds& a, const eng::Bounds& b, float gap = 0.0f);

/// Moves the `wanted` rectangles apart (same units, y up): the lowest keeps its place first, each next one
/// keeps its own when it is free, else takes the nearest free place straight above, below or beside a
/// rectangle in its way. Returns each one's move, or nothing for one that finds no free place within
/// `maxShift` (it is to be hidden). No two returned places and no place and `keepOut` overlap (with `gap`).
std::vector<std::optional<eng::Vec2>> arrangeLabels(std::span<const eng::Bounds> wanted,
                                                    std::span<const eng::Bounds> keepOut, float gap = LABEL_GAP,
                                                    float maxShift = LABEL_MAX_SHIFT);

/// The blocks of the canvas that floating labels keep off, canvas units from its centre: every active
/// child of the canvas entity that is not a floating label and does not cover the whole canvas (an
/// overlay), as its own rectangle when it draws something itself, else as the rectangles of its active
/// children that do (the weapon bar's shown toggles).
std::vector<eng::Bounds> labelKeepOut(const eng::Canvas& canvas);

/// True for this device's own fighter: a human fighter offline, the one this participant owns online.
bool isOwnFighter(eng::Entity& body);

/// Runs the layout before each picture is collected, after the frame's labels have followed their bodies:
/// frames nobody draws (a headless match) pay nothing for it.
class FloatingLabelLayout final : public eng::WorldSystem {
 public:
  explicit FloatingLabelLayout(eng::World& world);
  /// One pass over the live labels.
  void arrange();

 private:
  // Ends the render state's call with this system, whichever of the two goes first.
  std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

}  // namespace ff
