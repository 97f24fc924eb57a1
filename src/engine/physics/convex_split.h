#pragma once
// Splitting a polygon into convex pieces small enough for Box2D.

#include <vector>

#include "engine/core/math.h"

namespace eng {

/// Twice the signed area of a polygon: positive when counter-clockwise.
float signedArea2(const std::vector<Vec2>& polygon);

/// Splits a simple polygon (either winding) into counter-clockwise convex pieces of 3 to `maxPoints`
/// points. Repeated and collinear points are dropped first. A self-crossing outline gives its convex hull
/// (split likewise). Returns nothing when no area is left.
std::vector<std::vector<Vec2>> splitConvex(std::vector<Vec2> polygon, int maxPoints = 8);

/// Convex hull, counter-clockwise, without collinear points.
std::vector<Vec2> convexHull(std::vector<Vec2> points);

}  // namespace eng
