// Coins between real game processes: two bots on one data folder, one buying Destruction crates while
// both settle matches, end with the start balance plus every award less every price; a data folder
// whose store cannot be written makes the run fail with one message instead of losing coins quietly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/settings.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

const char* const GAME = FLOPFIGHT_GAME_BINARY;

/// One change of the balance as a game logged it.
struct LoggedChange {
  int coins;
  std::string what;
};

std::vector<LoggedChange> loggedChanges(const std::string& output) {
  static const std::regex line(R"(coins ([+-]\d+) \(([^)]*)\): -?\d+ -> -?\d+)");
  std::vector<LoggedChange> out;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line); it != std::sregex_iterator(); ++it)
    out.push_back({std::stoi((*it)[1]), (*it)[2]});
  return out;
}

/// The awards of the matches a game's report says were collected.
int collectedAwards(const std::string& reportFile) {
  std::ifstream in(reportFile);
  const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
  int sum = 0;
  for (const auto& match : report["match"]["matches"])
    if (!match["settledBalance"].is_null())
      for (const auto& award : match["awards"]) sum += award.get<int>();
  return sum;
}

class SharedDataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(GAME)) GTEST_SKIP() << "the game was not built";
  }
  std::unique_ptr<ChildProcess> game(const std::string& name, const std::vector<std::string>& more) {
    std::vector<std::string> args{"--headless", "--autoplay", "--data-dir", dir.file("data"),
                                  "--report", dir.file(name + ".json")};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<ChildProcess>(GAME, args, dir.file(name + ".txt"));
  }
  std::string said(const std::string& name) { return readAll(dir.file(name + ".txt")); }

  TempDir dir;
};

TEST_F(SharedDataFolder, TwoGamesSettlingAndBuyingOnOneFolderLoseAndMakeNoCoins) {
  constexpr int START = 3000;
  std::filesystem::create_directories(dir.file("data"));
  ASSERT_TRUE(eng::openSqliteSettings(dir.file("data/settings.db"))->setInt("PlayerCoin", START));
  auto buyer = game("buyer", {"--crate", "Destruction", "--seconds", "900", "--seed", "3"});
  auto player = game("player", {"--seconds", "900", "--seed", "4"});
  ASSERT_EQ(buyer->exitStatus(120.0), std::optional<int>(0)) << said("buyer");
  ASSERT_EQ(player->exitStatus(120.0), std::optional<int>(0)) << said("player");

  int total = START, purchases = 0;
  for (const std::string name : {"buyer", "player"}) {
    SCOPED_TRACE(name);
    int settled = 0, settlements = 0;
    for (const LoggedChange& c : loggedChanges(said(name))) {
      total += c.coins;
      if (c.what == "match settlement") {
        settled += c.coins;
        ++settlements;
      } else {
        EXPECT_EQ(c.what, "Destruction crate");
        EXPECT_EQ(c.coins, -300);
        ++purchases;
      }
    }
    EXPECT_GE(settlements, 3) << "matches were settled while the other game played";
    EXPECT_EQ(settled, collectedAwards(dir.file(name + ".json"))) << "each settlement added its match's awards";
  }
  EXPECT_GE(purchases, 3);
  EXPECT_EQ(eng::openSqliteSettings(dir.file("data/settings.db"))->getInt("PlayerCoin"), total)
      << "start + awards - prices";
}

TEST_F(SharedDataFolder, AStoreThatCannotBeWrittenFailsTheRunWithOneMessage) {
  // A folder where the settings file should be: the store cannot be opened and is kept in memory.
  std::filesystem::create_directories(dir.file("data/settings.db"));
  auto run = game("run", {"--seconds", "300", "--seed", "3"});
  EXPECT_EQ(run->exitStatus(120.0), std::optional<int>(1)) << said("run");
  const std::string output = said("run");
  EXPECT_NE(output.find("made for this run only, not saved"), std::string::npos) << output;
  const std::string summary = "the stored settings did not keep";
  ASSERT_NE(output.find(summary), std::string::npos) << output;
  EXPECT_EQ(output.find(summary), output.rfind(summary)) << "one message at the end";
}

}  // namespace
}  // namespace fftest
