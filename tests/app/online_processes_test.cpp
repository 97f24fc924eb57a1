// Online matches between real processes: a flopfight-server and headless games that each choose the
// multi-player mode and open the Standard crate in the menu, paced to the wall clock. Three bots play a
// 60 s match, on loopback, at 100 ms of delay and 5% loss, and with one of them through the server's
// WebSocket port as a browser's game plays: every game saw the same hit points, in the same order, for
// every fighter while it watched it, and once the bots hold still every copy's hit points and death are
// its owner's; a game killed outright disappears from the others' match; the host leaving
// hands the host role to the longest present (on a server that holds no place for a rejoin). A game killed
// outright leaves its fighter fighting under the host's computer brain, marked as dropped on every game;
// restarted on the same data folder it rejoins and takes its fighter back as the others show it, on
// loopback and at 100 ms of delay and 5% loss; without a rejoin the fighter is gone once the rejoin
// seconds pass (on loopback: the lossy rejoin covers the drop and the bot on a slow link).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/loopback.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/menu_points.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

const char* const GAME = FLOPFIGHT_GAME_BINARY;
const char* const SERVER = FLOPFIGHT_SERVER_BINARY;

/// Whether `part` stands in `whole` as one unbroken run (an empty part stands in anything: a fighter
/// nobody hit has no values, and searching for nothing in nothing finds no place).
bool isWindowOf(const std::vector<int>& part, const std::vector<int>& whole) {
  return part.empty() || std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

class OnlineProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GAME) || !std::filesystem::exists(SERVER))
      GTEST_SKIP() << "the game or the server was not built";
    nlohmann::json script = nlohmann::json::array();
    for (const auto& e : click(2.5f, menuPoint("Canvas/Modes/Toggles/Multi"))) script.push_back(e);
    for (const auto& e : click(3.0f, menuPoint("Canvas/Crates/Standard"))) script.push_back(e);
    for (const auto& e : click(3.5f, menuPoint("Canvas/FreeCratePanel/Buttons/Open"))) script.push_back(e);
    std::ofstream(dir.file("input.json")) << script.dump();
    // A server on a port that was free when asked for; another one when someone took it meanwhile.
    for (int attempt = 0; attempt < 5 && !server; ++attempt) {
      port = freePort();
      // Its WebSocket listener on the TCP port of the same number.
      std::vector<std::string> args{"--port", std::to_string(port), "--ws-port", std::to_string(port)};
      args.insert(args.end(), serverOptions.begin(), serverOptions.end());
      auto started = std::make_unique<ChildProcess>(SERVER, args, dir.file("server.txt"));
      const std::string listening = "listening on UDP port " + std::to_string(port);
      const bool up = waitFor([&] { return said("server").find(listening) != std::string::npos || started->poll(); },
                              [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
      if (up && !started->poll()) server = std::move(started);
    }
    ASSERT_TRUE(server) << said("server");
  }

  /// Starts game `name` for `seconds`, the bot playing when `autoplay`, with `more` options, through the
  /// server's WebSocket port when `overWebSocket`.
  ChildProcess& start(const std::string& name, float seconds, bool autoplay, const std::vector<std::string>& more = {},
                      bool overWebSocket = false) {
    const std::string address = (overWebSocket ? "ws://127.0.0.1:" : "127.0.0.1:") + std::to_string(port);
    std::vector<std::string> args{"--headless", "--realtime",
                                  "--seconds",  std::to_string(seconds),
                                  "--seed",     std::to_string(100 + games.size()),
                                  "--server",   address,
                                  "--input",    dir.file("input.json"),
                                  "--data-dir", dir.file(name),
                                  "--report",   dir.file(name + ".json")};
    if (autoplay) args.push_back("--autoplay");
    args.insert(args.end(), more.begin(), more.end());
    games[name] = std::make_unique<ChildProcess>(GAME, args, dir.file(name + ".txt"));
    // One in the room before the next starts, so that they meet in one room in the order started.
    EXPECT_TRUE(waitFor([&] { return said(name).find("joined the room") != std::string::npos || games[name]->poll(); },
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 30.0))
        << said(name);
    return *games[name];
  }
  std::string said(const std::string& name) { return readAll(dir.file(name + ".txt")); }
  nlohmann::json report(const std::string& name) {
    std::ifstream in(dir.file(name + ".json"));
    return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
  }
  void expectEnds(const std::string& name, float within) {
    EXPECT_EQ(games[name]->exitStatus(within), std::optional<int>(0)) << said(name);
  }
  /// The name of a game's own fighter in its report: the name it is known by to the others.
  std::string nameOf(const std::string& game) {
    const nlohmann::json r = report(game);
    for (const auto& f : r["match"]["fighters"])
      if (f["mine"].get<bool>()) return f["name"];
    return {};
  }

  /// What the server is started with besides its port.
  std::vector<std::string> serverOptions;
  TempDir dir;
  std::uint16_t port = 0;
  std::unique_ptr<ChildProcess> server;
  std::map<std::string, std::unique_ptr<ChildProcess>> games;
};

