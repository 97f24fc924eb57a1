#include "app/startup.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/autoplay.h"
#include "app/match_stats.h"
#include "app/rejoin_token_setting.h"
#include "app/report.h"
#include "app/room_server_setting.h"
#include "app/web_page.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/backend/runner.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/log.h"
#include "engine/core/output_file.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/render_state.h"
#include "engine/ui/ui.h"
#include "match/game_manager.h"
#ifndef __EMSCRIPTEN__
#include "net/local_room_transport.h"
#endif
#include "platform/multiplayer.h"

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

/// Refuses an output file that cannot be written before the run spends its time: a folder, a device or
/// other special file, or a file in a folder that does not exist. Logs one line naming the option.
bool checkOutputFile(const char* option, const std::string& file) {
  if (file.empty()) return true;
  std::string problem = eng::outputFileProblem(file);
  if (!problem.empty()) eng::log::error(std::string(option) + " " + file + ": " + problem);
  return problem.empty();
}

/// Logs a failed write of an output file the way every output option does.
bool reportWrite(const char* option, const eng::Result& result) {
  if (!result) eng::log::error(std::string(option) + ": " + result.error);
  return result.ok;
}

/// A started game: the world and what drives it, on the heap, since in a browser it outlives the call
/// that starts it (each animation frame runs one step).
struct GameRun {
  explicit GameRun(const Options& given, const eng::WorldConfig& config) : options(given), world(config) {}
  Options options;
  eng::World world;
  std::unique_ptr<eng::Backend> backend;
  std::unique_ptr<eng::Runner> runner;
  std::chrono::steady_clock::time_point started;
};

/// Ends a run: its screenshot, report and summary, the coins the store did not keep. Returns the exit
/// status.
int finishGame(GameRun& game, const eng::RunResult& result) {
  const Options& options = game.options;
  eng::World& world = game.world;
  // The game's goodbye ends its place in a room: no later run is offered to rejoin it.
  forgetRejoinTokenAtExit(world);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - game.started).count();

  bool written = true;
  // The picture is of the state the run ended in, whatever ended it (the clock, a quit, a signal).
  if (!options.screenshotFile.empty()) {
    game.runner->drawFrame();
    written = reportWrite("--screenshot", game.backend->saveScreenshot(options.screenshotFile)) && written;
  }
  RunFigures figures;
  figures.wallSeconds = wall;
  if (!options.reportFile.empty())
    written = reportWrite("--report", writeReport(buildReport(world, figures), options.reportFile)) && written;
  if (options.summary) {
    double gameSeconds = world.clock().preciseTime();
    std::printf(
        "scene %s: %.2f s of game time in %llu frames (%llu fixed steps), %.2f s of real time, %.0f game "
        "seconds per second\n",
        world.scenes().activeScene().name.c_str(), gameSeconds, static_cast<unsigned long long>(result.frames),
        static_cast<unsigned long long>(world.fixedStepCount()), wall, wall > 0.0 ? gameSeconds / wall : 0.0);
    if (const MatchStats* stats = world.findSystem<MatchStats>())
      for (const std::string& line : stats->scoreboard()) std::printf("%s\n", line.c_str());
  }
  // Coins the store did not keep are the player's loss: the run says so once and does not end well.
  if (const CoinLedger* ledger = world.findSystem<CoinLedger>(); ledger && ledger->lostChanges > 0) {
    eng::log::error("the stored settings did not keep " + std::to_string(ledger->lostChanges) +
                    " change(s) of the coin balance: " + ledger->lastError);
    written = false;
  }
  eng::log::closeFile();
  return written ? 0 : 1;
}

#ifdef __EMSCRIPTEN__
/// Tells the page that the game ended, with its exit status (the page shows why).
EM_JS(void, tellPageEnded, (int status), {
  if (Module.flopfightEnded) Module.flopfightEnded(status);
});

/// One frame per animation frame of the page; the run ends as natively, and the page is told.
void browserFrame(void* arg) {
  auto* game = static_cast<GameRun*>(arg);
  std::optional<eng::StopReason> stop = game->runner->step();
  if (!stop) return;
  emscripten_cancel_main_loop();
  eng::RunResult result;
  result.reason = *stop;
  result.frames = game->runner->frames();
  result.gameSeconds = game->world.clock().preciseTime();
  const int status = finishGame(*game, result);
  std::fflush(stdout);
  tellPageEnded(status);
}
#endif

}  // namespace

std::uint64_t runSeed(const Options& options, bool headless) {
  if (options.seedGiven || headless) return options.seed;
  std::random_device device;
  const std::uint64_t seed = static_cast<std::uint64_t>(device()) << 32 | device();
  eng::log::info("random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) + " replays it)");
  return seed;
}

