// The match controller: the jump button with its beam zones, coin awards, the weapon bar's loadout and
// selection, the loss of all weapons, the offline spawn and the drawn names, and the way back.

#include <set>
#include <sstream>

#include "combat/beam_action.h"
#include "combat/sniper.h"
#include "control/camera_follow.h"
#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/store/settings.h"
#include "match_fixture.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

using eng::Vec2;

// Drives the match controller in small worlds that the fixtures build, and checks what a player
// would notice: marked fighters, coins, toggles, weapons in hand, spawned fighters and the scene
// that is active. Tests prepare the parts first and then step the world, because start-up reads
// the stored balance, the opened crate and the spawn points. Time-dependent behaviour, such as the
// loadout half a second in, is reached with `run`. Online behaviour is judged from the calls
// recorded in `sent`. The table tests that need a world build a new scene per case, so nothing
// carries over from one row to the next.
class MatchGamePlay : public ControlTest {};

/// A beam zone 4 wide and 3 high with its left bottom corner at `origin`.
eng::Entity& beam(ControlScene& scene, const std::string& name, Vec2 origin) {
  eng::Entity& e = scene.make(name, origin);
  auto& b = e.add<ff::BeamAction>();
  // Three corners are enough for an upright rectangle: LB to RB gives the width and LB to LT the
  // height. For the origin (10, 0) they lie at (10, 0), (14, 0) and (10, 3). The origin is added
  // to every corner although the corners are children of the zone.
  b.LB.reset(&scene.make("LB", origin, &e));
  b.RB.reset(&scene.make("RB", origin + Vec2{4.0f, 0.0f}, &e));
  b.LT.reset(&scene.make("LT", origin + Vec2{0.0f, 3.0f}, &e));
  return e;
}

