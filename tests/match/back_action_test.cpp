// What back means: an open panel closes first, a busy screen ignores it, the menu then ends the game;
// in the shipped offline arena back returns to the menu (collecting on the game-over panel, waiting
// while a video is fetched), and the match's own controls stay out of the focus's way.

#include <gtest/gtest.h>

#include "engine/assets/scenes.h"
#include "engine/backend/window.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/control_names.h"
#include "engine/input/input.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "match/back_action.h"
#include "match/game_play.h"
#include "platform/rewarded_ads.h"
#include "services/desktop_rewarded_ads.h"

namespace fftest {
namespace {

using Kind = eng::InputEvent::Kind;

// Feeds key and gamepad events into a world, runs frames and judges back by what closed, which
// scene is active, what is stored or whether quitting was asked for. MenuBack builds a tiny menu
// by hand, with one closable panel and one busy screen, while ArenaBack loads the arena scene and
// plays in it. Events only describe a press or a release, so a test has to run a frame after
// feeding one before it looks at the effect.
void feedKey(eng::World& world, eng::KeyCode k, bool down) {
  eng::InputEvent e;
  e.kind = down ? Kind::KeyDown : Kind::KeyUp;
  e.key = k;
  world.input().feed(e);
}

// East serves as back in these tests and South as jump.
void feedPad(eng::World& world, eng::GamepadButton b, bool down) {
  eng::InputEvent e;
  e.kind = down ? Kind::GamepadButtonDown : Kind::GamepadButtonUp;
  e.gamepadButton = b;
  world.input().feed(e);
}

/// A menu: a crate panel with its close button, a loading screen (elsewhere), and the back action.
class MenuBack : public ::testing::Test {
 protected:
  MenuBack() {
    // The canvas, panel and loading entities already exist here, made by the member initialisers
    // below; the body only adds components and wiring.
    canvas.add<eng::Canvas>();
    canvas.add<eng::UiRect>();
    close = &widget("Close", panel).add<eng::Button>();
    // The listener hides the panel itself, so `closes` shows that back went through the button's
    // click.
    close->addClickListener([this] {
      ++closes;
      panel.setActive(false);
    });
    back = &world.create("Menu").add<ff::BackAction>();
    back->closeButtons.emplace_back(close);
    back->busy.emplace_back(&loading);
    // Hidden from the start, since an active entry in `busy` makes back do nothing.
    loading.setActive(false);
  }
  // Each widget gets the same size and default placement, so one made later under the canvas lies
  // over the earlier ones. The covering video relies on this.
  eng::Entity& widget(const std::string& name, eng::Entity& parent) {
    eng::Entity& e = world.create(name, &parent);
    e.add<eng::UiRect>().sizeOffset = {200.0f, 80.0f};
    e.add<eng::Image>();
    return e;
  }
  // Press and release fall in separate frames, so the next call counts as a new press.
  void escape() {
    feedKey(world, eng::keys::ESCAPE, true);
    world.frame(0.02f);
    feedKey(world, eng::keys::ESCAPE, false);
    world.frame(0.02f);
  }