struct NetworkCase {
  const char* label;
  const char* delay;
  const char* loss;
  /// The second game plays through the server's WebSocket port, as a browser's does.
  bool secondOverWebSocket = false;
};
FFTEST_PRINTS_AS_LABEL(NetworkCase)

class OnlineBots : public OnlineProcesses, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(OnlineBots, ThreeBotsPlayAMatchAndEveryGameSawTheSameHitPointsAndEndsWithEachCopyAsItsOwner) {
  constexpr float MATCH_SECONDS = 60.0f;
  // Longer than a copy's estimate stands, plus what is in flight (a shot, a call at the link's delay).
  constexpr auto AT_REST = std::chrono::milliseconds(2500);
  const NetworkCase& net = GetParam();
  const std::vector<std::string> names{"a", "b", "c"};
  // They run until told to stop, so that all three end at one moment.
  for (const std::string& name : names)
    start(name, 10 * MATCH_SECONDS, true, {"--net-delay", net.delay, "--net-loss", net.loss},
          net.secondOverWebSocket && name == "b");
  if (net.secondOverWebSocket) {
    EXPECT_NE(said("b").find("(WebSocket)"), std::string::npos) << said("b");
    EXPECT_NE(said("server").find("connected by WebSocket"), std::string::npos) << said("server");
  }
  std::this_thread::sleep_for(std::chrono::duration<float>(MATCH_SECONDS));
  for (const std::string& name : names) games[name]->signal(SIGUSR1);
  std::this_thread::sleep_for(AT_REST);
  for (const std::string& name : names) games[name]->signal(SIGTERM);
  for (const std::string& name : names) expectEnds(name, 30.0f);