TEST_F(MatchGamePlay, JumpButtonMarksAFighterStandingStrictlyInsideABeam) {
  struct Case {
    const char* name;
    Vec2 centre;
    bool blue;
  };
  // The first zone spans x 0 to 4 and y 0 to 3, the second x 10 to 14. The edge rows sit exactly
  // on x = 0 and y = 3, so a comparison that admits equality would fail them, while x = 7 falls in
  // the gap between the zones.
  const Case cases[] = {
      {"inside the first beam", {2.0f, 1.0f}, true},
      {"inside the second beam", {12.0f, 1.0f}, true},
      {"on the left edge", {0.0f, 1.0f}, false},
      {"on the top edge", {2.0f, 3.0f}, false},
      {"outside", {7.0f, 1.0f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    ff::GamePlay& gp = scene.match();
    gp.localPlayer.reset(f.player);
    gp.beams.emplace_back(&beam(scene, "Beam1", {0.0f, 0.0f}));
    // With two zones the result must be an "any of" over the list: the first row would fail if a
    // miss in the later zone cleared the mark, the second if the search ended at the first zone.
    gp.beams.emplace_back(&beam(scene, "Beam2", {10.0f, 0.0f}));
    f.centre->transform().setPosition({c.centre.x, c.centre.y, 0.0f});
    f.creature->blueEntered = true;  // cleared by every press first
    gp.JumpClickedDown();
    EXPECT_EQ(f.creature->blueEntered, c.blue);
    EXPECT_TRUE(gp.jumpClicked);
    gp.JumpClickedUp();
    EXPECT_FALSE(gp.jumpClicked);
  }
}

TEST_F(MatchGamePlay, CoinAwardsAddUpAndShowThePopup) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ff::GamePlay& gp = match();
  eng::Entity& popup = make("ScorePopup");
  // Hidden beforehand, so that finding it active at the end proves an award showed it.
  popup.setActive(false);
  gp.boneScoreObj.reset(&popup);
  step();  // start-up reads the stored balance
  EXPECT_EQ(gp.Coins, 100);
  gp.AddCoins(5);
  gp.AddCoins(20);
  // `Coins` is the stored balance plus the awards, 100 + 5 + 20, `earnedCoins` is the awards
  // alone, 5 + 20, and `num` counts the calls, not the coins.
  EXPECT_EQ(gp.Coins, 125);
  EXPECT_EQ(gp.earnedCoins, 25);
  EXPECT_EQ(gp.num, 2);
  EXPECT_TRUE(popup.activeSelf());
  EXPECT_EQ(ff::GamePlay::Instance(world), &gp);
}

TEST_F(MatchGamePlay, CoinAwardsAreCountedInTheGameStateToo) {
  MatchScene scene;
  ff::Game_Manager& own = scene.state();
  // Leftovers must be in place before the step, since it is the match's start-up that clears them.
  own.num = 7;  // the last match's count
  own.gameOver = true;
  ff::GamePlay& gp = scene.match();
  scene.step();
  EXPECT_EQ(own.num, 0);
  EXPECT_FALSE(own.gameOver);
  gp.AddCoins(5);
  gp.AddCoins(20);
  EXPECT_EQ(own.num, 2);
}

class MatchWeaponBar : public MatchTest {};

TEST_F(MatchWeaponBar, TheCratesItemsShowTheirTogglesAndTheLowestSlotIsSelected) {
  struct Case {
    const char* name;
    ff::CrateType type;
    ff::ItemList chest;
    const char* shown;  // toggles of slots 0..7
    int selected;
  };
  // Crate items count from 1 and toggles from 0, so item n lights position n - 1: {6, 4} lights 5
  // and 3, giving "00010100", and the lower one, 3, is selected whatever the draw order. A
  // repeated item, as in {7, 4, 4}, lights its toggle once. The Epic row with three items ignores
  // the 2, which would otherwise light position 1 and be selected.
  const Case cases[] = {
      {"standard crate", ff::CrateType::Standard, {2, 3}, "01100000", 1},
      {"epic crate in draw order 6, 4", ff::CrateType::Epic, {6, 4}, "00010100", 3},
      {"epic crate uses only two of its items", ff::CrateType::Epic, {8, 6, 2}, "00000101", 5},
      {"destruction crate", ff::CrateType::Destruction, {7, 4, 4}, "00010010", 3},
      {"death crate", ff::CrateType::Death, {8, 5, 7, 6}, "00001111", 4},
      {"no crate opened in this run: the standard crate's items", ff::CrateType::Death, {}, "01100000", 1},
      {"a crate list shorter than its count offers what it holds", ff::CrateType::Death, {7}, "00000010", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchScene scene;
    ff::Game_Manager& state = scene.state();
    state.selectedType = c.type;
    state.chestItems = c.chest;
    scene.player();
    scene.weaponBar();
    scene.step();
    EXPECT_EQ(scene.shownToggles(), c.shown) << "offline the loadout comes with the spawn, not half a second later";
    EXPECT_TRUE(scene.bar->entity().activeSelf());
    EXPECT_TRUE(scene.toggles[static_cast<std::size_t>(c.selected)]->isOn());
    // Builds the one-hot string for the selected slot: several toggles may be offered, but a
    // single weapon is active.
    std::string expectedWeapons(8, '0');
    expectedWeapons[static_cast<std::size_t>(c.selected)] = '1';
    EXPECT_EQ(scene.activeWeapons(), expectedWeapons);
    EXPECT_EQ(scene.heldSlot(), c.selected);
  }
}

// Until the loadout is handed out (online half a second in, when the local fighter may not exist yet) the
// bar shows nothing at all, so it never offers a weapon the crate did not give.
TEST_F(MatchWeaponBar, TheBarHidesUntilTheItemsAreSet) {
  state().selectedType = ff::CrateType::Standard;
  state().chestItems = {2, 3};
  weaponBar();
  run(0.4f);
  EXPECT_FALSE(bar->entity().activeSelf());
  for (eng::Toggle* t : toggles) EXPECT_FALSE(t->entity().activeInHierarchy());
  player();
  // Brings the total to 0.55 s, just past the half second; the earlier 0.4 s stopped short of it
  // and had no fighter.
  run(0.15f);
  EXPECT_TRUE(bar->entity().activeSelf());
  EXPECT_EQ(shownToggles(), "01100000");
  EXPECT_EQ(heldSlot(), 1);
}

TEST_F(MatchWeaponBar, AMatchWithoutAGameStateOffersTheStandardCrate) {
  // `state()` is not called here, so the loadout has no crate to read and must fall back to items
  // 2 and 3.
  player();
  weaponBar();
  run(0.55f);
  EXPECT_EQ(shownToggles(), "01100000");
  EXPECT_EQ(heldSlot(), 1);
}

TEST_F(MatchWeaponBar, ChoosingAnotherToggleSwitchesTheWeaponInHand) {
  player();
  weaponBar();
  run(0.55f);
  toggles[2]->setOn(true);  // what a click on the handgun's toggle does
  // The call carries the toggles' states over to the weapons, so slot 1, selected with the
  // loadout, goes dark as slot 2 comes on.
  match().WeaponSelect();
  EXPECT_EQ(activeWeapons(), "00100000");
  EXPECT_EQ(heldSlot(), 2);
  // With every toggle off all weapons go, and the hand keeps pointing at the last one chosen.
  bar->setAllOff();
  match().WeaponSelect();
  EXPECT_EQ(activeWeapons(), "00000000");
  EXPECT_EQ(heldSlot(), 2);
}

TEST_F(MatchWeaponBar, OnlineTheOwnerSendsOneSelectionPerToggleInSlotOrder) {
  goOnline(1);
  Fighter& f = player({.viewID = 7, .owner = 1});
  weaponBar();
  run(0.55f);
  // Drops whatever was sent while the loadout was handed out, so the eight calls counted below
  // come from this one selection.
  sent.clear();
  match().WeaponSelect();
  ASSERT_EQ(sent.size(), 8u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].method, "RPC_SelectWeapon");
    EXPECT_EQ(sent[i].viewID, 7);
    ASSERT_EQ(sent[i].args.size(), 2u);
    // The arguments are the on state, then the slot. Slot 1 is the Standard crate's lowest, so one
    // call says true and seven say false; the false calls for slots 2 to 7 arrive after the true
    // one and must not move the hand. `std::get` throws on another type, which pins the argument
    // types too.
    EXPECT_EQ(std::get<bool>(sent[i].args[0]), i == 1);
    EXPECT_EQ(std::get<std::int32_t>(sent[i].args[1]), static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(heldSlot(), 1) << "the sender's own handler ran at once";
  (void)f;
}

TEST_F(MatchWeaponBar, OnlineAFighterOwnedElsewhereOrMissingSendsNothing) {
  goOnline(1);
  player({.viewID = 7, .owner = 2});
  weaponBar();
  run(0.55f);
  match().WeaponSelect();
  match().localPlayer.reset();
  match().WeaponSelect();
  // `sent` is not cleared in this test, so the loadout's hand-out at half a second must have
  // stayed silent as well, not just the two direct calls.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(activeWeapons(), "00000000");
}

TEST_F(MatchWeaponBar, TheLocalPlayersDeathTakesItsWeaponsAwayButNotAComputerFightersOrAnotherOwners) {
  struct Case {
    const char* name;
    bool online;
    FighterSpec spec;
    const char* weaponsAfter;
    std::size_t sent;
  };
  const Case cases[] = {
      {"offline human", false, {}, "00000000", 0},
      {"offline computer fighter", false, {.ai = true}, "01000000", 0},
      {"online, owned here", true, {.viewID = 4, .owner = 1}, "00000000", 1},
      {"online, owned elsewhere", true, {.viewID = 4, .owner = 2}, "01000000", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchScene scene;
    if (c.online) scene.goOnline(1);
    Fighter& f = scene.player(c.spec);
    // Switched on directly, without a weapon bar, so "01000000" afterwards means that the call
    // left the weapon alone.
    scene.weapons[1]->setActive(true);
    scene.sent.clear();
    scene.match().WeaponDisable(f.root);
    EXPECT_EQ(scene.activeWeapons(), c.weaponsAfter);
    // Has to be an ASSERT: the lines below index `sent[0]`, which must exist. The call's argument
    // is the fighter's view number, 4, not its owner's.
    ASSERT_EQ(scene.sent.size(), c.sent);
    if (c.sent) {
      EXPECT_EQ(scene.sent[0].method, "RPC_DisableWeapon");
      EXPECT_EQ(std::get<std::int32_t>(scene.sent[0].args[0]), 4);
    }
  }
  match().WeaponDisable(nullptr);  // nothing to disable, nothing breaks
}

TEST_F(MatchWeaponBar, AmmunitionLabelsFollowTheFirearmsOfTheirSlots) {
  player();
  std::vector<eng::Text*> labels;
  ff::GamePlay& gp = match();
  // The order of this list is the slot order from 2 to 7, and the check below relies on it: label
  // i belongs to slot i + 2, so the first must read 20 and the last 70. Reordering the fields
  // breaks the match.
  for (auto field : {&ff::GamePlay::handgun_txt, &ff::GamePlay::rifle_txt, &ff::GamePlay::uzi_txt,
                     &ff::GamePlay::grenade_txt, &ff::GamePlay::shotgun_txt, &ff::GamePlay::rocketlauncher_txt}) {
    labels.push_back(&make("Label").add<eng::Text>());
    (gp.*field).reset(labels.back());
  }
  for (int slot = 2; slot < 8; ++slot) weapons[static_cast<std::size_t>(slot)]->add<ff::Sniper>().ammo_num = slot * 10;
  step();
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text, std::to_string((i + 2) * 10));
}

class MatchSpawn : public MatchTest {};

TEST_F(MatchSpawn, ThePlayerAndFourComputerFightersStandOnFiveDifferentPoints) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    MatchScene scene;
    // Seeded before the step that spawns, since the points are drawn there; several seeds keep the
    // test from passing on one lucky draw.
    scene.world.random().seed(seed);
    auto& camera = scene.make("Main Camera").add<ff::CameraFollow>();
    ff::GamePlay& gp = scene.match();
    gp.playerPrefab.tpl = scene.world.resources().loadTemplate("Fighters/Player");
    gp.aiPrefab.tpl = scene.world.resources().loadTemplate("Fighters/Computer");
    std::vector<float> pointXs;
    for (int i = 0; i < 8; ++i) {
      // Every point gets its own x, 0 to 70, so x alone tells later which point a fighter took.
      // The values are compared exactly, so a fighter must not have drifted sideways after the
      // step.
      pointXs.push_back(static_cast<float>(i) * 10.0f);
      gp.spPoints.emplace_back(&scene.make("SP" + std::to_string(i), {pointXs.back(), 2.0f}));
    }
    scene.step();
    std::set<float> used;
    int computers = 0;
    for (ff::RagdollCreature* creature : scene.world.findAll<ff::RagdollCreature>()) {
      const float x = creature->entity().transform().position().x;
      EXPECT_NE(std::find(pointXs.begin(), pointXs.end(), x), pointXs.end()) << "on a spawn point";
      used.insert(x);
      if (!creature->aiCont) continue;
      ++computers;
      ff::AIController* ai = creature->centerObj->get<ff::AIController>();
      ASSERT_NE(ai, nullptr);
      EXPECT_FALSE(ai->AIName.empty());
    }
    EXPECT_EQ(computers, ff::AI_FIGHTER_COUNT);
    // The set drops equal positions, so two fighters sharing a point would leave fewer than five.
    EXPECT_EQ(used.size(), 5u);
    ASSERT_NE(gp.localPlayer.get(), nullptr);
    EXPECT_FALSE(gp.localPlayer->entity().get<ff::RagdollCreature>()->aiCont);
    EXPECT_EQ(camera.followTransform.get(), gp.localPlayer->body.get());
  }
}

