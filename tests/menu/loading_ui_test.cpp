// The loading screen: nothing before the two seconds are over (at exactly 2.0 s neither), the menu's
// load on the first frame after them or on a long first frame, a failed load asked again every frame,
// and the shipped screen's layout and motion.

#include "menu/loading_ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

constexpr const char* LOADING_SCENE =
    R"({"entities": [{"name": "UI", "components": [{"type": "Canvas"}, {"type": "UiRect"}, {"type": "LoadingUI"}]}]})";
constexpr const char* MENU_SCENE = R"({"entities": [{"name": "Menu"}]})";

class LoadingScreen : public ::testing::Test {
 protected:
  LoadingScreen() {
    dir.write("scenes/Loading.json", LOADING_SCENE);
    dir.write("scenes/StartScene.json", MENU_SCENE);
  }
  eng::World& start() {
    world = std::make_unique<eng::World>(eng::WorldConfig{dir.path(), "", 1, true});
    world->scenes().setBuildList({"Loading", "StartScene"});
    EXPECT_TRUE(world->scenes().loadSceneNow("Loading"));
    return *world;
  }
  std::string scene() const { return world->scenes().activeScene().name; }

  TempDir dir;
  std::unique_ptr<eng::World> world;
};

TEST_F(LoadingScreen, LoadsTheMenuOnTheFirstFrameStrictlyAfterTwoSeconds) {
  struct Case {
    const char* name;
    std::vector<float> frames;  // frame times, seconds
    std::size_t loadingFrames;  // how many of them end still on the loading screen
  };
  // Halves add up to exactly 2.0 in floats: the fourth frame ends at the limit, not past it.
  const Case cases[] = {
      {"exactly two seconds, then a short frame", {0.5f, 0.5f, 0.5f, 0.5f, 0.001f}, 4},
      {"a long first frame", {2.5f}, 0},
      {"a frame that crosses the limit", {1.0f, 0.75f, 0.5f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World& w = start();
    w.clock().setMaximumDeltaTime(5.0f);  // so that one frame can hold more than two seconds
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      w.frame(c.frames[i]);
      EXPECT_EQ(scene(), i < c.loadingFrames ? "Loading" : "StartScene") << "after frame " << i;
    }
  }
}

TEST_F(LoadingScreen, AsksForTheMenuAgainEveryFrameUntilTheSceneChanges) {
  dir.write("scenes/StartScene.json", "{ not json");
  eng::World& w = start();
  eng::log::Capture capture;
  for (int i = 0; i < 8; ++i) w.frame(0.3f);  // past the limit from the seventh frame on
  EXPECT_EQ(scene(), "Loading");
  auto* loading = w.findFirst<ff::LoadingUI>();
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->loadRequested());
  const std::string& log = capture.text();
  std::size_t refusals = 0;
  for (std::size_t at = log.find("scene \"StartScene\""); at != std::string::npos;
       at = log.find("scene \"StartScene\"", at + 1))
    ++refusals;
  EXPECT_EQ(refusals, 2u) << "one refused load for each frame past the limit:\n" << log;

  dir.write("scenes/StartScene.json", MENU_SCENE);
  w.frame(0.02f);
  EXPECT_EQ(scene(), "StartScene") << "the next frame's request loads the mended scene";
}

/// The shipped loading screen, from the game's own assets, at a screen size.
class ShippedLoadingScreen : public ::testing::Test {
 protected:
  void open(eng::Vec2 screen) {
    world = std::make_unique<eng::World>();
    world->ui().setScreenSize(screen);
    ASSERT_TRUE(world->scenes().loadSceneNow("Loading"));
    loading = world->findFirst<ff::LoadingUI>();
    ASSERT_NE(loading, nullptr);
  }
  std::unique_ptr<eng::World> world;
  ff::LoadingUI* loading = nullptr;
};

TEST_F(ShippedLoadingScreen, ItsBlockFollowsTheScreenHeight) {
  const eng::Vec2 screens[] = {{1920, 1080}, {2400, 1080}, {1280, 720}};
  for (eng::Vec2 screen : screens) {
    SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" + std::to_string(static_cast<int>(screen.y)));
    open(screen);
    eng::Entity* block = loading->UI1.get();
    ASSERT_NE(block, nullptr);
    EXPECT_FLOAT_EQ(block->transform().localScale().x, screen.y / 1080.0f);
    // The block sits in the middle and keeps the design's proportions: it is never cut at the sides.
    eng::Bounds rect = block->get<eng::UiRect>()->screenRect();
    EXPECT_NEAR(rect.min.y, 0.0f, 0.5f);
    EXPECT_NEAR(rect.max.y, screen.y, 0.5f);
    EXPECT_NEAR((rect.min.x + rect.max.x) / 2, screen.x / 2, 0.5f);
  }
}

TEST_F(ShippedLoadingScreen, TheBarFillsAndTheSpinnerTurnsWhileItWaits) {
  open({1920, 1080});
  ASSERT_NE(loading->progressBar.get(), nullptr);
  ASSERT_NE(loading->spinner.get(), nullptr);
  auto brightest = [this] {
    const auto& dots = loading->spinner->transform().children();
    std::size_t best = 0;
    for (std::size_t i = 0; i < dots.size(); ++i)
      if (dots[i]->entity().get<eng::Image>()->tint.a > dots[best]->entity().get<eng::Image>()->tint.a) best = i;
    return best;
  };
  std::vector<std::size_t> lit;
  std::vector<float> fills;
  for (int i = 0; i < 6; ++i) {
    for (int f = 0; f < 10; ++f) world->frame(1.0f / 60.0f);
    lit.push_back(brightest());
    fills.push_back(loading->progressBar->fillAmount);
  }
  for (std::size_t i = 1; i < lit.size(); ++i) {
    EXPECT_NE(lit[i], lit[i - 1]) << "the lit dot moves on within a sixth of a second";
    EXPECT_GT(fills[i], fills[i - 1]) << "the bar grows";
  }
  EXPECT_NEAR(fills.back(), 0.5f, 0.01f) << "one second of two";
  EXPECT_EQ(loading->status->text.rfind("Loading", 0), 0u);
}

}  // namespace
}  // namespace fftest
