// Draw order: world before screen, then by order, ties in submission order.

#include <gtest/gtest.h>

#include "engine/render/draw_list.h"

namespace fftest {
namespace {

using eng::DrawList;
using eng::DrawSpace;

TEST(DrawListOrder, WorldFirstThenByOrderTiesKeepSubmission) {
  struct Entry {
    DrawSpace space;
    int order;
  };
  // Submitted in this order; labelled by index.
  const Entry entries[] = {
      {DrawSpace::Screen, 0},   // 0
      {DrawSpace::World, 5},    // 1
      {DrawSpace::World, -2},   // 2
      {DrawSpace::Screen, -9},  // 3
      {DrawSpace::World, 5},    // 4: ties with 1, stays after it
      {DrawSpace::World, 0},    // 5
      {DrawSpace::Screen, 0},   // 6: ties with 0
  };
  DrawList list;
  for (std::size_t i = 0; i < std::size(entries); ++i)
    list.circle(entries[i].space, {static_cast<float>(i), 0.0f}, 1.0f, {}, entries[i].order);

  std::vector<int> got;
  for (const auto* c : list.sorted()) got.push_back(static_cast<int>(c->points[0].x));
  EXPECT_EQ(got, (std::vector<int>{2, 5, 1, 4, 3, 0, 6}));
}

}  // namespace
}  // namespace fftest
