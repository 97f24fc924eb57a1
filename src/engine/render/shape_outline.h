#pragma once
// Outlines of the simple shapes that sprites and collider drawings use, in local units.

#include <vector>

#include "engine/core/math.h"

namespace eng {

/// The four corners of a `size` box centred on `centre`, starting top left and going clockwise on screen
/// (top left, top right, bottom right, bottom left), which is the corner order of a textured quad.
std::vector<Vec2> boxOutline(Vec2 size, Vec2 centre = {});
/// Counter-clockwise. A capsule `size` wide and high centred on `centre`: vertical when size.y >= size.x. Each round
/// end has `segments` + 1 points.
std::vector<Vec2> capsuleOutline(Vec2 size, Vec2 centre = {}, int segments = 12);
/// A regular polygon approximating a circle, counter-clockwise from the +x axis.
std::vector<Vec2> circleOutline(float radius, Vec2 centre = {}, int segments = 24);

}  // namespace eng
