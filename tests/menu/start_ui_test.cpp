// The main menu: its layout for three screens, the drawn name, the counting coin label, the stored mode,
// the crate panels, the social gifts, the hidden gesture and the rating prompt.

#include "menu/start_ui.h"

#include <set>
#include <sstream>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "match/fighter_names.h"
#include "match/game_play.h"
#include "menu_fixture.h"
#include "platform/multiplayer.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Narrower than 16:9 (a tablet, a phone held upright) the width is the smaller ratio: it sets the scale
// and the vertical spread, so the design shrinks whole to the width and no block runs off the sides.
TEST_F(MenuTest, TheFiveBlocksFollowTheSmallerRatioInScaleAndBothAxesInPosition) {
  struct Case {
    const char* name;
    eng::Vec2 screen;
    float scale, sx, sy;
  };
  const Case cases[] = {
      {"1920x1080 leaves every block as designed", {1920, 1080}, 1.0f, 1.0f, 1.0f},
      {"2400x1080 keeps the scale and widens x by 1.25", {2400, 1080}, 1.0f, 1.25f, 1.0f},
      {"1280x720 scales and moves by 2/3", {1280, 720}, 2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f},
      {"1440x1080 (4:3) shrinks whole to the width", {1440, 1080}, 0.75f, 0.75f, 0.75f},
      {"1170x2532 (upright phone) shrinks whole to the width", {1170, 2532}, 1170.0f / 1920.0f, 1170.0f / 1920.0f,
       1170.0f / 1920.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScene scene;
    scene.world.ui().setScreenSize(c.screen);
    scene.openMenu();
    for (std::size_t i = 0; i < scene.blocks.size(); ++i) {
      SCOPED_TRACE("UI" + std::to_string(i + 1));
      const eng::UiRect& block = *scene.blocks[i];
      EXPECT_FLOAT_EQ(block.transform().localScale().x, c.scale);
      EXPECT_FLOAT_EQ(block.transform().localScale().y, c.scale);
      EXPECT_FLOAT_EQ(block.anchoredPosition.x, scene.blockAt[i].x * c.sx);
      EXPECT_FLOAT_EQ(block.anchoredPosition.y, scene.blockAt[i].y * c.sy);
    }
  }
}

TEST_F(MenuTest, AResizedWindowLaysTheBlocksOutAgainFromTheirDesign) {
  world.ui().setScreenSize(1280.0f, 720.0f);
  openMenu();
  world.ui().setScreenSize(2400.0f, 1080.0f);
  EXPECT_FLOAT_EQ(blocks[0]->anchoredPosition.x, blockAt[0].x * 1.25f);
  EXPECT_FLOAT_EQ(blocks[0]->transform().localScale().x, 1.0f);
}

TEST_F(MenuTest, ANameIsAFirstWordASecondWordAndANumberInTheLabelTheNicknameAndTheStore) {
  openMenu();
  std::vector<std::string> names;
  std::istringstream list(world.resources().loadText("NameList").value_or(""));
  for (std::string line; std::getline(list, line);) names.push_back(line);
  ASSERT_EQ(names.size(), 56u);
  const std::set<std::string> firsts(names.begin(), names.begin() + ff::NAME_FIRST_PARTS);
  const std::set<std::string> seconds(names.begin() + ff::NAME_FIRST_PARTS, names.begin() + ff::NAME_LINES);
  std::set<std::string> drawnFirsts, drawnSeconds;
  for (int draw = 0; draw < 400; ++draw) {
    if (draw > 0) menu->GenerateRandomName();
    const std::string name = nameLabel->text;
    SCOPED_TRACE(name);
    const std::size_t a = name.find('-'), b = name.find('-', a + 1);
    ASSERT_NE(b, std::string::npos);
    const std::string first = name.substr(0, a), second = name.substr(a + 1, b - a - 1), number = name.substr(b + 1);
    EXPECT_TRUE(firsts.count(first));
    EXPECT_TRUE(seconds.count(second));
    ASSERT_FALSE(number.empty());
    EXPECT_TRUE(number == "0" || number[0] != '0') << "no leading zeros";
    EXPECT_LT(std::stoi(number), 1000);
    drawnFirsts.insert(first);
    drawnSeconds.insert(second);
    EXPECT_EQ(ff::Multiplayer::of(world).nickname(), name);
    EXPECT_EQ(world.settings().getString("PlayerName"), name);
  }
  EXPECT_EQ(drawnFirsts.size(), firsts.size()) << "every first word can be drawn";
  EXPECT_EQ(drawnSeconds.size(), seconds.size()) << "every second word can be drawn";
}

TEST(MenuNames, AListTooShortForANameIsReportedAndTheLabelKeepsItsText) {
  TempDir assets;
  std::string lines;
  for (int i = 0; i < 55; ++i) lines += "Word" + std::to_string(i) + (i < 54 ? "\n" : "");
  assets.write("texts/NameList.txt", lines);
  eng::WorldConfig config;
  config.assetsDir = assets.path();
  MenuScene scene(config);
  eng::log::Capture capture;
  scene.openMenu();
  EXPECT_TRUE(capture.contains("the text NameList has 55 lines; a name needs 56")) << capture.text();
  EXPECT_EQ(scene.nameLabel->text, "");
  EXPECT_FALSE(scene.world.settings().has("PlayerName"));
}

TEST_F(MenuTest, TheCoinLabelCountsUpFromTheBalanceBeforeToTheBalanceAfter) {
  state();
  step();
  state().originCoins = 100;
  state().updatedCoins = 130;
  openMenu();
  EXPECT_EQ(coinLabel->text, "100");
  EXPECT_EQ(counter->mark, 100);
  EXPECT_EQ(counter->num, 130);
  std::set<int> shown;
  for (int frame = 0; frame < 120; ++frame) {
    step();
    shown.insert(std::stoi(coinLabel->text));
  }
  EXPECT_EQ(coinLabel->text, "130");
  EXPECT_EQ(*shown.begin(), 100);
  EXPECT_EQ(*shown.rbegin(), 130) << "it never counts past the new balance";
  EXPECT_GT(shown.size(), 20u) << "it counts, it does not jump";
}

TEST_F(MenuTest, WithoutAGameStateTheCoinLabelIsLeftAlone) {
  openMenu();
  coinLabel->setText("untouched");
  menu->SetCoins();
  EXPECT_EQ(coinLabel->text, "untouched");
}

TEST_F(MenuTest, TheMultiPlayerToggleIsStoredAsPlayerModeAndTheNextMenuRestoresIt) {
  state();
  step();
  openMenu();
  EXPECT_TRUE(single->isOn());
  EXPECT_FALSE(menu->onlineMode);
  multi->setOn(true);
  EXPECT_FALSE(single->isOn()) << "the two toggles are one exclusive group";
  EXPECT_TRUE(menu->onlineMode);
  EXPECT_EQ(world.settings().getInt("PlayerMode"), 1);
  EXPECT_EQ(state().PlayerMode, 1);

  // Back from a match: a new menu finds the game state's mode.
  world.destroy(*canvas);
  step();
  openMenu();
  step();
  EXPECT_TRUE(multi->isOn());
  EXPECT_FALSE(single->isOn());
  EXPECT_TRUE(menu->onlineMode);
  EXPECT_EQ(world.settings().getInt("PlayerMode"), 1);

  single->setOn(true);
  EXPECT_FALSE(menu->onlineMode);
  EXPECT_EQ(world.settings().getInt("PlayerMode"), 0);
  EXPECT_EQ(state().PlayerMode, 0);
}

TEST_F(MenuTest, OnTheFirstMenuTheStoredModeReachesTheGameStateUntouched) {
  ASSERT_TRUE(world.settings().setInt("PlayerMode", 1));
  openMenu();  // the first menu of a run comes up before the game state
  state();
  step(2);
  EXPECT_EQ(world.settings().getInt("PlayerMode"), 1);
  EXPECT_EQ(state().PlayerMode, 1);
}

TEST_F(MenuTest, ACrateButtonShowsItsPanelAloneAndAnUnknownPanelIsRefused) {
  openMenu();
  for (std::size_t i = 0; i < panels.size(); ++i) {
    SCOPED_TRACE(panels[i]->name());
    ASSERT_TRUE(canvas->get<ff::StartUI>()->type()->operation("QuoteButtonClicked"));
    menu->QuoteButtonClickedPath(panels[i]->path());
    for (std::size_t j = 0; j < panels.size(); ++j) EXPECT_EQ(panels[j]->activeSelf(), i == j) << panels[j]->name();
  }
  eng::log::Capture capture;
  menu->QuoteButtonClickedPath("Canvas/RatingPanel");
  EXPECT_TRUE(capture.contains("\"Canvas/RatingPanel\" is not one of the four crate panels")) << capture.text();
  EXPECT_FALSE(rating->activeSelf());
  EXPECT_TRUE(panels[3]->activeSelf());
  menu->HideAllCrates();
  for (eng::Entity* p : panels) EXPECT_FALSE(p->activeSelf()) << p->name();
}

struct SocialCase {
  const char* name;
  void (ff::StartUI::*press)();
  const char* key;
  const char* linkKey;
  const char* defaultLink;
  eng::Entity* MenuScene::*button;
};
const SocialCase SOCIAL_CASES[] = {
    {"community", &ff::StartUI::OnFaceBook, "FaceBook", "SocialPageLink", "https://flopfight.example/community",
     &MenuScene::facebook},
    {"videos", &ff::StartUI::OnSubscribe, "Subscribe", "VideoChannelLink", "https://flopfight.example/videos",
     &MenuScene::subscribe},
};

TEST_F(MenuTest, EachSocialButtonPaysItsGiftOnceAndOpensItsLinkOnEveryPress) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 50));
  state();
  step();
  openMenu();
  std::int32_t balance = 50;
  for (const SocialCase& c : SOCIAL_CASES) {
    SCOPED_TRACE(c.name);
    eng::Entity& button = *(this->*c.button);
    EXPECT_EQ(badge(button), "1111");
    opened.clear();
    (menu->*c.press)();
    balance += 200;
    EXPECT_EQ(stored(), balance);
    EXPECT_EQ(state().originCoins, balance);
    EXPECT_EQ(state().updatedCoins, balance);
    EXPECT_EQ(coinLabel->text, std::to_string(balance));
    EXPECT_EQ(world.settings().getString(c.key), "connected");
    EXPECT_EQ(badge(button), "0001") << "image and badge hidden, the rest stays";
    (menu->*c.press)();
    EXPECT_EQ(stored(), balance) << "a second press pays nothing";
    EXPECT_EQ(opened, (std::vector<std::string>{c.defaultLink, c.defaultLink}));
  }
  // A later menu finds both gifts paid.
  world.destroy(*canvas);
  step();
  openMenu();
  EXPECT_EQ(badge(*facebook), "0001");
  EXPECT_EQ(badge(*subscribe), "0001");
}

