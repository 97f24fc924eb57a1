// A sender's clock as its states place it here: what is refused where it enters, and the offset that
// follows the link's delay over time rather than over arrivals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/stream_clock.h"

namespace fftest {
namespace {

TEST(StreamClock, RefusesSendTimesThatRunBackwardsOrAheadOfTheTimeThatPassedHere) {
  struct Case {
    const char* name;
    double sent;  // after a first state sent at 10 s that arrived at 100 s
    double arrived;
    bool accepted;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"the next state", 10.05, 100.05, true},
      {"another view's state of the same send", 10.0, 100.0, true},
      {"a state held back and delivered with the next", 10.05, 100.0, true},
      {"ahead by the time passed and the lead allowed", 10.0 + 1.0 + ff::StreamClock::MAX_LEAD, 101.0, true},
      {"ahead by more", 10.0 + 1.0 + ff::StreamClock::MAX_LEAD + 0.01, 101.0, false},
      {"a day ahead", 10.0 + 86'400.0, 100.05, false},
      {"earlier than the last", 9.99, 100.05, false},
      {"not a number", nan, 100.05, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::StreamClock clock;
    ASSERT_TRUE(clock.accept(10.0, 100.0));
    EXPECT_EQ(clock.accept(c.sent, c.arrived), c.accepted);
    if (!c.accepted) {
      EXPECT_DOUBLE_EQ(clock.offset(), 90.0) << "a refused state changes nothing";
      EXPECT_TRUE(clock.accept(10.05, 100.05)) << "the sender's next honest state still counts";
    }
  }
}

TEST(StreamClock, TheOffsetFollowsANewDelayOverSecondsWhateverTheRateOfStates) {
  for (double rate : {10.0, 20.0, 100.0}) {
    SCOPED_TRACE("states a second: " + std::to_string(rate));
    ff::StreamClock clock;
    double sent = 0.0;
    ASSERT_TRUE(clock.accept(sent, sent + 0.1));
    EXPECT_DOUBLE_EQ(clock.offset(), 0.1);
    // The delay grows to 0.3 s and stays there for one smoothing time (the first state after the change
    // comes 0.2 s later than the one before it would have).
    for (int i = 0; i < static_cast<int>(rate * ff::StreamClock::SMOOTHING); ++i) {
      sent += 1.0 / rate;
      ASSERT_TRUE(clock.accept(sent, sent + 0.3));
    }
    EXPECT_NEAR(clock.offset(), 0.3 - 0.2 * std::exp(-(ff::StreamClock::SMOOTHING + 0.2) / ff::StreamClock::SMOOTHING),
                1e-6);
    // A burst of states that arrive at once moves it no further than one would.
    const double before = clock.offset();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(clock.accept(sent + 0.001 * i, sent + 0.3));
    EXPECT_NEAR(clock.offset(), before, 1e-9);
  }
}

}  // namespace
}  // namespace fftest
