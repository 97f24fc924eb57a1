// flopfight-server --port N [--ws-port N] [--max-clients N] [--directory redis://[:PASSWORD@]HOST:PORT] [--public-host
// NAME]: hosts rooms until SIGINT or SIGTERM, listing them in the shared room directory when one is given.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_room_host.h"
#include "net/redis_room_directory.h"
#include "net/websocket_room_host.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void onStopSignal(int) { stopRequested = 1; }

/// Seconds between two lines with the server's counts.
constexpr double COUNT_INTERVAL_SECONDS = 60.0;
/// Milliseconds a tick waits for traffic: short enough to notice a signal at once.
constexpr std::uint32_t TICK_WAIT_MS = 10;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ff::RoomHostOptions options;
  if (eng::Result parsed = ff::parseRoomHostOptions(args, options); !parsed) {
    std::fprintf(stderr,
                 "flopfight-server: %s\nusage: flopfight-server --port N [--ws-port N] [--max-clients N] "
                 "[--directory redis://[:PASSWORD@]HOST:PORT] [--public-host NAME] [--rejoin-seconds S]\n",
                 parsed.error.c_str());
    return 2;
  }

  ff::EnetRoomHostConfig config;
  config.port = options.port;
  config.maxClients = options.maxClients;
  config.publicHost = options.publicHost;
  config.rejoinSeconds = options.rejoinSeconds;
  if (!options.directoryHost.empty()) {
    ff::RedisDirectoryConfig directory;
    directory.host = options.directoryHost;
    directory.port = options.directoryPort;
    directory.password = options.directoryPassword;
    // A Redis that is down now is tried again while the server runs; meanwhile it hosts on its own. Its
    // calls wait on the network, so they run on a thread of their own, never on the rooms'.
    config.directory =
        std::make_shared<ff::DirectoryWorker>(std::make_unique<ff::RedisRoomDirectory>(std::move(directory)));
    eng::log::info("flopfight-server: rooms listed in the directory at redis://" + options.directoryHost + ":" +
                   std::to_string(options.directoryPort) + "; other servers send clients to " + options.publicHost);
  }
  std::string error;
  std::unique_ptr<ff::EnetRoomHost> server = ff::EnetRoomHost::open(config, error);
  if (!server) {
    std::fprintf(stderr, "flopfight-server: %s\n", error.c_str());
    return 1;
  }

  // Browsers reach the same rooms over WebSocket, on a TCP port of their own when one is given.
  std::unique_ptr<ff::WebSocketRoomHost> webSockets;
  if (options.webSocketPort != 0) {
    ff::WebSocketRoomHostConfig ws;
    ws.port = options.webSocketPort;
    ws.maxClients = options.maxClients;
    webSockets = ff::WebSocketRoomHost::open(*server, ws, error);
    if (!webSockets) {
      std::fprintf(stderr, "flopfight-server: %s\n", error.c_str());
      return 1;
    }
    eng::log::info("flopfight-server: WebSocket clients on TCP port " + std::to_string(webSockets->port()));
  }

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  eng::log::info("flopfight-server: listening on UDP port " + std::to_string(server->port()) + " for up to " +
                 std::to_string(options.maxClients) + " clients");
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastCount = Clock::now();
  while (!stopRequested) {
    server->service(TICK_WAIT_MS);
    if (std::chrono::duration<double>(Clock::now() - lastCount).count() >= COUNT_INTERVAL_SECONDS) {
      lastCount = Clock::now();
      const ff::RoomHostCounters& c = server->host().counters();
      const std::size_t overWebSocket = webSockets ? webSockets->clientCount() : 0;
      eng::log::info("flopfight-server: " + std::to_string(server->clientCount() + overWebSocket) + " clients (" +
                     std::to_string(overWebSocket) + " by WebSocket), " +
                     std::to_string(server->host().rooms().roomCount()) + " rooms, " + std::to_string(c.badPackets) +
                     " bad packets, " + std::to_string(server->host().rooms().dropped().notOwner) +
                     " refused as not the owner's");
    }
  }
  eng::log::info("flopfight-server: stopping");
  webSockets.reset();
  server.reset();
  return 0;
}
