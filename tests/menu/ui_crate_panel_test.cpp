// Crate opening: each crate's price and payment, the drawn items, the opening panel's reveal and its
// loading bar offline and online, and the panels' layout.

#include "menu/ui_crate_panel.h"

#include <algorithm>
#include <map>
#include <set>

#include "menu/ad_display.h"
#include "menu_fixture.h"
#include "platform/multiplayer.h"
#include "support/lone_room.h"
#include "support/scripted_ads.h"

namespace fftest {
namespace {

class CratePanelTest : public MenuTest {
 protected:
  /// A menu, the game state started from the stored settings, a launcher and an opening panel.
  void SetUp() override {
    openMenu();
    state();
    launcher();
    openingPanel();
    step();
  }

  /// The last crate's items and type, as a match would find them.
  void lastCrate(ff::ItemList items, ff::CrateType type) {
    state().chestItems = std::move(items);
    state().selectedType = type;
  }
};

TEST_F(CratePanelTest, EachCrateTakesItsPriceAndARefusedPurchaseChangesNothing) {
  struct Case {
    const char* name;
    ff::CrateType type;
    std::int32_t balance;
    bool paid;
    std::int32_t after;
  };
  const Case cases[] = {
      {"standard is free", ff::CrateType::Standard, 0, true, 0},
      {"destruction with exactly 300", ff::CrateType::Destruction, 300, true, 0},
      {"destruction with 299", ff::CrateType::Destruction, 299, false, 299},
      {"destruction with 1000", ff::CrateType::Destruction, 1000, true, 700},
      {"death with exactly 2500", ff::CrateType::Death, 2500, true, 0},
      {"death with 2499", ff::CrateType::Death, 2499, false, 2499},
      {"death with nothing stored", ff::CrateType::Death, -1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScene scene;
    if (c.balance >= 0) {
      ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", c.balance));
    }
    scene.openMenu();
    scene.state();
    scene.launcher();
    ff::UICratePanel& panel = scene.cratePanel(c.type);
    scene.step();
    scene.state().chestItems = {6, 4};
    scene.state().selectedType = ff::CrateType::Epic;
    scene.state().updatedCoins = 77;
    panel.OpenGame();
    EXPECT_EQ(scene.stored(), c.after);
    EXPECT_EQ(scene.opening->entity().activeSelf(), c.paid);
    EXPECT_FALSE(scene.launch->isConnecting) << "the reveal holds first";
    scene.runFor(ff::REVEAL_SECONDS);
    EXPECT_EQ(scene.launch->isConnecting, c.paid);
    if (c.paid) {
      EXPECT_EQ(scene.state().selectedType, c.type);
      EXPECT_EQ(scene.state().chestItems.size(), *ff::crateItemCount(c.type));
      if (c.type != ff::CrateType::Standard) {
        EXPECT_EQ(scene.state().originCoins, c.after);
        EXPECT_EQ(scene.state().updatedCoins, c.after);
        EXPECT_EQ(scene.coinLabel->text, std::to_string(c.after)) << "the menu's label shows the new balance";
      }
    } else {
      EXPECT_EQ(scene.state().chestItems, (ff::ItemList{6, 4})) << "no loadout is left behind for a direct start";
      EXPECT_EQ(scene.state().selectedType, ff::CrateType::Epic);
      EXPECT_EQ(scene.state().updatedCoins, 77);
    }
  }
}

TEST_F(CratePanelTest, ACoinCrateWhoseBalanceTheStoreCannotWriteIsNotOpened) {
  ff::UICratePanel& panel = cratePanel(ff::CrateType::Destruction);
  /// A store that holds 1000 coins and cannot write a new balance.
  class Rich : public CoinWritesFail {
   public:
    std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
      return key == "PlayerCoin" ? 1000 : CoinWritesFail::getInt(key, fallback);
    }
  };
  world.replaceSettings(std::make_unique<Rich>());
  lastCrate({2, 3}, ff::CrateType::Standard);
  eng::log::Capture capture;
  panel.OpenGame();
  EXPECT_TRUE(capture.contains("coins -300 (Destruction crate): not made: the disk is full writing PlayerCoin")) << capture.text();
  EXPECT_FALSE(opening->entity().activeSelf());
  EXPECT_FALSE(launch->isConnecting);
  EXPECT_EQ(state().chestItems, (ff::ItemList{2, 3}));
}

// The video is the Epic crate's price: its items reach the game state only when a video has paid, so
// a failed or closed one leaves the last crate for the next match (a direct start finds it there).
TEST_F(CratePanelTest, TheEpicCratesItemsEnterTheGameStateOnlyWhenItsVideoPays) {
  struct Case {
    const char* name;
    void (*video)(ScriptedAds&, ff::AdDisplay&);
    bool pays;
  };
  const Case cases[] = {
      {"skipped", [](ScriptedAds& s, ff::AdDisplay&) { s.playThrough(ff::AdCompletion::Skipped); }, true},
      {"completed", [](ScriptedAds& s, ff::AdDisplay&) { s.playThrough(ff::AdCompletion::Completed); }, true},
      {"fails to show",
       [](ScriptedAds& s, ff::AdDisplay&) {
         s.finishLoad(true);
         s.failShow();
       },
       false},
      {"fails after it started",
       [](ScriptedAds& s, ff::AdDisplay&) {
         s.finishLoad(true);
         s.start();
         s.failShow();
       },
       false},
      {"never loads, then closed",
       [](ScriptedAds& s, ff::AdDisplay& d) {
         s.finishLoad(false);
         d.CloseMask();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScene scene;
    ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", 400));
    auto ads = std::make_unique<ScriptedAds>();
    ScriptedAds& service = *ads;
    service.initialized = true;
    scene.world.ensureSystem<ff::AdService>().install(std::move(ads));
    scene.openMenu();
    scene.state();
    scene.launcher();
    scene.openingPanel();
    ff::AdDisplay& display = scene.make("Ads").add<ff::AdDisplay>();
    ff::UICratePanel& panel = scene.cratePanel(ff::CrateType::Epic);
    scene.step();
    scene.state().chestItems = {2, 3};
    scene.state().selectedType = ff::CrateType::Standard;
    panel.OpenGame();
    EXPECT_EQ(display.cratePanel.get(), &scene.opening->entity());
    EXPECT_EQ(service.requests, (std::vector<std::string>{"load:Rewarded_Android"}));
    EXPECT_FALSE(scene.opening->entity().activeSelf()) << "nothing opens before the video";
    EXPECT_EQ(scene.state().selectedType, ff::CrateType::Standard) << "not paid yet";
    EXPECT_EQ(scene.state().chestItems, (ff::ItemList{2, 3}));
    c.video(service, display);
    EXPECT_EQ(scene.opening->entity().activeSelf(), c.pays);
    EXPECT_FALSE(display.adStarted);
    if (c.pays) {
      EXPECT_EQ(scene.state().selectedType, ff::CrateType::Epic);
      EXPECT_EQ(scene.state().chestItems.size(), 2u);
      EXPECT_EQ(scene.world.settings().getString("LastCrate"),
                ff::storedCrateText(ff::CrateType::Epic, scene.state().chestItems));
    } else {
      EXPECT_FALSE(scene.world.settings().has("LastCrate")) << "an unpaid crate is not kept";
      EXPECT_EQ(scene.state().selectedType, ff::CrateType::Standard);
      EXPECT_EQ(scene.state().chestItems, (ff::ItemList{2, 3}));
      EXPECT_EQ(display.cratePaid, nullptr) << "a later video does not pay this crate";
    }
    EXPECT_EQ(scene.stored(), 400) << "the video is the price, not coins";
    scene.runFor(ff::REVEAL_SECONDS);
    EXPECT_EQ(scene.launch->isConnecting, c.pays);
  }
}

TEST_F(CratePanelTest, TheCratesDrawTheirItemsIntoTheGameState) {
  struct Case {
    const char* name;
    ff::CrateType type;
    std::size_t count;
    std::set<int> pool;
  };
  const Case cases[] = {
      {"epic", ff::CrateType::Epic, 2, {2, 3, 4, 6, 8}},
      {"destruction", ff::CrateType::Destruction, 3, {4, 5, 6, 7, 8}},
      {"death", ff::CrateType::Death, 4, {5, 6, 7, 8}},
  };
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 1000000));
  auto ads = std::make_unique<ScriptedAds>();
  ScriptedAds& service = *ads;
  service.initialized = true;
  world.ensureSystem<ff::AdService>().install(std::move(ads));
  make("Ads").add<ff::AdDisplay>();
  step();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::UICratePanel& panel = cratePanel(c.type);
    std::set<int> seen;
    std::map<int, int> firsts;
    const ff::ItemList lists[] = {state().epicItems, state().destructionItems, state().deathItems};
    for (int round = 0; round < 300; ++round) {
      panel.OpenGame();
      if (c.type == ff::CrateType::Epic) service.playThrough(ff::AdCompletion::Completed);
      const ff::ItemList& drawn = state().chestItems;
      ASSERT_EQ(drawn.size(), c.count);
      ASSERT_EQ(world.settings().getString("LastCrate"), ff::storedCrateText(c.type, drawn)) << "kept for later runs";
      EXPECT_EQ(std::set<int>(drawn.begin(), drawn.end()).size(), c.count) << "no code twice";
      for (int code : drawn) EXPECT_TRUE(c.pool.count(code)) << code;
      seen.insert(drawn.begin(), drawn.end());
      ++firsts[drawn.front()];
    }
    EXPECT_EQ(seen, c.pool) << "every code of the list can be drawn";
    if (c.type == ff::CrateType::Epic) {
      EXPECT_GT(firsts[4], 150) << "the assault rifle, 14 of 20 copies, is drawn first most often";
    }
    if (c.type == ff::CrateType::Death) {
      EXPECT_GT(firsts.size(), 1u) << "the four come in a random order";
    }
    EXPECT_EQ(state().epicItems, lists[0]) << "the lists are not changed";
    EXPECT_EQ(state().destructionItems, lists[1]);
    EXPECT_EQ(state().deathItems, lists[2]);
  }
}

TEST_F(CratePanelTest, TheStandardCrateYieldsTheFirstTwoEntriesInOrder) {
  cratePanel(ff::CrateType::Standard).OpenGame();
  EXPECT_EQ(state().chestItems, (ff::ItemList{static_cast<ff::ItemByte>(ff::CrateItem::TyreIron),
                                              static_cast<ff::ItemByte>(ff::CrateItem::Handgun_20Ammo)}));
  EXPECT_EQ(world.settings().getString("LastCrate"), "Standard:2,3") << "the free crate is kept too";
}

TEST(CrateDraw, APoolWithTooFewDistinctCodesYieldsWhatItHas) {
  eng::Random random(7);
  EXPECT_EQ(ff::drawDistinct({5, 5, 5}, 3, random), (ff::ItemList{5}));
  EXPECT_TRUE(ff::drawDistinct({}, 2, random).empty());
}

TEST_F(CratePanelTest, OpeningRevealsTheDrawnSlotsLastDrawnFirstAndHidesTheRest) {
  // A slot shown by an earlier opening is hidden again when it is not drawn this time.
  lastCrate({7, 8}, ff::CrateType::Epic);
  opening->entity().setActive(true);
  EXPECT_EQ(shownSlots(), (std::vector<std::string>{"Slot8", "Slot7"}));
  opening->entity().setActive(false);
  opening->ChestItems[5].reset();  // code 6 has no slot to show it
  lastCrate({3, 6, 2}, ff::CrateType::Destruction);
  opening->entity().setActive(true);
  EXPECT_EQ(shownSlots(), (std::vector<std::string>{"Slot2", "Slot3"}));
  const auto& order = row->transform().children();
  EXPECT_EQ(order[0]->entity().name(), "Slot2");
  EXPECT_EQ(order[1]->entity().name(), "Slot3");
  EXPECT_EQ(order[2]->entity().name(), "Slot8") << "the others keep their order behind";
  EXPECT_EQ(order[3]->entity().name(), "Slot7");
  EXPECT_EQ(order[4]->entity().name(), "Slot1");
  EXPECT_TRUE(row->find("Slot8")->activeSelf()) << "a slot keeps its own flag; its children are hidden";
  EXPECT_FALSE(row->find("Slot8/Icon")->activeSelf());
}

TEST_F(CratePanelTest, AnOpeningPanelWithoutASoundRevealsNothing) {
  world.destroy(*opening->entity().get<eng::AudioSource>());
  step();
  lastCrate({5}, ff::CrateType::Death);
  opening->entity().setActive(true);
  EXPECT_TRUE(shownSlots().empty());
}

TEST_F(CratePanelTest, OpenGameOnTheOpeningPanelOnlyEmptiesTheItemsAndRecordsItsType) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 5000));
  lastCrate({2, 3}, ff::CrateType::Standard);
  opening->type = ff::CrateType::Death;
  opening->OpenGame();
  EXPECT_TRUE(state().chestItems.empty());
  EXPECT_EQ(state().selectedType, ff::CrateType::Death);
  EXPECT_EQ(stored(), 5000);
  EXPECT_FALSE(launch->isConnecting);
}