  // The order of these members matters: the world comes before the canvas, and the canvas before
  // the panel and the loading screen, because each initialiser uses the ones above it.
  eng::World world;
  eng::Entity& canvas = world.create("Canvas");
  eng::Entity& panel = widget("CratePanel", canvas);
  eng::Entity& loading = widget("Opening", canvas);
  eng::Button* close = nullptr;
  ff::BackAction* back = nullptr;
  int closes = 0;
};

TEST_F(MenuBack, ClosesTheOpenPanelFirstThenEndsTheGame) {
  escape();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_FALSE(world.input().quitRequested()) << "closing the panel was the whole step";

  // Started after the panel has closed, so the line can only come from the second back.
  eng::log::Capture log;
  feedPad(world, eng::GamepadButton::East, true);
  world.frame(0.02f);
  EXPECT_TRUE(world.input().quitRequested());
  EXPECT_TRUE(log.contains("back from the menu: the game ends"));
  // The close button went inactive with its panel, so the second back did not click it again.
  EXPECT_EQ(closes, 1);
}

TEST_F(MenuBack, BackWaitsWhileSomethingCoversTheOpenPanelOrABusyScreenShows) {
  eng::Entity& video = widget("Video", canvas);  // drawn over the panel's close button
  escape();
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_FALSE(world.input().quitRequested()) << "the covered panel is still open";
  video.setActive(false);

  // With the panel out of the way, only the busy screen stands between back and quitting.
  panel.setActive(false);
  loading.setActive(true);
  escape();
  EXPECT_FALSE(world.input().quitRequested());
  loading.setActive(false);
  escape();
  EXPECT_TRUE(world.input().quitRequested());
}

// Where the game may not end itself (a browser's page), back from the menu still closes the open panel
// and then does nothing (the native game's quit is the test above).
TEST_F(MenuBack, WhereTheGameMayNotEndItselfBackFromTheMenuDoesNothing) {
  eng::Window::of(world).setQuitAvailable(false);
  escape();
  EXPECT_EQ(closes, 1) << "the panel closes as before";
  eng::log::Capture log;
  escape();
  // The gamepad's back is tried as well as the key's, and neither may ask to quit.
  feedPad(world, eng::GamepadButton::East, true);
  world.frame(0.02f);
  EXPECT_FALSE(world.input().quitRequested());
  EXPECT_FALSE(log.contains("back from the menu: the game ends"));
}

TEST_F(MenuBack, ADisabledActionIgnoresBack) {
  // With no panel open, quitting is the one thing back could do. The same press works once the
  // action is enabled again, which shows that the setup was able to quit.
  panel.setActive(false);
  back->setEnabled(false);
  escape();
  EXPECT_FALSE(world.input().quitRequested());
  back->setEnabled(true);
  escape();
  EXPECT_TRUE(world.input().quitRequested());
}

/// The shipped offline arena, with a stand-in for the menu at build index 1.
class ArenaBack : public ::testing::Test {
 protected:
  // The ASSERT macros return from the function they stand in, which a constructor does not allow,
  // hence SetUp.
  void SetUp() override {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    world.scenes().setBuildList({"MainGame_off", "Sandbox"});
    // Stored before the scene loads, so the match starts from a balance of 100.
    ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
    ASSERT_TRUE(world.scenes().loadSceneNow("MainGame_off"));
    world.ui().setScreenSize(1920.0f, 1080.0f);
    // Gives the scene time to start before its match is looked up.
    frames(0.6f);
    match = ff::GamePlay::Instance(world);
    ASSERT_NE(match, nullptr);
  }
  // The console level outlives the test, so it is put back for the tests that follow.
  void TearDown() override { eng::log::setConsoleLevel(eng::log::Level::Info); }
  void frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
  }
  void press(eng::KeyCode k) {
    feedKey(world, k, true);
    frames(0.05f);
    feedKey(world, k, false);
    frames(0.05f);
  }
  std::vector<std::string> candidateNames() {
    std::vector<std::string> out;
    for (const eng::FocusCandidate& c : world.ui().focusCandidates()) out.push_back(c.entity->name());
    return out;
  }