TEST_F(MatchSpawn, OnlineTheControllerSpawnsNobody) {
  goOnline(1);
  ff::GamePlay& gp = match();
  // Templates and points are supplied as in the offline test, so that being online is what leaves
  // the world empty.
  gp.playerPrefab.tpl = world.resources().loadTemplate("Fighters/Player");
  gp.aiPrefab.tpl = world.resources().loadTemplate("Fighters/Computer");
  for (int i = 0; i < 8; ++i) gp.spPoints.emplace_back(&make("SP", {static_cast<float>(i) * 10.0f, 2.0f}));
  step();
  EXPECT_TRUE(world.findAll<ff::RagdollCreature>().empty());
}

/// The shipped NameList's lines.
std::vector<std::string> nameLines(eng::World& world) {
  std::vector<std::string> lines;
  // A missing text yields no lines rather than an error here; callers therefore assert at least 56
  // lines before they index. A newline at the end of the text adds no empty line.
  std::istringstream in(world.resources().loadText("NameList").value_or(""));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(MatchSpawn, ADrawnNameJoinsAFirstPartASecondPartAndANumberWithHyphens) {
  const std::vector<std::string> lines = nameLines(world);
  ASSERT_GE(lines.size(), 56u);
  const std::set<std::string> firsts(lines.begin(), lines.begin() + 24),
      seconds(lines.begin() + 24, lines.begin() + 56);
  ff::GamePlay& gp = match();
  std::set<int> numbers;
  std::set<std::string> firstsSeen;
  // Enough draws to meet both ends of the number range: if 1000 numbers are equally likely, a
  // given one is missed in 8000 draws about once in 3000 runs.
  for (int i = 0; i < 8000; ++i) {
    const std::string name = gp.GenerateRandomName();
    // With no hyphen at all, `a` is npos and `a + 1` wraps to 0, so the second search fails too
    // and the assertion on `b` covers both cases.
    const std::size_t a = name.find('-'), b = name.find('-', a + 1);
    ASSERT_NE(b, std::string::npos) << name;
    EXPECT_EQ(firsts.count(name.substr(0, a)), 1u) << name;
    EXPECT_EQ(seconds.count(name.substr(a + 1, b - a - 1)), 1u) << name;
    const std::string number = name.substr(b + 1);
    ASSERT_FALSE(number.empty()) << name;
    EXPECT_TRUE(number == "0" || number[0] != '0') << "no leading zeros: " << name;
    numbers.insert(std::stoi(number));
    firstsSeen.insert(name.substr(0, a));
  }
  // The set is ordered, so its first and last elements bound every number drawn: nothing below 0
  // or above 999.
  EXPECT_EQ(*numbers.begin(), 0);
  EXPECT_EQ(*numbers.rbegin(), 999);
  EXPECT_EQ(firstsSeen.size(), 24u);
}

TEST_F(MatchSpawn, ANameListTooShortGivesEmptyNamesWithOneMessage) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 55; ++i) text += "Name" + std::to_string(i) + "\n";
  text.pop_back();  // 55 lines: the last second part is missing
  dir.write("texts/NameList.txt", text);
  eng::WorldConfig config;
  config.assetsDir = dir.path();
  // A world of its own, since the short list has to come from its assets folder. The folder object
  // is declared earlier and so outlives it.
  eng::World short_(config);
  auto& gp = short_.create("Match").add<ff::GamePlay>();
  eng::log::Capture capture;
  EXPECT_EQ(gp.GenerateRandomName(), "");
  EXPECT_EQ(gp.GenerateRandomName(), "");
  // Two failed draws, one line: the problem is reported once, not per name.
  EXPECT_EQ(capture.lineCount(), 1u);
  EXPECT_TRUE(capture.contains("NameList has 55 lines")) << capture.text();
}

