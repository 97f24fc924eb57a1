// The headless offline match as `flopfight --headless --autoplay --scene MainGame_off --seconds 60` plays it.
//
// Builds the world the way the program does (a fixed seed, settings in memory, the headless backend, the
// action map, the bot and the match watcher installed before the scene), runs the arena's frames
// through the program's frame loop without drawing them, then draws the one frame a screenshot would
// need. Prints game seconds per wall second (and per CPU second of this thread) against the target of 300
// times real time on one core, and one frame's cost split into
//   physics     the physics world's fixed step: Box2D's steps and the delivery of contacts to components,
//   components  everything else a frame runs: the components' fixed steps, updates and late updates,
//               routines, starts, destroys and every other system's hooks (input, UI, the bot, ...),
//               with the fixed-step part, the update-to-late part and the end of the frame apart,
//   drawing     collecting and drawing a picture: none per headless frame, once for the screenshot.
// The physics world's fixed step is timed by two systems registered at ranks either side of it; the
// frame's parts by one registered ahead of every other system.
//
// Also prints what the match did (shots, hits, deaths, ...) and a checksum of every body's pose at the
// end, so that a change that buys speed can be checked to leave the match as it was. Each run is done a
// few times and the fastest kept. Run it pinned to an idle core: `taskset -c 5 ./build/offline_match`.
//   offline_match [seconds [seed [repeats]]]   defaults 60, 1, 3

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "app/match_stats.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/core/large_pages.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"

namespace {

constexpr const char* SCENE = "MainGame_off";
constexpr double TARGET_REAL_TIME = 300.0;
constexpr float FRAME_TIME = 1.0f / 60.0f;

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The CPU time of this thread, seconds: time taken by other work on the same core does not count.
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Marks in the frame ------------------------------------------------------------------------------------

/// Where the frame is, as the probes see it; the time since the last mark goes to the part just ended.
struct Split {
  bool on = false;
  double last = 0.0;
  double physics = 0.0;
  double fixedSteps = 0.0;  // from the frame's start to the systems' preUpdate, without physics
  double updates = 0.0;     // from the systems' preUpdate to their postLateUpdate
  double endOfFrame = 0.0;  // from the systems' postLateUpdate to the frame's end
  double frames = 0.0;      // whole frames (the frame loop's step)
  double contacts = 0.0;    // Box2D contacts after each fixed step, summed

  double mark() {
    double now = wallSeconds();
    double spent = now - last;
    last = now;
    return spent;
  }
};

Split gSplit;

/// Ahead of every other system: marks the start of the frame's update part and of its end.
class FrameProbe : public eng::WorldSystem {
 public:
  using WorldSystem::WorldSystem;
  void preUpdate() override {
    if (gSplit.on) gSplit.fixedSteps += gSplit.mark();
  }
  void postLateUpdate() override {
    if (gSplit.on) gSplit.updates += gSplit.mark();
  }
};

/// Just before the physics world's fixed step.
class PhysicsStart : public eng::WorldSystem {
 public:
  using WorldSystem::WorldSystem;
  void fixedStep(float) override {
    if (gSplit.on) gSplit.fixedSteps += gSplit.mark();
  }
};

/// Just after it.
class PhysicsEnd : public eng::WorldSystem {
 public:
  using WorldSystem::WorldSystem;
  void fixedStep(float) override {
    if (!gSplit.on) return;
    gSplit.physics += gSplit.mark();
    gSplit.contacts += world().physics().contactCount();
  }
};

const eng::SystemRegistration<FrameProbe> frameProbe(INT_MIN);
const eng::SystemRegistration<PhysicsStart> physicsStart(eng::SystemRank::PHYSICS - 1);
const eng::SystemRegistration<PhysicsEnd> physicsEnd(eng::SystemRank::PHYSICS + 1);

// One run ---------------------------------------------------------------------------------------------

struct Run {
  bool ok = false;
  double gameSeconds = 0.0;
  double wall = 0.0;  // seconds of the frame loop
  double cpu = 0.0;
  std::uint64_t frames = 0;
  std::uint64_t fixedSteps = 0;
  Split split;
  double screenshot = 0.0;  // seconds to collect and draw the end's picture
  std::vector<std::string> scoreboard;
  std::uint64_t checksum = 0;
  std::size_t components = 0;  // at the end
  std::size_t bodies = 0;
};

std::uint64_t poseChecksum(eng::World& world) {
  // FNV-1a over every body's position and angle bits, in the world's order of its components.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  for (const eng::RigidBody* rb : world.findAll<eng::RigidBody>()) {
    mix(rb->position().x);
    mix(rb->position().y);
    mix(rb->angle());
  }
  return h;
}

