// Headless runs of the offline match played by the --autoplay bot, read back from their reports.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/startup.h"
#include "body/ragdoll_creature.h"
#include "combat/sniper.h"
#include "control/held_item.h"
#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/game_play.h"
#include "support/fighters.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Each test takes the base options, changes the fields it is about, passes them to runGame and
// reads the outcome back from the report file. The fixture and its temporary folder are made anew
// for each test. Two runs inside one test share the data folder and the report path, so the first
// report has to be read before the second run starts.
class AutoplayRun : public ::testing::Test {
 protected:
  ff::Options options(float seconds) const {
    ff::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seconds = seconds;
    // A fixed seed lets a test compare two runs that differ only in the option it changed.
    o.seed = 7;
    o.scene = "MainGame_off";
    o.dataDir = dir.file("data");
    o.reportFile = dir.file("report.json");
    return o;
  }
  nlohmann::json report(const ff::Options& o) const { return nlohmann::json::parse(std::ifstream(o.reportFile)); }
  TempDir dir;
};

/// The player's centre x in a report.
float playerX(const nlohmann::json& report) {
  // The player is told apart by aiCont being false; objects without a fighter entry are passed
  // over. With no such object the result is 0.
  for (const auto& o : report["objects"])
    if (o.contains("fighter") && !o["fighter"]["aiCont"].get<bool>()) return o["fighter"]["position"][0].get<float>();
  return 0.0f;
}

TEST_F(AutoplayRun, WithoutADataFolderTheBotLeavesThePlayersStoredSettingsAlone) {
  // The default data folder is the player's own; point it into the test's folder to watch it.
  const char* before = std::getenv("XDG_DATA_HOME");
  // Copied at once, since the pointer from getenv may no longer be valid after setenv. Later the
  // pointer is only tested for null, which tells an unset variable from an empty one.
  const std::string saved = before ? before : "";
  ASSERT_EQ(setenv("XDG_DATA_HOME", dir.file("home").c_str(), 1), 0);
  ff::Options o = options(1.0f);
  o.dataDir.clear();
  eng::log::Capture capture;
  const int rc = ff::runGame(o);
  // The environment belongs to the whole process, so it is put back before the first assertion
  // that could leave the test early.
  if (before)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(rc, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("home") + "/flopfight/settings.db"));
  EXPECT_TRUE(capture.contains("settings stay in memory"));
}

TEST_F(AutoplayRun, TheBotWalksThePlayerTowardTheNearestFighterAndTheReportNamesEveryone) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  ff::Options still = options(2.0f);
  still.autoplay = false;
  ASSERT_EQ(ff::runGame(still), 0);
  const float idleX = playerX(report(still));
  ff::Options played = options(2.0f);
  ASSERT_EQ(ff::runGame(played), 0);
  eng::log::setConsoleLevel(eng::log::Level::Info);
  const nlohmann::json r = report(played);
  EXPECT_GT(std::fabs(playerX(r) - idleX), 1.0f) << "the same seed without the bot leaves the player standing";

  const nlohmann::json& match = r["match"];
  ASSERT_TRUE(match.is_object());
  // The fighters fight from the first second, so a kill may already have paid; the fresh balance was 0.
  EXPECT_EQ(match["coins"], match["earnedCoins"]);
  ASSERT_EQ(match["fighters"].size(), 5u);
  int computers = 0;
  for (const auto& f : match["fighters"]) {
    EXPECT_FALSE(f["name"].get<std::string>().empty());
    EXPECT_TRUE(f["isDead"].is_boolean());
    EXPECT_TRUE(f["hitPoints"].is_number());
    EXPECT_FALSE(f["weapon"].is_null()) << "every fighter holds a weapon";
    computers += f["aiCont"].get<bool>() ? 1 : 0;
  }
  EXPECT_EQ(computers, 4);
  for (const char* count : {"shots", "hits", "explosions", "deaths", "respawns"})
    EXPECT_TRUE(match["counts"][count].is_number()) << count;
  ASSERT_EQ(match["matches"].size(), 1u);
  EXPECT_TRUE(match["matches"][0]["settledBalance"].is_null());
}

