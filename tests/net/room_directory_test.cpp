// The shared room directory: one table of its rules, held by the in-memory directory and by the Redis one
// against a real redis-server; entries of a server that stopped refreshing expire; malformed entries are
// skipped with a log line and taken out, a long one refused by its size; a password is sent, a wrong one
// said; servers of two protocol versions do not see each other; a Redis that is not there, or trickles
// its answers, is said once and finds nothing, and never holds the rooms' relay; the rooms list their
// open rooms and send a join random elsewhere, asking the directory a bounded number of times; two servers
// sharing a directory, over ENet, put clients started against either into one room; and a redirect to a
// server that is gone brings the client back to make a room on its own.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_link.h"
#include "net/enet_room_host.h"
#include "net/enet_room_transport.h"
#include "net/loopback.h"
#include "net/redis_room_directory.h"
#include "net/room_directory.h"
#include "net/room_server.h"
#include "support/redis_server.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

ff::DirectoryEntry room(std::uint16_t port, const std::string& name, std::int32_t free,
                        const std::string& version = "1") {
  return {"127.0.0.1", port, name, version, free};
}

/// One step of a directory's life: publish, remove, or let seconds pass.
struct Step {
  enum Kind { Publish, Remove, Wait } kind;
  ff::DirectoryEntry entry;
  double seconds = 0.0;
};

struct RuleCase {
  const char* name;
  std::vector<Step> steps;
  /// The room found for version "1" by the server at 127.0.0.1:5000; empty for none.
  std::string found;
  /// Needs a clock the test drives (the in-memory directory only).
  bool timed = false;
};

constexpr double LIFETIME = 10.0;
constexpr std::uint16_t ASKING_PORT = 5000;

const std::vector<RuleCase>& ruleCases() {
  static const std::vector<RuleCase> cases = {
      {"an open room of the version on another server is found", {{Step::Publish, room(5001, "room-1", 3)}}, "room-1"},
      {"nothing is found in an empty directory", {}, ""},
      {"a room of another version is not found", {{Step::Publish, room(5001, "room-1", 3, "2")}}, ""},
      {"the asking server's own rooms are not offered", {{Step::Publish, room(ASKING_PORT, "room-1", 3)}}, ""},
      {"the fullest room comes first",
       {{Step::Publish, room(5001, "room-1", 5)}, {Step::Publish, room(5002, "room-2", 1)}},
       "room-2"},
      {"a republished room is offered by its places now",
       {{Step::Publish, room(5001, "room-1", 5)},
        {Step::Publish, room(5002, "room-2", 3)},
        {Step::Publish, room(5001, "room-1", 1)}},
       "room-1"},
      {"a room published with no free place is taken out",
       {{Step::Publish, room(5001, "room-1", 3)}, {Step::Publish, room(5001, "room-1", 0)}},
       ""},
      {"a removed room is gone",
       {{Step::Publish, room(5001, "room-1", 3)}, {Step::Remove, room(5001, "room-1", 0)}},
       ""},
      {"removing one room leaves the others",
       {{Step::Publish, room(5001, "room-1", 1)},
        {Step::Publish, room(5002, "room-2", 4)},
        {Step::Remove, room(5001, "room-1", 0)}},
       "room-2"},
      {"a room refreshed within its lifetime stays",
       {{Step::Publish, room(5001, "room-1", 3)},
        {Step::Wait, {}, LIFETIME * 0.8},
        {Step::Publish, room(5001, "room-1", 3)},
        {Step::Wait, {}, LIFETIME * 0.8}},
       "room-1",
       true},
      {"a room not refreshed expires",
       {{Step::Publish, room(5001, "room-1", 3)}, {Step::Wait, {}, LIFETIME}},
       "",
       true},
      {"equally full rooms come oldest listed first",
       {{Step::Publish, room(5002, "room-9", 2)}, {Step::Publish, room(5001, "room-1", 2)}},
       "room-9",
       true},
  };
  return cases;
}

void checkRule(ff::RoomDirectory& directory, const RuleCase& c, const std::function<void(double)>& wait) {
  for (const Step& s : c.steps) {
    if (s.kind == Step::Publish) directory.publish(std::span(&s.entry, 1));
    if (s.kind == Step::Remove) directory.remove(std::span(&s.entry, 1));
    if (s.kind == Step::Wait) wait(s.seconds);
  }
  std::optional<ff::DirectoryEntry> got = directory.findOpen("1", "127.0.0.1", ASKING_PORT);
  EXPECT_EQ(got ? got->room : "", c.found);
  if (got) {
    EXPECT_EQ(got->host, "127.0.0.1");
    EXPECT_EQ(got->gameVersion, "1");
    EXPECT_GT(got->freePlaces, 0);
  }
}

