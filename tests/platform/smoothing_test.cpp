// The critically damped smoothing step.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/smoothing.h"

namespace fftest {
namespace {

TEST(Smoothing, ApproachesWithoutOvershootAndStopsAtTheTarget) {
  float v = 0.0f, value = 10.0f;
  float previous = value;
  for (int i = 0; i < 200; ++i) {
    value = ff::smoothToward(value, 0.0f, v, 0.3f, INFINITY, 0.02f);
    ASSERT_LE(value, previous);
    ASSERT_GE(value, 0.0f);
    previous = value;
  }
  EXPECT_NEAR(value, 0.0f, 1e-3f);
}

TEST(Smoothing, OneStepMatchesTheClosedForm) {
  // smooth time = step time = 0.02: omega = 100, x = 2, k = 1 / (1 + 2 + 1.92 + 1.88) = 1 / 6.8.
  float v = 0.0f;
  float r = ff::smoothToward(-5.0f, 0.0f, v, 0.02f, INFINITY, 0.02f);
  float k = 1.0f / 6.8f;
  float temp = (0.0f + 100.0f * -5.0f) * 0.02f;  // -10
  EXPECT_NEAR(r, 0.0f + (-5.0f + temp) * k, 1e-4f);
  EXPECT_NEAR(v, (0.0f - 100.0f * temp) * k, 1e-3f);
}

TEST(Smoothing, OvershootSnapsToTargetAndZeroesVelocity) {
  float v = -1000.0f;  // heading far past the target
  float r = ff::smoothToward(1.0f, 0.0f, v, 0.1f, INFINITY, 0.02f);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(v, 0.0f);
}

TEST(Smoothing, SpeedLimitCapsTheGap) {
  float v = 0.0f;
  // limit 1 unit/s × smooth time 1 s: the far target is treated as 1 unit away.
  float r = ff::smoothToward(0.0f, 100.0f, v, 1.0f, 1.0f, 0.02f);
  EXPECT_GT(r, 0.0f);
  EXPECT_LT(r, 0.001f);
}

}  // namespace
}  // namespace fftest
