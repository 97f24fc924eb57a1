// The flopfight-server program as a child process: bad options end it with status 2 and a reason; a
// running one takes a client into a room, logs its comings and goings, and stops cleanly on SIGTERM,
// telling its clients. Skipped when the program was not built.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "support/child_process.h"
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
std::unique_ptr<ServerProcess> startListening(const std::string& output, std::uint16_t& port) {
  constexpr int ATTEMPTS = 5;
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    port = freePort();
    if (port == 0) continue;
    auto server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"--port", std::to_string(port), "--max-clients", "4"}, output);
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

}  // namespace
}  // namespace fftest
