// Game time does not stall: a week into a run, frames still advance the clock by their time, and
// delayed calls, routines and the run's end still come when due.

#include <gtest/gtest.h>

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/core/world.h"
#include "support/recorder.h"

namespace fftest {
namespace {

constexpr float FRAME = 1.0f / 60.0f;
/// A week of game time: a float sum of 1/60 s frames stopped moving after 2^19 s (six days).
constexpr double WEEK = 7.0 * 24.0 * 3600.0;

/// Brings the world's clock to `seconds` (a whole number of hours and twenty minutes) in long frames of
/// one long fixed step each, leaving nothing owed to the fixed steps that follow.
void fastForward(eng::World& world, double seconds) {
  constexpr float LEAP = 4800.0f;
  eng::Clock& clock = world.clock();
  float oldStep = clock.fixedDeltaTime(), oldMax = clock.maximumDeltaTime();
  clock.setFixedDeltaTime(LEAP);
  clock.setMaximumDeltaTime(LEAP);
  for (double t = 0.0; t < seconds; t += LEAP) world.frame(LEAP);
  clock.setFixedDeltaTime(oldStep);
  clock.setMaximumDeltaTime(oldMax);
}

TEST(GameClock, AWeekIntoARunFramesStillAdvanceItByTheirTime) {
  eng::World world;
  fastForward(world, WEEK);
  double start = world.clock().preciseTime();
  float startFloat = world.clock().time();
  std::uint64_t steps = world.fixedStepCount();
  for (int i = 0; i < 60; ++i) world.frame(FRAME);
  EXPECT_NEAR(world.clock().preciseTime() - start, 1.0, 1e-5);
  EXPECT_NEAR(world.clock().time() - startFloat, 1.0f, 0.07f) << "the float reading follows in its own steps";
  EXPECT_EQ(world.fixedStepCount() - steps, 50u);
}

TEST(GameClock, DelayedCallsAndRoutinesAreDueOnTimeAWeekIn) {
  Markers markers;  // outlives the world, whose teardown still marks
  eng::World world;
  auto& r = world.create("R").add<Recorder>();
  world.frame(FRAME);
  fastForward(world, WEEK);
  r.out = &markers;
  r.callLater("Ping", 0.5f);
  double asked = world.clock().preciseTime();
  double pinged = -1.0;
  for (int i = 0; i < 60 && pinged < 0.0; ++i) {
    markers.clear();
    world.frame(FRAME);
    if (std::find(markers.begin(), markers.end(), "r:ping") != markers.end()) pinged = world.clock().preciseTime();
  }
  ASSERT_GE(pinged, 0.0) << "the call never came";
  EXPECT_NEAR(pinged - asked, 0.5, FRAME + 1e-4);
}

TEST(GameClock, ARunPastSixDaysEndsAtItsSeconds) {
  eng::World world;
  fastForward(world, WEEK);
  auto backend = eng::HeadlessBackend::create(16, 16);
  ASSERT_NE(backend, nullptr);
  eng::RunOptions options;
  options.gameSeconds = WEEK + 1.0;
  options.maxFrames = 600;  // a stalled clock would run into this instead
  eng::RunResult result = eng::Runner(world, *backend, options).run();
  EXPECT_EQ(result.reason, eng::StopReason::GameSeconds);
  EXPECT_EQ(result.frames, 60u);
  EXPECT_NEAR(result.gameSeconds, WEEK + 1.0, 1e-3);
}

TEST(GameClock, FrameTimesThatAreNotNumbersCountAsNothing) {
  eng::World world;
  for (float dt : {NAN, -INFINITY, INFINITY, -1.0f}) world.frame(dt);
  EXPECT_EQ(world.clock().preciseTime(), 0.0);
  EXPECT_EQ(world.fixedStepCount(), 0u);
  world.clock().setFixedDeltaTime(1e-30f);
  EXPECT_EQ(world.clock().fixedDeltaTime(), 0.02f) << "a fixed step too short to finish a frame is refused";
}

}  // namespace
}  // namespace fftest
