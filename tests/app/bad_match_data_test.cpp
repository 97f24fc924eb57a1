// The offline match with bad data: values that would leave a broken match (or one that never ends) are
// refused when the scene loads, naming the file, the field and what was expected; the values at their
// bounds still load and play.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "engine/assets/scenes.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/case_name.h"
#include "support/assets_copy.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using nlohmann::json;

// This is the scene the test loads for the whole table, so a case must edit
// scenes/MainGame_off.json itself or a template that loading it reaches; a change anywhere else
// would leave the result as it was.
constexpr const char* MATCH = "MainGame_off";

// Returns a reference into the scene document, so assigning through it changes the JSON the case
// was handed. Fighter prefabs and spawn points are then set on the GamePlay block of the first
// entity made from the match screen template.
json& matchGamePlay(json& scene) {
  // The loop variable has to be a reference: with a copy, the returned block would dangle and the
  // edit would be lost. An entity without a template reads as an empty string and is passed over.
  for (json& e : scene["entities"])
    if (e.value("template", "") == "Match/MatchScreen") return e["GamePlay"];
  // Throwing makes the case fail loudly if the scene's layout changes, where a quiet return would
  // let it test an unedited scene.
  throw std::runtime_error("no match screen");
}

// These steps follow the path that the expected message prints,
// /overrides/Torso/components/0/weapons. Non-const indexing creates missing keys, so a renamed key
// would add a stray entry instead of failing here.
json& computerWeapons(json& computer) { return computer["overrides"]["Torso"]["components"][0]["weapons"]; }

// One row of the table: a single edit to a single file, the load result it must lead to and what
// the log must say.
struct BadMatch {
  const char* label;
  const char* file;  // under assets/
  // Receives the file's JSON and alters it in place; what it changes is meant to be the one
  // difference from the shipped assets.
  std::function<void(json&)> change;
  // Independent of the logged text: the one spawn point case loads and still has to log its
  // message.
  bool loads;
  const char* logged;  // a piece of the expected message; empty: nothing logged
};
// GoogleTest dumps a parameter type it cannot print as raw bytes, which for this struct would be
// pointers and a std::function.
FFTEST_PRINTS_AS_LABEL(BadMatch)

