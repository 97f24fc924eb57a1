// The shipped offline arena as the match controller finds it: its spawn points, beams, hazards, weapon
// bar, labels and popups, the computer fighters' weapons, the loadout at the start, the game-over
// panel's buttons with the desktop's stand-in video, and the next match after collecting.

#include <gtest/gtest.h>

#include <algorithm>

#include "body/ragdoll_creature.h"
#include "combat/beam_action.h"
#include "combat/map_item_damage.h"
#include "combat/tnt_action.h"
#include "control/ai_controller.h"
#include "control/player_controller.h"
#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "hud/bone_bonus.h"
#include "match/game_manager.h"
#include "match/game_over_panel.h"
#include "match/game_play.h"
#include "platform/layers.h"
#include "platform/number_effect.h"
#include "platform/rewarded_ads.h"
#include "services/desktop_rewarded_ads.h"

namespace fftest {
namespace {

// Loads the shipped offline arena with a known balance and checks it through its GamePlay. Some
// tests only look at what the scene has wired up: points, beams, hazards, weapons and labels. The
// others end a match with endMatch, press buttons by their path and let frames pass until the
// coins reach the settings or another scene is active. `match` belongs to the loaded arena and
// must not be used after a scene change, while the settings and the Game_Manager live on across
// loads.
class OfflineArena : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    // Has to precede the load, because the match shows the balance it started with. The sums in
    // the tests build on it: 100 + 30 = 130 when collected, 100 + 2 * 30 = 160 when doubled.
    ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
    ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
    frames(0.6f);
    match = ff::GamePlay::Instance(world);
    ASSERT_NE(match, nullptr);
  }
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }

  void frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
  }
  // A failed ASSERT leaves only this helper. The test is marked as failed but carries on, so later
  // failures may just follow from a missing button.
  void click(const char* path) {
    eng::Entity* e = world.findByName(path);
    ASSERT_NE(e, nullptr) << path;
    ASSERT_NE(e->get<eng::Button>(), nullptr) << path;
    e->get<eng::Button>()->click();
  }
  /// The player's death as the death handling ends it: the panel opens.
  void endMatch(std::int32_t earned) {
    // No fighter is killed here: the coins are credited and the panel is opened directly. The
    // frame that follows lets the panel react to being opened.
    match->AddCoins(earned);
    match->GameOverPanel->setActive(true);
    world.frame(1.0f / 60.0f);
  }
  // The default of -1 cannot be mistaken for a real balance if the key is missing.
  std::int32_t stored() { return world.settings().getInt("PlayerCoin", -1); }

  eng::World world;
  ff::GamePlay* match = nullptr;
};

TEST_F(OfflineArena, TheControllerHasItsPointsBeamsBarAndLabels) {
  EXPECT_GE(match->spPoints.size(), 8u);
  ASSERT_EQ(match->beams.size(), 2u);
  // Exactly one of the two beams may carry the tag "end"; none or both would fail.
  int ends = 0;
  for (const auto& beam : match->beams) {
    ASSERT_NE(beam->get<ff::BeamAction>(), nullptr);
    ends += beam->hasTag("end") ? 1 : 0;
  }
  EXPECT_EQ(ends, 1);
  ASSERT_NE(match->toggleGroup.get(), nullptr);
  EXPECT_EQ(match->toggleGroup->entity().transform().children().size(), 8u);
  // Walks the labels through pointers to members, so a failure does not say which field was null.
  // A new label has to be added to this list by hand.
  for (auto label : {&ff::GamePlay::handgun_txt, &ff::GamePlay::rifle_txt, &ff::GamePlay::uzi_txt,
                     &ff::GamePlay::grenade_txt, &ff::GamePlay::shotgun_txt, &ff::GamePlay::rocketlauncher_txt})
    EXPECT_NE((match->*label).get(), nullptr);
  EXPECT_NE(match->boneScoreObj.get(), nullptr);
  EXPECT_NE(match->boneBonusObj.get(), nullptr);
  EXPECT_NE(match->GameOverPanel.get(), nullptr);
  EXPECT_NE(match->CoinTxt.get(), nullptr);
  EXPECT_NE(world.findByName("UI"), nullptr) << "the floating labels hang under the canvas named UI";
  EXPECT_NE(ff::Game_Manager::Instance(world), nullptr);
  EXPECT_TRUE(world.findByTag("spear"));
  EXPECT_TRUE(world.findByTag("platform"));
}

