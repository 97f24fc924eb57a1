// The frame loop: its stop conditions, the input hand-off and drawing the world into the backend.

#include <gtest/gtest.h>

#include <atomic>

#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/image_file.h"
#include "engine/backend/runner.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "engine/render/render_state.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::InputEvent;
using eng::Runner;
using eng::RunOptions;
using eng::StopReason;

/// A headless backend whose input is scripted: events[i] arrive at the i-th poll.
class ScriptedBackend : public eng::Backend {
 public:
  // Wraps a real 64 x 36 headless surface, so drawing and screenshots work while the counters
  // record what the runner asked for.
  ScriptedBackend() : inner_(eng::HeadlessBackend::create(64, 36)) {}
  std::vector<std::vector<InputEvent>> script;
  int polls = 0;
  int draws = 0;
  int presents = 0;

  // Polls past the end of the script leave the output untouched and are still counted, so a short
  // script is followed by silence and not by an error.
  void pollEvents(std::vector<InputEvent>& out) override {
    if (polls < static_cast<int>(script.size())) out = script[static_cast<std::size_t>(polls)];
    ++polls;
  }
  eng::Vec2 screenSize() const override { return inner_->screenSize(); }
  void draw(const eng::DrawList& l, const eng::CameraView& v, eng::TextureTable& t) override {
    ++draws;
    inner_->draw(l, v, t);
  }
  eng::Result saveScreenshot(const std::string& f) override { return inner_->saveScreenshot(f); }
  // Only counts; the wrapped surface is not presented.
  void present() override { ++presents; }
  bool isHeadless() const override { return true; }

 private:
  std::unique_ptr<eng::HeadlessBackend> inner_;
};

// Fields other than the kind and key keep their defaults.
InputEvent event(InputEvent::Kind kind, int key = 0) {
  InputEvent e;
  e.kind = kind;
  e.key = key;
  return e;
}

// Each test gets its own world and backend. A runner works on them in place, so their counters and
// clock can be read after a temporary runner is gone.
class RunnerLoop : public ::testing::Test {
 protected:
  void SetUp() override {}
  eng::World world;
  ScriptedBackend backend;
};

TEST_F(RunnerLoop, StopsAfterTheGivenGameSecondsAtAFixedHeadlessFrameTime) {
  RunOptions options;
  options.gameSeconds = 0.5f;
  eng::RunResult r = Runner(world, backend, options).run();
  EXPECT_EQ(r.reason, StopReason::GameSeconds);
  // No frame time is set here, so the count shows the headless default: 0.5 s at 1/60 s is 30
  // frames.
  EXPECT_EQ(r.frames, 30u);  // 1/60 s frames
  EXPECT_NEAR(r.gameSeconds, 0.5f, 1e-3f);
  EXPECT_EQ(backend.presents, 30);
}

// Paced to the wall clock, a run never gets ahead of it (a busy machine can only make it later).
TEST_F(RunnerLoop, APacedRunTakesAtLeastItsGameTimeOnTheWallClock) {
  RunOptions options;
  options.gameSeconds = 0.3f;
  options.fixedFrameTime = 1.0f / 60.0f;
  options.paceToWallClock = true;
  eng::RunResult r = Runner(world, backend, options).run();
  EXPECT_EQ(r.frames, 18u);
  // Eighteen frames of 1/60 s make 0.3 s. The bound allows 0.02 s less, a little over one frame.
  EXPECT_GE(r.realSeconds, 0.28f);
}

TEST_F(RunnerLoop, HandsEveryEventToTheSinkAndStopsOnQuit) {
  // Each inner list is one poll, and the empty one is a frame without input. The key release and
  // the quit arrive together in the third poll.
  backend.script = {{event(InputEvent::Kind::KeyDown, 'a')},
                    {},
                    {event(InputEvent::Kind::KeyUp, 'a'), event(InputEvent::Kind::Quit)}};
  std::vector<InputEvent::Kind> seen;
  RunOptions options;
  options.inputSink = [&](const InputEvent& e) { seen.push_back(e.kind); };
  eng::RunResult r = Runner(world, backend, options).run();
  EXPECT_EQ(r.reason, StopReason::Quit);
  // Events are polled before the frame runs, so the first two polls each lead to a frame and the
  // third ends the run. Both of its events still reach the sink.
  EXPECT_EQ(r.frames, 2u) << "the frame of the quit does not run";
  EXPECT_EQ(seen, (std::vector<InputEvent::Kind>{InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp,
                                                 InputEvent::Kind::Quit}));
}

