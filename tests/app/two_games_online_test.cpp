// Two games on one machine, as two players would run them, with nothing configured: both choose the
// multi-player mode and open the Standard crate in the menu; the first hosts a room server inside
// itself, the second joins it, and both are in the shipped online match at the end, each seeing both
// fighters, by their players' names, with the same hit points and weapons. Headless and paced to the
// wall clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "net/loopback.h"
#include "support/child_process.h"
#include "support/menu_points.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

const char* const GAME = FLOPFIGHT_GAME_BINARY;
/// Game seconds each game runs: the loading screen, the menu, the start and a few seconds of the match.
constexpr float RUN_SECONDS = 9.0f;

/// Each fighter of a report's match, by name: its hit points and weapon.
std::map<std::string, std::string> fightersOf(const nlohmann::json& report) {
  std::map<std::string, std::string> out;
  for (const auto& f : report["match"]["fighters"])
    out[f["name"].get<std::string>()] = f["hitPoints"].dump() + " " + f["weapon"].dump();
  return out;
}

TEST(TwoGames, BothChooseMultiPlayerAndMeetInTheFirstGamesServer) {
  if (!std::filesystem::exists(GAME)) GTEST_SKIP() << "the game was not built: " << GAME;
  TempDir dir;
  nlohmann::json script = nlohmann::json::array();
  for (const auto& e : click(2.5f, menuPoint("Canvas/Modes/Toggles/Multi"))) script.push_back(e);
  for (const auto& e : click(3.0f, menuPoint("Canvas/Crates/Standard"))) script.push_back(e);
  for (const auto& e : click(3.5f, menuPoint("Canvas/FreeCratePanel/Buttons/Open"))) script.push_back(e);
  std::ofstream(dir.file("input.json")) << script.dump();
  const std::uint16_t port = freePort();
  ASSERT_NE(port, 0);

  auto start = [&](const std::string& name, const std::string& seed, float seconds) {
    return std::make_unique<ChildProcess>(
        GAME,
        std::vector<std::string>{"--headless", "--realtime", "--seconds", std::to_string(seconds),
                                 "--seed", seed, "--host-port", std::to_string(port), "--input",
                                 dir.file("input.json"), "--data-dir", dir.file(name), "--report",
                                 dir.file(name + ".json")},
        dir.file(name + ".txt"));
  };
  // The host runs on longer, so that the second's match ends on its own, not with the server.
  auto first = start("first", "11", RUN_SECONDS + 8.0f);
  // The second once the first has made the room.
  ASSERT_TRUE(waitFor([&] { return readAll(dir.file("first.txt")).find("joined the room") != std::string::npos; },
                      [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 30.0))
      << readAll(dir.file("first.txt"));
  auto second = start("second", "12", RUN_SECONDS);
  ASSERT_TRUE(first->started() && second->started());
  EXPECT_EQ(first->exitStatus(RUN_SECONDS + 30.0), std::optional<int>(0)) << readAll(dir.file("first.txt"));
  EXPECT_EQ(second->exitStatus(RUN_SECONDS + 30.0), std::optional<int>(0)) << readAll(dir.file("second.txt"));

  const std::string firstLog = readAll(dir.file("first.txt"));
  const std::string secondLog = readAll(dir.file("second.txt"));
  EXPECT_NE(firstLog.find("hosting a room server on UDP port " + std::to_string(port)), std::string::npos) << firstLog;
  EXPECT_NE(secondLog.find("is taken"), std::string::npos) << secondLog;
  nlohmann::json reports[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "first" : "second");
    std::ifstream in(dir.file(i == 0 ? "first.json" : "second.json"));
    ASSERT_TRUE(in) << "no report";
    reports[i] = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(reports[i].contains("match")) << reports[i].dump();
    EXPECT_EQ(reports[i]["scene"], "MainGame");
  }
  // The second, at its end, holds both fighters; the first, which ran on, holds its own alone, as the
  // second saw it, once the second had left.
  const auto seenBySecond = fightersOf(reports[1]);
  const auto seenByFirst = fightersOf(reports[0]);
  ASSERT_EQ(seenBySecond.size(), 2u) << reports[1]["match"].dump();
  ASSERT_EQ(seenByFirst.size(), 1u) << reports[0]["match"].dump();
  const auto& [firstName, firstState] = *seenByFirst.begin();
  ASSERT_EQ(seenBySecond.count(firstName), 1u) << firstName;
  EXPECT_EQ(seenBySecond.at(firstName), firstState) << "the games disagree on the first's fighter";
  for (const auto& [name, state] : seenBySecond) {
    if (name == firstName) continue;
    EXPECT_NE(firstLog.find("Launcher: " + name + " left the room"), std::string::npos) << firstLog;
  }
}

}  // namespace
}  // namespace fftest