// A whole match: the computer fighters close in and fire, fighters die and come back, and the player's
// death ends in a settlement of exactly the match's awards.
TEST_F(AutoplayRun, AThreeMinuteMatchHasDeathsAndRespawnsAndCollectsItsAwards) {
  ff::Options o = options(180.0f);
  {
    // The folder must exist before the database is opened in it. The block ends the life of this
    // settings handle before the game opens the same file.
    std::filesystem::create_directories(dir.file("data"));
    auto settings = eng::openSqliteSettings(dir.file("data") + "/settings.db");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->setInt("PlayerCoin", 50));
  }
  ASSERT_EQ(ff::runGame(o), 0);
  const nlohmann::json match = report(o)["match"];
  const auto& counts = match["counts"];
  EXPECT_GT(counts["shots"].get<int>(), 0) << "the computer fighters close in and fire";
  EXPECT_GT(counts["hits"].get<int>(), 0);
  EXPECT_GT(counts["deaths"].get<int>(), 0);
  EXPECT_GT(counts["respawns"].get<int>(), 0);
  bool settledOne = false;
  for (const auto& m : match["matches"]) {
    // A null balance marks a match without a settlement, such as one still running when the time
    // is up.
    if (m["settledBalance"].is_null()) continue;
    settledOne = true;
    int awards = 0;
    for (const auto& a : m["awards"]) awards += a.get<int>();
    // For example, a start of 50 with awards of 10 and 5 must settle at 65.
    EXPECT_EQ(m["settledBalance"].get<int>(), m["startBalance"].get<int>() + awards);
  }
  EXPECT_TRUE(settledOne) << "the player died and the bot collected";
}

// Without a script the bot also drives the menu: from the loading screen it opens the Standard crate,
// plays, collects, and back in the menu opens the next crate.
TEST_F(AutoplayRun, FromTheLoadingScreenTheBotGoesThroughTheMenuIntoOneMatchAfterAnother) {
  ff::Options o = options(200.0f);
  o.scene.clear();
  o.seed = 3;
  eng::log::setConsoleLevel(eng::log::Level::Error);
  ASSERT_EQ(ff::runGame(o), 0);
  eng::log::setConsoleLevel(eng::log::Level::Info);
  const nlohmann::json r = report(o);
  ASSERT_TRUE(r["match"].is_object()) << "the bot never left the menu";
  const auto& matches = r["match"]["matches"];
  ASSERT_GE(matches.size(), 2u);
  EXPECT_FALSE(matches[0]["settledBalance"].is_null()) << "the first match was collected before the second";
}

// The bot opens the crate it is given; with settings of its own it pays a coin crate's price itself, with
// the player's it opens the Standard crate when the balance is too small. The match's record names the
// crate and what each weapon did.
TEST_F(AutoplayRun, TheBotOpensTheCrateItIsGiven) {
  const struct {
    ff::CrateType crate;
    bool ownSettings;
    const char* played;
  } cases[] = {
      {ff::CrateType::Death, true, "Death"},
      {ff::CrateType::Epic, true, "Epic"},
      {ff::CrateType::Destruction, false, "Standard"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.played);
    ff::Options o = options(20.0f);
    o.scene = "StartScene";
    o.crate = c.crate;
    o.crateGiven = true;
    if (c.ownSettings) o.dataDir.clear();
    eng::log::Capture capture;
    ASSERT_EQ(ff::runGame(o), 0);
    EXPECT_EQ(capture.contains("the bot opens the Standard crate instead"), !c.ownSettings);
    const nlohmann::json r = report(o);
    ASSERT_TRUE(r["match"].is_object()) << "the bot never left the menu";
    const nlohmann::json& match = r["match"]["matches"][0];
    EXPECT_EQ(match["crate"], c.played);
    EXPECT_TRUE(match["weapons"].is_object());
    EXPECT_TRUE(r["match"]["counts"]["weapons"].is_object());
  }
}