TEST_F(RunnerLoop, AScriptedQuitEndsTheRunAfterTheFrameItIsDueIn) {
  InputEvent quit = event(InputEvent::Kind::Quit);
  // This quit comes from the world's input script and not from the backend, and that changes the
  // outcome: its frame is run and counted, where a quit polled from the backend stops the loop
  // before the frame.
  world.input().playScript(eng::ScriptedInput({{0.25f, quit}}));
  RunOptions options;
  // Far beyond the expected end, so a quit that is not honoured shows up as a wrong reason and
  // frame count and not as an endless run.
  options.gameSeconds = 5.0f;
  eng::RunResult r = Runner(world, backend, options).run();
  EXPECT_EQ(r.reason, StopReason::Quit);
  // At 1/60 s a frame, 0.25 s is reached by frame 15.
  EXPECT_EQ(r.frames, 15u) << "the frame that reaches 0.25 s runs, none after it";
}

/// Asks the game to end in its update of frame `at`.
class QuitAt : public eng::Component {
 public:
  std::uint64_t at = 0;
  void update() override {
    // The clock has already counted the current frame when components update, so a value of 3
    // matches during the third frame.
    if (world().clock().frameCount() == at) world().input().requestQuit();
  }
};

TEST_F(RunnerLoop, AQuitTheGameAsksForEndsTheRunAfterThatFrame) {
  world.create("Quit").add<QuitAt>().at = 3;
  RunOptions options;
  options.gameSeconds = 5.0f;
  eng::RunResult r = Runner(world, backend, options).run();
  EXPECT_EQ(r.reason, StopReason::Quit);
  EXPECT_EQ(r.frames, 3u);
  EXPECT_EQ(backend.presents, 3) << "the last frame is still shown";
}

TEST_F(RunnerLoop, FramesNobodyLooksAtAreRunButNotDrawn) {
  RunOptions options;
  options.maxFrames = 5;
  options.drawFrames = false;
  int afterDraws = 0;
  // Returns true on each call, so it could never stop the run; it is there only to count. The
  // count must stay 0, because the callback belongs to drawn frames.
  options.afterDraw = [&](eng::World&, eng::Backend&) { return ++afterDraws > 0; };
  // Named and not temporary, because drawFrame is called on it after the run.
  Runner runner(world, backend, options);
  eng::RunResult r = runner.run();
  EXPECT_EQ(r.frames, 5u);
  EXPECT_EQ(world.clock().frameCount(), 5u);
  EXPECT_EQ(backend.draws, 0);
  EXPECT_EQ(backend.presents, 0);
  EXPECT_EQ(afterDraws, 0);
  runner.drawFrame();
  EXPECT_EQ(backend.draws, 1);
  EXPECT_EQ(backend.presents, 0) << "a picture for a screenshot is not presented";
}

// The blocks share one world whose clock keeps counting, while each result counts only its own
// run's frames.
TEST_F(RunnerLoop, OtherStopConditions) {
  {
    RunOptions options;
    options.maxFrames = 4;
    options.fixedFrameTime = 0.25f;
    eng::RunResult r = Runner(world, backend, options).run();
    EXPECT_EQ(r.reason, StopReason::Frames);
    EXPECT_EQ(r.frames, 4u);
  }
  {
    std::atomic<bool> stop{false};
    RunOptions options;
    options.stopFlag = &stop;
    options.afterDraw = [&](eng::World&, eng::Backend&) {
      // The clock starts this block at 4 from the run above, so the flag is raised after three
      // more frames. The callback still returns true, which leaves the flag as the only reason to
      // stop.
      stop = world.clock().frameCount() >= 7;
      return true;
    };
    EXPECT_EQ(Runner(world, backend, options).run().reason, StopReason::StopFlag);
  }
  {
    RunOptions options;
    int calls = 0;
    // Returns false on its third call, and that frame still counts, giving 3.
    options.afterDraw = [&](eng::World&, eng::Backend&) { return ++calls < 3; };
    eng::RunResult r = Runner(world, backend, options).run();
    EXPECT_EQ(r.reason, StopReason::Callback);
    EXPECT_EQ(r.frames, 3u);
  }
}

