// The game state across scene loads, its start-up from the stored settings, and the loot tables.

#include "match/game_manager.h"

#include <map>
#include <optional>
#include <set>

#include "engine/assets/scenes.h"
#include "match/multiplayer_constant.h"
#include "match_fixture.h"
#include "menu_double.h"

namespace fftest {
namespace {

// Adds nothing to MatchTest. The table tests below build a MatchScene of their own for each case,
// so that what one case stores cannot reach the next; the scene-loading test works on the
// fixture's own world.
class MatchGameState : public MatchTest {};

TEST_F(MatchGameState, StartUpReadsTheStoredBalanceAndMode) {
  struct Case {
    const char* name;
    bool store;
    std::int32_t coins, mode;
  };
  const Case cases[] = {{"first run: nothing stored", false, 0, 0}, {"stored", true, 250, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchScene scene;
    if (c.store) {
      ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", c.coins));
      ASSERT_TRUE(scene.world.settings().setInt("PlayerMode", c.mode));
    }
    ff::Game_Manager& gm = scene.state();
    // Set before the step so that the last check shows the start-up clearing the flag, not merely
    // a default that was false already.
    gm.ended = true;
    scene.step();
    EXPECT_EQ(ff::Game_Manager::Instance(scene.world), &gm);
    EXPECT_EQ(ff::GameState::Instance(scene.world), &gm);
    EXPECT_EQ(gm.originCoins, c.coins);
    EXPECT_EQ(gm.updatedCoins, c.coins);
    EXPECT_EQ(gm.PlayerMode, c.mode);
    EXPECT_FALSE(gm.ended);
  }
}

TEST_F(MatchGameState, StartUpSetsTheMenusModeToggleAndCoinLabel) {
  struct Case {
    const char* name;
    // Empty leaves the key unwritten, which is a different start from a stored 0, though both must
    // end in single player.
    std::optional<std::int32_t> storedMode;
    bool multiPlayer;
  };
  const Case cases[] = {{"nothing stored: single player", std::nullopt, false},
                        {"single player stored", 0, false},
                        {"multi player stored", 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchScene scene;
    ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", 420));
    if (c.storedMode) {
      ASSERT_TRUE(scene.world.settings().setInt("PlayerMode", *c.storedMode));
    }
    // The menu publishes itself at its creation, before the game state's start-up.
    auto& menu = scene.make("Menu").add<MenuDouble>();
    ff::Game_Manager& gm = scene.state();
    scene.step();
    EXPECT_EQ(menu.setPlayerModeCalls, 1);
    EXPECT_EQ(menu.multiPlayer, c.multiPlayer);
    EXPECT_EQ(menu.onlineMode, c.multiPlayer);
    EXPECT_EQ(gm.PlayerMode, c.multiPlayer ? 1 : 0);
    // The fallback of -1 tells a missing key from a stored 0. In the first case the test stores no
    // mode, so reading 0 here proves that the start-up wrote it.
    EXPECT_EQ(scene.world.settings().getInt("PlayerMode", -1), c.multiPlayer ? 1 : 0) << "stored again";
    EXPECT_EQ(menu.setCoinsCalls, 1);
    EXPECT_EQ(menu.coinsShown, 420) << "the label is set once the coins to count to are known";
  }
}

TEST_F(MatchGameState, LoadingScenesTwiceLeavesTheFirstGameStateWithItsValues) {
  // The first game state is created inside a loaded scene, so it has to outlive the unloading of
  // that scene in the loop below.
  ASSERT_TRUE(world.scenes().loadSceneNow("FighterSandbox"));
  eng::Entity& root = world.create("GameManager");
  auto& gm = root.add<ff::Game_Manager>();
  step();
  // Changed only after the step, because the start-up sets the coins from the store. The test
  // never stores 77, so a start-up run again on this object would show as a lost value.
  gm.chestItems = {6, 4};
  gm.selectedType = ff::CrateType::Epic;
  gm.updatedCoins = 77;
  // The second visit checks that the first game state still wins after one newcomer has already
  // been discarded.
  for (int visit = 0; visit < 2; ++visit) {
    // Every visit of the scene brings another game state along.
    ASSERT_TRUE(world.scenes().loadSceneNow("FighterSandbox"));
    world.create("GameManager").add<ff::Game_Manager>();
    step();
  }
  std::vector<ff::Game_Manager*> states = world.findAll<ff::Game_Manager>();
  ASSERT_EQ(states.size(), 1u);
  // The count alone would also pass if the newcomer had replaced the first, so the address is
  // compared too.
  EXPECT_EQ(states[0], &gm);
  EXPECT_EQ(ff::Game_Manager::Instance(world), &gm);
  EXPECT_EQ(gm.chestItems, (ff::ItemList{6, 4}));
  EXPECT_EQ(gm.selectedType, ff::CrateType::Epic);
  EXPECT_EQ(gm.updatedCoins, 77);
}

TEST_F(MatchGameState, TheCratesListsHoldTheirItemsWithTheirWeights) {
  struct Case {
    const char* name;
    ff::ItemList items;
    // The weight of an item is how often its code is repeated in the list. The epic list has 1 + 3
    // + 14 + 1 + 1 = 20 entries, 14 of them code 4.
    std::map<int, int> copies;  // item code: copies
  };
  // The lists are filled by construction alone, so neither a world nor a start-up step is needed.
  const ff::Game_Manager gm;
  const Case cases[] = {
      {"standard", gm.standardItems, {{2, 1}, {3, 1}}},
      {"epic", gm.epicItems, {{2, 1}, {3, 3}, {4, 14}, {6, 1}, {8, 1}}},
      {"destruction", gm.destructionItems, {{4, 2}, {5, 3}, {6, 1}, {7, 3}, {8, 1}}},
      {"death", gm.deathItems, {{5, 1}, {6, 3}, {7, 3}, {8, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<int, int> counted;
    for (ff::ItemByte code : c.items) ++counted[code];
    // Comparing whole maps also catches a code that should not be in the list, not just a wrong
    // number of copies. The order of the entries is lost here.
    EXPECT_EQ(counted, c.copies);
  }
  EXPECT_EQ(gm.standardItems, (ff::ItemList{2, 3})) << "the standard crate takes its items in this order";
}

TEST_F(MatchGameState, ItemCodesNameTheSlotBelowThem) {
  EXPECT_FALSE(ff::itemSlot(0).has_value());
  EXPECT_FALSE(ff::itemSlot(9).has_value());
  // Code 1 gives slot 0 and code 8 gives slot 7. The codes just outside that range, 0 and 9, give
  // no slot.
  for (int code = 1; code <= 8; ++code) EXPECT_EQ(ff::itemSlot(static_cast<ff::ItemByte>(code)), code - 1);
}

TEST_F(MatchGameState, ThePlayerPropertyKeysArePairwiseDistinct) {
  using M = ff::MultiplayerConstant;
  // A set drops duplicates, so two equal keys would leave fewer than ten entries.
  const std::set<std::string> keys = {M::PLAYER_WEAPONS_FREE,          M::PLAYER_WEAPONS_EPIC_1,
                                      M::PLAYER_WEAPONS_EPIC_2,        M::PLAYER_WEAPONS_DESTRUCTION_1,
                                      M::PLAYER_WEAPONS_DESTRUCTION_2, M::PLAYER_WEAPONS_DESTRUCTION_3,
                                      M::PLAYER_WEAPONS_DEATH_1,       M::PLAYER_WEAPONS_DEATH_2,
                                      M::PLAYER_WEAPONS_DEATH_3,       M::PLAYER_WEAPONS_DEATH_4};
  EXPECT_EQ(keys.size(), 10u);
  EXPECT_EQ(M::numberedKey(M::DEATH_PREFIX, 4), M::PLAYER_WEAPONS_DEATH_4);
}

}  // namespace
}  // namespace fftest