  eng::World world;
  // Belongs to the loaded arena; not to be used after back has left for the menu.
  ff::GamePlay* match = nullptr;
};

TEST_F(ArenaBack, EscapeReturnsToTheMenu) {
  press(eng::keys::ESCAPE);
  EXPECT_EQ(world.scenes().activeScene().name, "Sandbox");
  EXPECT_EQ(world.settings().getInt("PlayerCoin", -1), 100);
}

TEST_F(ArenaBack, WhilePlayingTheKeysAndPadMoveAndPressNoControl) {
  EXPECT_TRUE(candidateNames().empty()) << "the weapon bar and the back button are the play keys' own";
  feedPad(world, eng::GamepadButton::South, true);  // jump
  frames(0.1f);
  feedPad(world, eng::GamepadButton::South, false);
  press(eng::keys::RIGHT);
  press(eng::keys::RETURN);
  EXPECT_EQ(world.scenes().activeScene().name, "MainGame_off");
  // The same match object as before shows that the arena was not left and loaded again.
  EXPECT_EQ(ff::GamePlay::Instance(world), match);
}

TEST_F(ArenaBack, OnTheGameOverPanelTheFocusIsOnItsButtonsAndBackCollects) {
  match->AddCoins(30);
  // The panel is shown directly, without playing the match to its end. The 30 coins won are not in
  // the stored balance until they are collected: 100 + 30 = 130.
  match->GameOverPanel->setActive(true);
  frames(0.05f);
  EXPECT_EQ(candidateNames(), (std::vector<std::string>{"Collect", "Double"}));
  press(eng::keys::RIGHT);  // shows the focus on the first
  EXPECT_EQ(world.ui().focus().focused()->name(), "Collect");

  press(eng::keys::ESCAPE);
  EXPECT_EQ(world.settings().getInt("PlayerCoin", -1), 130) << "back on the panel is its collect";
  EXPECT_EQ(world.scenes().activeScene().name, "Sandbox");
}

TEST_F(ArenaBack, WhileAVideoIsFetchedBackWaitsThenClosesTheMask) {
  auto* desktop = dynamic_cast<ff::DesktopRewardedAds*>(world.ensureSystem<ff::AdService>().service());
  ASSERT_NE(desktop, nullptr);
  // Set before Double is clicked, so that the fetch this click starts fails and the mask has to
  // offer its close button.
  desktop->config.failLoad = true;
  match->AddCoins(30);
  match->GameOverPanel->setActive(true);
  frames(0.05f);
  world.findByName("UI/GameOver/Panel/Double")->get<eng::Button>()->click();
  eng::Entity* mask = world.findByName("UI/GameOver/LoadingMask");
  ASSERT_NE(mask, nullptr);
  eng::Entity* close = mask->find("Close");
  ASSERT_NE(close, nullptr);
  frames(0.05f);
  ASSERT_TRUE(mask->activeSelf());
  // The mask has no way out yet, which is the moment the next press is about.
  ASSERT_FALSE(close->activeSelf());

  press(eng::keys::ESCAPE);
  EXPECT_TRUE(mask->activeSelf()) << "the collect button under the mask is out of reach";
  EXPECT_EQ(world.settings().getInt("PlayerCoin", -1), 100);
  // Long enough for the fetch to fail and the close button to appear.
  frames(1.5f);
  ASSERT_TRUE(close->activeInHierarchy());
  press(eng::keys::ESCAPE);
  EXPECT_FALSE(mask->activeSelf()) << "the mask's own way out";
  EXPECT_EQ(world.scenes().activeScene().name, "MainGame_off");
  // With the mask gone, back reaches the panel again and collects the plain 30, not the doubled
  // sum.
  press(eng::keys::ESCAPE);
  EXPECT_EQ(world.settings().getInt("PlayerCoin", -1), 130);
}

TEST_F(ArenaBack, WhileTheVideoPlaysBackWaits) {
  match->AddCoins(30);
  match->GameOverPanel->setActive(true);
  frames(0.05f);
  world.findByName("UI/GameOver/Panel/Double")->get<eng::Button>()->click();
  // Here the fetch succeeds, and by now the video is on screen.
  frames(1.5f);
  ASSERT_NE(world.findByName("RewardedVideo"), nullptr);
  press(eng::keys::ESCAPE);
  EXPECT_NE(world.findByName("RewardedVideo"), nullptr);
  EXPECT_EQ(world.scenes().activeScene().name, "MainGame_off");
  // Lets the video run out. The 30 coins count twice, so 100 + 60 = 160.
  frames(6.0f);
  EXPECT_EQ(world.settings().getInt("PlayerCoin", -1), 160) << "the video pays as it would have";
}

}  // namespace
}  // namespace fftest