TEST(RoomDirectory, TheInMemoryDirectoryKeepsTheRules) {
  for (const RuleCase& c : ruleCases()) {
    SCOPED_TRACE(c.name);
    double now = 100.0;
    ff::InMemoryRoomDirectory directory(LIFETIME, [&] { return now; });
    checkRule(directory, c, [&](double seconds) { now += seconds; });
  }
}

/// A real redis-server for the test; skipped (saying why) when it is not installed.
class RedisDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!redis.available()) GTEST_SKIP() << redis.why();
    eng::log::setConsoleLevel(eng::log::Level::Error);
  }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
  /// A key of the directory under the test's prefix, as this protocol version writes it.
  static std::string key(const std::string& rest) {
    return "flopfight:test:p" + std::to_string(ff::enet_link::PROTOCOL_VERSION) + ":" + rest;
  }
  ff::RedisDirectoryConfig config(const std::string& prefix = "flopfight:test:") const {
    ff::RedisDirectoryConfig c;
    c.port = redis.port();
    c.keyPrefix = prefix;
    c.entryLifetimeSeconds = LIFETIME;
    return c;
  }

  TempDir dir;
  RedisServer redis{dir};
};

TEST_F(RedisDirectory, ItKeepsTheRulesOfTheInMemoryOne) {
  int n = 0;
  for (const RuleCase& c : ruleCases()) {
    if (c.timed) continue;
    SCOPED_TRACE(c.name);
    // Each case in keys of its own.
    ff::RedisRoomDirectory directory(config("flopfight:rule" + std::to_string(n++) + ":"));
    ASSERT_TRUE(directory.isUp());
    checkRule(directory, c, [](double) {});
  }
}

TEST_F(RedisDirectory, TheEntriesOfAServerThatStopsRefreshingExpireAndLeaveTheIndex) {
  ff::RedisDirectoryConfig short_ = config();
  short_.entryLifetimeSeconds = 0.3;
  {
    // A server that lists a room, then dies without a word.
    ff::RedisRoomDirectory dying(short_);
    const ff::DirectoryEntry listed = room(5001, "room-1", 3);
    dying.publish(std::span(&listed, 1));
  }
  ff::RedisRoomDirectory other(config());
  ASSERT_TRUE(other.findOpen("1", "127.0.0.1", ASKING_PORT)) << "listed at first";
  EXPECT_TRUE(waitFor([&] { return !other.findOpen("1", "127.0.0.1", ASKING_PORT); },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }));
  EXPECT_EQ(redis.integer("EXISTS %s", key("room:127.0.0.1:5001/room-1").c_str()), 0);
  // The find that saw it gone took it out of the index too.
  EXPECT_EQ(redis.integer("ZCARD %s", key("open:1").c_str()), 0);
}

TEST_F(RedisDirectory, MalformedEntriesAreSkippedWithALogLineEachAndTakenOut) {
  const std::string index = key("open:1");
  // Written by something that is not a server of ours, in front of one good entry.
  redis.run("ZADD %s 1 %s", index.c_str(), "garbage");
  redis.run("ZADD %s 1 %s", index.c_str(), "127.0.0.1:5001/room-1");
  redis.run("SET %s %s", key("room:127.0.0.1:5001/room-1").c_str(), "lots");
  redis.run("ZADD %s 1 %s", index.c_str(), "127.0.0.1:5004/room-4");
  redis.run("SET %s %s", key("room:127.0.0.1:5004/room-4").c_str(), "999");
  redis.run("ZADD %s 1 %s", index.c_str(), "127.0.0.1:5002/room-2");
  redis.run("RPUSH %s %s", key("room:127.0.0.1:5002/room-2").c_str(), "3");
  // A value far longer than any of ours: refused by its size, having read only a few bytes of it.
  redis.run("ZADD %s 1 %s", index.c_str(), "127.0.0.1:5005/room-5");
  redis.run("SET %s %b", key("room:127.0.0.1:5005/room-5").c_str(), std::string(4 << 20, '1').data(),
            std::size_t{4 << 20});
  redis.run("ZADD %s 2 %s", index.c_str(), "127.0.0.1:5003/room-3");
  redis.run("SET %s %s", key("room:127.0.0.1:5003/room-3").c_str(), "2");

  ff::RedisRoomDirectory directory(config());
  eng::log::Capture log;
  std::optional<ff::DirectoryEntry> got = directory.findOpen("1", "127.0.0.1", ASKING_PORT);
  ASSERT_TRUE(directory.isUp()) << log.text();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->room, "room-3");
  EXPECT_EQ(got->port, 5003);
  EXPECT_EQ(got->freePlaces, 2);
  EXPECT_EQ(directory.malformedEntries(), 5);
  EXPECT_EQ(log.lineCount(), 5u) << log.text();
  EXPECT_TRUE(log.contains("\"garbage\" is not HOST:PORT/ROOM")) << log.text();
  EXPECT_TRUE(log.contains("holds \"lots\"")) << log.text();
  EXPECT_TRUE(log.contains("holds \"999\"")) << log.text();
  EXPECT_TRUE(log.contains("not a string")) << log.text();
  EXPECT_TRUE(log.contains("longer than 8 bytes")) << log.text();

  // Taken out: the index holds the good room alone, the bad entries are gone, and the next find is clean.
  EXPECT_EQ(redis.integer("ZCARD %s", index.c_str()), 1);
  for (const char* bad : {"5001/room-1", "5004/room-4", "5002/room-2", "5005/room-5"})
    EXPECT_EQ(redis.integer("EXISTS %s", key(std::string("room:127.0.0.1:") + bad).c_str()), 0) << bad;
  ASSERT_TRUE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
  EXPECT_EQ(directory.malformedEntries(), 5);
}