const BadMatch CASES[] = {
    // Spawn references that lead back to their own template.
    {"bullet explodes into itself", "templates/Projectiles/Bullet.json",
     [](json& j) { componentOf(j, "SniperBullet")["bulletExplosion"] = "Projectiles/Bullet"; }, false,
     "Bullet.json: /components/3/bulletExplosion: expected a template that does not lead back to itself; "
     "\"Projectiles/Bullet\" spawns itself in a loop (\"Projectiles/Bullet\" -> \"Projectiles/Bullet\")"},
    {"barrel explodes into a barrel", "templates/Hazards/Barrel.json",
     [](json& j) { componentOf(j, "TnTAction")["bulletExplosion"] = "Hazards/Barrel"; }, false,
     "Barrel.json: /components/2/bulletExplosion: expected a template that does not lead back to itself"},
    {"explosion spawns the barrel that spawns it", "templates/Projectiles/Explosion.json",
     [](json& j) { componentOf(j, "BulletExplosion")["expObj"] = "Hazards/Barrel"; }, false,
     "spawns itself in a loop (\"Hazards/Barrel\" -> \"Projectiles/Explosion\" -> \"Hazards/Barrel\")"},
    // The match's fighters.
    {"no spawn points", "scenes/MainGame_off.json", [](json& j) { matchGamePlay(j)["spPoints"] = json::array(); },
     false, "spPoints is empty; expected at least one spawn point for the fighters"},
    {"one spawn point", "scenes/MainGame_off.json",
     [](json& j) { matchGamePlay(j)["spPoints"] = {"SpawnPoints/SP0"}; }, true,
     "1 spawn points for 5 fighters"},
    {"computer template that is no fighter", "scenes/MainGame_off.json",
     [](json& j) { matchGamePlay(j)["aiPrefab"] = "Hazards/Barrel"; }, false,
     "aiPrefab names \"Hazards/Barrel\"; expected a fighter template (one with a RagdollCreature at its root)"},
    {"player template that is no fighter", "scenes/MainGame_off.json",
     [](json& j) { matchGamePlay(j)["playerPrefab"] = "Projectiles/Bullet"; }, false,
     "playerPrefab names \"Projectiles/Bullet\"; expected a fighter template"},
    {"computer weapon naming a limb", "templates/Fighters/Computer.json",
     [](json& j) { computerWeapons(j)[0] = "HandFront"; }, false,
     "Computer.json: /overrides/Torso/components/0/weapons/0: \"HandFront\" is not a weapon (an entity with a "
     "usable item)"},
    {"computer weapon naming the grip", "templates/Fighters/Computer.json",
     [](json& j) { computerWeapons(j)[5] = "HandFront/Grip"; }, false, "\"HandFront/Grip\" is not a weapon"},
    {"health above maxHealth", "templates/Fighters/Computer.json",
     [](json& j) { j["Health"] = {{"maxHealth", 150}, {"health", 151}}; }, false,
     "Computer.json: /Health: health 151 is above maxHealth 150; expected health at most maxHealth"},
    {"health at maxHealth", "templates/Fighters/Computer.json",
     [](json& j) { j["Health"] = {{"maxHealth", 150}, {"health", 150}}; }, true,
     ""},
    // The camera.
    {"camera of no size", "scenes/MainGame_off.json",
     [](json& j) { componentOf(j["entities"][0], "Camera")["orthographicSize"] = 0; }, false,
     "MainGame_off.json: /entities/0/components/0/orthographicSize: expected a number above 0"},
    {"camera of negative size", "scenes/MainGame_off.json",
     [](json& j) { componentOf(j["entities"][0], "Camera")["orthographicSize"] = -7; }, false,
     "/orthographicSize: expected a number above 0, up to 1000000, found the number -7"},
    // Integers within 1e6 either way; a layer mask takes its 32 bits.
    {"sorting order past its bound", "templates/Hazards/Barrel.json",
     [](json& j) { componentOf(j, "SpriteRenderer")["sortingOrder"] = 2147483647; }, false,
     "Barrel.json: /components/1/sortingOrder: expected an integer from -1000000 to 1000000, found the number "
     "2147483647"},
    {"sorting order at its bound", "templates/Hazards/Barrel.json",
     [](json& j) { componentOf(j, "SpriteRenderer")["sortingOrder"] = -1000000; }, true, ""},
    {"damage past its bound", "templates/Hazards/Barrel.json",
     [](json& j) { componentOf(j, "TnTAction")["damage"] = 1000001; }, false,
     "/components/2/damage: expected an integer from 0 to 1000000, found the number 1000001"},
    {"layer mask past 32 bits", "templates/HUD/ColorSplatBurst.json",
     [](json& j) { j["components"][0]["collisionMask"] = 4294967296; }, false,
     "/collisionMask: expected a non-negative integer up to 4294967295"},
    {"layer mask of every layer", "templates/HUD/ColorSplatBurst.json",
     [](json& j) { j["components"][0]["collisionMask"] = 4294967295; }, true, ""},
};

// Holds no state, since the test body builds a separate assets copy and world for the case it
// runs.
class BadMatchData : public ::testing::TestWithParam<BadMatch> {};

TEST_P(BadMatchData, IsRefusedNamingTheFieldOrPlays) {
  const BadMatch& c = GetParam();
  AssetsCopy assets;
  // The edit has to be on disk before the world is made, because the world is pointed at this
  // copied folder and loads the scene from there.
  assets.edit(c.file, c.change);
  // Starts before the world exists, so messages from its construction count too. Locals are
  // destroyed in reverse order, so the world goes first and the folder it reads from last.
  eng::log::Capture capture;
  eng::World world(eng::WorldConfig{assets.dir().path(), "", 1, true});
  // An assertion rather than an expectation: after the wrong result there is no sense in playing
  // frames, and the captured log explains what happened.
  ASSERT_EQ(world.scenes().loadSceneNow(MATCH), c.loads) << capture.text();
  // One second of game time, 60 frames of 1/60 s, so that a value accepted at load but breaking
  // play shows up as a crash, a hang or a logged line.
  if (c.loads)
    for (int i = 0; i < 60; ++i) world.frame(1.0f / 60.0f);
  // Checked after the frames, so lines logged during play count as well. A given text has to
  // appear somewhere in the log and other lines are tolerated, while an empty text demands a
  // completely silent load and second of play.
  if (*c.logged)
    EXPECT_TRUE(capture.contains(c.logged)) << capture.text();
  else
    EXPECT_EQ(capture.text(), "");
}

// The last argument generates the test names, which GoogleTest requires to be unique and made of
// letters, digits and underscores, whereas the labels contain spaces.
INSTANTIATE_TEST_SUITE_P(Cases, BadMatchData, ::testing::ValuesIn(CASES), CaseName{});

}  // namespace
}  // namespace fftest
