// The whole road of a headless run, driven by scripted clicks and the --autoplay bot: the loading
// screen, the menu, a crate, a match played to the player's death, the coins collected and the menu
// counting them up, with the balance stored on disk.

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <string>

#include <nlohmann/json.hpp>

#include "app/options.h"
#include "app/startup.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/stored_keys.h"
#include "support/case_name.h"
#include "support/menu_points.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

/// Game seconds of a run: the loading screen, a crate, a match to the death and the menu after it.
constexpr float ROAD_SECONDS = 300.0f;

const nlohmann::json* objectAt(const nlohmann::json& report, const std::string& path) {
  for (const auto& o : report["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

struct RoadCase {
  const char* name;
  const char* crateButton;  ///< the menu's button of the crate
  const char* panel;        ///< the crate's panel, whose Open button pays and starts
  const char* paidBy;       ///< a log line the payment leaves, or nothing
};

FFTEST_PRINTS_AS_LABEL(RoadCase)

class Road : public ::testing::TestWithParam<RoadCase> {};

TEST_P(Road, LoadingMenuCrateMatchDeathCollectAndTheMenuCountsTheCoins) {
  const RoadCase& c = GetParam();
  TempDir dir;
  nlohmann::json script = nlohmann::json::array();
  // The loading screen hands over to the menu after 2 s; the clicks come once the menu is up.
  for (const auto& e : click(3.0f, menuPoint(std::string("Canvas/Crates/") + c.crateButton))) script.push_back(e);
  for (const auto& e : click(4.0f, menuPoint(std::string("Canvas/") + c.panel + "/Buttons/Open")))
    script.push_back(e);
  std::ofstream(dir.file("script.json")) << script.dump();

  ff::Options o;
  o.headless = true;
  o.autoplay = true;
  o.seed = 3;
  o.seconds = ROAD_SECONDS;
  o.width = WIDTH;
  o.height = HEIGHT;
  o.dataDir = dir.file("data");
  o.inputFile = dir.file("script.json");
  o.reportFile = dir.file("report.json");
  eng::log::Capture capture;
  ASSERT_EQ(ff::runGame(o), 0);

  const nlohmann::json report = nlohmann::json::parse(std::ifstream(o.reportFile));
  EXPECT_EQ(report["scene"], "StartScene") << "the bot leaves the menu to the script: one match only";
  ASSERT_TRUE(report["match"].is_object()) << "no match was played";
  const nlohmann::json& matches = report["match"]["matches"];
  ASSERT_EQ(matches.size(), 1u);
  const auto& awards = matches[0]["awards"];
  ASSERT_TRUE(matches[0]["settledBalance"].is_number()) << "the coins were never collected";
  const int settled = matches[0]["settledBalance"].get<int>();
  const int earned = std::accumulate(awards.begin(), awards.end(), 0,
                                     [](int sum, const nlohmann::json& a) { return sum + a.get<int>(); });
  EXPECT_EQ(settled, matches[0]["startBalance"].get<int>() + earned);

  const nlohmann::json* label = objectAt(report, "Canvas/Player/Coins/Count");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ((*label)["text"], std::to_string(settled)) << "the menu's coin label counted up to the balance";

  auto stored = eng::openSqliteSettings(dir.file("data/settings.db"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getInt(ff::PLAYER_COIN_KEY, -1), settled);
  if (*c.paidBy) {
    EXPECT_TRUE(capture.contains(c.paidBy)) << c.paidBy;
  }
}

INSTANTIATE_TEST_SUITE_P(Crates, Road,
                         ::testing::Values(RoadCase{"standard", "Standard", "FreeCratePanel", ""},
                                           RoadCase{"epic_after_its_video", "Epic", "EpicCratePanel", "Ad Started"}),
                         CaseName{});

}  // namespace
}  // namespace fftest
