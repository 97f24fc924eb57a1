// The game-over panel and the settlement of a match's coins: what the panel shows, what collecting
// writes to the game state and the store, with and without the video's doubling.

#include "match/game_over_panel.h"

#include <sqlite3.h>

#include <memory>
#include <string>

#include "engine/assets/scenes.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/game_play.h"
#include "match_fixture.h"
#include "platform/number_effect.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

/// A match with a game state, a stored balance and a game-over panel entity (inactive) whose third
/// child carries the panel component.
class SettlementScene : public MatchScene {
 public:
  // The build list lets the way back load the menu scene by name. The result of state() is
  // dropped: it is called so that the game state exists before the match.
  SettlementScene() {
    world.scenes().setBuildList({"MainGame_off", "FighterSandbox"});
    state();
    match().CoinTxt.reset(&make("CoinTxt").add<eng::Text>());
  }

  ff::GameOverPanel& panel() {
    eng::Entity& object = make("GameOver");
    object.setActive(false);
    make("Title", {}, &object);
    make("Labels", {}, &object);
    eng::Entity& holder = make("Panel", {}, &object);
    auto& p = holder.add<ff::GameOverPanel>();
    p.earnedCoinTxt.reset(&make("Earned", {}, &holder).add<eng::Text>());
    eng::Entity& balance = make("Balance", {}, &holder);
    p.coinTxt.reset(&balance.add<eng::Text>());
    counter = &balance.add<ff::NumberEffect>();
    eng::Entity& mask = make("SaveFailed", {}, &object);
    mask.setActive(false);
    p.saveFailed.reset(&mask);
    p.saveFailedTxt.reset(&make("Message", {}, &mask).add<eng::Text>());
    match().GameOverPanel.reset(&object);
    return p;
  }
  bool saveFailedShown(const ff::GameOverPanel& p) const { return p.saveFailed->activeSelf(); }

  // The fallback of -1 tells a key that was never written from a stored balance of 0.
  std::int32_t stored() { return world.settings().getInt("PlayerCoin", -1); }

  ff::NumberEffect* counter = nullptr;
};

class MatchSettlement : public ::testing::Test, public SettlementScene {};

TEST_F(MatchSettlement, CollectingStoresTheBalanceAndHandsBothValuesToTheMenu) {
  struct Case {
    const char* name;
    std::int32_t start;  // stored at match start; negative: nothing stored
    std::vector<std::int32_t> awards;
    // Chooses the collecting call. After a video the earned coins count twice: 100 + 30 + 30 =
    // 160.
    bool afterVideo;
    std::int32_t storedAfter;
  };
  const Case cases[] = {
      {"awards 5 + 5 + 20 on 100", 100, {5, 5, 20}, false, 130},
      {"the same after a video: earned coins twice", 100, {5, 5, 20}, true, 160},
      {"no awards", 100, {}, false, 100},
      {"no awards after a video", 100, {}, true, 100},
      {"nothing stored yet", -1, {20}, false, 20},
      {"a balance at the top stays there", 2147483637, {20}, false, 2147483647},
      {"the doubling of a balance near the top stays there", 2147483627, {15}, true, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettlementScene scene;
    if (c.start >= 0) {
      ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", c.start));
    }
    ff::GamePlay& gp = scene.match();
    ff::GameOverPanel& p = scene.panel();
    // Start-up reads the stored balance, so this step has to come after the setting is written and
    // before the first award.
    scene.step();
    for (std::int32_t a : c.awards) gp.AddCoins(a);
    // A balance that was never stored counts as 0, so a start of -1 becomes 0 here.
    const std::int32_t before = std::max(c.start, 0);

    // Activation alone must fill the panel: the checks follow without another step.
    gp.GameOverPanel->setActive(true);
    // The full sum is expected even where the balance hits its limit. 2147483637 + 20 would pass
    // the largest 32-bit value by 10, so the balance stops there while the panel still shows 20
    // earned.
    std::int32_t earned = 0;
    for (std::int32_t a : c.awards) earned += a;
    EXPECT_EQ(p.earnedCoinTxt->text, std::to_string(earned));
    EXPECT_EQ(p.coinTxt->text, std::to_string(before));
    // The counter starts at the old balance, so that it can count up from there.
    EXPECT_EQ(scene.counter->mark, before);
    EXPECT_EQ(scene.counter->num, before);
    EXPECT_TRUE(scene.state().gameOver);
    EXPECT_EQ(ff::GameOverPanel::Instance(scene.world), &p);

    if (c.afterVideo)
      p.CollectCoinsAfterAD();
    else
      p.CollectCoins();
    EXPECT_EQ(scene.stored(), c.storedAfter);
    // The state keeps the old and the new balance apart, which gives the menu both ends of its
    // count.
    EXPECT_EQ(scene.state().originCoins, before);
    EXPECT_EQ(scene.state().updatedCoins, c.storedAfter);
    EXPECT_EQ(gp.CoinTxt->text, std::to_string(before));
    EXPECT_TRUE(gp.backToMenu);
    // The scene change requested by collecting is complete only after a step.
    scene.step();
    EXPECT_EQ(scene.world.scenes().activeScene().name, "FighterSandbox") << "back in the menu";
  }
}

TEST_F(MatchSettlement, ACollectButtonPressedTwiceSettlesOnce) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ff::GameOverPanel& p = panel();
  step();
  match().AddCoins(20);
  match().GameOverPanel->setActive(true);
  // The first press settles 100 + 2 * 20 = 140. The two after it, one through each button, must
  // add nothing, or the store would hold more.
  p.CollectCoinsAfterAD();
  p.CollectCoinsAfterAD();
  p.CollectCoins();
  EXPECT_EQ(stored(), 140);
  // A second settlement starting from the new balance would have moved this value to 140.
  EXPECT_EQ(state().originCoins, 100);
}

