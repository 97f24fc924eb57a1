// The flopfight-server program as a child process: bad options end it with status 2 and a reason; a
// running one takes a client into a room, logs its comings and goings, and stops cleanly on SIGTERM,
// telling its clients. Skipped when the program was not built.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/loopback.h"
#include "support/temp_dir.h"

extern char** environ;

namespace fftest {
namespace {

const char* const SERVER = FLOPFIGHT_SERVER_BINARY;

/// A child running the server with `args`, its stdout and stderr going to `output`.
class ServerProcess {
 public:
  ServerProcess(const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> all{SERVER};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, SERVER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) { kill(pid_, sig); }
  /// The exit status, or nothing if it has not exited within `seconds`.
  std::optional<int> exitStatus(double seconds = LOOPBACK_WAIT_SECONDS) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      if (std::optional<int> status = poll()) return status;
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  /// The exit status if it has exited by now.
  std::optional<int> poll() {
    if (exited_) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
    EXPECT_EQ(server.exitStatus(), std::optional<int>(2));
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
  EXPECT_EQ(server.exitStatus(), std::optional<int>(0));
  ASSERT_TRUE(net.until([&] { return log.lines.size() == 2; }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"connected", "disconnected ConnectionLost"}));
}

}  // namespace
}  // namespace fftest