/// A black-backed camera at x = `cameraX` showing 10 pixels per unit, and a yellow 2 x 2 box at `boxX`.
eng::Entity& cameraOverBox(eng::World& world, float cameraX, float boxX) {
  eng::Entity& camEntity = world.create("camera");
  auto& cam = camEntity.add<eng::Camera>();
  cam.orthographicSize = 5;
  cam.backgroundColor = {0, 0, 0, 1};
  camEntity.transform().setPosition({cameraX, 0, 0});
  eng::Entity& box = world.create("box");
  auto& sprite = box.add<eng::SpriteRenderer>();
  sprite.color = {1, 1, 0, 1};
  sprite.size = {2, 2};
  box.transform().setPosition({boxX, 0, 0});
  return box;
}

TEST(RunnerDrawing, AFrameShowsTheWorldThroughTheMainCamera) {
  eng::World world;
  auto backend = eng::HeadlessBackend::create(200, 100);
  ASSERT_NE(backend, nullptr);

  // 3 units right of the camera: pixels 120..140
  cameraOverBox(world, 100.0f, 103.0f);

  TempDir dir;
  RunOptions options;
  options.maxFrames = 1;
  // The screenshot is taken in the callback, when the frame's drawing is already in the surface.
  options.afterDraw = [&](eng::World&, eng::Backend& b) {
    eng::Result saved = b.saveScreenshot(dir.file("frame.png"));
    EXPECT_TRUE(saved.ok) << saved.error;
    return true;
  };
  Runner(world, *backend, options).run();
  // The world was never told a size by the test, so this shows that the runner passes on the
  // backend's.
  EXPECT_EQ(world.render().screenSize(), (eng::Vec2{200, 100}));

  auto img = eng::readImage(dir.file("frame.png"));
  ASSERT_TRUE(img.has_value());
  // Pixel 130 is the middle of the box. Pixel 110 is right of the centre but short of the box's
  // left edge at 120, so it shows the background.
  EXPECT_EQ(img->pixel(130, 50), (std::array<std::uint8_t, 4>{255, 255, 0, 255}));
  EXPECT_EQ(img->pixel(110, 50), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

/// Moves its entity one unit right per frame.
class Slide : public eng::Component {
 public:
  // The step does not depend on frame time, so the final position follows from the number of
  // frames alone.
  void update() override { transform().setPosition(transform().position() + eng::Vec3{1, 0, 0}); }
};

TEST(RunnerDrawing, APictureDrawnAfterUndrawnFramesShowsTheLastState) {
  eng::World world;
  auto backend = eng::HeadlessBackend::create(200, 100);
  ASSERT_NE(backend, nullptr);
  // Nine frames carry the box from x = -6 to x = 3, and the update must run in each of them
  // although none is drawn.
  cameraOverBox(world, 0.0f, -6.0f).add<Slide>();  // x from -10 to 10 on screen

  RunOptions options;
  options.maxFrames = 9;  // the box ends at x = 3: pixels 120..140
  options.drawFrames = false;
  Runner runner(world, *backend, options);
  runner.run();
  runner.drawFrame();
  TempDir dir;
  eng::Result saved = backend->saveScreenshot(dir.file("last.png"));
  ASSERT_TRUE(saved.ok) << saved.error;
  auto img = eng::readImage(dir.file("last.png"));
  ASSERT_TRUE(img.has_value());
  EXPECT_EQ(img->pixel(130, 50), (std::array<std::uint8_t, 4>{255, 255, 0, 255}));
  EXPECT_EQ(img->pixel(50, 50), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << "where the box started";
}

/// Records the UI's screen size in its update, as the frame's components see it.
class SizeWatch : public eng::Component {
 public:
  std::vector<eng::Vec2> seen;
  // Adds one entry per frame, so index 1 is the second step, the first one after the resize.
  void update() override { seen.push_back(world().ui().screenSize()); }
};

TEST(RunnerResize, AResizedSurfaceIsLaidOutBeforeTheFrameThatShowsIt) {
  eng::World world;
  auto backend = eng::HeadlessBackend::create(1280, 720);
  ASSERT_NE(backend, nullptr);
  eng::Entity& canvas = world.create("Canvas");
  auto& c = canvas.add<eng::Canvas>();
  c.scaling = eng::CanvasScaling::ScaleWithScreenSize;
  canvas.add<eng::UiRect>();
  auto& bar = world.create("Bar", &canvas).add<eng::UiRect>();
  // Anchors and pivot all sit at the top centre, so the bar stays centred at any screen width and
  // its size comes from sizeOffset alone.
  bar.anchorMin = bar.anchorMax = bar.pivot = {0.5f, 1.0f};
  bar.sizeOffset = {960.0f, 100.0f};
  auto& watch = world.create("Watch").add<SizeWatch>();
  std::vector<eng::Vec2> told;
  // Added before the first step, so the single expected entry also shows that starting at 1280 x
  // 720 raises no event.
  world.ui().screenResized.addListener([&](eng::Vec2 s) { told.push_back(s); });

  RunOptions options;
  // With drawing off, the new layout has to come from the step itself and not from a draw.
  options.drawFrames = false;
  Runner runner(world, *backend, options);
  (void)runner.step();
  // Two steps follow this one resize: the first must pick up the new size, and the second must not
  // announce it again.
  ASSERT_TRUE(backend->resize(1920, 1080));
  (void)runner.step();
  (void)runner.step();

  EXPECT_EQ(told, (std::vector<eng::Vec2>{{1920, 1080}})) << "once, for the new size";
  EXPECT_EQ(watch.seen.back(), (eng::Vec2{1920, 1080}));
  EXPECT_EQ(watch.seen[1], (eng::Vec2{1920, 1080})) << "the first frame after the resize sees it";
  EXPECT_EQ(world.render().screenSize(), (eng::Vec2{1920, 1080}));
  eng::Bounds r = bar.screenRect();
  // At 1280 x 720 the scale would be two thirds and the bar 640 wide, so 960 shows that the layout
  // was redone for the new size.
  EXPECT_FLOAT_EQ(r.size().x, 960.0f) << "the reference resolution's size at the reference resolution";
  EXPECT_FLOAT_EQ(r.center().x, 960.0f);
}

TEST(RunnerResize, AHeadlessSurfaceRefusesAnEmptySizeAndKeepsItsOwn) {
  auto backend = eng::HeadlessBackend::create(320, 200);
  ASSERT_NE(backend, nullptr);
  // One case has a zero side and the other a negative one; either alone is enough to be refused.
  for (auto [w, h] : {std::pair{0, 100}, std::pair{100, -1}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    eng::Result r = backend->resize(w, h);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("positive size"), std::string::npos) << r.error;
    // A refused resize must leave the surface as it was, so both cases check against the original
    // size.
    EXPECT_EQ(backend->screenSize(), (eng::Vec2{320, 200}));
  }
  ASSERT_TRUE(backend->resize(64, 48));
  eng::World world;
  // Drawing an empty world right after a valid resize checks that the surface can be drawn into at
  // its new size and keeps it.
  backend->draw(world.render().collect(), world.render().mainView(), world.render().textures());
  EXPECT_EQ(backend->screenSize(), (eng::Vec2{64, 48}));
}

}  // namespace
}  // namespace fftest