TEST_F(MatchSettlement, AnAwardAfterTheDeathAndBeforeCollectingIsIncluded) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 10));
  ff::GameOverPanel& p = panel();
  step();
  // The panel opens before the award, so collecting must take the earnings at the press and not
  // those shown at opening: 10 + 5 = 15.
  match().GameOverPanel->setActive(true);
  match().AddCoins(5);  // a bone bonus of a body still falling
  p.CollectCoins();
  EXPECT_EQ(stored(), 15);
}

// The coins of a settlement the store cannot make wait on the panel, told, until the player gives them
// up knowingly: only then does the match go to the menu, which counts to the balance the store kept.
TEST_F(MatchSettlement, AStoreThatCannotWriteIsReportedAndTheCoinsWaitUntilThePlayerGivesThemUp) {
  world.replaceSettings(std::make_unique<FailingSettings>(100));
  ff::GameOverPanel& p = panel();
  step();
  match().AddCoins(20);
  match().GameOverPanel->setActive(true);
  eng::log::Capture capture;
  p.CollectCoins();
  EXPECT_TRUE(capture.contains("coins +20 (match settlement): not made: the disk is full writing PlayerCoin"))
      << capture.text();
  EXPECT_EQ(capture.lineCount(), 1u);
  EXPECT_EQ(state().originCoins, 100);
  EXPECT_EQ(state().updatedCoins, 100);
  EXPECT_FALSE(match().backToMenu) << "the coins are kept on the panel";
  EXPECT_EQ(p.waitingCoins(), 20);
  EXPECT_TRUE(saveFailedShown(p));
  EXPECT_EQ(p.saveFailedTxt->text, "Your coins could not be saved.\n+20 wait here until they are.\nTry again, or give them up.");

  p.GiveUpCoins();
  EXPECT_TRUE(capture.contains("game over: 20 coins given up"));
  EXPECT_TRUE(match().backToMenu);
  EXPECT_FALSE(p.waitingCoins());
  EXPECT_FALSE(saveFailedShown(p));
  const ff::CoinLedger* ledger = world.findSystem<ff::CoinLedger>();
  ASSERT_NE(ledger, nullptr);
  EXPECT_EQ(ledger->lostChanges, 1) << "the loss is counted once, for the menu and the run's exit";
  EXPECT_NE(ledger->untold.find("the match settlement was not made"), std::string::npos);
  step();
  EXPECT_EQ(world.scenes().activeScene().name, "FighterSandbox") << "back in the menu";
}