TEST_F(MenuTest, TheSocialLinksComeFromTheSettingsAndABadOneFallsBackToItsDefault) {
  openMenu();
  for (const SocialCase& c : SOCIAL_CASES) {
    SCOPED_TRACE(c.name);
    struct Stored {
      std::string value;
      bool good;
    };
    const Stored values[] = {
        {"https://example.org/ours", true}, {"http://example.org/x?y=1", true},
        {"ftp://example.org", false},       {"https://", false},
        {"https://example.org/a b", false}, {"https://example.org/" + std::string(ff::MAX_LINK_LENGTH, 'a'), false}};
    for (const Stored& v : values) {
      SCOPED_TRACE(v.value.substr(0, 40));
      ASSERT_TRUE(world.settings().setString(c.linkKey, v.value));
      opened.clear();
      eng::log::Capture capture;
      (menu->*c.press)();
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], v.good ? v.value : std::string(c.defaultLink));
      EXPECT_EQ(capture.contains(std::string("settings key \"") + c.linkKey + "\": expected a web link"), !v.good)
          << capture.text();
    }
  }
}

TEST_F(MenuTest, AGiftTheStoreCouldNotKeepIsNotMarkedAsPaid) {
  world.replaceSettings(std::make_unique<CoinWritesFail>());
  state();
  step();
  openMenu();
  eng::log::Capture capture;
  menu->OnFaceBook();
  EXPECT_TRUE(capture.contains("coins +200 (FaceBook gift): not made: the disk is full")) << capture.text();
  EXPECT_FALSE(world.settings().has("FaceBook"));
  EXPECT_EQ(badge(*facebook), "1111");
  EXPECT_EQ(state().updatedCoins, 0) << "the menu shows what the store kept";
  EXPECT_EQ(opened.size(), 1u) << "the link still opens";
}

