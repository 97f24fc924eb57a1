// The counting number label: it runs the shown number up one unit a step, at most one step a frame,
// never counts down, and sounds once per enabling at the first step that leaves the count below its end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "platform/number_effect.h"

namespace fftest {
namespace {

class PlatformNumberEffect : public ::testing::Test {
 protected:
  PlatformNumberEffect() {
    eng::Entity& e = world.create("Coins");
    text = &e.add<eng::Text>();
    auto& source = e.add<eng::AudioSource>();
    source.clip = world.audio().loadAudio("Music/BodyHits/Hit1");
    counter = &e.add<ff::NumberEffect>();
  }

  /// Runs frames of 1/60 s until the label stops changing; returns every value it showed, in order.
  std::vector<std::string> run(std::int32_t from, std::int32_t to, const std::string& suffix = {}) {
    counter->mark = from;
    counter->num = to;
    counter->nextString = suffix;
    counter->time = 0.0f;
    std::vector<std::string> shown;
    for (int frame = 0; frame < 1000; ++frame) {
      world.frame(1.0f / 60.0f);
      if (shown.empty() || shown.back() != text->text) {
        shown.push_back(text->text);
        if (text->text == std::to_string(from + 1) + suffix) soundsAtFirstStep = world.audio().playCount();
      }
      if (counter->mark >= to && frame > 2) break;
    }
    return shown;
  }

  eng::World world;
  eng::Text* text = nullptr;
  ff::NumberEffect* counter = nullptr;
  std::uint64_t soundsAtFirstStep = 0;
};

TEST_F(PlatformNumberEffect, CountsEveryValueUpAndSoundsOnceAtTheFirstStep) {
  std::vector<std::string> shown = run(100, 160);
  ASSERT_EQ(shown.size(), 61u);
  for (int i = 0; i <= 60; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)], std::to_string(100 + i));
  EXPECT_EQ(world.audio().playCount(), 1u);
  EXPECT_EQ(soundsAtFirstStep, 1u) << "the sound comes with 101";
}

TEST_F(PlatformNumberEffect, EndsWithoutASoundWhenNoStepLeavesTheCountBelowItsEnd) {
  const struct {
    const char* name;
    std::int32_t from, to;
    std::vector<std::string> shown;
  } cases[] = {
      {"nothing to count", 10, 10, {"10 coins"}},
      {"one step to the end", 29, 30, {"29 coins", "30 coins"}},
      {"never counts down", 50, 20, {"50 coins"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world.audio().clearPlayed();
    // Enabling again starts a new count with the sound not yet played.
    counter->setEnabled(false);
    counter->setEnabled(true);
    EXPECT_EQ(run(c.from, c.to, " coins"), c.shown);
    EXPECT_EQ(world.audio().playCount(), 0u);
  }
}

TEST_F(PlatformNumberEffect, StepsAtMostOncePerFrameAndOncePerStepOfItsFastTimer) {
  counter->mark = 0;
  counter->num = 1000;
  // Long frames: one step each.
  for (int i = 0; i < 5; ++i) world.frame(0.2f);
  EXPECT_EQ(counter->mark, 5);
  // Frames of a 60th of a second: the timer runs at three times game time, so a step every second frame.
  for (int i = 0; i < 10; ++i) world.frame(1.0f / 60.0f);
  EXPECT_EQ(counter->mark, 10);
}

}  // namespace
}  // namespace fftest