  std::map<std::string, std::vector<std::vector<int>>> seen;  // fighter view → what each game saw
  std::map<std::string, nlohmann::json> own;                  // fighter name → its owner's entry
  std::vector<std::pair<std::string, nlohmann::json>> copies;  // game, its entry of another's fighter
  std::map<std::string, std::set<std::string>> deaths;        // game → the fighter views it saw dead
  std::map<std::string, std::map<std::string, std::vector<int>>> history;  // game → view → owner's values
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const nlohmann::json r = report(name);
    ASSERT_TRUE(r.contains("match")) << said(name);
    if (std::string(net.delay) != "0") {
      EXPECT_NE(said(name).find("the connection is slowed by"), std::string::npos);
    }
    const auto& histories = r["match"]["hitPointHistory"];
    EXPECT_EQ(histories.size(), 3u) << "it did not see all three fighters: " << histories.dump();
    for (const auto& [fighter, values] : histories.items()) {
      seen[fighter].push_back(values.get<std::vector<int>>());
      history[name][fighter] = seen[fighter].back();
    }
    deaths[name] = r["match"]["deathsSeen"].get<std::set<std::string>>();
    for (const auto& f : r["match"]["fighters"]) {
      if (f["mine"].get<bool>())
        own[f["name"].get<std::string>()] = f;
      else
        copies.emplace_back(name, f);
    }
  }
  std::size_t changes = 0;
  for (const auto& [fighter, views] : seen) {
    SCOPED_TRACE(fighter);
    const auto longest = std::max_element(views.begin(), views.end(),
                                          [](const auto& x, const auto& y) { return x.size() < y.size(); });
    changes += longest->size();
    for (const auto& view : views) EXPECT_TRUE(isWindowOf(view, *longest)) << nlohmann::json(views).dump();
  }
  EXPECT_GT(changes, 0u) << "no fighter was ever hit: the bots did not fight";
  // Copies at the end stand as their owners do.
  for (const auto& [game, copy] : copies) {
    const std::string fighter = copy["name"].get<std::string>();
    SCOPED_TRACE(game + "'s copy of " + fighter);
    ASSERT_TRUE(own.count(fighter)) << "a copy of a fighter its owner no longer has";
    EXPECT_EQ(copy["hitPoints"], own[fighter]["hitPoints"]);
    EXPECT_EQ(copy["isDead"], own[fighter]["isDead"]);
  }
  // A fighter died on another game's screen only if it died on its owner's, and then on every screen
  // that watched it to its owner's last word (the owner's 0).
  std::size_t deathsCompared = 0;
  for (const auto& [fighter, views] : seen) {
    SCOPED_TRACE(fighter);
    const auto longest = std::max_element(views.begin(), views.end(),
                                          [](const auto& x, const auto& y) { return x.size() < y.size(); });
    const bool ownerSawItDie = !longest->empty() && longest->back() <= 0;
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const bool died = deaths[name].count(fighter) > 0;
      if (!ownerSawItDie) {
        EXPECT_FALSE(died) << "a copy died while its owner's fighter lived";
      }
      const std::vector<int>& heard = history[name][fighter];
      if (ownerSawItDie && !heard.empty() && heard.back() <= 0) {
        EXPECT_TRUE(died) << "a copy lived on after its owner's fighter died";
        ++deathsCompared;
      }
    }
  }
  EXPECT_GT(copies.size() + deathsCompared, 0u) << "nothing was left to compare";
}

INSTANTIATE_TEST_SUITE_P(Networks, OnlineBots,
                         ::testing::Values(NetworkCase{"loopback", "0", "0"},
                                           NetworkCase{"at_100ms_and_5_percent_loss", "0.1", "0.05"},
                                           NetworkCase{"one_over_websocket", "0", "0", true}),
                         CaseName{});

/// A server that holds no dropped player's place: a game that goes silent leaves at once.
class OnlineProcessesWithoutRejoin : public OnlineProcesses {
 protected:
  OnlineProcessesWithoutRejoin() { serverOptions = {"--rejoin-seconds", "0"}; }
};

// Four games without the bot: the third is killed outright once all three are in the match; a fourth
// joins late and receives the fighters there with the weapons their owners chose; the host leaves first.
TEST_F(OnlineProcessesWithoutRejoin, AKilledGameLeavesALateJoinerGetsTheFightersAndALeavingHostHandsTheRoleOn) {
  ChildProcess& host = start("host", 30.0f, false);
  start("second", 40.0f, false);
  ChildProcess& third = start("third", 40.0f, false);
  ASSERT_TRUE(waitFor([&] { return said("third").find("3 in the room") != std::string::npos; },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 20.0))
      << said("third") << "\n--- second:\n" << said("second") << "\n--- host:\n" << said("host");
  // Time for the third's fighter to reach the others.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  third.signal(SIGKILL);
  EXPECT_EQ(third.exitStatus(5.0), std::optional<int>(128 + SIGKILL));
  // The late joiner plays a few seconds of the match and ends while the host is still there.
  start("fourth", 9.0f, false);
  expectEnds("fourth", 30.0f);
  EXPECT_EQ(host.exitStatus(40.0), std::optional<int>(0)) << said("host");
  expectEnds("second", 40.0f);

  const std::string hostName = nameOf("host"), secondName = nameOf("second");
  ASSERT_FALSE(hostName.empty());
  ASSERT_FALSE(secondName.empty());
  // What each owner's own report says of its fighter, the late joiner saw of it.
  std::map<std::string, nlohmann::json> seenLate;
  const nlohmann::json late = report("fourth");
  for (const auto& f : late["match"]["fighters"]) seenLate[f["name"].get<std::string>()] = f;
  for (const char* owner : {"host", "second"}) {
    SCOPED_TRACE(owner);
    const std::string name = nameOf(owner);
    std::string names;
    for (const auto& [n, f] : seenLate) names += n + " ";
    ASSERT_EQ(seenLate.count(name), 1u) << name << " not among " << names << "\n" << said("fourth");
    const nlohmann::json own = report(owner);
    for (const auto& f : own["match"]["fighters"])
      if (f["name"] == name) {
        EXPECT_EQ(seenLate[name]["weapon"], f["weapon"]) << "its weapon choice did not reach it";
      }
  }

  // The server notices the killed game by its silence and the host by its goodbye: the second ends alone,
  // the host role handed to it.
  const std::string second = said("second");
  const nlohmann::json end = report("second");
  EXPECT_EQ(end["match"]["fighters"].size(), 1u) << end.dump();
  EXPECT_NE(second.find("this participant hosts the room now"), std::string::npos) << second;
  EXPECT_NE(second.find("Launcher: " + hostName + " left the room"), std::string::npos) << second;
  std::size_t leaves = 0;
  for (std::size_t at = second.find(" left the room"); at != std::string::npos; at = second.find(" left the room", at + 1))
    ++leaves;
  EXPECT_EQ(leaves, 3u) << "the killed third, the late fourth and the host left: " << second;
}

