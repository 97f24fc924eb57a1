// The shipped offline arena keeps its layout when the window is resized, to a phone's shape either way
// up: the match canvas scales its weapon bar for the new size, the floating name tags stay over their
// fighters from the first frame after the resize, and the touch controls stay apart and reachable.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/scenes.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/render_state.h"
#include "engine/ui/pointer_router.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "hud/floating_placement.h"
#include "hud/ui_floating_health_bar.h"
#include "hud/ui_floating_name.h"
#include "support/case_name.h"

namespace fftest {
namespace {

struct Size {
  const char* label;
  int width, height;
};
FFTEST_PRINTS_AS_LABEL(Size)

class ArenaResize : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    backend = eng::HeadlessBackend::create(1280, 720);
    ASSERT_NE(backend, nullptr);
    ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
    eng::RunOptions options;
    options.drawFrames = false;
    runner = std::make_unique<eng::Runner>(world, *backend, options);
    for (int i = 0; i < 30; ++i) (void)runner->step();
  }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }

  eng::World world;
  std::unique_ptr<eng::HeadlessBackend> backend;
  std::unique_ptr<eng::Runner> runner;
};

TEST_P(ArenaResize, TheWeaponBarAndTheNameTagsFollowTheNewSize) {
  const Size size = GetParam();
  std::vector<eng::Vec2> told;
  world.ui().screenResized.addListener([&](eng::Vec2 s) { told.push_back(s); });
  ASSERT_TRUE(backend->resize(size.width, size.height));
  (void)runner->step();
  (void)runner->step();  // the labels follow the new size from the next frame on

  const eng::Vec2 screen{static_cast<float>(size.width), static_cast<float>(size.height)};
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.front(), screen);
  EXPECT_EQ(world.render().screenSize(), screen);

  // The canvas matches width and height halfway (the geometric mean of the two ratios), but keeps at
  // least the design's width across on a narrower screen.
  const float scale = std::min(std::sqrt(screen.x / 1920.0f * (screen.y / 1080.0f)), screen.x / 1920.0f);
  eng::Entity* bar = world.findByName("UI/WeaponBar");
  ASSERT_NE(bar, nullptr);
  eng::Bounds r = bar->get<eng::UiRect>()->screenRect();
  EXPECT_NEAR(r.center().x, screen.x * 0.5f, 0.5f) << "centred";
  EXPECT_NEAR(r.min.y, 20.0f * scale, 0.5f) << "at the top";
  EXPECT_NEAR(r.size().x, 1440.0f * scale, 0.5f);

  // In a picture each fighter's bar floats over it (moved at most the layout's limit to make room), its
  // tag on the bar.
  (void)world.render().collect();
  std::vector<ff::UIFloatingHealthBar*> bars = world.findAll<ff::UIFloatingHealthBar>();
  ASSERT_FALSE(bars.empty());
  for (ff::UIFloatingHealthBar* healthBar : bars) {
    eng::Entity* body = healthBar->myPlayer.get();
    if (!body) continue;
    SCOPED_TRACE(healthBar->entity().path());
    eng::Vec2 over = body->transform().position().xy() + eng::Vec2{0.0f, healthBar->height * healthBar->zoomScale};
    eng::Vec2 expected = world.render().mainView().worldToScreen(over);
    eng::Vec2 at = healthBar->entity().get<eng::UiRect>()->localToScreen({});
    EXPECT_LE(std::hypot(at.x - expected.x, at.y - expected.y), ff::LABEL_MAX_SHIFT * scale + 1.0f);
    const ff::UIFloatingName* tag = nullptr;
    for (ff::UIFloatingName* t : world.findAll<ff::UIFloatingName>())
      if (t->myPlayer.get() == body) tag = t;
    ASSERT_NE(tag, nullptr);
    if (!tag->hasName()) continue;  // a nameless tag shows nothing and takes no room
    const eng::Bounds barRect = healthBar->entity().get<eng::UiRect>()->screenRect();
    const eng::Bounds tagRect = tag->entity().get<eng::UiRect>()->screenRect();
    EXPECT_NEAR(tagRect.center().x, barRect.center().x, 0.5f);
    EXPECT_NEAR(barRect.min.y - tagRect.max.y, ff::LABEL_GAP * scale, 0.5f) << "the tag stands on the bar";
  }
}

// The touch controls, the weapon bar's toggles and Back each lie whole on the screen, apart from one
// another, and a finger at a control's centre reaches that control, whatever the screen's shape.
TEST_P(ArenaResize, EveryTouchControlIsOnTheScreenApartAndReachable) {
  const Size size = GetParam();
  ASSERT_TRUE(backend->resize(size.width, size.height));
  (void)runner->step();
  const eng::Vec2 screen{static_cast<float>(size.width), static_cast<float>(size.height)};
  std::vector<std::string> controls = {"UI/MoveStick", "UI/AttackStick", "UI/JumpButton", "UI/Back"};
  for (const char* weapon : {"TyreIron", "HandGun"}) controls.push_back(std::string("UI/WeaponBar/") + weapon);
  std::vector<eng::Bounds> rects;
  for (const std::string& path : controls) {
    SCOPED_TRACE(path);
    eng::Entity* e = world.findByName(path);
    ASSERT_NE(e, nullptr);
    const eng::Bounds r = e->get<eng::UiRect>()->screenRect();
    EXPECT_GE(r.min.x, -0.5f);
    EXPECT_GE(r.min.y, -0.5f);
    EXPECT_LE(r.max.x, screen.x + 0.5f);
    EXPECT_LE(r.max.y, screen.y + 0.5f);
    EXPECT_EQ(eng::pointerHandler(world.ui().hitTest(r.center()), eng::POINTER_ALL), e);
    for (std::size_t i = 0; i < rects.size(); ++i) {
      const eng::Bounds& o = rects[i];
      EXPECT_TRUE(r.max.x <= o.min.x || o.max.x <= r.min.x || r.max.y <= o.min.y || o.max.y <= r.min.y)
          << "covers " << controls[i];
    }
    rects.push_back(r);
  }
  // The view keeps a landscape screen's width of the world: upright, it grows taller instead.
  const eng::CameraView view = world.render().mainView();
  const float across = view.screenToWorld({screen.x, 0.0f}).x - view.screenToWorld({0.0f, 0.0f}).x;
  EXPECT_GE(across, 2.0f * 7.0f * 1.6f - 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ArenaResize,
                         ::testing::Values(Size{"1920x1080", 1920, 1080}, Size{"2400x1080", 2400, 1080},
                                           Size{"800x600", 800, 600}, Size{"844x390", 844, 390},
                                           Size{"1170x2532", 1170, 2532}, Size{"390x844", 390, 844}),
                         CaseName{});

}  // namespace
}  // namespace fftest
