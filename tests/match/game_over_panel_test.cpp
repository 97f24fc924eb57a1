// The game-over panel and the settlement of a match's coins: what the panel shows, what collecting
// writes to the game state and the store, with and without the video's doubling.

#include "match/game_over_panel.h"

#include "engine/assets/scenes.h"
#include "match_fixture.h"
#include "platform/number_effect.h"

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
    // Made inactive before the component is added, so the panel does nothing until a test
    // activates this object, which stands for the end of the match.
    object.setActive(false);
    make("Title", {}, &object);
    make("Labels", {}, &object);
    eng::Entity& holder = make("Panel", {}, &object);
    auto& p = holder.add<ff::GameOverPanel>();
    p.earnedCoinTxt.reset(&make("Earned", {}, &holder).add<eng::Text>());
    eng::Entity& balance = make("Balance", {}, &holder);
    p.coinTxt.reset(&balance.add<eng::Text>());
    // The counter shares the entity of the balance text; the pointer is kept so that tests can
    // read its start values.
    counter = &balance.add<ff::NumberEffect>();
    match().GameOverPanel.reset(&object);
    return p;
  }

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

TEST_F(MatchSettlement, AStoreThatCannotWriteIsReportedAndTheMenuCountsToTheBalanceItKept) {
  // Replaced before the step, since start-up takes its balance of 100 from this store.
  world.replaceSettings(std::make_unique<FailingSettings>(100));
  ff::GameOverPanel& p = panel();
  step();
  match().AddCoins(20);
  match().GameOverPanel->setActive(true);
  // Opened just before collecting, so that the line count covers this call alone.
  eng::log::Capture capture;
  p.CollectCoins();
  EXPECT_TRUE(capture.contains("the coin balance 120 was not stored: the disk is full writing PlayerCoin"))
      << capture.text();
  EXPECT_EQ(capture.lineCount(), 1u);
  EXPECT_EQ(state().originCoins, 100);
  // Falls back to 100 and not 120: the menu must not show a gain that the store does not hold.
  EXPECT_EQ(state().updatedCoins, 100);
  EXPECT_TRUE(match().backToMenu);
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

}  // namespace
}  // namespace fftest