int runGame(const Options& options) {
  // A write past a file size limit fails (and is told) instead of killing the run.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!checkOutputFile("--screenshot", options.screenshotFile) || !checkOutputFile("--report", options.reportFile))
    return 2;
  // The bot's coins are not the player's: an autoplay run keeps its settings in memory unless it is
  // given a data folder of its own.
  std::string dataDir;
  if (options.autoplay && options.dataDir.empty())
    eng::log::info("autoplay without --data-dir: settings stay in memory, the stored balance is not touched");
  else
    dataDir = prepareDataDir(options);
#ifndef __EMSCRIPTEN__
  // In a browser the log is the console's: a file would be copied to the page's storage on every write.
  if (!dataDir.empty() && !eng::log::openFile(dataDir + "/flopfight.log"))
    eng::log::warning("log file " + dataDir + "/flopfight.log cannot be opened; logging to the console only");
#endif

  bool headless = options.headless;
  if (!headless && !eng::displayAvailable()) {
    eng::log::info("no display found: running headless");
    headless = true;
  }

  eng::WorldConfig config;
  config.assetsDir = options.assetsDir;
  config.settingsPath = dataDir.empty() ? std::string() : dataDir + "/settings.db";
  config.seed = runSeed(options, headless);
  config.headless = headless;
  auto game = std::make_unique<GameRun>(options, config);
  eng::World& world = game->world;
  // Before the first scene, so that the multi-player mode finds the server whenever it starts; with none
  // configured the game hosts one for this machine and the local network (or joins the one another
  // window hosts) when the mode first connects.
  EnetRoomTransportConfig client;
  client.addedDelay = options.netDelay;
  client.addedLoss = options.netLoss;
  client.lossSeed = config.seed;
  if (options.netDelay > 0.0 || options.netLoss > 0.0)
    eng::log::info("multiplayer: the connection is slowed by " + std::to_string(options.netDelay) + " s and loses " +
                   std::to_string(options.netLoss * 100.0) + "% of what arrives");
  if (const std::optional<ServerAddress> server = useConfiguredServer(world, options.server, client)) {
    keepRejoinToken(world, server->host + ":" + std::to_string(server->port));
  } else {
#ifndef __EMSCRIPTEN__
    Multiplayer::of(world).useTransport(std::make_unique<LocalRoomTransport>(options.hostPort, client));
    keepRejoinToken(world, "local:" + std::to_string(options.hostPort));
#endif
  }

  std::unique_ptr<eng::Backend>& backend = game->backend;
  if (!headless) {
    eng::WindowOptions window;
    window.width = options.width;
    window.height = options.height;
    backend = eng::SdlBackend::create(window);
    if (!backend) {
      eng::log::warning("the window cannot be opened: running headless");
      headless = true;
    }
  }
  if (!backend) backend = eng::HeadlessBackend::create(options.width, options.height);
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
    if (world.scenes().buildList().empty()) {
      eng::log::error("the build list (scenes/build.json) names no scene to start with");
      return 1;
    }
    scene = world.scenes().buildList().front();
  }
  // Installed before the scene, so that the bot's drag of a stick comes before the keyboard's.
  // Settings kept in memory are the bot's own, so it may give itself a coin crate's price.
  if (options.autoplay)
    world.installSystem<Autoplay>(options.inputFile.empty() && !options.autoplayMatchesOnly, options.crate,
                                  dataDir.empty());
  if (options.autoplay || options.summary || !options.reportFile.empty()) world.installSystem<MatchStats>();
  if (!world.scenes().loadSceneNow(scene)) return 1;  // the reason is logged

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (options.autoplay) std::signal(SIGUSR1, [](int) { Autoplay::holdStill(); });

  eng::RunOptions run;
  float seconds = options.seconds.value_or(headless ? DEFAULT_HEADLESS_SECONDS : 0.0f);
  run.gameSeconds = seconds;
  if (headless) run.fixedFrameTime = options.frameDt;
  run.paceToWallClock = headless && options.realtime;
  run.stopFlag = &gStop;
  run.inputSink = [&world](const eng::InputEvent& e) { world.input().feed(e); };
  // Nobody sees a headless frame: only the screenshot's picture, drawn once at the end, is needed.
  run.drawFrames = !headless;

#ifdef __EMSCRIPTEN__
  // The page's animation frames pace the game: a wait inside a frame would only block the page.
  run.maxFramesPerSecond = 0.0f;
#endif
  game->started = std::chrono::steady_clock::now();
  game->runner = std::make_unique<eng::Runner>(world, *backend, run);
#ifdef __EMSCRIPTEN__
  // A page's game lives on after this returns; browserFrame ends it. A headless run (under node) runs
  // through at full speed as natively.
  if (!headless) {
    answerPageAbout(&world);
    emscripten_set_main_loop_arg(browserFrame, game.release(), 0, false);
    return 0;
  }
#endif
  eng::RunResult result = game->runner->run();
  return finishGame(*game, result);
}

}  // namespace ff