/// A server that holds a dropped player's place briefly.
class ShortRejoinProcesses : public OnlineProcesses {
 protected:
  ShortRejoinProcesses() { serverOptions = {"--rejoin-seconds", "6"}; }
};

/// A server that holds a dropped player's place long enough for a restart.
class RejoinProcesses : public OnlineProcesses {
 protected:
  RejoinProcesses() { serverOptions = {"--rejoin-seconds", "25"}; }

  /// The fighter in a report that is neither of `games`' own (by their names), as a JSON entry.
  nlohmann::json otherFighter(const std::string& in, const std::vector<std::string>& games) {
    std::vector<std::string> names;
    for (const std::string& g : games) names.push_back(nameOf(g));
    const nlohmann::json r = report(in);
    for (const auto& f : r["match"]["fighters"])
      if (std::find(names.begin(), names.end(), f["name"].get<std::string>()) == names.end()) return f;
    return {};
  }
  bool waitForLine(const std::string& game, const std::string& line, double seconds) {
    return waitFor([&] { return said(game).find(line) != std::string::npos; },
                   [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, seconds);
  }
};

class RejoinOnNetworks : public RejoinProcesses, public ::testing::WithParamInterface<NetworkCase> {};

// Three games without the bot, so that only the computer brain fights: the third is killed outright in
// the match and the host's brain fights on with its fighter; the third started again on its data folder
// with --autoplay rejoins from the menu and plays its fighter on from the hit points the others showed,
// each change seen in the same order by all (it leaves first, so the others saw all of its). On loopback
// and on a slow, lossy link.
TEST_P(RejoinOnNetworks, AKilledGamesFighterFightsOnUnderTheHostsBotAndTheGameRestartedRejoinsIt) {
  const NetworkCase& net = GetParam();
  const std::vector<std::string> link{"--net-delay", net.delay, "--net-loss", net.loss};
  start("host", 60.0f, false, link);
  start("second", 60.0f, false, link);
  ChildProcess& third = start("third", 60.0f, false, link);
  ASSERT_TRUE(waitForLine("third", "3 in the room", 20.0)) << said("third");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  third.signal(SIGKILL);
  EXPECT_EQ(third.exitStatus(5.0), std::optional<int>(128 + SIGKILL));
  // The server notices it by its silence (the network's timeout).
  ASSERT_TRUE(waitForLine("host", "stand-in: a computer brain fights on for", 15.0)) << said("host");
  EXPECT_TRUE(waitForLine("second", "its fighter fights on under the room host's computer brain", 2.0))
      << said("second");
  // A few seconds of fighting, then the game again on the same data folder.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  std::vector<std::string> again{"--headless", "--realtime", "--autoplay", "--seconds", "20", "--seed", "7",
                                 "--data-dir", dir.file("third"), "--report", dir.file("again.json")};
  again.insert(again.end(), link.begin(), link.end());
  games["again"] = std::make_unique<ChildProcess>(GAME, again, dir.file("again.txt"));
  ASSERT_TRUE(waitForLine("again", "this game's fighter is its own again", 20.0)) << said("again");
  const std::string log = said("again");
  EXPECT_NE(log.find("the menu offers to rejoin"), std::string::npos) << log;
  EXPECT_NE(log.find(" as participant 3"), std::string::npos) << "the same participant: " << log;
  EXPECT_NE(said("third").find(" as participant 3"), std::string::npos) << said("third");
  expectEnds("again", 40.0f);
  expectEnds("host", 40.0f);
  expectEnds("second", 40.0f);
  EXPECT_NE(said("host").find(" is back"), std::string::npos) << said("host");

