#pragma once
// Where a floating label sits on the match canvas: a world point seen through the main camera, as a
// point relative to the canvas centre (the labels are anchored there). No clamping: a fighter outside
// the view puts its labels outside the canvas.

#include "engine/core/math.h"

namespace eng {
class Canvas;
class Entity;
class World;
}  // namespace eng

namespace ff {

/// `worldPoint` on `canvas`, canvas units from its centre, y up.
eng::Vec2 worldToCanvas(eng::World& world, const eng::Canvas& canvas, eng::Vec2 worldPoint);

/// Puts `label`'s UI rectangle at the canvas point `height` × `zoomScale` world units above `followed`.
/// Nothing without a canvas or a rectangle.
void placeAbove(eng::Entity& label, const eng::Canvas* canvas, const eng::Entity& followed, float height,
                float zoomScale);

}  // namespace ff