TEST_F(MenuTest, TheHiddenGestureSetsTheBalanceTo5000OnceBothControlsHaveTheirTaps) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 9000));
  state();
  step();
  openMenu();
  ASSERT_EQ(menu->freeCoinTaps, 3);
  for (int i = 0; i < 5; ++i) menu->OnCoinClick();
  menu->OnLogoClick();
  menu->OnLogoClick();
  EXPECT_EQ(stored(), 9000) << "the logo has two taps of three";
  menu->OnLogoClick();
  EXPECT_EQ(stored(), 5000) << "a set, not an addition: a larger balance falls";
  EXPECT_EQ(state().originCoins, 5000);
  EXPECT_EQ(state().updatedCoins, 5000);
  EXPECT_EQ(coinLabel->text, "5000");
  for (auto tap : {&ff::StartUI::OnCoinClick, &ff::StartUI::OnLogoClick}) {
    ASSERT_TRUE(world.settings().setInt("PlayerCoin", 42));
    (menu->*tap)();
    EXPECT_EQ(stored(), 5000) << "every further tap sets it again";
  }
}

TEST_F(MenuTest, OpeningTheMenuClearsTheEndedFlagAndOpensTheRatingPromptAfterAnEarnedGameOver) {
  struct Case {
    const char* name;
    std::int32_t awards;
    bool gameOver, reviewed, prompt;
  };
  const Case cases[] = {
      {"one award", 1, true, false, false},       {"two awards and a game over", 2, true, false, true},
      {"many awards", 9, true, false, true},      {"two awards, no game over", 2, false, false, false},
      {"reviewed already", 2, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuScene scene;
    if (c.reviewed) {
      ASSERT_TRUE(scene.world.settings().setString("LeftReview", "DONE"));
    }
    scene.state();
    scene.step();
    scene.state().num = c.awards;
    scene.state().gameOver = c.gameOver;
    scene.state().ended = true;
    scene.openMenu();
    EXPECT_EQ(scene.rating->activeSelf(), c.prompt);
    EXPECT_FALSE(scene.state().ended);
  }
}

TEST_F(MenuTest, StartOfflineLoadsTheSceneAtBuildIndexThree) {
  world.scenes().setBuildList({"FighterSandbox", "FighterSandbox", "FighterSandbox", "Sandbox"});
  openMenu();
  menu->StartOffline();
  step();
  EXPECT_EQ(world.scenes().activeScene().buildIndex, ff::OFFLINE_MATCH_BUILD_INDEX);
  EXPECT_EQ(world.scenes().activeScene().name, "Sandbox");
}

}  // namespace
}  // namespace fftest
