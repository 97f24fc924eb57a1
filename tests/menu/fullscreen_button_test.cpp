// The menu's fullscreen control: in a window (SDL's dummy video) a press fills the screen on the frame
// of the press, before the finger lifts, and the next press goes back to a window; on a surface that
// cannot switch (headless) the control is not shown.

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/scenes.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/backend/window.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/ui_rect.h"

namespace fftest {
namespace {

using Kind = eng::InputEvent::Kind;

class MenuFullscreen : public ::testing::Test {
 protected:
  void SetUp() override { eng::log::setConsoleLevel(eng::log::Level::Error); }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }

  /// Runs the shipped menu on `backend` for a few frames.
  void openMenu(eng::Backend& backend) {
    world.scenes().setBuildList({"StartScene"});
    ASSERT_TRUE(world.scenes().loadSceneNow("StartScene"));
    eng::RunOptions options;
    options.drawFrames = false;
    options.fixedFrameTime = 1.0f / 60.0f;
    options.inputSink = [this](const eng::InputEvent& e) { world.input().feed(e); };
    runner = std::make_unique<eng::Runner>(world, backend, options);
    frames(3);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) (void)runner->step();
  }
  void touch(Kind kind, eng::Vec2 at) {
    eng::InputEvent e;
    e.kind = kind;
    e.pointerId = 1;
    e.position = at;
    world.input().feed(e);
  }

  eng::World world;
  std::unique_ptr<eng::Runner> runner;
};

TEST_F(MenuFullscreen, APressFillsTheScreenOnItsOwnFrameAndTheNextGoesBack) {
  std::unique_ptr<eng::SdlBackend> window = eng::SdlBackend::create();
  ASSERT_NE(window, nullptr);
  openMenu(*window);
  eng::Entity* control = world.findByName("Canvas/Fullscreen");
  ASSERT_NE(control, nullptr) << "a window shows the control";
  for (const bool filled : {true, false}) {
    SCOPED_TRACE(filled ? "to fullscreen" : "back to a window");
    const eng::Vec2 at = control->get<eng::UiRect>()->screenRect().center();
    touch(Kind::PointerDown, at);
    frames(1);
    EXPECT_EQ(window->fullscreen(), filled) << "switched by the press, the finger still down";
    EXPECT_EQ(eng::Window::of(world).fullscreen(), filled);
    touch(Kind::PointerUp, at);
    frames(2);
    EXPECT_EQ(window->fullscreen(), filled) << "the release does not switch again";
  }
}

TEST_F(MenuFullscreen, ASurfaceThatCannotSwitchHidesTheControl) {
  std::unique_ptr<eng::HeadlessBackend> surface = eng::HeadlessBackend::create(1280, 720);
  ASSERT_NE(surface, nullptr);
  openMenu(*surface);
  EXPECT_FALSE(eng::Window::of(world).fullscreenAvailable());
  EXPECT_EQ(world.findByName("Canvas/Fullscreen"), nullptr) << "hidden";
  EXPECT_FALSE(eng::Window::of(world).setFullscreen(true));
}

}  // namespace
}  // namespace fftest
