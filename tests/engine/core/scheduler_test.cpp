// Routines and delayed calls, also under a time scale.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "support/recorder.h"

namespace fftest {
namespace {

using eng::Routine;

// The members are public because a routine below reaches them through a Scheduling reference,
// which C++ would refuse to a derived test if they were protected.
class Scheduling : public ::testing::Test {
 public:
  // Registered before the owner below is made, so it knows its type's operations.
  Markers markers;  // outlives the world, whose teardown still reports
  eng::World world;
  // Members are built in the order they are declared: the world has to exist before this entity,
  // and the entity before the recorder below.
  eng::Entity& entity = world.create("owner");
  // The recorder's out stays unset here, so its own lifecycle adds nothing to markers. Tests that
  // need its "o:ping" marks set out themselves.
  Recorder& owner = [this]() -> Recorder& {
    auto& r = entity.add<Recorder>();
    r.label = "o";
    return r;
  }();

  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world.frame(dt);
  }
  /// Marks what the routines do, not the owner's own lifecycle.
  Routine steps(std::string name, float wait) {
    // The name is taken by value so that the coroutine frame owns it. A reference to a caller's
    // temporary would be dead by the time the waits below are over.
    markers.push_back(name + "0");
    co_await eng::seconds(wait);
    markers.push_back(name + "1");
    co_await eng::nextFrame();
    markers.push_back(name + "2");
  }
};

TEST_F(Scheduling, FirstStepRunsAtOnceThenResumesInOrder) {
  owner.startRoutine(steps("a", 0.1f));
  // Started second but with the shorter wait, so b must resume before a: the time due decides, not
  // the order of starting.
  owner.startRoutine(steps("b", 0.05f));
  EXPECT_EQ(markers, (Markers{"a0", "b0"}));
  frames(3, 0.02f);  // 0.06 s: b's wait is over
  EXPECT_EQ(markers, (Markers{"a0", "b0", "b1"}));
  frames(1, 0.02f);
  EXPECT_EQ(markers, (Markers{"a0", "b0", "b1", "b2"}));
  frames(2, 0.02f);  // 0.12 s
  EXPECT_EQ(markers, (Markers{"a0", "b0", "b1", "b2", "a1"}));
  frames(1, 0.02f);
  EXPECT_EQ(markers.back(), "a2");
  // A routine that has run to its end is no longer counted.
  EXPECT_EQ(world.scheduler().routineCount(), 0u);
}

TEST_F(Scheduling, SecondsAreGameTimeUnderTheTimeScale) {
  world.clock().setTimeScale(0.25f);
  // Not 1.0: the 40th frame ends at 1 s give or take a rounding, and this is not about rounding.
  owner.startRoutine(steps("a", 1.01f));
  frames(39, 0.1f);  // 3.9 real s = 0.975 game s
  EXPECT_EQ(markers, (Markers{"a0"}));
  frames(2, 0.1f);  // 1.025 game s
  EXPECT_EQ(markers, (Markers{"a0", "a1"}));
  world.clock().setTimeScale(0.0f);
  frames(10, 0.1f);  // nextFrame still resumes when time stands still
  EXPECT_EQ(markers, (Markers{"a0", "a1", "a2"}));
}

TEST_F(Scheduling, ZeroWaitNeverResumesInTheFrameThatStartedIt) {
  owner.startRoutine(steps("a", 0.0f));
  EXPECT_EQ(markers, (Markers{"a0"}));
  frames(1, 0.02f);
  EXPECT_EQ(markers, (Markers{"a0", "a1"}));
}

TEST_F(Scheduling, UntilWaitsForAnAsyncOperation) {
  auto state = std::make_shared<eng::AsyncState>();
  eng::AsyncOp op(state);
  // The markers and the operation come in as parameters and so are kept in the coroutine frame;
  // captures would go with the temporary lambda.
  owner.startRoutine([](Markers& m, eng::AsyncOp o) -> Routine {
    co_await eng::until(o);
    m.push_back("done");
  }(markers, op));
  frames(5, 0.02f);
  EXPECT_TRUE(markers.empty());
  // The operation shares this state, so setting the flag is all it takes to finish it. The routine
  // notices in the next frame.
  state->done = true;
  frames(1, 0.02f);
  EXPECT_EQ(markers, (Markers{"done"}));
}

TEST_F(Scheduling, RoutinesEndWithTheirOwnerOrItsDeactivation) {
  // Its destructor is the only sign that a coroutine frame was freed, as the loop around it never
  // ends by itself.
  struct Probe {
    int* alive;
    ~Probe() { --*alive; }
  };
  int alive = 0;
  auto forever = [](int* count) -> Routine {
    // Counted before the first wait, so alive is already 1 when startRoutine returns.
    ++*count;
    Probe p{count};
    for (;;) co_await eng::nextFrame();
  };
  owner.startRoutine(forever(&alive));
  EXPECT_EQ(alive, 1);
  entity.setActive(false);
  EXPECT_EQ(alive, 0);  // the coroutine frame and its locals are gone

  entity.setActive(true);
  owner.startRoutine(forever(&alive));
  frames(1, 0.02f);
  // The destroy waits for the end of the frame, so a frame has to run before the count can be
  // checked.
  world.destroy(entity);
  frames(1, 0.02f);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(world.scheduler().routineCount(), 0u);
}

TEST_F(Scheduling, StopRoutineById) {
  std::uint64_t id = owner.startRoutine(steps("a", 0.01f));
  // The wait of 0.01 s would be over in the first frame below, so a missing "a1" is due to the
  // stop alone.
  owner.stopRoutine(id);
  frames(5, 0.02f);
  EXPECT_EQ(markers, (Markers{"a0"}));
}

TEST_F(Scheduling, RoutineStartedFromARoutineRunsItsFirstStepAtOnce) {
  owner.startRoutine([](Scheduling& t) -> Routine {
    co_await eng::nextFrame();
    t.markers.push_back("outer");
    t.owner.startRoutine(t.steps("inner", 0.0f));
    t.markers.push_back("outer-after");
  }(*this));
  frames(1, 0.02f);
  // "inner0" stands between the two outer marks because startRoutine runs the new routine up to
  // its first wait before it returns. Its zero wait still lasts until the next frame.
  EXPECT_EQ(markers, (Markers{"outer", "inner0", "outer-after"}));
  frames(1, 0.02f);
  EXPECT_EQ(markers.back(), "inner1");
}

TEST_F(Scheduling, DelayedCallsByOperationName) {
  owner.out = &markers;
  world.frame(0.0f);
  markers.clear();
  owner.label = "o";
  owner.callLater("Ping", 0.1f);
  EXPECT_TRUE(owner.isCallPending("Ping"));
  frames(4, 0.02f);
  // Counted instead of compared as a whole list, since out is set here and the recorder's updates
  // are marked too.
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "o:ping"), 0);
  frames(2, 0.02f);  // 0.12 s
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "o:ping"), 1);
  EXPECT_FALSE(owner.isCallPending("Ping"));
}