TEST_F(OfflineArena, TheHazardsAreTheRealOnesAndTheBlastRingPushesOnlyBarrels) {
  // These loops pass when nothing carries the tag; that the arena has spears and platforms is
  // checked in the test before this one.
  for (eng::Entity* spear : world.findAllByTag("spear")) EXPECT_NE(spear->get<ff::MapItemDamage>(), nullptr);
  for (eng::Entity* pad : world.findAllByTag("platform")) EXPECT_NE(pad->get<ff::TnTAction>(), nullptr);
  // Platforms and barrels share the TnTAction component, so whatever lacks the platform tag is
  // counted as a barrel.
  int barrels = 0;
  for (ff::TnTAction* tnt : world.findAll<ff::TnTAction>())
    if (!tnt->entity().hasTag("platform")) {
      ++barrels;
      EXPECT_TRUE(tnt->bulletExplosion) << tnt->entity().path();
    }
  EXPECT_GE(barrels, 2);
  std::size_t listed = 0;
  for (ff::BeamAction* beam : world.findAll<ff::BeamAction>()) {
    SCOPED_TRACE(beam->entity().path());
    listed += std::count(match->beams.begin(), match->beams.end(), &beam->entity()) == 1 ? 1 : 0;
  }
  EXPECT_EQ(listed, match->beams.size()) << "every beam of the arena is one of the match's beams";

  const eng::PhysicsWorld& physics = world.physics();
  EXPECT_TRUE(physics.layersCollide(ff::BLAST_LAYER, ff::GROUND_LAYER));
  // The blast layer is also checked against itself, so that two blasts do not push each other.
  for (int layer : {0, ff::FIGHTER_LAYER, ff::BLAST_LAYER}) {
    SCOPED_TRACE(layer);
    EXPECT_FALSE(physics.layersCollide(ff::BLAST_LAYER, layer));
  }
}

TEST_F(OfflineArena, ThePopupsCountAndTheComputerFightersHoldTheirOwnWeapons) {
  EXPECT_NE(match->boneScoreObj->get<ff::BoneBonus>(), nullptr);
  EXPECT_NE(match->boneBonusObj->get<ff::BoneBonus>(), nullptr);
  // The panel stays inactive until a match ends, so a search of active objects alone would miss
  // it.
  auto* panel = world.findFirst<ff::GameOverPanel>(eng::Inactive::Include);
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->coinTxt.get(), nullptr);
  EXPECT_NE(panel->coinTxt->entity().get<ff::NumberEffect>(), nullptr) << "the balance is a counting label";

  int computers = 0;
  for (ff::RagdollCreature* creature : world.findAll<ff::RagdollCreature>()) {
    // Fighters without aiCont are not run by the computer and are left out of the count.
    if (!creature->aiCont) continue;
    SCOPED_TRACE(creature->entity().path());
    ++computers;
    auto* brain = creature->centerObj->get<ff::AIController>();
    auto* set = creature->entity().get<ff::PlayerController>();
    ASSERT_NE(brain, nullptr);
    ASSERT_NE(set, nullptr);
    // The brain sits on the centre object and the weapon set on the root. They must name the same
    // interact object and the same weapons in the same order, or the brain would reach for weapons
    // that are not its fighter's.
    EXPECT_EQ(brain->interact.get(), set->interact.get());
    ASSERT_EQ(brain->weapons.size(), set->Weapons.size()) << "the whole set";
    for (std::size_t i = 0; i < brain->weapons.size(); ++i) EXPECT_EQ(brain->weapons[i], set->Weapons[i]) << i;
  }
  // Also guards the loop above, which would pass without having checked a single fighter.
  EXPECT_EQ(computers, ff::AI_FIGHTER_COUNT);
}

TEST_F(OfflineArena, TheMatchStartsWithTheStandardCratesTyreIronInHand) {
  // One character per toggle, in child order: "01100000" means that only the toggles at index 1
  // and 2 are showing.
  std::string shown;
  for (eng::Transform* t : match->toggleGroup->entity().transform().children())
    shown += t->entity().activeSelf() ? '1' : '0';
  EXPECT_EQ(shown, "01100000");
  ASSERT_NE(match->localPlayer.get(), nullptr);
  EXPECT_EQ(match->localPlayer->Weapons.size(), 8u);
  EXPECT_TRUE(match->localPlayer->Weapons[1]->activeSelf());
  EXPECT_EQ(world.findAll<ff::RagdollCreature>().size(), 5u);
}