// A real settings file that another connection holds locked refuses the settlement, retries included,
// until the lock goes; the retry then stores the match's coins (twice after a video) and nothing is
// counted as lost.
TEST(MatchSettlementRetry, CoinsRefusedByALockedStoreAreStoredByARetryOnceItRecovers) {
  for (bool afterVideo : {false, true}) {
    SCOPED_TRACE(afterVideo ? "after a video" : "collected");
    TempDir dir;
    const std::string path = dir.file("settings.db");
    SettlementScene scene;
    // A lock it waits for hardly at all: a locked store fails at once.
    std::unique_ptr<eng::Settings> store = eng::openSqliteSettings(path, 1);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setInt("PlayerCoin", 100));
    scene.world.replaceSettings(std::move(store));
    ff::GameOverPanel& p = scene.panel();
    scene.step();
    scene.match().AddCoins(20);
    scene.match().GameOverPanel->setActive(true);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    afterVideo ? p.CollectCoinsAfterAD() : p.CollectCoins();
    const std::int32_t coins = afterVideo ? 40 : 20;
    EXPECT_EQ(p.waitingCoins(), coins);
    EXPECT_TRUE(scene.saveFailedShown(p));
    p.RetrySettlement();
    EXPECT_EQ(p.waitingCoins(), coins) << "still locked";
    EXPECT_FALSE(scene.match().backToMenu);
    const ff::CoinLedger* ledger = scene.world.findSystem<ff::CoinLedger>();
    ASSERT_NE(ledger, nullptr);
    EXPECT_EQ(ledger->lostChanges, 1) << "one settlement, however often tried";

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    p.RetrySettlement();
    EXPECT_FALSE(p.waitingCoins());
    EXPECT_FALSE(scene.saveFailedShown(p));
    EXPECT_TRUE(p.settled());
    EXPECT_EQ(scene.stored(), 100 + coins);
    EXPECT_EQ(eng::openSqliteSettings(path)->getInt("PlayerCoin"), 100 + coins) << "in the file";
    EXPECT_EQ(scene.state().originCoins, 100);
    EXPECT_EQ(scene.state().updatedCoins, 100 + coins);
    EXPECT_EQ(ledger->lostChanges, 0);
    EXPECT_EQ(ledger->untold, "");
    EXPECT_TRUE(scene.match().backToMenu);
    p.RetrySettlement();
    p.GiveUpCoins();
    EXPECT_EQ(scene.stored(), 100 + coins) << "nothing waits any more";
  }
}

// In place of a file that could not be opened the store keeps the coins for the run only: settlement
// does not count as collected and is counted as lost, for the menu and the run's exit to tell.
TEST_F(MatchSettlement, AStoreKeptInMemoryInsteadOfItsFileDoesNotCountAsCollected) {
  world.replaceSettings(eng::makeMemorySettings("the settings file /gone/settings.db cannot be opened"));
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ff::GameOverPanel& p = panel();
  step();
  match().AddCoins(20);
  match().GameOverPanel->setActive(true);
  p.CollectCoins();
  EXPECT_FALSE(p.settled());
  EXPECT_EQ(stored(), 120) << "the coins hold for the run";
  EXPECT_EQ(state().updatedCoins, 120);
  const ff::CoinLedger* ledger = world.findSystem<ff::CoinLedger>();
  ASSERT_NE(ledger, nullptr);
  EXPECT_EQ(ledger->lostChanges, 1);
  EXPECT_EQ(ledger->untold, ff::UNSAVED_COINS_NOTICE);
  EXPECT_TRUE(match().backToMenu);
}

// Settlement adds the match's coins to the balance as stored at that moment: coins another game on the
// same data folder spent or won during the match stay spent or won.
TEST_F(MatchSettlement, SettlementAddsToTheBalanceAsStoredWhenCollecting) {
  for (bool afterVideo : {false, true}) {
    SCOPED_TRACE(afterVideo ? "after a video" : "collected");
    SettlementScene scene;
    ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", 3000));
    ff::GameOverPanel& p = scene.panel();
    scene.step();
    scene.match().AddCoins(20);
    ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", 500));  // a Death crate bought elsewhere
    scene.match().GameOverPanel->setActive(true);
    afterVideo ? p.CollectCoinsAfterAD() : p.CollectCoins();
    EXPECT_TRUE(p.settled());
    EXPECT_EQ(scene.stored(), afterVideo ? 540 : 520);
    EXPECT_EQ(scene.state().originCoins, 500);
    EXPECT_EQ(scene.match().CoinTxt->text, "500");
  }
}

TEST_F(MatchSettlement, LeavingWithoutCollectingKeepsTheStoredBalance) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  step();
  match().AddCoins(20);
  // The 20 coins live only in the match until they are collected, so leaving this way drops them.
  match().BackToMenu();
  step();
  EXPECT_EQ(stored(), 100);
}