// A gun that runs dry is put away through the weapon bar, as a player's click would: the toggle of a
// weapon that still works turns on and that weapon is in the hand. A gun with rounds is kept.
TEST(AutoplayWeapons, ADryGunIsSwitchedThroughTheWeaponBar) {
  for (const bool dry : {true, false}) {
    SCOPED_TRACE(dry ? "dry" : "with rounds");
    eng::log::setConsoleLevel(eng::log::Level::Error);
    eng::World world;
    ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
    auto frames = [&](float seconds) {
      for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
    };
    frames(0.6f);  // the loadout is handed out: the tyre iron and the handgun of the Standard crate
    ff::GamePlay* match = ff::GamePlay::Instance(world);
    ASSERT_NE(match, nullptr);
    ff::PlayerController* me = match->localPlayer.get();
    ASSERT_NE(me, nullptr);
    std::vector<eng::Toggle*> bar;
    for (eng::Transform* t : match->toggleGroup->entity().transform().children())
      bar.push_back(t->entity().get<eng::Toggle>());
    ASSERT_GE(bar.size(), 3u);
    eng::PointerEvent click;
    click.kind = eng::PointerEventKind::Click;
    bar[2]->onPointerClick(click);
    frames(0.1f);
    ASSERT_EQ(ff::localPlayerHeldItem(world), me->Weapons[2].get());
    me->Weapons[2]->get<ff::Sniper>()->ammo_num = dry ? 0 : 3;

    world.installSystem<ff::Autoplay>(false);
    frames(0.2f);
    eng::log::setConsoleLevel(eng::log::Level::Info);
    const int expected = dry ? 1 : 2;
    EXPECT_EQ(ff::localPlayerHeldItem(world), me->Weapons[static_cast<std::size_t>(expected)].get());
    EXPECT_TRUE(bar[static_cast<std::size_t>(expected)]->isOn());
    EXPECT_FALSE(bar[static_cast<std::size_t>(3 - expected)]->isOn());
  }
}

// A fighter standing on a ledge right above the player: the bot goes round the ledge to where the line
// is clear and jumps up to it, rather than jumping into the ledge's underside or mirroring its steps.
TEST(AutoplayLedge, ATargetOnALedgeOverheadIsReachedByGoingRound) {
  eng::log::setConsoleLevel(eng::log::Level::Error);
  eng::World world;
  world.random().seed(3);
  ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
  auto frames = [&](float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
  };
  frames(0.6f);
  ff::GamePlay* match = ff::GamePlay::Instance(world);
  ASSERT_NE(match, nullptr);
  auto* me = match->localPlayer ? match->localPlayer->entity().get<ff::RagdollCreature>() : nullptr;
  ASSERT_NE(me, nullptr);
  for (ff::RagdollCreature* other : world.findAll<ff::RagdollCreature>())
    if (other != me) world.destroy(other->entity());
  frames(0.1f);
  auto centre = [](const ff::RagdollCreature& c) { return c.centerObj->transform().position().xy(); };
  const eng::Vec2 at = centre(*me);
  ASSERT_LT(at.y, 2.5f) << "the player stands on the floor";
  // A ledge 7 u wide whose nearer end is 2 u to the right, its underside 1.4 u above the player's
  // centre, and a fighter that stands still on it.
  const float top = at.y + 1.8f;
  addGround(world, "TestLedge", {at.x - 1.5f, top - 0.2f}, {7.0f, 0.4f});
  ff::RagdollCreature* onLedge = spawnShippedFighter(world, {at.x, top + 0.1f});
  ASSERT_NE(onLedge, nullptr);
  frames(0.5f);
  ASSERT_GT(centre(*onLedge).y, top) << "the target stands on the ledge";

  world.installSystem<ff::Autoplay>(false);
  bool above = false;
  for (int i = 0; i < 4 * 60 && !above; ++i) {
    frames(1.0f / 60.0f);
    above = centre(*me).y > top;
  }
  eng::log::setConsoleLevel(eng::log::Level::Info);
  EXPECT_TRUE(above) << "the player got up beside the target within 4 s";
  EXPECT_LT(std::fabs(centre(*me).x - at.x), 5.0f) << "up onto the target's ledge, not another";
}

}  // namespace
}  // namespace fftest
