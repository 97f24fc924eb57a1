/*
 * Builds point lists for boxes, capsules and circles around a given centre. Curved shapes are
 * approximated by straight segments, with a minimum count enforced. No outline repeats its first
 * point at the end, so the user of the points closes the shape.
 */
#include "engine/render/shape_outline.h"

#include <algorithm>
#include <cmath>

namespace eng {

std::vector<Vec2> boxOutline(Vec2 size, Vec2 centre) {
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  return {centre + Vec2{-hx, hy}, centre + Vec2{hx, hy}, centre + Vec2{hx, -hy}, centre + Vec2{-hx, -hy}};
}

std::vector<Vec2> capsuleOutline(Vec2 size, Vec2 centre, int segments) {
  segments = std::max(segments, 2);
  bool vertical = size.y >= size.x;
  float radius = (vertical ? size.x : size.y) * 0.5f;
  // For size (1, 3) the radius is 0.5 and half is 1, so the end centres lie 1 above and below the
  // middle. Equal sides give half 0, a circle.
  float half = std::max((vertical ? size.y : size.x) * 0.5f - radius, 0.0f);
  // The two end centres along the long axis; each end sweeps half a turn around its centre.
  Vec2 axis = vertical ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
  // A vertical capsule sweeps 0 to 180 degrees over the top, then 180 to 360 below; a horizontal
  // one starts at -90 for its right end.
  float startFirst = vertical ? 0.0f : -90.0f;  // degrees of the first end's first point
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(2 * (segments + 1)));
  for (int end = 0; end < 2; ++end) {
    Vec2 c = centre + axis * (end == 0 ? half : -half);
    float start = startFirst + 180.0f * static_cast<float>(end);
    // Includes both ends of the half turn, hence segments + 1 points per end.
    for (int i = 0; i <= segments; ++i) {
      float a = (start + 180.0f * static_cast<float>(i) / static_cast<float>(segments)) * DEG_TO_RAD;
      out.push_back(c + Vec2{std::cos(a), std::sin(a)} * radius);
    }
  }
  return out;
}

std::vector<Vec2> circleOutline(float radius, Vec2 centre, int segments) {
  segments = std::max(segments, 3);
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    float a = 2.0f * PI * static_cast<float>(i) / static_cast<float>(segments);
    out.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
  }
  return out;
}

}  // namespace eng