TEST_F(RedisDirectory, MoreMalformedMembersThanOneFindReadsHoldNoPlaceForLong) {
  const std::string index = key("open:1");
  for (std::size_t i = 0; i < ff::MAX_DIRECTORY_CANDIDATES * 2; ++i)
    redis.run("ZADD %s 1 %s", index.c_str(), ("not-a-member-" + std::to_string(i)).c_str());
  // And one far longer than any reply the directory reads: taken out inside Redis, never sent.
  const std::string huge(4 << 20, 'h');
  redis.run("ZADD %s 1 %b", index.c_str(), huge.data(), huge.size());
  const ff::DirectoryEntry good = room(5001, "room-1", 2);
  ff::RedisRoomDirectory directory(config());
  directory.publish(std::span(&good, 1));
  // Each find reads a bounded number and takes the bad ones out, so the good room comes up within a few.
  std::optional<ff::DirectoryEntry> got;
  for (int find = 0; find < 3 && !got; ++find) got = directory.findOpen("1", "127.0.0.1", ASKING_PORT);
  ASSERT_TRUE(got);
  EXPECT_TRUE(directory.isUp());
  EXPECT_EQ(got->room, "room-1");
  EXPECT_EQ(redis.integer("ZCARD %s", index.c_str()), 1);
}

TEST_F(RedisDirectory, APasswordIsSentAndAWrongOrMissingOneIsSaidWithoutShowingIt) {
  redis.run("CONFIG SET requirepass %s", "hunter-two-7");
  struct Case {
    const char* password;
    bool up;
    const char* said;
  };
  for (const Case& c : {Case{"hunter-two-7", true, "connected to redis"},
                        Case{"wrong-guess-9", false, "refused the password"}, Case{"", false, "asks for a password"}}) {
    SCOPED_TRACE(c.password);
    eng::log::Capture log;
    ff::RedisDirectoryConfig withPassword = config();
    withPassword.password = c.password;
    withPassword.retrySeconds = 60.0;
    ff::RedisRoomDirectory directory(withPassword);
    EXPECT_EQ(directory.isUp(), c.up);
    EXPECT_TRUE(log.contains(c.said)) << log.text();
    EXPECT_FALSE(log.contains("hunter") || log.contains("guess")) << log.text();
    const ff::DirectoryEntry listed = room(5001, "room-1", 3);
    directory.publish(std::span(&listed, 1));
    EXPECT_EQ(directory.findOpen("1", "127.0.0.1", ASKING_PORT).has_value(), c.up);
  }
  std::string host, password;
  std::uint16_t port = 0;
  ASSERT_TRUE(ff::parseDirectoryUrl("redis://:hunter-two-7@127.0.0.1:6380", host, port, password));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 6380);
  EXPECT_EQ(password, "hunter-two-7");
  for (const char* bad : {"redis://admin:hunter-two-7@127.0.0.1:6380", "redis://:hunter two@127.0.0.1:6380",
                          "redis://:hunter-two-7@127.0.0.1", "redis:/:hunter-two-7@127.0.0.1:6380"}) {
    const eng::Result r = ff::parseDirectoryUrl(bad, host, port, password);
    EXPECT_FALSE(r) << bad;
    EXPECT_EQ(r.error.find("hunter"), std::string::npos) << r.error;
  }
}