TEST_F(OfflineArena, CollectTakesTheCoinsHomeToTheMenu) {
  endMatch(30);
  // This leaves the arena, so from here on only the world's settings and scenes are asked, not
  // `match`.
  click("UI/GameOver/Panel/Collect");
  frames(0.1f);
  EXPECT_EQ(stored(), 130);
  EXPECT_EQ(world.scenes().activeScene().name, "StartScene");
}

TEST_F(OfflineArena, TheMatchAfterCollectingStartsWithTheLastOnesFlagsCleared) {
  // Collecting goes to the menu and the menu's quick match loads this arena again; the game state
  // survives both loads.
  ff::Game_Manager* state = ff::Game_Manager::Instance(world);
  ASSERT_NE(state, nullptr);
  state->ended = true;  // as the player's death leaves it
  endMatch(30);
  // The test set only `ended` itself; `gameOver` and `num` come from opening the panel. All three
  // must be set before leaving, or finding them cleared later would prove nothing.
  ASSERT_TRUE(state->gameOver);
  ASSERT_EQ(state->num, 1);
  click("UI/GameOver/Panel/Collect");
  frames(0.1f);
  ASSERT_EQ(world.scenes().activeScene().name, "StartScene");
  click("Canvas/Modes/QuickMatch");
  frames(0.6f);
  ASSERT_EQ(world.scenes().activeScene().name, "MainGame_off");
  ASSERT_NE(ff::GamePlay::Instance(world), nullptr);
  // The same object as before both loads, so its flags were reset and not merely created anew.
  ASSERT_EQ(ff::Game_Manager::Instance(world), state);
  EXPECT_FALSE(state->ended) << "fallen computer fighters would never come back";
  EXPECT_FALSE(state->gameOver);
  EXPECT_EQ(state->num, 0);
}

TEST_F(OfflineArena, TheCoinLabelShowsTheBalanceTheMatchStartedWith) {
  ASSERT_NE(match->CoinTxt.get(), nullptr);
  EXPECT_EQ(match->CoinTxt->text, "100");
  // Counts towards the match's own earnings, so the label must still read 100 and not 120.
  match->AddCoins(20);
  frames(0.1f);
  EXPECT_EQ(match->CoinTxt->text, "100") << "coins reach the balance only when collected";
}

TEST_F(OfflineArena, TheVideoButtonPlaysTheStandInVideoAndDoublesTheCoins) {
  endMatch(30);
  click("UI/GameOver/Panel/Double");
  // Long enough for the video to be up but not finished; the six seconds further down let it run
  // out.
  frames(1.5f);
  EXPECT_NE(world.findByName("RewardedVideo"), nullptr);
  EXPECT_EQ(stored(), 100) << "nothing until the video has run";
  frames(6.0f);
  EXPECT_EQ(stored(), 160);
}

TEST_F(OfflineArena, AVideoThatCannotLoadLeavesTheMaskWithItsWayOut) {
  // The service is reached through its interface, and the cast gets at the desktop version's
  // settings. The failure must be switched on before the click that asks for a video.
  auto* desktop = dynamic_cast<ff::DesktopRewardedAds*>(world.ensureSystem<ff::AdService>().service());
  ASSERT_NE(desktop, nullptr);
  desktop->config.failLoad = true;
  endMatch(30);
  click("UI/GameOver/Panel/Double");
  frames(1.5f);
  eng::Entity* mask = world.findByName("UI/GameOver/LoadingMask");
  ASSERT_NE(mask, nullptr);
  EXPECT_TRUE(mask->activeSelf());
  click("UI/GameOver/LoadingMask/Close");
  EXPECT_FALSE(mask->activeSelf());
  // Closing the mask leads back to a working panel, and the coins are paid once: 100 + 30, not
  // doubled.
  click("UI/GameOver/Panel/Collect");
  frames(0.1f);
  EXPECT_EQ(stored(), 130);
}

}  // namespace
}  // namespace fftest
