/*
 * Turns the command line into an Options value or an error text. parseOptions() binds each flag to
 * a bool and each valued option to a small reader function, gives that table to readOptions(), and
 * then checks the rules that involve several options at once. A reader returns an empty string
 * when it accepts a value, and otherwise the words that tell the user what the option needs. The
 * readers write straight into the result being built, so the table is only usable within that
 * call. The help text and the default data folder are produced separately.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "app/command_line.h"
#include "engine/core/data_number.h"
#include "net/enet_room_transport.h"
#include "net/websocket_room_transport.h"

namespace ff {
namespace {

// Formats a limit for an error message, so the messages follow the constants when these change.
std::string number(float v) { return eng::describeNumber(static_cast<double>(v)); }

/// "WxH" with two whole numbers inside the screen bounds.
bool parseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  // Turns away text with nothing on one side of the x, such as "x720" or "1280x".
  if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
  auto side = [](const std::string& part, int lo, int hi, int& out) {
    // Only digits pass, so signs and spaces are refused, and at most five of them, so std::stoi
    // can't overflow or throw. In "1280x720x2" the second part is "720x2", which fails here
    // because of its x.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::stoi(part);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
  };
  // Both sides are read into locals first, so a bad height doesn't leave the caller with a new
  // width and the old height.
  int w = 0, h = 0;
  if (!side(text.substr(0, x), MIN_SCREEN_SIDE, MAX_SCREEN_WIDTH, w) ||
      !side(text.substr(x + 1), MIN_SCREEN_SIDE, MAX_SCREEN_HEIGHT, h))
    return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

// Fills the options and, on failure, sets result.error; callers should look at the error first,
// because options accepted before the failure may already have been written.
ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // Makes a reader for a plain text option. It captures the field by reference, which holds
  // because the field lives in result and outlasts the table.
  auto text = [](std::string& field) -> OptionReader {
    return [&field](const std::string& v) {
      if (v.empty()) return std::string("needs a non-empty value");
      field = v;
      return std::string();
    };
  };
  OptionTable table;
  // Both spellings of help point at the same bool.
  table.flags = {{"--help", &o.help},         {"-h", &o.help},
                 {"--headless", &o.headless}, {"--summary", &o.summary},
                 {"--autoplay", &o.autoplay}, {"--realtime", &o.realtime},
                 {"--autoplay-matches", &o.autoplayMatchesOnly}};
  table.valued = {
      {"--seconds",
       [&](const std::string& v) {
         float s = 0;
         // Zero and negative times are refused here; the upper limit has its own check, so that
         // its message can name the maximum.
         if (!parseFloat(v, s) || s <= 0.0f) return std::string("needs a positive number of seconds");
         if (s > MAX_RUN_SECONDS) return "needs a positive number of seconds, at most " + number(MAX_RUN_SECONDS);
         o.seconds = s;
         return std::string();
       }},
      {"--frame-dt",
       [&](const std::string& v) {
         float s = 0;
         // Both ends of the range are allowed values.
         if (!parseFloat(v, s) || s < MIN_FRAME_DT || s > MAX_FRAME_DT)
           return "needs a frame time in seconds, at least " + number(MIN_FRAME_DT) + " and at most " +
                  number(MAX_FRAME_DT);
         o.frameDt = s;
         return std::string();
       }},
      {"--seed",
       [&](const std::string& v) {
         if (!parseWhole(v, o.seed)) return std::string("needs a non-negative whole number");
         // Records that the seed came from the user, which the value alone can't show, since a
         // user may type the same number as the default.
         o.seedGiven = true;
         return std::string();
       }},
      {"--size",
       [&](const std::string& v) {
         if (!parseSize(v, o.width, o.height))
           return "needs WIDTHxHEIGHT in pixels, " + std::to_string(MIN_SCREEN_SIDE) + "x" +
                  std::to_string(MIN_SCREEN_SIDE) + " to " + std::to_string(MAX_SCREEN_WIDTH) + "x" +
                  std::to_string(MAX_SCREEN_HEIGHT);
         return std::string();
       }},
      {"--scene", text(o.scene)},
      {"--data-dir", text(o.dataDir)},
      {"--input", text(o.inputFile)},
      {"--screenshot", text(o.screenshotFile)},
      {"--report", text(o.reportFile)},
      {"--assets", text(o.assetsDir)},
      {"--server",
       [&](const std::string& v) {
         // The parsed addresses serve only to validate the text. The option keeps the string as
         // typed, so whoever connects has to parse it again, scheme included.
         ServerAddress address;
         WebSocketAddress webSocket;
         if (v.starts_with("ws://") || v.starts_with("wss://")) {
           if (eng::Result parsed = parseWebSocketAddress(v, webSocket); !parsed)
             return "needs ws://HOST:PORT (" + parsed.error + ")";
         } else if (eng::Result parsed = parseServerAddress(v, address); !parsed) {
           return "needs HOST:PORT (" + parsed.error + ")";
         }
         o.server = v;
         return std::string();
       }},
      {"--net-delay",
       [&](const std::string& v) {
         float s = 0;
         // Zero is accepted and means no added delay.
         if (!parseFloat(v, s) || s < 0.0f || s > MAX_ADDED_DELAY)
           return "needs seconds from 0 to " + number(static_cast<float>(MAX_ADDED_DELAY));
         o.netDelay = s;
         return std::string();
       }},
      {"--net-loss",
       [&](const std::string& v) {
         float share = 0;
         // The value is a share and not a percentage: 0.1 stands for one delivery in ten.
         if (!parseFloat(v, share) || share < 0.0f || share > MAX_ADDED_LOSS)
           return "needs a share from 0 to " + number(static_cast<float>(MAX_ADDED_LOSS));
         o.netLoss = share;
         return std::string();
       }},
      {"--crate",
       [&](const std::string& v) {
         // Collects the names passed on the way. The list is used only when no name matched, and
         // by then it holds the whole table. The comparison is exact, so "epic" is not taken for
         // "Epic".
         std::string names;
         for (const auto& [name, type] : eng::EnumNames<CrateType>::values) {
           if (v == name) {
             o.crate = type;
             o.crateGiven = true;
             return std::string();
           }
           names += names.empty() ? name : std::string(", ") + name;
         }
         return "needs one of the crates " + names;
       }},
      {"--host-port",
       [&](const std::string& v) {
         std::uint64_t port = 0;
         // The port is read into 64 bits and checked before it is narrowed; cast to 16 bits
         // unchecked, 65537 would turn into port 1.
         if (!parseWhole(v, port) || port < 1 || port > 65535) return std::string("needs a UDP port from 1 to 65535");
         o.hostPort = static_cast<std::uint16_t>(port);
         return std::string();
       }},
  };

  result.error = readOptions(args, table);
  // The checks on combinations below run only when every option was read without error, so they
  // don't overwrite the more specific message.
  if (!result.error.empty()) return result;
  // Has to come before the checks, which read autoplay. It also means that --crate with
  // --autoplay-matches gets past the first check, and the second one is there to refuse it.
  if (o.autoplayMatchesOnly) o.autoplay = true;
  // The crate is the bot's choice in the menu, which it only makes when it drives the menu.
  if (o.crateGiven && (!o.autoplay || !o.inputFile.empty()))
    result.error = "--crate needs --autoplay without --input (the bot opens the crate in the menu)";
  else if (o.crateGiven && o.autoplayMatchesOnly)
    result.error = "--crate needs --autoplay: with --autoplay-matches the bot leaves the menu to the player";
  return result;
}

// The limits and defaults in this text are written by hand, unlike those in the error messages. A
// change to a constant, or a new entry in the option tables, needs a matching edit here.
std::string usage(const std::string& program) {
  return "Usage: " + program +
         " [options]\n"
         "A 2D active-ragdoll brawler.\n\n"
         "Options:\n"
         "  --headless          no window and no sound; frames run on a fixed frame time\n"
         "  --seconds S         stop after S seconds of game time (at most 1e6)\n"
         "  --frame-dt T        fixed frame time of a headless run in seconds, 1e-4 to 1 (default 1/60)\n"
         "  --host-port N       the UDP port a game hosts its room server on for this machine and the local\n"
         "                      network when no --server is set (default 47140)\n"
         "  --net-delay S       hold every delivery from the room server S seconds (0 to 1), to try the\n"
         "                      online match on a slow network\n"
         "  --net-loss P        lose that share (0 to 0.5) of what arrives from the room server\n"
         "  --realtime          a headless run keeps pace with the clock on the wall, one frame time per\n"
         "                      frame, as a window does (for online play between headless games)\n"
         "  --seed N            seed of every random draw of the run (default: 1 headless, a fresh\n"
         "                      one, logged, in a window)\n"
         "  --scene NAME        start in that scene instead of the first of the build list\n"
         "  --size WxH          window or headless surface in pixels, 320x320 to 7680x4320 (default 1280x720)\n"
         "  --data-dir DIR      where stored settings and the log live\n"
         "                      (default $XDG_DATA_HOME/flopfight or ~/.local/share/flopfight)\n"
         "  --input FILE        scripted input: a JSON list of timed pointer, key and action events\n"
         "  --screenshot FILE   write a PNG of the last frame\n"
         "  --report FILE       write a JSON report of the run at the end (with the match's coins, fighters\n"
         "                      and counts of shots, hits, explosions, deaths and respawns, and per weapon\n"
         "                      its hits, damage, kills and times to kill)\n"
         "  --assets DIR        the game data folder (default: the one beside the program)\n"
         "  --server HOST:PORT  the room server the multi-player mode joins; kept for later runs\n"
         "                      (ws://HOST:PORT: through the server's WebSocket port)\n"
         "  --summary           print a short summary of the run at its end, with the match's scoreboard\n"
         "  --autoplay          a bot plays the player's on-screen controls: walks to the nearest fighter,\n"
         "                      aims, fires, jumps at walls, and collects the coins at game over\n"
         "                      (into settings kept in memory unless --data-dir is given); without\n"
         "                      --input it also opens the Standard crate in the menu\n"
         "  --autoplay-matches  the same bot in matches only: the menu is left to the player\n"
         "  --crate NAME        the crate the --autoplay bot opens: Standard (default), Epic, Destruction or\n"
         "                      Death; without --data-dir it tops its own balance up to the crate's price\n"
         "  --help              show this text\n";
}

// Picks the first usable base folder. A variable that is set but empty is treated like an unset
// one, since it would otherwise lead to a path at the root such as "/flopfight".
std::string defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/flopfight";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/flopfight";
  // With neither variable the folder is relative, so it depends on the directory the program was
  // started from.
  return "flopfight-data";
}

}  // namespace ff
