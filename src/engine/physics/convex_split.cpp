/*
 * Cuts an outline into counter-clockwise convex pieces of at most maxPoints points. The outline is
 * first welded and straightened, replaced by its hull if its edges cross, and turned
 * counter-clockwise, because the later tests take a left turn as convex. A convex outline is then
 * fanned; any other is clipped into triangles, which are merged while the result stays convex and
 * small enough. An outline with too few points or too little area gives no pieces, and one that
 * cannot be triangulated falls back to its hull.
 */
#include "engine/physics/convex_split.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Points closer than this are one point; turns smaller than this (relative) are straight.
constexpr float WELD = 1e-4f;
constexpr float STRAIGHT = 1e-6f;

// Positive for a left turn at b, negative for a right one: (0,0), (1,0), (1,1) gives 1.
float turn(Vec2 a, Vec2 b, Vec2 c) { return cross(b - a, c - b); }

// The cross product is measured against the product of the edge lengths, so the test depends on
// the angle rather than on the outline's size.
bool straight(Vec2 a, Vec2 b, Vec2 c) {
  float scale = (b - a).length() * (c - b).length();
  return std::fabs(turn(a, b, c)) <= STRAIGHT * std::max(scale, 1e-12f);
}

// Drops repeated points (the closing one included) and points on straight runs.
std::vector<Vec2> clean(std::vector<Vec2> poly) {
  std::vector<Vec2> out;
  for (Vec2 p : poly)
    if (out.empty() || (p - out.back()).lengthSquared() > WELD * WELD) out.push_back(p);
  while (out.size() > 1 && (out.front() - out.back()).lengthSquared() <= WELD * WELD) out.pop_back();
  bool changed = true;
  while (changed && out.size() >= 3) {
    changed = false;
    // After an erase the next point slides into slot i and the increment skips it, and the
    // neighbours' turns have changed, so passes repeat until one removes nothing.
    for (std::size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
      std::size_t n = out.size();
      if (straight(out[(i + n - 1) % n], out[i], out[(i + 1) % n])) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    }
  }
  return out;
}

bool convex(const std::vector<Vec2>& poly) {
  std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i)
    if (turn(poly[i], poly[(i + 1) % n], poly[(i + 2) % n]) <= 0.0f) return false;
  return true;
}

// Only a proper crossing counts: segments that merely touch, or lie on one line, produce a zero
// turn and return false.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  float d1 = turn(c, d, a), d2 = turn(c, d, b), d3 = turn(a, b, c), d4 = turn(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

bool selfCrossing(const std::vector<Vec2>& poly) {
  std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
      if (segmentsCross(poly[i], poly[(i + 1) % n], poly[j], poly[(j + 1) % n])) return true;
    }
  return false;
}

// Points on the border count as inside, so a vertex lying on a candidate ear's cut blocks that
// ear.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
  return turn(a, b, p) >= 0.0f && turn(b, c, p) >= 0.0f && turn(c, a, p) >= 0.0f;
}