TEST_F(MatchSettlement, ASecondPanelReplacesTheFirst) {
  ff::GameOverPanel& first = panel();
  eng::Entity& firstHolder = first.entity();
  // The holder sits below an inactive root, so the root is what must be activated for the first
  // panel to start before the second.
  firstHolder.rootEntity().setActive(true);
  eng::Entity& other = make("OtherPanel");
  // Inactive while the component is added, so that the second panel starts at a known moment,
  // after the first.
  other.setActive(false);
  auto& second = other.add<ff::GameOverPanel>();
  other.setActive(true);
  step();
  EXPECT_EQ(ff::GameOverPanel::Instance(world), &second);
  // Only the component goes; its entity stays, which is why the reference to the holder can still
  // be used here.
  EXPECT_EQ(firstHolder.get<ff::GameOverPanel>(), nullptr) << "the older component is destroyed";
}

TEST(MatchSummary, ReadsKillsHitsTimeAliveAndCoins) {
  const struct {
    ff::MatchTally tally;
    const char* text;
  } cases[] = {
      {{0, 0, 0.0f, 0}, "Kills 0   Hits 0   Alive 0:00   Coins +0"},
      {{2, 14, 83.9f, 40}, "Kills 2   Hits 14   Alive 1:23   Coins +40"},
      {{11, 250, 600.0f, 225}, "Kills 11   Hits 250   Alive 10:00   Coins +225"},
  };
  for (const auto& c : cases) EXPECT_EQ(ff::matchSummaryText(c.tally), c.text);
}

// Only the local player's hits and kills count; its time alive ends at its death, not at the panel.
TEST_F(MatchSettlement, ThePanelSumsUpThePlayersMatch) {
  Fighter& me = player();
  Fighter other = fighter("Other", {.x = 5.0f, .ai = true});
  ff::GamePlay& gp = match();
  ff::GameOverPanel& p = panel();
  p.summaryTxt.reset(&make("Summary", {}, &gp.GameOverPanel.get()->transform().children()[2]->entity()).add<eng::Text>());
  step();
  for (int i = 0; i < 3; ++i) gp.RecordHit(me.root, false);
  gp.RecordHit(me.root, true);
  gp.RecordHit(other.root, true);
  gp.RecordHit(nullptr, false);
  gp.AddCoins(20);
  run(2.0f);
  gp.WeaponDisable(me.root);
  run(1.5f);
  gp.GameOverPanel->setActive(true);
  EXPECT_EQ(gp.tally().kills, 1);
  EXPECT_EQ(gp.tally().hits, 4);
  EXPECT_NEAR(gp.tally().secondsAlive, 2.0f, 0.05f);
  EXPECT_EQ(p.summaryTxt->text, "Kills 1   Hits 4   Alive 0:02   Coins +20");
}

// A press that began before the panel opened (a finger resting on the attack stick under the video
// button) is not a press of the panel's buttons, however long it is held; the next one is.
TEST_F(MatchSettlement, ThePanelsButtonsTakeOnlyAFreshPress) {
  world.ui().setScreenSize(1920.0f, 1080.0f);
  eng::Entity& canvas = make("Canvas");
  canvas.add<eng::Canvas>();
  canvas.add<eng::UiRect>();
  ff::GameOverPanel& p = panel();
  eng::Entity& object = *match().GameOverPanel;
  object.transform().setParent(&canvas.transform(), false);
  object.add<eng::UiRect>().anchorMax = {1.0f, 1.0f};
  object.get<eng::UiRect>()->anchorMin = {0.0f, 0.0f};
  eng::Entity& buttonEntity = make("Double", {}, &p.entity());
  buttonEntity.add<eng::UiRect>().sizeOffset = {400, 200};
  buttonEntity.add<eng::Image>();
  auto& button = buttonEntity.add<eng::Button>();
  int clicks = 0;
  button.addClickListener([&] { ++clicks; });
  step();
  const eng::Vec2 centre{960.0f, 540.0f};
  auto pointer = [&](eng::InputEvent::Kind kind) {
    eng::InputEvent e;
    e.kind = kind;
    e.position = centre;
    world.input().feed(e);
    step();
  };

  pointer(eng::InputEvent::Kind::PointerDown);
  object.setActive(true);
  EXPECT_TRUE(p.buttonsLocked());
  step(60);
  EXPECT_TRUE(p.buttonsLocked()) << "held since before the panel";
  pointer(eng::InputEvent::Kind::PointerUp);
  EXPECT_EQ(clicks, 0) << "the release of a press from before the panel does nothing";
  EXPECT_FALSE(p.buttonsLocked());
  pointer(eng::InputEvent::Kind::PointerDown);
  pointer(eng::InputEvent::Kind::PointerUp);
  EXPECT_EQ(clicks, 1) << "a fresh press clicks";

}

}  // namespace
}  // namespace fftest