Run runMatch(float seconds, std::uint64_t seed) {
  Run run;
  eng::WorldConfig config;
  config.seed = seed;
  config.headless = true;
  eng::World world(config);
  std::unique_ptr<eng::Backend> backend = eng::HeadlessBackend::create();
  if (!backend) return run;
  world.render().setScreenSize(backend->screenSize());
  world.ui().setScreenSize(backend->screenSize());
  if (auto actions = world.resources().filePath("input", "actions", ".json");
      actions && std::filesystem::exists(*actions) && !world.input().loadActions(*actions))
    return run;
  world.installSystem<ff::Autoplay>();
  world.installSystem<ff::MatchStats>();
  if (!world.scenes().loadSceneNow(SCENE)) return run;

  eng::RunOptions options;
  options.fixedFrameTime = FRAME_TIME;
  options.drawFrames = false;
  eng::Runner runner(world, *backend, options);

  gSplit = Split{};
  gSplit.on = true;
  double wallStart = wallSeconds();
  double cpuStart = cpuSeconds();
  while (world.clock().preciseTime() < seconds - 1e-4) {
    double frameStart = wallSeconds();
    gSplit.last = frameStart;
    if (runner.step()) break;
    gSplit.endOfFrame += gSplit.mark();
    gSplit.frames += gSplit.last - frameStart;
  }
  run.cpu = cpuSeconds() - cpuStart;
  run.wall = wallSeconds() - wallStart;
  gSplit.on = false;
  run.split = gSplit;

  double drawStart = wallSeconds();
  runner.drawFrame();
  run.screenshot = wallSeconds() - drawStart;

  run.gameSeconds = world.clock().preciseTime();
  run.frames = runner.frames();
  run.fixedSteps = world.fixedStepCount();
  if (const auto* stats = world.findSystem<ff::MatchStats>()) run.scoreboard = stats->scoreboard();
  run.checksum = poseChecksum(world);
  run.components = world.findAll<eng::Component>(eng::Inactive::Include).size();
  run.bodies = world.findAll<eng::RigidBody>().size();
  run.ok = true;
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  eng::preferLargePages();
  eng::log::setConsoleLevel(eng::log::Level::Error);
  float seconds = argc > 1 ? std::strtof(argv[1], nullptr) : 60.0f;
  std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  if (!(seconds > 0.0f && seconds <= 3600.0f) || repeats < 1 || repeats > 100) {
    std::fprintf(stderr, "usage: offline_match [seconds (0..3600] [seed [repeats 1..100]]]\n");
    return 2;
  }

  Run best;
  for (int r = 0; r < repeats; ++r) {
    Run run = runMatch(seconds, seed);
    if (!run.ok) {
      std::fprintf(stderr, "offline_match: the scene %s cannot be run\n", SCENE);
      return 1;
    }
    if (r > 0 && run.checksum != best.checksum)
      std::printf("warning: run %d ended differently (checksum %016" PRIx64 ", first %016" PRIx64 ")\n", r + 1,
                  run.checksum, best.checksum);
    if (r == 0 || run.wall < best.wall) best = run;
  }

  const Split& s = best.split;
  const double frames = static_cast<double>(best.frames);
  auto us = [frames](double total) { return total * 1e6 / frames; };
  auto pct = [&s](double part) { return 100.0 * part / s.frames; };
  const double components = s.fixedSteps + s.updates + s.endOfFrame;
  const double realTime = best.gameSeconds / best.wall;

  std::printf("%s headless, --autoplay, seed %" PRIu64 ": %.1f s of game time, %" PRIu64 " frames of %.4f s, %" PRIu64
              " fixed steps; fastest of %d runs\n",
              SCENE, seed, best.gameSeconds, best.frames, static_cast<double>(FRAME_TIME), best.fixedSteps, repeats);
  std::printf("at the end: %zu components, %zu active rigid bodies\n", best.components, best.bodies);
  std::printf("wall %.3f s (%.0fx real time), CPU %.3f s (%.0fx real time)\n", best.wall, realTime, best.cpu,
              best.gameSeconds / best.cpu);
  std::printf("one frame: %8.1f us\n", us(s.frames));
  std::printf("  physics     %8.1f us %5.1f%%  (Box2D steps and contact delivery; %.0f contacts a step)\n",
              us(s.physics), pct(s.physics), s.contacts / static_cast<double>(best.fixedSteps));
  std::printf("  components  %8.1f us %5.1f%%\n", us(components), pct(components));
  std::printf("    fixed steps        %8.1f us %5.1f%%  (starts, fixed updates, other systems' fixed step)\n",
              us(s.fixedSteps), pct(s.fixedSteps));
  std::printf("    update to late     %8.1f us %5.1f%%  (systems' preUpdate, updates, routines, late updates)\n",
              us(s.updates), pct(s.updates));
  std::printf("    end of frame       %8.1f us %5.1f%%  (systems' postLateUpdate, destroys, endFrame, the loop)\n",
              us(s.endOfFrame), pct(s.endOfFrame));
  std::printf("  drawing     %8.1f us  (no headless frame is drawn); the screenshot frame %.1f ms\n", 0.0,
              best.screenshot * 1e3);
  for (const std::string& line : best.scoreboard) std::printf("%s\n", line.c_str());
  std::printf("pose checksum %016" PRIx64 "\n", best.checksum);
  // What the target asks of the physics alone, were every other part of a frame free.
  const double physicsOnly = best.gameSeconds / s.physics;
  std::printf("the physics alone would allow %.0fx real time (%.2f of the target)\n", physicsOnly,
              physicsOnly / TARGET_REAL_TIME);
  std::printf("target: the headless %s at least %.0fx real time: %.0fx (%.2f of the target), %s\n", SCENE,
              TARGET_REAL_TIME, realTime, realTime / TARGET_REAL_TIME,
              realTime >= TARGET_REAL_TIME ? "met" : "NOT met");
  return 0;
}