  const nlohmann::json mine = report("again");
  ASSERT_TRUE(mine.contains("match")) << said("again");
  nlohmann::json own;
  for (const auto& f : mine["match"]["fighters"])
    if (f["mine"].get<bool>()) own = f;
  ASSERT_FALSE(own.is_null()) << "it controls a fighter of its own: " << mine["match"].dump();
  EXPECT_FALSE(own["aiCont"].get<bool>());
  // Its fighter's hit points from the hand-over on: the others saw the same changes in the same order,
  // after those the brain fought for, and last the value it ended with (it left first).
  const std::string key = "view 3002";
  const auto histories = mine["match"]["hitPointHistory"];
  ASSERT_TRUE(histories.contains(key)) << histories.dump();
  const auto back = histories[key].get<std::vector<int>>();
  ASSERT_FALSE(back.empty()) << "the handed-back hit points come first";
  for (const char* other : {"host", "second"}) {
    SCOPED_TRACE(other);
    const nlohmann::json r = report(other);
    ASSERT_TRUE(r["match"]["hitPointHistory"].contains(key)) << r["match"].dump();
    const auto seen = r["match"]["hitPointHistory"][key].get<std::vector<int>>();
    EXPECT_TRUE(seen.size() >= back.size() && std::equal(back.begin(), back.end(), seen.end() - back.size()))
        << nlohmann::json(back).dump() << " ends " << nlohmann::json(seen).dump();
    EXPECT_EQ(seen.back(), own["hitPoints"].get<int>()) << nlohmann::json(seen).dump();
    // It came back with the hit points this game last heard for it, the brain's word as the owner's.
    if (seen.size() > back.size()) {
      EXPECT_EQ(seen[seen.size() - back.size() - 1], back.front()) << nlohmann::json(seen).dump();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Networks, RejoinOnNetworks,
                         ::testing::Values(NetworkCase{"loopback", "0", "0"},
                                           NetworkCase{"at_100ms_and_5_percent_loss", "0.1", "0.05"}),
                         CaseName{});

// The same kill without a rejoin on a server that holds a place for 6 s: the fighter is gone from both
// other games, its place ended as a leaver's.
TEST_F(ShortRejoinProcesses, WithoutARejoinAKilledGamesFighterIsGoneAfterTheRejoinSeconds) {
  start("host", 40.0f, false);
  start("second", 40.0f, false);
  ChildProcess& third = start("third", 40.0f, false);
  ASSERT_TRUE(waitFor([&] { return said("third").find("3 in the room") != std::string::npos; },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 20.0));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  third.signal(SIGKILL);
  EXPECT_EQ(third.exitStatus(5.0), std::optional<int>(128 + SIGKILL));
  expectEnds("host", 45.0f);
  expectEnds("second", 45.0f);
  // Its name, as the host's brain fought on for it.
  const std::string host = said("host"), standIn = "stand-in: a computer brain fights on for ";
  const std::size_t at = host.find(standIn);
  ASSERT_NE(at, std::string::npos) << host;
  const std::string name = host.substr(at + standIn.size(), host.find('\n', at) - at - standIn.size());
  for (const char* game : {"host", "second"}) {
    SCOPED_TRACE(game);
    const std::string log = said(game);
    const std::size_t drop = log.find("the connection of " + name + " dropped");
    EXPECT_NE(drop, std::string::npos) << log;
    EXPECT_NE(log.find("Launcher: " + name + " left the room", drop == std::string::npos ? 0 : drop), std::string::npos)
        << "its place ended after the drop: " << log;
    const nlohmann::json r = report(game);
    for (const auto& f : r["match"]["fighters"]) EXPECT_NE(f["name"], name) << r["match"].dump();
  }
}

}  // namespace
}  // namespace fftest