TEST_F(Scheduling, RepeatingCallsFollowGameTimeAndCancel) {
  owner.out = &markers;
  world.clock().setTimeScale(0.5f);
  owner.callRepeating("Ping", 0.0f, 0.1f);
  frames(41, 0.02f);  // 0.82 real s = 0.41 game s: calls at 0, 0.1, 0.2, 0.3, 0.4
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "o:ping"), 5);
  // The 40 frames that follow cover another 0.4 game seconds, in which four more calls would have
  // come.
  owner.cancelCall("Ping");
  frames(40, 0.02f);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "o:ping"), 5);
}

TEST_F(Scheduling, DelayedCallsDieWithTheirOwner) {
  owner.out = &markers;
  owner.callLater("Ping", 0.05f);
  // Only the component is destroyed, at the end of the first frame (0.02 s), well before its call
  // is due at 0.05 s. The call is dropped with it and does not stay pending.
  world.destroy(owner);
  frames(5, 0.02f);
  EXPECT_EQ(std::count(markers.begin(), markers.end(), "o:ping"), 0);
  EXPECT_EQ(world.scheduler().pendingCallCount(), 0u);
}

TEST_F(Scheduling, UnknownOperationIsLoggedNotCalled) {
  // Opened before the call is asked for, so the message is caught whether it is logged then or
  // when the call comes due.
  eng::log::Capture capture;
  owner.callLater("NoSuchThing", 0.0f);
  frames(1, 0.02f);
  EXPECT_TRUE(capture.contains("has no operation \"NoSuchThing\"")) << capture.text();
}

}  // namespace
}  // namespace fftest
