// The flopfight-server program as a child process: bad options end it with status 2 and a reason; a
// running one takes a client into a room, logs its comings and goings, and stops cleanly on SIGTERM,
// telling its clients; one with a WebSocket port takes a browser's game into a desktop game's room; two of them sharing
// a room directory in a real redis-server send a client of the second into the room of the first. Skipped when the
// program (or redis-server) is not there.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/enet_link.h"
#include "net/loopback.h"
#include "net/net_probe.h"
#include "net/websocket_room_transport.h"
#include "support/child_process.h"
#include "support/redis_server.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

const char* const SERVER = FLOPFIGHT_SERVER_BINARY;

/// The server program as a child with `args`, its stdout and stderr going to `output`.
class ServerProcess : public ChildProcess {
 public:
  ServerProcess(const std::vector<std::string>& args, const std::string& output) : ChildProcess(SERVER, args, output) {}
};

/// A server listening on a port that was free when asked for; another port is tried when someone took
/// that one before the program could (it then ends with status 1). Null when none came up.
std::unique_ptr<ServerProcess> startListening(const std::string& output, std::uint16_t& port,
                                              const std::vector<std::string>& more = {}) {
  constexpr int ATTEMPTS = 5;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    port = freePort();
    if (port == 0) continue;
    std::vector<std::string> args{"--port", std::to_string(port), "--max-clients", "4"};
    args.insert(args.end(), more.begin(), more.end());
    auto server = std::make_unique<ServerProcess>(args, output);
    if (!server->started()) return nullptr;
    const std::string listening = "listening on UDP port " + std::to_string(port);
    const bool up = waitFor([&] { return readAll(output).find(listening) != std::string::npos || server->poll(); },
                            [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    if (up && !server->poll()) return server;
  }
  return nullptr;
}

class RoomHostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(SERVER)) GTEST_SKIP() << "flopfight-server was not built: " << SERVER;
  }
  TempDir dir;
};

TEST_F(RoomHostProgram, LinksTheRoomServiceAloneWithNoneOfTheGamesLibraries) {
  const std::string out = dir.path() + "/ldd.txt";
  if (!std::filesystem::exists("/usr/bin/ldd")) GTEST_SKIP() << "no ldd";
  ChildProcess ldd("/usr/bin/ldd", {SERVER}, out);
  ASSERT_TRUE(ldd.started());
  ASSERT_TRUE(waitFor([&] { return ldd.poll().has_value(); }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }));
  const std::string libraries = readAll(out);
  EXPECT_NE(libraries.find("libenet"), std::string::npos) << libraries;
  for (const char* game : {"libSDL2", "libbox2d", "libsqlite3"})
    EXPECT_EQ(libraries.find(game), std::string::npos) << game << " is linked:\n" << libraries;
}

TEST_F(RoomHostProgram, BadOptionsEndItWithStatusTwoAndAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "--port is required"},
      {{"--port", "0"}, "from 1 to 65535"},
      {{"--port", "5055", "--max-clients", "many"}, "from 1 to 4000"},
      {{"--listen", "5055"}, "unknown option"},
      {{"--port", "5055", "--directory", "localhost:6379"}, "is not redis://HOST:PORT"},
      {{"--port", "5055", "--ws-port", "http"}, "--ws-port \"http\" is not a port number"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.says);
    const std::string output = dir.file("bad" + std::to_string(i) + ".txt");
    ServerProcess server(c.args, output);
    ASSERT_TRUE(server.started());
    EXPECT_EQ(server.exitStatus(LOOPBACK_WAIT_SECONDS), std::optional<int>(2));
    const std::string said = readAll(output);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_NE(said.find("usage: flopfight-server --port N"), std::string::npos) << said;
  }
}

TEST_F(RoomHostProgram, ItHostsARoomLogsItsClientsAndStopsOnSigterm) {
  const std::string output = dir.file("server.txt");
  std::uint16_t port = 0;
  std::unique_ptr<ServerProcess> listening = startListening(output, port);
  ASSERT_TRUE(listening) << readAll(output);
  ServerProcess& server = *listening;

  Loopback net({}, false);
  net.port = port;
  net.client.connectTimeout = 5.0;
  eng::World& w = net.addWorld();
  auto& mp = ff::Multiplayer::of(w);
  ConnectionLog log(mp);
  mp.connect("1");
  ASSERT_TRUE(net.until([&] { return mp.isConnected(); })) << readAll(output);
  mp.createRoom({8, true, true, true});
  ASSERT_TRUE(net.until([&] { return mp.inRoom(); }));
  EXPECT_TRUE(mp.isMasterClient());

  // A second client comes and goes: the program logs both.
  {
    ff::EnetRoomTransport passer({"127.0.0.1", port});
    passer.send(ff::request::Connect{"1"});
    std::vector<ff::RoomDelivery> got;
    ASSERT_TRUE(net.until([&] {
      passer.receive(got);
      return !got.empty();
    }));
  }
  ASSERT_TRUE(net.until([&] { return readAll(output).find("disconnected (1 online)") != std::string::npos; }))
      << readAll(output);
  EXPECT_NE(readAll(output).find("connected from 127.0.0.1"), std::string::npos);

  server.signal(SIGTERM);
  EXPECT_EQ(server.exitStatus(LOOPBACK_WAIT_SECONDS), std::optional<int>(0));
  ASSERT_TRUE(net.until([&] { return log.lines.size() == 2; }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"connected", "disconnected ConnectionLost"}));
}