// Ear clipping of a simple counter-clockwise polygon.
std::vector<std::vector<Vec2>> triangulate(std::vector<Vec2> poly) {
  std::vector<std::vector<Vec2>> out;
  while (poly.size() > 3) {
    std::size_t n = poly.size();
    bool clipped = false;
    for (std::size_t i = 0; i < n; ++i) {
      Vec2 a = poly[(i + n - 1) % n], b = poly[i], c = poly[(i + 1) % n];
      if (turn(a, b, c) <= 0.0f) continue;
      bool ear = true;
      for (std::size_t k = 0; k < n && ear; ++k) {
        if (k == i || k == (i + 1) % n || k == (i + n - 1) % n) continue;
        if (inTriangle(poly[k], a, b, c)) ear = false;
      }
      if (!ear) continue;
      out.push_back({a, b, c});
      poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    // With no ear left, the triangles found so far are dropped, and the empty result sends
    // splitConvex to the hull.
    if (!clipped) return {};
  }
  if (poly.size() == 3 && turn(poly[0], poly[1], poly[2]) > 0.0f) out.push_back(poly);
  return out;
}

// Joins two convex pieces along a shared edge when the result is convex and small enough.
bool tryMerge(std::vector<Vec2>& a, const std::vector<Vec2>& b, int maxPoints) {
  std::size_t na = a.size(), nb = b.size();
  for (std::size_t i = 0; i < na; ++i)
    for (std::size_t j = 0; j < nb; ++j) {
      // Edge a[i]->a[i+1] equals edge b[j+1]->b[j] (opposite directions in two CCW polygons).
      if (a[i] != b[(j + 1) % nb] || a[(i + 1) % na] != b[j]) continue;
      std::vector<Vec2> merged;
      // Splices b's points, except the two shared ones, between a[i] and a[i + 1]; two triangles
      // give four points before cleaning.
      for (std::size_t k = 0; k <= i; ++k) merged.push_back(a[k]);
      for (std::size_t k = 2; k < nb; ++k) merged.push_back(b[(j + k) % nb]);
      for (std::size_t k = i + 1; k < na; ++k) merged.push_back(a[k]);
      merged = clean(std::move(merged));
      if (static_cast<int>(merged.size()) > maxPoints || merged.size() < 3 || !convex(merged)) return false;
      a = std::move(merged);
      return true;
    }
  return false;
}

// A convex polygon as a fan of pieces of at most maxPoints points.
void fan(const std::vector<Vec2>& poly, int maxPoints, std::vector<std::vector<Vec2>>& out) {
  // Pieces share poly[0] and a diagonal: 10 points with a maximum of 8 step by 6, giving points 0
  // to 7, then 0, 7, 8, 9. maxPoints must exceed 2, or the step would be 0 and the loop endless.
  std::size_t n = poly.size(), step = static_cast<std::size_t>(maxPoints - 2);
  for (std::size_t i = 1; i + 1 < n; i += step) {
    std::vector<Vec2> piece{poly[0]};
    for (std::size_t k = i; k <= std::min(i + step, n - 1); ++k) piece.push_back(poly[k]);
    out.push_back(std::move(piece));
  }
}

}  // namespace

float signedArea2(const std::vector<Vec2>& polygon) {
  float sum = 0.0f;
  std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) sum += cross(polygon[i], polygon[(i + 1) % n]);
  return sum;
}

std::vector<Vec2> convexHull(std::vector<Vec2> points) {
  std::sort(points.begin(), points.end(), [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
  if (points.size() < 3) return points;
  std::vector<Vec2> hull(points.size() * 2);
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
    hull[k++] = points[i];
  }
  // The way back builds the upper chain; the bound stops it from popping the finished lower one.
  // It ends on the starting point again, which the resize drops.
  for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
    hull[k++] = points[i];
  }
  hull.resize(k - 1);
  return hull;
}

std::vector<std::vector<Vec2>> splitConvex(std::vector<Vec2> polygon, int maxPoints) {
  maxPoints = std::max(maxPoints, 3);
  std::vector<Vec2> poly = clean(std::move(polygon));
  if (poly.size() < 3) return {};
  if (selfCrossing(poly)) poly = clean(convexHull(poly));
  if (signedArea2(poly) < 0.0f) std::reverse(poly.begin(), poly.end());
  if (poly.size() < 3 || signedArea2(poly) <= WELD * WELD) return {};

  std::vector<std::vector<Vec2>> out;
  if (convex(poly)) {
    fan(poly, maxPoints, out);
    return out;
  }
  std::vector<std::vector<Vec2>> pieces = triangulate(poly);
  if (pieces.empty()) {
    fan(clean(convexHull(poly)), maxPoints, out);
    return out;
  }
  // Greedy merging keeps the fixture count low.
  for (bool merged = true; merged;) {
    // Each merge removes one piece, so restarting the search after it must come to an end.
    merged = false;
    for (std::size_t i = 0; i < pieces.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < pieces.size() && !merged; ++j)
        if (tryMerge(pieces[i], pieces[j], maxPoints)) {
          pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
  }
  return pieces;
}

}  // namespace eng