TEST_F(CratePanelTest, ClosePanelHidesItsOwnObject) {
  ff::UICratePanel& panel = cratePanel(ff::CrateType::Standard);
  panel.ClosePanel();
  EXPECT_FALSE(panel.entity().activeSelf());
}

TEST_F(CratePanelTest, OfflineTheBarShowsWhatTheLauncherWrites) {
  opening->entity().setActive(true);
  for (float written : {0.0f, 0.5f, 1.0f}) {
    menu->loadingTime = written;
    step();
    EXPECT_FLOAT_EQ(fill->fillAmount, written);
  }
  EXPECT_FLOAT_EQ(opening->time, 0.0f) << "the online phases do not run offline";
}

TEST_F(CratePanelTest, OnlineTheBarWaitsAtAThirdUntilConnectedAtTwoThirdsUntilInARoomThenFollowsTheLoad) {
  std::vector<SentCall> sent;
  auto owned = std::make_unique<LoneRoomTransport>(sent);
  LoneRoomTransport& transport = *owned;
  ff::Multiplayer::of(world).useTransport(std::move(owned));
  multi->setOn(true);
  ASSERT_TRUE(menu->onlineMode);
  opening->entity().setActive(true);
  float highest = 0.0f;
  for (int frame = 0; frame < 60 * 40; ++frame) {  // 40 s, far past the 10 s the first third takes
    step();
    highest = std::max(highest, fill->fillAmount);
  }
  EXPECT_LE(highest, ff::LOAD_CAP_CONNECTING);
  EXPECT_GT(highest, ff::LOAD_CAP_CONNECTING - 0.01f);
  EXPECT_FLOAT_EQ(opening->time, ff::LOAD_CAP_CONNECTING);

  transport.pending.push_back(ff::delivery::Connected{});
  for (int frame = 0; frame < 60 * 20; ++frame) {
    step();
    highest = std::max(highest, fill->fillAmount);
  }
  EXPECT_LE(highest, ff::LOAD_CAP_JOINING);
  EXPECT_GT(highest, ff::LOAD_CAP_JOINING - 0.01f);

  ff::Participant self;
  self.actor = 1;
  transport.pending.push_back(ff::delivery::JoinedRoom{{"lone", 8, 1, ""}, 1, {self}});
  step();
  EXPECT_FLOAT_EQ(fill->fillAmount, ff::Multiplayer::of(world).levelLoadingProgress() / 3.0f + ff::LOAD_CAP_JOINING);
  EXPECT_FLOAT_EQ(menu->loadingTime, 1.0f) << "no level load runs: its progress reads 1";
}

TEST_F(CratePanelTest, ThePanelsAreLaidOutTenPercentLargerThanTheMenu) {
  world.ui().setScreenSize(2400.0f, 1080.0f);
  eng::Entity& root = make("Panel");
  root.setActive(false);
  auto& panel = root.add<ff::UICratePanel>();
  std::array<eng::UiRect*, 3> rects{};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    rects[i] = &make("Block" + std::to_string(i), &root).add<eng::UiRect>();
    rects[i]->anchoredPosition = {100.0f * static_cast<float>(i + 1), -50.0f};
  }
  panel.UI1.reset(rects[0]);
  panel.UI2.reset(rects[1]);
  panel.UI3.reset(rects[2]);
  root.setActive(true);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(rects[i]->transform().localScale().x, 1.1f);
    EXPECT_FLOAT_EQ(rects[i]->anchoredPosition.x, 100.0f * static_cast<float>(i + 1) * 1.25f * 1.1f);
    EXPECT_FLOAT_EQ(rects[i]->anchoredPosition.y, -50.0f * 1.1f);
  }
}

}  // namespace
}  // namespace fftest