TEST_F(MatchSpawn, TheShippedNameListHasNoEmptyName) {
  const std::vector<std::string> lines = nameLines(world);
  ASSERT_GE(lines.size(), 56u);
  for (std::size_t i = 0; i < 56; ++i) EXPECT_FALSE(lines[i].empty()) << "line " << i + 1;
}

class MatchWayBack : public MatchTest {};

TEST_F(MatchWayBack, OfflineTheMenuLoadsAtOnceOnlineOnlyWhenTheRoomIsLeft) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    MatchScene scene;
    scene.world.scenes().setBuildList({"MainGame_off", "FighterSandbox"});
    if (online) scene.goOnline(1);
    ff::GamePlay& gp = scene.match();
    scene.step();
    gp.BackToMenu();
    EXPECT_TRUE(gp.backToMenu);
    scene.step();
    // Nothing confirms the leaving in this scene, so online the world stays in its unnamed
    // starting scene and just the `backToMenu` flag records the request.
    EXPECT_EQ(scene.world.scenes().activeScene().name, online ? "" : "FighterSandbox");
  }
}

TEST_F(MatchWayBack, TheLoadoutPublishedToTheRoomUsesTheCratesNumberedKeys) {
  struct Case {
    const char* name;
    ff::CrateType type;
    ff::ItemList items;
    ff::PlayerProperties expected;
  };
  // The crate type sets how many items are published: Standard sends its first, 2, and leaves out
  // the 3, and Epic stops after two, dropping the repeated 4. A list that is too short yields
  // fewer keys rather than filler values.
  const Case cases[] = {
      {"standard", ff::CrateType::Standard, {2, 3}, {{"pwf", 2}}},
      {"epic", ff::CrateType::Epic, {6, 4, 4}, {{"pwe_1", 6}, {"pwe_2", 4}}},
      {"destruction", ff::CrateType::Destruction, {7, 4, 5}, {{"pwd_1", 7}, {"pwd_2", 4}, {"pwd_3", 5}}},
      {"death", ff::CrateType::Death, {8, 5, 7, 6}, {{"pwdth_1", 8}, {"pwdth_2", 5}, {"pwdth_3", 7}, {"pwdth_4", 6}}},
      {"death with too few items", ff::CrateType::Death, {8}, {{"pwdth_1", 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ff::loadoutProperties(c.type, c.items), c.expected);
  }
  // A value outside the enumeration gives no properties at all, which callers can tell apart from
  // an empty set.
  EXPECT_FALSE(ff::loadoutProperties(static_cast<ff::CrateType>(9), {1, 2}).has_value());
}

}  // namespace
}  // namespace fftest
