// Fuzz target: the readers of what a user types or stores: the game's command line, the balance lab's,
// the server program's (with its redis://HOST:PORT directory), and a room server's HOST:PORT (from --server or the
// stored setting). The bytes are split at NUL into arguments; the whole input is also read as one address
// and as one directory URL, and as a stored rejoin token. What a reader takes must lie within its bounds, and an
// address it takes must read back the same from its own parts.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/lab.h"
#include "app/options.h"
#include "app/rejoin_token_setting.h"
#include "engine/core/log.h"
#include "net/enet_room_host.h"
#include "net/enet_room_transport.h"
#include "net/redis_room_directory.h"
#include "net/room_codec.h"

namespace {

void checkAddress(std::string_view text) {
  ff::ServerAddress address;
  if (!ff::parseServerAddress(text, address)) return;
  if (address.host.empty() || address.host.size() > ff::MAX_HOST_NAME_BYTES || address.port == 0) std::abort();
  ff::ServerAddress again;
  if (!ff::parseServerAddress(address.host + ":" + std::to_string(address.port), again)) std::abort();
  if (again.host != address.host || again.port != address.port) std::abort();
}

void checkDirectoryUrl(std::string_view text) {
  std::string host, password;
  std::uint16_t port = 0;
  if (!ff::parseDirectoryUrl(text, host, port, password)) return;
  if (host.empty() || host.size() > ff::MAX_HOST_NAME_BYTES || port == 0) std::abort();
  if (password.size() > ff::MAX_DIRECTORY_PASSWORD_BYTES) std::abort();
  std::string again, againPassword;
  std::uint16_t againPort = 0;
  const std::string auth = password.empty() ? "" : ":" + password + "@";
  if (!ff::parseDirectoryUrl("redis://" + auth + host + ":" + std::to_string(port), again, againPort, againPassword))
    std::abort();
  if (again != host || againPort != port || againPassword != password) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAddress(text);
  checkDirectoryUrl(text);
  // A token read for the server its value names is that value's tail, within its bound.
  if (const std::size_t space = text.find(' '); space != std::string_view::npos) {
    const std::string token = ff::storedRejoinToken(text, text.substr(0, space));
    if (!token.empty() && (token.size() > ff::MAX_REJOIN_TOKEN_BYTES || token != text.substr(space + 1))) std::abort();
    if (!ff::storedRejoinToken(text, "another:1").empty() && text.substr(0, space) != "another:1") std::abort();
  }

  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\0') {
      args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }

  ff::ParseResult game = ff::parseOptions(args);
  if (game.error.empty()) {
    const ff::Options& o = game.options;
    if (o.width < ff::MIN_SCREEN_SIDE || o.width > ff::MAX_SCREEN_WIDTH || o.height < ff::MIN_SCREEN_SIDE ||
        o.height > ff::MAX_SCREEN_HEIGHT)
      std::abort();
    if (!(o.frameDt >= ff::MIN_FRAME_DT && o.frameDt <= ff::MAX_FRAME_DT)) std::abort();
    if (o.seconds && !(*o.seconds > 0.0f && *o.seconds <= ff::MAX_RUN_SECONDS)) std::abort();
    if (!o.server.empty()) {
      ff::ServerAddress address;
      if (!ff::parseServerAddress(o.server, address)) std::abort();
    }
    if (o.crateGiven && (!o.autoplay || !o.inputFile.empty())) std::abort();
    if (static_cast<int>(o.crate) < 0 || static_cast<int>(o.crate) > 3) std::abort();
  }

  ff::LabParse lab = ff::parseLabOptions(args);
  if (lab.error.empty()) {
    const ff::LabOptions& o = lab.options;
    if (o.runs < 1 || o.runs > ff::MAX_LAB_RUNS || o.jobs < 0 || o.jobs > ff::MAX_LAB_JOBS) std::abort();
    if (!(o.seconds >= ff::MIN_LAB_SECONDS && o.seconds <= ff::MAX_LAB_SECONDS)) std::abort();
    if (o.crates.empty() || o.crates.size() > 4 || o.outDir.empty()) std::abort();
    const std::vector<ff::LabRunPlan> plans = ff::planRuns(o);
    if (plans.size() != static_cast<std::size_t>(o.runs) || plans.back().seed < o.firstSeed) std::abort();
  }

  ff::RoomHostOptions server;
  if (ff::parseRoomHostOptions(args, server)) {
    if (server.port == 0 || server.maxClients < 1 || server.maxClients > ff::EnetRoomHost::MAX_CLIENTS) std::abort();
    if (!server.directoryHost.empty() &&
        (server.directoryHost.size() > ff::MAX_HOST_NAME_BYTES || server.directoryPort == 0))
      std::abort();
    ff::ServerAddress reachedAt;
    if (!ff::parseServerAddress(server.publicHost + ":1", reachedAt)) std::abort();
  }
  return 0;
}
