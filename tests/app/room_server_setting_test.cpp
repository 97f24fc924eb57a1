// The room server the game joins: from the command line (and then stored for later runs), from the
// stored setting, or none; a stored value that is not HOST:PORT leaves the game offline with one line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/room_server_setting.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "net/loopback.h"
#include "net/websocket_room_host.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Checks which room server the game settles on, using a server that runs inside the test. The
// worlds made by run() open the same settings file, so what one stores the next can read. A test
// passes a world and a command-line value to useConfiguredServer, looks at the address it returns
// and at the stored setting, and then calls connect, whose first connection event shows whether
// that server was really reached.
class RoomServerSetting : public ::testing::Test {
 protected:
  /// A world storing its settings in this test's one file, so that worlds play the runs of one player.
  std::unique_ptr<eng::World> run() {
    eng::WorldConfig config;
    config.settingsPath = dir.file("settings.db");
    return std::make_unique<eng::World>(config);
  }
  /// Connects the world's Multiplayer and reports what came of it: "connected" or the disconnect cause.
  std::string connect(eng::World& w) {
    auto& mp = ff::Multiplayer::of(w);
    // Attached before connecting, so that the first event cannot be missed.
    ConnectionLog log(mp);
    mp.connect("1");
    // Each pass services the server and then runs a 0.02 s frame of the world, so both ends
    // advance by turns.
    waitFor([&] { return !log.lines.empty(); },
            [&] {
              net.server->service(1);
              w.frame(0.02f);
            });
    // A wait that ends without an event gives "nothing", which no test expects, instead of reading
    // the front of an empty list.
    return log.lines.empty() ? "nothing" : log.lines.front();
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(net.port); }

  TempDir dir;
  Loopback net;
};

TEST_F(RoomServerSetting, TheCommandLinesServerIsJoinedAndStoredSoThatALaterRunJoinsItToo) {
  ASSERT_TRUE(net.server);
  {
    // This world is destroyed at the end of the block, so the later one can learn the address only
    // from the settings file.
    auto first = run();
    auto used = ff::useConfiguredServer(*first, address());
    ASSERT_TRUE(used);
    EXPECT_EQ(used->port, net.port);
    EXPECT_EQ(first->settings().getString(ff::SERVER_ADDRESS_KEY), address());
    EXPECT_EQ(connect(*first), "connected");
  }
  auto later = run();
  ASSERT_TRUE(ff::useConfiguredServer(*later, ""));
  EXPECT_EQ(connect(*later), "connected");
  EXPECT_TRUE(net.until([&] { return net.server->stats().connects == 2; }));
}

TEST_F(RoomServerSetting, AWebSocketAddressIsJoinedThroughTheServersWebSocketListener) {
  ASSERT_TRUE(net.server);
  ff::WebSocketRoomHostConfig ws;
  ws.bindHost = "127.0.0.1";
  std::string error;
  auto listener = ff::WebSocketRoomHost::open(*net.server, ws, error);
  ASSERT_TRUE(listener) << error;
  auto w = run();
  // The config names no port, so the listener is asked which one it got.
  const std::string url = "ws://127.0.0.1:" + std::to_string(listener->port());
  auto used = ff::useConfiguredServer(*w, url);
  ASSERT_TRUE(used);
  EXPECT_EQ(used->port, listener->port());
  EXPECT_EQ(w->settings().getString(ff::SERVER_ADDRESS_KEY), url);
  EXPECT_EQ(connect(*w), "connected");
  // The two counters tell the ways in apart: the connection is counted by the listener and not by
  // the server's own.
  EXPECT_EQ(listener->stats().connects, 1);
  EXPECT_EQ(net.server->stats().connects, 0);
}

TEST_F(RoomServerSetting, WithNoServerOrABadStoredOneTheGameStaysOffline) {
  // "says" is a piece of the expected log line; null means that no line may mention ServerAddress.
  struct Case {
    const char* name;
    std::string stored;
    std::string commandLine;
    const char* says;
  };
  const Case cases[] = {
      {"nothing configured", "", "", nullptr},
      {"a stored value edited by hand", "rooms.example:none", "", "stored setting ServerAddress: server port"},
      {"a stored value with no port", "localhost", "", "is not HOST:PORT"},
      {"a bad command line, which is not stored", "", "[::1]:80", "--server: server host"},
      {"a WebSocket address with no port", "ws://rooms.example", "", "is not HOST:PORT"},
      {"a WebSocket address with a path", "", "ws://rooms.example:80/room", "--server: server port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = run();
    if (!c.stored.empty()) {
      ASSERT_TRUE(w->settings().setString(ff::SERVER_ADDRESS_KEY, c.stored));
    }
    eng::log::Capture log;
    EXPECT_FALSE(ff::useConfiguredServer(*w, c.commandLine));
    if (c.says)
      EXPECT_TRUE(log.contains(c.says)) << log.text();
    else
      EXPECT_FALSE(log.contains("ServerAddress"));
    // A refusal changes nothing on disk: "localhost" stays stored, and "[::1]:80" from the command
    // line is not written.
    EXPECT_EQ(w->settings().getString(ff::SERVER_ADDRESS_KEY), c.stored);
    EXPECT_EQ(connect(*w), "disconnected ServerUnreachable");
    // The cases share one settings file. Without this, "localhost" would still be stored when the
    // bad command line's case expects an empty setting.
    ASSERT_TRUE(w->settings().remove(ff::SERVER_ADDRESS_KEY));
  }
  EXPECT_EQ(net.server->stats().connects, 0);
}

}  // namespace
}  // namespace fftest