TEST_F(RedisDirectory, ServersOfAnotherProtocolVersionSharingItAreNotOffered) {
  ff::RedisDirectoryConfig older = config();
  older.protocolVersion = ff::enet_link::PROTOCOL_VERSION + 1;
  ff::RedisRoomDirectory theirs(older), ours(config());
  const ff::DirectoryEntry listed = room(5001, "room-1", 3);
  theirs.publish(std::span(&listed, 1));
  EXPECT_TRUE(theirs.findOpen("1", "127.0.0.1", ASKING_PORT)) << "seen by its own version";
  EXPECT_FALSE(ours.findOpen("1", "127.0.0.1", ASKING_PORT));
}

TEST_F(RedisDirectory, ARedisThatIsNotThereIsSaidOnceAndFindsNothing) {
  ff::RedisDirectoryConfig gone = config();
  gone.port = freeTcpPort();
  gone.retrySeconds = 60.0;
  eng::log::Capture log;
  ff::RedisRoomDirectory directory(gone);
  EXPECT_FALSE(directory.isUp());
  const ff::DirectoryEntry listed = room(5001, "room-1", 3);
  directory.publish(std::span(&listed, 1));
  EXPECT_FALSE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
  EXPECT_FALSE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
  EXPECT_EQ(log.lineCount(), 1u) << log.text();
  EXPECT_TRUE(log.contains("cannot be used")) << log.text();
  EXPECT_TRUE(log.contains("this server's own rooms")) << log.text();
}

TEST_F(RedisDirectory, ARedisThatGoesAwayIsSaidOnceFindsNothingAndIsUsedAgainWhenItIsBack) {
  ff::RedisDirectoryConfig c = config();
  c.retrySeconds = 0.0;
  ff::RedisRoomDirectory directory(c);
  ASSERT_TRUE(directory.isUp());
  const std::uint16_t port = redis.port();
  redis.kill();
  {
    eng::log::Capture log;
    EXPECT_FALSE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
    EXPECT_FALSE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
    EXPECT_FALSE(directory.isUp());
    EXPECT_EQ(log.lineCount(), 1u) << log.text();
    EXPECT_TRUE(log.contains("cannot be used")) << log.text();
  }
  RedisServer again(dir, port);
  if (!again.available()) GTEST_SKIP() << "redis-server did not come back on port " << port << ": " << again.why();
  eng::log::Capture log;
  const ff::DirectoryEntry listed = room(5001, "room-1", 3);
  directory.publish(std::span(&listed, 1));
  EXPECT_TRUE(directory.isUp());
  EXPECT_TRUE(log.contains("connected to redis")) << log.text();
  EXPECT_TRUE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
}