TEST_F(RoomHostProgram, WithAWebSocketPortABrowsersGameJoinsADesktopGamesRoom) {
  const std::string output = dir.file("server.txt");
  std::uint16_t port = 0;
  // A TCP port free now: the UDP one asked for is free for TCP too, most likely, and another is tried
  // when not.
  std::unique_ptr<ServerProcess> listening;
  std::uint16_t wsPort = 0;
  for (int attempt = 0; attempt < 5 && !listening; ++attempt) {
    wsPort = freePort();
    listening = startListening(output, port, {"--ws-port", std::to_string(wsPort)});
    if (listening &&
        readAll(output).find("WebSocket clients on TCP port " + std::to_string(wsPort)) == std::string::npos)
      listening.reset();
  }
  ASSERT_TRUE(listening) << readAll(output);

  NetAssets assets;
  Loopback net({}, false);
  net.port = port;
  eng::World& desktop = net.addWorld(assets.config());
  eng::World& web = net.addWorld(
      assets.config(),
      std::make_unique<ff::WebSocketRoomTransport>(ff::WebSocketAddress{"127.0.0.1", wsPort}, ff::openNativeWebSocket));
  net.meet(desktop, web);
  eng::Entity* mine = ff::Multiplayer::of(web).instantiate("Net/Probe", {});
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(net.until([&] { return desktop.findByName("Probe") != nullptr; }));
  EXPECT_NE(readAll(output).find("connected by WebSocket from 127.0.0.1"), std::string::npos) << readAll(output);

  ConnectionLog webLog(ff::Multiplayer::of(web));
  listening->signal(SIGTERM);
  EXPECT_EQ(listening->exitStatus(LOOPBACK_WAIT_SECONDS), std::optional<int>(0));
  ASSERT_TRUE(net.until([&] { return !webLog.lines.empty(); }));
  EXPECT_EQ(webLog.lines, (std::vector<std::string>{"disconnected ConnectionLost"}));
}

TEST_F(RoomHostProgram, TwoSharingARedisDirectorySendAClientOfTheSecondIntoTheRoomOfTheFirst) {
  RedisServer redis(dir);
  if (!redis.available()) GTEST_SKIP() << redis.why();
  const std::vector<std::string> shared{"--directory", "redis://127.0.0.1:" + std::to_string(redis.port())};
  const std::string firstOutput = dir.file("first.txt"), secondOutput = dir.file("second.txt");
  std::uint16_t firstPort = 0, secondPort = 0;
  std::unique_ptr<ServerProcess> first = startListening(firstOutput, firstPort, shared);
  ASSERT_TRUE(first) << readAll(firstOutput);
  std::unique_ptr<ServerProcess> second = startListening(secondOutput, secondPort, shared);
  ASSERT_TRUE(second) << readAll(secondOutput);
  EXPECT_NE(readAll(firstOutput).find("connected to redis"), std::string::npos) << readAll(firstOutput);

  Loopback net({}, false);
  net.client.connectTimeout = 5.0;
  net.port = firstPort;
  auto& a = ff::Multiplayer::of(net.addWorld());
  net.port = secondPort;
  auto& b = ff::Multiplayer::of(net.addWorld());
  a.connect("1");
  b.connect("1");
  ASSERT_TRUE(net.until([&] { return a.isConnected() && b.isConnected(); }));
  a.createRoom({8, true, true, true});
  ASSERT_TRUE(net.until([&] { return a.inRoom(); }));
  // The first server lists its room from its directory thread, a moment after the room is made.
  const std::string openRooms = "flopfight:directory:p" + std::to_string(ff::enet_link::PROTOCOL_VERSION) + ":open:1";
  ASSERT_TRUE(net.until([&] { return redis.integer("ZCARD %s", openRooms.c_str()) == 1; }))
      << "the room, listed by the first\n"
      << readAll(firstOutput);
  b.joinRandomRoom();
  ASSERT_TRUE(net.until([&] { return b.inRoom() && a.playerCount() == 2; }))
      << readAll(firstOutput) << readAll(secondOutput);
  EXPECT_EQ(b.room()->name, a.room()->name);
}

}  // namespace
}  // namespace fftest
