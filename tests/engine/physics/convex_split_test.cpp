// Splitting outlines into convex pieces for Box2D.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/convex_split.h"

namespace fftest {
namespace {

using eng::Vec2;

// Walks the corners and requires a strict left turn at each one, wrapping past the end so the last
// two corners are tested as well. A straight run gives a cross product of 0 and fails, so leftover
// collinear points are caught, and so is clockwise order.
bool convex(const std::vector<Vec2>& p) {
  for (std::size_t i = 0; i < p.size(); ++i)
    if (eng::cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]) <= 0.0f) return false;
  return true;
}

std::vector<Vec2> regular(int n, float r) {
  std::vector<Vec2> out;
  for (int i = 0; i < n; ++i)
    out.push_back(eng::rotate({r, 0.0f}, 360.0f * static_cast<float>(i) / static_cast<float>(n)));
  return out;
}

TEST(PhysicsConvexSplit, PiecesAreSmallConvexCounterClockwiseAndCoverTheArea) {
  struct Case {
    const char* name;
    std::vector<Vec2> outline;
    // An upper bound. The twelve-gon exceeds the 8-corner limit, but one diagonal cuts it into two
    // pieces sharing 14 corners, such as 7 and 7.
    std::size_t maxPieces;
  };
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"clockwise square", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 1},
      {"square with repeats and a straight run", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},
      {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
      {"U", {{-2, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {-1, 1}, {-1, 2}, {-2, 2}}, 4},
      {"twelve-gon", regular(12, 1.0f), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pieces = eng::splitConvex(c.outline);
    ASSERT_FALSE(pieces.empty());
    EXPECT_LE(pieces.size(), c.maxPieces);
    float area = 0.0f;
    for (const auto& p : pieces) {
      EXPECT_GE(p.size(), 3u);
      EXPECT_LE(p.size(), 8u);
      EXPECT_TRUE(convex(p));
      area += eng::signedArea2(p);
    }
    // signedArea2 is twice the area, negative for clockwise outlines, hence the fabs; the L gives
    // 6.
    EXPECT_NEAR(area, std::fabs(eng::signedArea2(c.outline)), 1e-3f);
  }
}

TEST(PhysicsConvexSplit, DegenerateOutlinesGiveNothingAndCrossedOnesTheirHull) {
  EXPECT_TRUE(eng::splitConvex({{0, 0}, {1, 1}, {2, 2}}).empty());
  EXPECT_TRUE(eng::splitConvex({{0, 0}, {1, 0}}).empty());
  // The first and third edges cross at (0.5, 0.5), and the two lobes cancel to a signed area of 0.
  auto bowtie = eng::splitConvex({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  ASSERT_EQ(bowtie.size(), 1u);
  EXPECT_NEAR(eng::signedArea2(bowtie[0]), 2.0f, 1e-5f);  // the unit square around it
}

}  // namespace
}  // namespace fftest
