// What the browser's page reads of a running game: the scene, the coins and the controls on the screen,
// and the match's fighters as the report tells them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/match_stats.h"
#include "app/web_page.h"
#include "body/ragdoll_creature.h"
#include "combat/health.h"
#include "engine/assets/scenes.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "match/stored_keys.h"
#include "support/menu_points.h"

namespace fftest {
namespace {

// Checks the two JSON texts a page reads: describeForPage for what is on the screen and
// reportForPage for the match. Each test makes a world, sets the screen size, loads a scene and
// runs a frame before it reads the scene's state. The parsed text is kept in a local because
// control() returns a pointer into it, or null when no control has that name. The last test also
// installs MatchStats before the match scene loads and holds the page's short report against the
// full one.
const nlohmann::json* control(const nlohmann::json& page, const std::string& name) {
  for (const nlohmann::json& c : page["controls"])
    if (c["name"] == name) return &c;
  return nullptr;
}

TEST(WebPage, TellsTheMenusSceneCoinsAndTheControlsWhereAClickReachesThem) {
  eng::World world;
  world.ui().setScreenSize(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
  ASSERT_TRUE(world.settings().setInt(ff::PLAYER_COIN_KEY, 345).ok);
  ASSERT_TRUE(world.scenes().loadSceneNow("StartScene"));
  world.frame(1.0f / 60.0f);

  const nlohmann::json page = nlohmann::json::parse(ff::describeForPage(world));
  EXPECT_EQ(page["scene"], "StartScene");
  EXPECT_EQ(page["coins"], 345);
  EXPECT_EQ(page["screen"], nlohmann::json::array({WIDTH, HEIGHT}));
  // Each crate's card, where the scripted menu clicks find it too.
  for (const char* crate : {"Standard", "Epic", "Destruction", "Death"}) {
    const nlohmann::json* c = control(page, crate);
    ASSERT_NE(c, nullptr) << crate;
    EXPECT_TRUE((*c)["reaches"].get<bool>()) << crate;
    // x and y are the low corner, in the same units as the screen size, so x + w and y + h are the
    // far edges. The whole card has to lie on the screen, not just its corner.
    const float x = (*c)["x"].get<float>(), y = (*c)["y"].get<float>(), w = (*c)["w"].get<float>(),
                h = (*c)["h"].get<float>();
    EXPECT_GT(w, 0.0f);
    EXPECT_GT(h, 0.0f);
    EXPECT_GE(x, 0.0f);
    EXPECT_LE(x + w, static_cast<float>(WIDTH));
    EXPECT_GE(y, 0.0f);
    EXPECT_LE(y + h, static_cast<float>(HEIGHT));
  }
  // A hidden panel's buttons are not offered.
  EXPECT_EQ(control(page, "Open"), nullptr);
}

TEST(WebPage, TellsTheMatchsSticksUntouchedUntilAFingerHoldsThem) {
  eng::World world;
  world.ui().setScreenSize(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
  ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
  world.frame(1.0f / 60.0f);

  const nlohmann::json page = nlohmann::json::parse(ff::describeForPage(world));
  EXPECT_EQ(page["scene"], "MainGame_off");
  // The names are compared after the loop, so an empty list, for which the loop would check
  // nothing, fails too. The order counts as well.
  std::vector<std::string> names;
  for (const nlohmann::json& stick : page["sticks"]) {
    names.push_back(stick["name"]);
    EXPECT_FALSE(stick["touch"].get<bool>());
    EXPECT_EQ(stick["move"], nlohmann::json::array({0.0f, 0.0f}));
    EXPECT_GT(stick["w"].get<float>(), 0.0f);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"MoveStick", "AttackStick"}));
}

TEST(WebPage, ReportsTheMatchsFightersAsTheReportDoesAndNothingBeforeAMatch) {
  eng::World world;
  world.ui().setScreenSize(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
  EXPECT_EQ(ff::reportForPage(world), "{}") << "no match is recorded without the match's watcher";
  const ff::MatchStats& stats = world.installSystem<ff::MatchStats>();
  ASSERT_TRUE(world.scenes().loadSceneNow("StartScene"));
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(ff::reportForPage(world), "{}") << "the menu is no match";
  ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
  world.frame(1.0f / 60.0f);
  std::vector<ff::RagdollCreature*> fighters = world.findAll<ff::RagdollCreature>();
  ASSERT_FALSE(fighters.empty());
  ff::Health* health = fighters.front()->entity().get<ff::Health>();
  ASSERT_NE(health, nullptr);
  // Changes the hit points between two frames, so that the reports are compared after a hit and
  // not only on a fresh match.
  health->health -= 7;
  world.frame(1.0f / 60.0f);

  // No frame runs between the two reports, so they tell of the same moment.
  const nlohmann::json page = nlohmann::json::parse(ff::reportForPage(world));
  const nlohmann::json full = stats.report();
  EXPECT_EQ(page["hitPointHistory"], full["hitPointHistory"]);
  // Two empty histories would also be equal; this rules that out.
  EXPECT_FALSE(page["hitPointHistory"].empty());
  EXPECT_EQ(page["deathsSeen"], full["deathsSeen"]);
  // Has to stop the test on a mismatch, because the loop uses the page's index on the full report.
  ASSERT_EQ(page["fighters"].size(), full["fighters"].size());
  // Only what games compare of each fighter, as the report tells it.
  for (std::size_t i = 0; i < page["fighters"].size(); ++i) {
    const nlohmann::json& f = page["fighters"][i];
    // With the five keys checked below, this count means that a fighter has those fields and no
    // others.
    EXPECT_EQ(f.size(), 5u) << f.dump();
    for (const char* key : {"name", "mine", "dropped", "hitPoints", "isDead"})
      EXPECT_EQ(f[key], full["fighters"][i][key]) << key;
  }
  // The three are hitPointHistory, deathsSeen and fighters; a further field added to the page's
  // report fails here.
  EXPECT_EQ(page.size(), 3u) << page.dump();
}

}  // namespace
}  // namespace fftest