/// A stand-in for a Redis on a bad network: it takes connections on 127.0.0.1 and answers whatever it is
/// sent with a reply that never ends, one byte every few milliseconds, until it is let go of.
class TricklingServer {
 public:
  TricklingServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x7F000001u);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TricklingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void run() {
    // Each connection with the bytes sent to it.
    std::vector<std::pair<int, int>> open;
    while (!stop_) {
      std::vector<pollfd> waits{{listener_, POLLIN, 0}};
      for (const auto& [c, sent] : open) waits.push_back({c, POLLIN, 0});
      poll(waits.data(), waits.size(), 5);
      if (waits[0].revents & POLLIN) open.emplace_back(accept(listener_, nullptr, nullptr), 0);
      char buffer[512];
      for (std::size_t i = 1; i < waits.size(); ++i)
        if (waits[i].revents & POLLIN) (void)!recv(waits[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
      // A simple-string reply whose end never comes.
      for (auto& [c, sent] : open) (void)!send(c, sent++ == 0 ? "+" : "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    for (const auto& [c, sent] : open) close(c);
  }
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(SlowRedis, ARedisThatTricklesItsAnswerIsGivenUpOnAtTheRoundsDeadline) {
  TricklingServer slow;
  ASSERT_NE(slow.port(), 0);
  ff::RedisDirectoryConfig c;
  c.port = slow.port();
  c.retrySeconds = 0.0;
  eng::log::Capture log;
  ff::RedisRoomDirectory directory(c);
  EXPECT_FALSE(directory.isUp());
  EXPECT_FALSE(directory.findOpen("1", "127.0.0.1", ASKING_PORT));
  EXPECT_TRUE(log.contains("no answer within 100 ms")) << log.text();
}

/// Rooms of one server whose shared directory is a Redis that trickles, behind its thread; `a` and `b`
/// play in a room, `c` has no room.
struct RoomsWithASlowDirectory {
  RoomsWithASlowDirectory()
      : rooms([this](ff::RoomServer::ClientId to, const ff::RoomDelivery& d) {
          got.push_back({to, d});
        }) {
    ff::RedisDirectoryConfig c;
    c.port = slow.port();
    c.retrySeconds = 0.0;
    worker = std::make_unique<ff::DirectoryWorker>(std::make_unique<ff::RedisRoomDirectory>(c));
    rooms.useDirectory(worker.get(), "127.0.0.1", ASKING_PORT);
    for (auto* id : {&a, &b, &c_}) {
      *id = rooms.addClient();
      rooms.handle(*id, ff::request::Connect{"1"});
    }
    // Two places: b takes the last, so c finds no room here.
    rooms.handle(a, ff::request::CreateRoom{{2, true, true, true}, "a", {}});
    rooms.handle(b, ff::request::JoinRandom{"b", {}});
  }
  ~RoomsWithASlowDirectory() { rooms.useDirectory(nullptr, {}, 0); }
  int countTo(ff::RoomServer::ClientId to, std::size_t variant) const {
    int n = 0;
    for (const auto& [who, d] : got) n += who == to && d.index() == variant;
    return n;
  }

  TricklingServer slow;
  std::unique_ptr<ff::DirectoryWorker> worker;
  std::vector<std::pair<ff::RoomServer::ClientId, ff::RoomDelivery>> got;
  ff::RoomServer rooms;
  ff::RoomServer::ClientId a = 0, b = 0, c_ = 0;
};

TEST(SlowRedis, RoomsKeepRelayingWhileAJoinRandomWaitsForTheDirectory) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  RoomsWithASlowDirectory s;
  ASSERT_EQ(s.rooms.roomIdOf(s.a), s.rooms.roomIdOf(s.b));
  const std::size_t failed = ff::RoomDelivery(ff::delivery::JoinRandomFailed{}).index();
  const std::size_t stream = ff::RoomDelivery(ff::delivery::Stream{}).index();
  s.rooms.handle(s.c_, ff::request::JoinRandom{"c", {}});
  // The relay goes on, state after state, while c's question waits on the directory's thread.
  int relayed = 0;
  while (s.worker->unanswered() > 0 && relayed < 1'000'000) {
    s.rooms.handle(s.a, ff::request::Stream{ff::VIEW_IDS_PER_ACTOR + 1, {1.0f}});
    s.rooms.answerDirectory();
    ++relayed;
  }
  EXPECT_GT(relayed, 10) << "relayed while the directory was asked";
  EXPECT_EQ(s.countTo(s.b, stream), relayed);
  // Its answer, when the deadline has given up on Redis, is that no room was found.
  ASSERT_TRUE(waitFor([&] { return s.countTo(s.c_, failed) == 1; }, [&] { s.rooms.answerDirectory(); }));
  eng::log::setConsoleLevel(eng::log::Level::Info);
}

// --- The rooms and their directory, without sockets ----------------------------------------------------------

/// Rooms listed in an in-memory directory as the server at 127.0.0.1:5000, with their deliveries kept.
struct ListedRooms {
  ListedRooms() : rooms([this](ff::RoomServer::ClientId to, const ff::RoomDelivery& d) { got.push_back({to, d}); }) {
    rooms.useDirectory(&directory, "127.0.0.1", ASKING_PORT);
  }
  ff::RoomServer::ClientId connected() {
    auto id = rooms.addClient();
    rooms.handle(id, ff::request::Connect{"1"});
    return id;
  }
  /// The last delivery to `to`, or null.
  const ff::RoomDelivery* lastTo(ff::RoomServer::ClientId to) const {
    for (auto it = got.rbegin(); it != got.rend(); ++it)
      if (it->first == to) return &it->second;
    return nullptr;
  }
  std::optional<ff::DirectoryEntry> listed() {
    // Found as another server would find it.
    return directory.findOpen("1", "127.0.0.1", 1);
  }
  double now = 0.0;
  ff::InMemoryRoomDirectory directory{LIFETIME, [this] { return now; }};
  std::vector<std::pair<ff::RoomServer::ClientId, ff::RoomDelivery>> got;
  ff::RoomServer rooms;
};

TEST(RoomServerDirectory, OpenRoomsAreListedWithTheirFreePlacesUntilFullClosedOrEmpty) {
  ListedRooms s;
  auto a = s.connected();
  s.rooms.handle(a, ff::request::CreateRoom{{2, true, true, true}, "a", {}});
  EXPECT_FALSE(s.listed()) << "published at the next publish, not before";
  s.rooms.publishRooms(s.now);
  ASSERT_TRUE(s.listed());
  EXPECT_EQ(s.listed()->room, "room-1");
  EXPECT_EQ(s.listed()->port, ASKING_PORT);
  EXPECT_EQ(s.listed()->freePlaces, 1);

  auto b = s.connected();
  s.rooms.handle(b, ff::request::JoinRandom{"b", {}});
  s.rooms.publishRooms(s.now);
  EXPECT_FALSE(s.listed()) << "full";
  s.rooms.handle(b, ff::request::LeaveRoom{});
  s.rooms.publishRooms(s.now);
  ASSERT_TRUE(s.listed()) << "a place again";
  s.rooms.handle(a, ff::request::LeaveRoom{});
  s.rooms.publishRooms(s.now);
  EXPECT_FALSE(s.listed()) << "the room is gone";

  auto c = s.connected();
  s.rooms.handle(c, ff::request::CreateRoom{{8, false, true, true}, "c", {}});
  s.rooms.publishRooms(s.now);
  EXPECT_FALSE(s.listed()) << "an invisible room is not for join random";
}

TEST(RoomServerDirectory, ListingsAreRefreshedWithinTheirLifetimeAndTakenOutWithTheRooms) {
  ListedRooms s;
  auto a = s.connected();
  s.rooms.handle(a, ff::request::CreateRoom{{8, true, true, true}, "a", {}});
  for (int i = 0; i < 20; ++i) {
    s.rooms.publishRooms(s.now);
    s.now += LIFETIME / 4.0;
  }
  EXPECT_TRUE(s.listed()) << "still listed after " << s.now << " s";
  s.rooms.useDirectory(nullptr, {}, 0);
  EXPECT_EQ(s.directory.size(), 0u);
}

TEST(RoomServerDirectory, AJoinRandomThatFindsNoRoomHereIsSentToTheServerThatHasOne) {
  ListedRooms s;
  const ff::DirectoryEntry elsewhere{"rooms-2.example.net", 5056, "room-4", "1", 3};
  s.directory.publish(std::span(&elsewhere, 1));
  const ff::DirectoryEntry otherVersion{"rooms-3.example.net", 5057, "room-1", "2", 3};
  s.directory.publish(std::span(&otherVersion, 1));

  auto a = s.connected();
  s.rooms.handle(a, ff::request::JoinRandom{"a", {}});
  ASSERT_NE(s.lastTo(a), nullptr);
  const auto* to = std::get_if<ff::delivery::Redirect>(s.lastTo(a));
  ASSERT_NE(to, nullptr) << ff::deliveryName(*s.lastTo(a));
  EXPECT_EQ(to->host, "rooms-2.example.net");
  EXPECT_EQ(to->port, 5056);
  EXPECT_EQ(s.rooms.actorOf(a), 0) << "in no room here";

  // A room here is taken before any elsewhere.
  auto b = s.connected();
  s.rooms.handle(b, ff::request::CreateRoom{{8, true, true, true}, "b", {}});
  s.rooms.handle(a, ff::request::JoinRandom{"a", {}});
  EXPECT_TRUE(std::holds_alternative<ff::delivery::JoinedRoom>(*s.lastTo(a)));

  // Without a directory nothing changes: no room, no match.
  ff::RoomServer alone([&](ff::RoomServer::ClientId, const ff::RoomDelivery& d) { s.got.push_back({0, d}); });
  auto c = alone.addClient();
  alone.handle(c, ff::request::Connect{"1"});
  alone.handle(c, ff::request::JoinRandom{"c", {}});
  EXPECT_TRUE(std::holds_alternative<ff::delivery::JoinRandomFailed>(s.got.back().second));
}

/// The in-memory directory, counting the questions it is asked.
class CountingDirectory final : public ff::InMemoryRoomDirectory {
 public:
  using InMemoryRoomDirectory::InMemoryRoomDirectory;
  std::optional<ff::DirectoryEntry> findOpen(const std::string& version, const std::string& host,
                                             std::uint16_t port) override {
    ++asked;
    return InMemoryRoomDirectory::findOpen(version, host, port);
  }
  int asked = 0;
};

TEST(RoomServerDirectory, AClientThatKeepsJoiningAtRandomAsksTheDirectoryABoundedNumberOfTimes) {
  double now = 0.0;
  CountingDirectory directory(LIFETIME, [&] { return now; });
  std::vector<ff::RoomDelivery> got;
  ff::RoomServer rooms([&](ff::RoomServer::ClientId, const ff::RoomDelivery& d) { got.push_back(d); });
  rooms.useDirectory(&directory, "127.0.0.1", ASKING_PORT);
  auto a = rooms.addClient();
  rooms.handle(a, ff::request::Connect{"1"});
  constexpr int JOINS = 50;
  for (int i = 0; i < JOINS; ++i) rooms.handle(a, ff::request::JoinRandom{"a", {}});
  EXPECT_EQ(directory.asked, static_cast<int>(ff::DIRECTORY_ASK_BURST));
  const auto failures = std::count_if(got.begin(), got.end(), [](const ff::RoomDelivery& d) {
    return std::holds_alternative<ff::delivery::JoinRandomFailed>(d);
  });
  EXPECT_EQ(failures, JOINS) << "every join random is answered, from this server's rooms beyond the limit";
  // Time gives it its questions back, one every interval.
  now += ff::DIRECTORY_ASK_SECONDS * 1.01;
  rooms.publishRooms(now);
  for (int i = 0; i < 3; ++i) rooms.handle(a, ff::request::JoinRandom{"a", {}});
  EXPECT_EQ(directory.asked, static_cast<int>(ff::DIRECTORY_ASK_BURST) + 1);
  rooms.useDirectory(nullptr, {}, 0);
}

// --- Two servers over ENet -------------------------------------------------------------------------------------

/// Two room servers on 127.0.0.1 sharing a directory, and worlds each started against one of them.
class TwoServers {
 public:
  TwoServers(std::shared_ptr<ff::RoomDirectory> first, std::shared_ptr<ff::RoomDirectory> second) {
    for (auto& directory : {first, second}) {
      ff::EnetRoomHostConfig config;
      config.bindHost = "127.0.0.1";
      config.directory = directory;
      std::string error;
      servers.push_back(ff::EnetRoomHost::open(config, error));
      EXPECT_NE(servers.back(), nullptr) << error;
    }
  }
  ~TwoServers() { worlds_.clear(); }

  ff::Multiplayer& client(std::size_t server, double connectTimeout = 5.0) {
    worlds_.push_back(std::make_unique<eng::World>());
    ff::EnetRoomTransportConfig config;
    config.connectTimeout = connectTimeout;
    auto& mp = ff::Multiplayer::of(*worlds_.back());
    mp.useTransport(std::make_unique<ff::EnetRoomTransport>(ff::ServerAddress{"127.0.0.1", port(server)}, config));
    return mp;
  }
  std::uint16_t port(std::size_t server) const { return servers[server] ? servers[server]->port() : 0; }
  bool until(const std::function<bool()>& done) {
    return waitFor(done, [this] {
      for (auto& s : servers)
        if (s) s->service(1);
      for (auto& w : worlds_) w->frame(0.02f);
    });
  }

  std::vector<std::unique_ptr<ff::EnetRoomHost>> servers;

 private:
  std::vector<std::unique_ptr<eng::World>> worlds_;
};

void clientsOfEitherServerMeet(TwoServers& net) {
  ASSERT_TRUE(net.servers[0] && net.servers[1]);
  ff::Multiplayer& a = net.client(0);
  ff::Multiplayer& b = net.client(1);
  ff::Multiplayer& c = net.client(1);
  ConnectionLog bLog(b);
  int bJoined = 0, bFailed = 0;
  b.joinedRoom.addListener([&] { ++bJoined; });
  b.joinRandomFailed.addListener([&](std::int16_t, const std::string&) { ++bFailed; });
  a.setNickname("Anvil");
  b.setNickname("Bolt");
  c.setNickname("Cog");
  for (ff::Multiplayer* m : {&a, &b, &c}) m->connect("1");
  ASSERT_TRUE(net.until([&] { return a.isConnected() && b.isConnected() && c.isConnected(); }));
  a.createRoom({8, true, true, true});
  // Listed at the end of the tick that made it, so before a hears of it.
  ASSERT_TRUE(net.until([&] { return a.inRoom(); }));

  b.joinRandomRoom();
  ASSERT_TRUE(net.until([&] { return b.inRoom() && a.playerCount() == 2; })) << "b did not reach a's room";
  EXPECT_EQ(b.room()->name, a.room()->name);
  ASSERT_EQ(b.participants().size(), 2u);
  EXPECT_EQ(b.participants()[0].nickname, "Anvil");
  EXPECT_EQ(b.participants()[1].nickname, "Bolt");
  EXPECT_EQ(net.servers[0]->clientCount(), 2u) << "b moved to the first server";
  EXPECT_EQ(bJoined, 1);
  EXPECT_EQ(bFailed, 0);
  EXPECT_EQ(bLog.lines, std::vector<std::string>{"connected"}) << "the move is not seen by the game";

  c.joinRandomRoom();
  ASSERT_TRUE(net.until([&] { return c.inRoom() && a.playerCount() == 3 && b.playerCount() == 3; }));
  EXPECT_EQ(c.room()->name, a.room()->name);
  EXPECT_EQ(net.servers[1]->clientCount(), 0u);
}

class TwoServersSharingADirectory : public ::testing::Test {
 protected:
  void SetUp() override { eng::log::setConsoleLevel(eng::log::Level::Error); }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
};

TEST_F(TwoServersSharingADirectory, ClientsStartedAgainstEitherEndUpInOneRoomInMemory) {
  auto shared = std::make_shared<ff::InMemoryRoomDirectory>();
  TwoServers net(shared, shared);
  clientsOfEitherServerMeet(net);
}

TEST_F(RedisDirectory, TwoServersSharingItPutClientsStartedAgainstEitherIntoOneRoom) {
  // A directory of its own for each server, as two processes would have, each on a thread of its own.
  TwoServers net(std::make_shared<ff::DirectoryWorker>(std::make_unique<ff::RedisRoomDirectory>(config())),
                 std::make_shared<ff::DirectoryWorker>(std::make_unique<ff::RedisRoomDirectory>(config())));
  clientsOfEitherServerMeet(net);
  net.servers[0].reset();
  EXPECT_EQ(redis.integer("ZCARD %s", key("open:1").c_str()), 0) << "a server that stops takes its rooms out";
}

TEST_F(TwoServersSharingADirectory, WhileTheirRedisIsDownEachMatchesAmongItsOwnRooms) {
  ff::RedisDirectoryConfig gone;
  gone.port = freeTcpPort();
  TwoServers net(std::make_shared<ff::RedisRoomDirectory>(gone), std::make_shared<ff::RedisRoomDirectory>(gone));
  ASSERT_TRUE(net.servers[0] && net.servers[1]);
  ff::Multiplayer& a = net.client(0);
  ff::Multiplayer& b = net.client(0);
  ff::Multiplayer& c = net.client(1);
  int cFailed = 0;
  c.joinRandomFailed.addListener([&](std::int16_t, const std::string&) { ++cFailed; });
  for (ff::Multiplayer* m : {&a, &b, &c}) m->connect("1");
  ASSERT_TRUE(net.until([&] { return a.isConnected() && b.isConnected() && c.isConnected(); }));
  a.createRoom({8, true, true, true});
  ASSERT_TRUE(net.until([&] { return a.inRoom(); }));
  b.joinRandomRoom();
  c.joinRandomRoom();
  ASSERT_TRUE(net.until([&] { return b.inRoom() && a.playerCount() == 2 && cFailed == 1; }));
  EXPECT_FALSE(c.inRoom());
  EXPECT_EQ(net.servers[1]->clientCount(), 1u) << "c stays where it is";
}

TEST_F(TwoServersSharingADirectory, ARedirectThatLeadsNowhereBringsTheClientBackToMakeARoomWhereItStarted) {
  // Listed by a server that does not take the client: one that died (or an entry forged to send clients
  // away), and one that is full.
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full server" : "a server that is gone");
    auto shared = std::make_shared<ff::InMemoryRoomDirectory>();
    TwoServers net(shared, shared);
    std::uint16_t target = freePort();
    if (full) {
      ff::EnetRoomHostConfig one;
      one.bindHost = "127.0.0.1";
      one.maxClients = 1;
      std::string error;
      net.servers.push_back(ff::EnetRoomHost::open(one, error));
      ASSERT_TRUE(net.servers.back()) << error;
      target = net.servers.back()->port();
      ff::Multiplayer& holder = net.client(2);
      holder.connect("1");
      ASSERT_TRUE(net.until([&] { return holder.isConnected(); }));
    }
    const ff::DirectoryEntry listed{"127.0.0.1", target, "room-1", "1", 3};
    shared->publish(std::span(&listed, 1));
    ff::Multiplayer& b = net.client(1, 0.5);
    ConnectionLog log(b);
    int failed = 0;
    // As the launcher does: no room to join, so it makes one.
    b.joinRandomFailed.addListener([&](std::int16_t, const std::string&) {
      ++failed;
      b.createRoom({8, true, true, true});
    });
    b.connect("1");
    ASSERT_TRUE(net.until([&] { return b.isConnected(); }));
    b.joinRandomRoom();
    ASSERT_TRUE(net.until([&] { return b.inRoom(); })) << "back on its own server";
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"connected"}) << "the way there and back is not seen by the game";
    EXPECT_EQ(net.servers[1]->clientCount(), 1u);
  }
}

}  // namespace
}  // namespace fftest
