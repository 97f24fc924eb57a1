#pragma once
// The game program's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/crate.h"
#include "net/local_room_transport.h"

namespace ff {

/// Longest run --seconds asks for: eleven and a half days of game time, far past any match, and still
/// an end that comes.
inline constexpr float MAX_RUN_SECONDS = 1e6f;
/// Shortest and longest headless frame time. Below the minimum a run's frames could never add up to its
/// --seconds in a lifetime; above the maximum every frame would be clipped to the world's longest
/// frame anyway.
inline constexpr float MIN_FRAME_DT = 1e-4f;
inline constexpr float MAX_FRAME_DT = 1.0f;
/// Smallest and largest window or headless surface, pixels a side: below the minimum no screen of the
/// game fits; above the maximum (8K) a headless surface alone would take over 100 MB.
inline constexpr int MIN_SCREEN_SIDE = 320;
inline constexpr int MAX_SCREEN_WIDTH = 7680;
inline constexpr int MAX_SCREEN_HEIGHT = 4320;
/// The window and headless surface without --size, pixels.
inline constexpr int DEFAULT_SCREEN_WIDTH = 1280;
inline constexpr int DEFAULT_SCREEN_HEIGHT = 720;

struct Options {
  bool headless = false;
  /// Stop after this many seconds of game time (headless runs without it stop after 10 s when no
  /// window can be shown; with a window the game runs until closed).
  std::optional<float> seconds;
  /// Fixed frame time of a headless run, in real seconds.
  float frameDt = 1.0f / 60.0f;
  std::uint64_t seed = 1;
  bool seedGiven = false;
  /// Window (or headless surface) size, pixels.
  int width = DEFAULT_SCREEN_WIDTH;
  int height = DEFAULT_SCREEN_HEIGHT;
  std::string scene;
  std::string dataDir;
  std::string inputFile;
  std::string screenshotFile;
  std::string reportFile;
  std::string assetsDir;
  /// The room server to join, HOST:PORT (checked); empty when not given.
  std::string server;
  /// Print a short summary of the run at its end (with the match's scoreboard when one runs).
  bool summary = false;
  /// A bot plays the local player's on-screen controls.
  bool autoplay = false;
  /// The bot plays only in matches and leaves the menu to the player, as with an --input script (set with
  /// autoplay by --autoplay-matches).
  bool autoplayMatchesOnly = false;
  /// The crate the bot opens in the menu (needs --autoplay without --input).
  CrateType crate = CrateType::Standard;
  bool crateGiven = false;
  /// The UDP port the game hosts its room server on when no server is configured.
  std::uint16_t hostPort = LOCAL_ROOM_PORT;
  /// A slower network to try the online match on: seconds added to every delivery, share of arriving
  /// datagrams lost.
  double netDelay = 0.0;
  double netLoss = 0.0;
  /// A headless run waits for the wall clock to catch up with its game time.
  bool realtime = false;
  bool help = false;
};

struct ParseResult {
  Options options;
  /// Empty when the command line is good; otherwise the message for the user.
  std::string error;
};

ParseResult parseOptions(const std::vector<std::string>& args);

/// The --help text.
std::string usage(const std::string& program);

/// The folder for settings and the log when --data-dir is not given: $XDG_DATA_HOME/flopfight,
/// else ~/.local/share/flopfight, else ./flopfight-data.
std::string defaultDataDir();

}  // namespace ff
