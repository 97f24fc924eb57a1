/*
 * Drives a game one frame at a time. Each step() gathers the backend's events, gives the render
 * state and UI the current surface size, advances the world by what frameTime() returns and then
 * draws and presents if the options ask for it. run() repeats step() until a stop reason comes
 * back and then adds up the totals. The constructor lends the backend to the world's input and
 * window controls and the destructor takes it back, so world and backend must both outlive the
 * runner.
 */
#include "engine/backend/runner.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/backend/backend.h"
#include "engine/backend/window.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"

namespace eng {

namespace {

constexpr float HEADLESS_FRAME_TIME = 1.0f / 60.0f;

// A steady clock, so a change of the system time cannot give a negative or huge frame time.
double nowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Runner::Runner(World& world, Backend& backend, RunOptions options)
    : world_(world), backend_(backend), options_(std::move(options)) {
  if (Input* input = world_.findSystem<Input>())
    input->setRumbleMotors([&backend](int device, float low, float high, float seconds) {
      return backend.rumble(device, low, high, seconds);
    });
  Window::of(world_).attach(&backend_);
}

Runner::~Runner() {
  if (Input* input = world_.findSystem<Input>()) input->setRumbleMotors({});
  Window::of(world_).attach(nullptr);
}

float Runner::frameTime() {
  if (options_.fixedFrameTime) {
    const float dt = std::max(*options_.fixedFrameTime, 0.0f);
    if (options_.paceToWallClock) {
      if (paceStart_ < 0.0) paceStart_ = nowSeconds();
      // The target is a sum since the first paced call, so one late frame is caught up by the
      // next. With dt 0.02 the third call aims at 0.06 s: arriving at 0.05 it sleeps 0.01, at 0.07
      // not at all.
      paceTime_ += dt;
      const double wait = paceStart_ + paceTime_ - nowSeconds();
      if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return dt;
  }
  if (backend_.isHeadless()) return HEADLESS_FRAME_TIME;

  double now = nowSeconds();
  if (lastTick_ < 0.0) {
    lastTick_ = now;
    return HEADLESS_FRAME_TIME;
  }
  if (options_.maxFramesPerSecond > 0.0f) {
    double minimum = 1.0 / static_cast<double>(options_.maxFramesPerSecond);
    if (now - lastTick_ < minimum) {
      std::this_thread::sleep_for(std::chrono::duration<double>(minimum - (now - lastTick_)));
      // Read again so that dt includes the sleep.
      now = nowSeconds();
    }
  }
  auto dt = static_cast<float>(now - lastTick_);
  // Keeps the unclamped time: after a 0.5 s stall the world gets maxFrameTime and the rest is
  // dropped, not carried into the next frame.
  lastTick_ = now;
  return std::clamp(dt, 0.0f, options_.maxFrameTime);
}

void Runner::drawFrame() {
  if (RenderState* render = world_.findSystem<RenderState>()) {
    render->setScreenSize(backend_.screenSize());
    backend_.draw(render->collect(), render->mainView(), render->textures());
    return;
  }
  TextureTable none;
  backend_.draw(DrawList{}, CameraView{}, none);
}

std::optional<StopReason> Runner::step() {
  events_.clear();
  backend_.pollEvents(events_);
  bool quit = false;
  // Goes on past a Quit so the sink still receives the whole batch; the world's frame is then
  // skipped and not counted.
  for (const InputEvent& e : events_) {
    if (options_.inputSink) options_.inputSink(e);
    quit = quit || e.kind == InputEvent::Kind::Quit;
  }
  if (quit) return StopReason::Quit;

  // A resized window is laid out before the frame that first shows it: the camera and the UI follow
  // the surface (the UI telling its layouts through Ui::screenResized).
  Vec2 screen = backend_.screenSize();
  if (RenderState* render = world_.findSystem<RenderState>()) render->setScreenSize(screen);
  if (Ui* ui = world_.findSystem<Ui>()) ui->setScreenSize(screen);
  world_.frame(frameTime());
  ++frames_;

  bool keepGoing = true;
  if (options_.drawFrames) {
    drawFrame();
    keepGoing = !options_.afterDraw || options_.afterDraw(world_, backend_);
    backend_.present();
  }

  // The order of these checks decides which reason is reported when several hold at once.
  if (!keepGoing) return StopReason::Callback;
  if (const Input* input = world_.findSystem<Input>(); input && input->quitRequested()) return StopReason::Quit;
  if (stopRequested_ || (options_.stopFlag && options_.stopFlag->load())) return StopReason::StopFlag;
  // Game time is a sum of float frame times: 60 frames of 1/60 s read a hair under 1 s, so allow for it.
  if (options_.gameSeconds > 0.0 && world_.clock().preciseTime() >= options_.gameSeconds - 1e-4)
    return StopReason::GameSeconds;
  if (options_.maxFrames > 0 && frames_ >= options_.maxFrames) return StopReason::Frames;
  return std::nullopt;
}

RunResult Runner::run() {
  double start = nowSeconds();
  RunResult result;
  for (;;) {
    if (std::optional<StopReason> reason = step()) {
      result.reason = *reason;
      break;
    }
  }
  // Counts frames since construction, including earlier step() calls, whereas realSeconds covers
  // this call alone.
  result.frames = frames_;
  result.gameSeconds = world_.clock().preciseTime();
  result.realSeconds = static_cast<float>(nowSeconds() - start);
  return result;
}

}  // namespace eng
