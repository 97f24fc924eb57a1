#include "app/startup.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "app/game_registry.h"
#include "app/report.h"
#include "engine/assets/resources.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"

namespace ff {
namespace {

std::atomic<bool> gStop{false};

void onSignal(int) { gStop = true; }

/// Headless runs need an end: without --seconds they stop after this much game time.
constexpr float DEFAULT_HEADLESS_SECONDS = 10.0f;

std::string prepareDataDir(const Options& options) {
  std::string dir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    eng::log::warning("data folder " + dir + " cannot be created (" + ec.message() +
                      "); settings stay in memory and the log goes to the console only");
    return {};
  }
  return dir;
}

}  // namespace

int runGame(const Options& options) {
  std::string dataDir = prepareDataDir(options);
  if (!dataDir.empty() && !eng::log::openFile(dataDir + "/flopfight.log"))
    eng::log::warning("log file " + dataDir + "/flopfight.log cannot be opened; logging to the console only");

  bool headless = options.headless;
  if (!headless && !eng::displayAvailable()) {
    eng::log::info("no display found: running headless");
    headless = true;
  }
  registerAllComponents();

  eng::WorldConfig config;
  config.assetsDir = options.assetsDir;
  config.settingsPath = dataDir.empty() ? std::string() : dataDir + "/settings.db";
  config.seed = options.seed;
  config.headless = headless;
  eng::World world(config);

  std::unique_ptr<eng::Backend> backend;
  if (!headless) {
    backend = eng::SdlBackend::create();
    if (!backend) {
      eng::log::warning("the window cannot be opened: running headless");
      headless = true;
    }
  }
  if (!backend) backend = eng::HeadlessBackend::create();
  if (!backend) {
    eng::log::error("no drawing surface can be created; giving up");
    return 1;
  }
  world.render().setScreenSize(backend->screenSize());
  world.ui().setScreenSize(backend->screenSize());

  // The action map of the action-based input path; the touch path works without it.
  if (auto actions = world.resources().filePath("input", "actions", ".json");
      actions && std::filesystem::exists(*actions) && !world.input().loadActions(*actions))
    eng::log::warning("the action map " + *actions + " was refused; only the touch path works");
  if (!options.inputFile.empty() && !world.input().loadScript(options.inputFile)) return 2;

  std::string scene = options.scene;
  if (scene.empty()) {
    if (world.buildList().empty()) {
      eng::log::error("the build list (scenes/build.json) names no scene to start with");
      return 1;
    }
    scene = world.buildList().front();
  }
  if (!world.loadSceneNow(scene)) return 1;  // the reason is logged

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);

  eng::RunOptions run;
  float seconds = options.seconds.value_or(headless ? DEFAULT_HEADLESS_SECONDS : 0.0f);
  run.gameSeconds = seconds;
  if (headless) run.fixedFrameTime = options.frameDt;
  run.stopFlag = &gStop;
  run.inputSink = [&world](const eng::InputEvent& e) { world.input().feed(e); };
  bool shotTaken = false;
  run.afterDraw = [&](eng::World& w, eng::Backend& b) {
    w.ui().setScreenSize(b.screenSize());
    w.render().setScreenSize(b.screenSize());
    // The picture is of the last frame: the one at which the game clock reaches the end.
    bool last = seconds > 0.0f && w.clock().preciseTime() >= seconds - 1e-4;
    if (!options.screenshotFile.empty() && (last || gStop)) {
      eng::IoResult saved = b.saveScreenshot(options.screenshotFile);
      if (!saved) eng::log::error("screenshot: " + saved.error);
      shotTaken = true;
    }
    return true;
  };

  auto started = std::chrono::steady_clock::now();
  eng::RunResult result = eng::Runner(world, *backend, run).run();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!options.screenshotFile.empty() && !shotTaken)
    eng::log::warning("screenshot: the run ended before a frame was drawn");

  RunFigures figures;
  figures.wallSeconds = wall;
  if (!options.reportFile.empty() && !writeReport(buildReport(world, figures), options.reportFile)) return 1;
  if (options.summary) {
    std::printf("scene %s: %.2f s of game time in %llu frames (%llu fixed steps), %.2f s of real time\n",
                world.activeScene().name.c_str(), world.clock().preciseTime(),
                static_cast<unsigned long long>(result.frames), static_cast<unsigned long long>(world.fixedStepCount()),
                wall);
  }
  eng::log::closeFile();
  return 0;
}

}  // namespace ff
