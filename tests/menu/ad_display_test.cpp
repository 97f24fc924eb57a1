// Rewarded videos through AdDisplay against a service that answers on command: the road of a request,
// what a video pays on the game-over panel and in the menu, the retries of failed loads, and the mask's
// way out.

#include "menu/ad_display.h"

#include "../match/match_fixture.h"
#include "engine/assets/scenes.h"
#include "match/game_over_panel.h"
#include "match/launcher_rag.h"
#include "support/scripted_ads.h"

namespace fftest {
namespace {

// A match world whose ad service is scripted, so a test decides when each answer arrives. It does
// not derive from the gtest fixture class, which lets a test build further scenes of its own, one
// for each case.
class AdScene : public MatchScene {
 public:
  AdScene() {
    auto owned = std::make_unique<ScriptedAds>();
    // The raw pointer is taken before the move, because install() receives the ownership; the
    // tests steer the service through it afterwards.
    ads = owned.get();
    world.ensureSystem<ff::AdService>().install(std::move(owned));
    world.scenes().setBuildList({"MainGame_off", "FighterSandbox"});
  }

  /// An AdDisplay on `holder` with its mask, indicator and way out (all hidden).
  ff::AdDisplay& display(eng::Entity& holder) {
    // The members follow the latest call: a test that makes two displays sees only the second
    // one's mask, spinner and way out through them. Spinner and Close are children of Mask, so
    // hiding the mask hides them too.
    mask = &make("Mask", {}, &holder);
    spinner = &make("Spinner", {}, mask);
    close = &make("Close", {}, mask);
    mask->setActive(false);
    close->setActive(false);
    auto& d = holder.add<ff::AdDisplay>();
    d.loadingMask.reset(mask);
    d.loading.reset(spinner);
    d.maskClose.reset(close);
    return d;
  }

  /// The match's game-over panel entity carrying the AdDisplay, with the panel component on child 2.
  ff::AdDisplay& gameOverDisplay() {
    eng::Entity& object = make("GameOver");
    // Title and Labels are there only to push Panel to child index 2.
    make("Title", {}, &object);
    make("Labels", {}, &object);
    eng::Entity& holder = make("Panel", {}, &object);
    holder.add<ff::GameOverPanel>();
    // Makes this object the match's own game-over panel, which is what separates its AdDisplay
    // from one placed on any other entity.
    match().GameOverPanel.reset(&object);
    return display(object);
  }

  ScriptedAds* ads = nullptr;
  eng::Entity* mask = nullptr;
  eng::Entity* spinner = nullptr;
  eng::Entity* close = nullptr;
};

class MenuAds : public ::testing::Test, public AdScene {};

TEST_F(MenuAds, AFirstRequestInitialisesLoadsAndShowsThenDoublesTheMatchsCoins) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ff::AdDisplay& d = gameOverDisplay();
  step();
  match().AddCoins(30);
  d.ShowAds();
  // Only the initialisation has gone out: the load waits for its answer, and the show in turn
  // waits for the load's.
  EXPECT_EQ(ads->requests, (std::vector<std::string>{"init"}));
  EXPECT_TRUE(ads->lastTestMode);
  EXPECT_TRUE(mask->activeSelf());
  EXPECT_TRUE(spinner->activeSelf());
  ads->finishInit(true);
  EXPECT_EQ(ads->requests.back(), "load:Rewarded_Android");
  ads->finishLoad(true);
  EXPECT_EQ(ads->requests.back(), "show:Rewarded_Android");
  ads->start();
  EXPECT_FALSE(mask->activeSelf());
  EXPECT_TRUE(d.adStarted);
  ads->end(ff::AdCompletion::Completed);
  EXPECT_TRUE(d.adCompleted);
  EXPECT_FALSE(d.adStarted) << "a finished video clears adStarted";
  // The 30 coins of the match count double: 100 + 2 * 30 = 160.
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 160);
  EXPECT_TRUE(match().backToMenu);
}

TEST_F(MenuAds, ASkippedVideoPaysAsWell) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  // With the service marked as initialised beforehand, the request begins at the load.
  ads->initialized = true;
  ff::AdDisplay& d = gameOverDisplay();
  step();
  match().AddCoins(5);
  d.ShowAds();
  EXPECT_EQ(ads->requests, (std::vector<std::string>{"load:Rewarded_Android"})) << "initialised already";
  ads->playThrough(ff::AdCompletion::Skipped);
  EXPECT_FALSE(d.adCompleted);
  EXPECT_FALSE(d.adStarted);
  // Same sum as for a completed video, 100 + 2 * 5 = 110, although adCompleted stays false.
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 110);
}

TEST_F(MenuAds, InTheMenuEachRequestShowsItsOwnVideoBeforeTheCratePanelOpens) {
  ads->initialized = true;
  ff::AdDisplay& d = display(make("Menu"));
  eng::Entity& crate = make("CratePanel");
  crate.setActive(false);
  d.cratePanel.reset(&crate);
  step();
  // Two rounds on one display show that nothing left over from the first video shortens the second
  // request.
  for (int request = 1; request <= 2; ++request) {
    SCOPED_TRACE(request);
    // The first round leaves the panel open; unless it is closed again, the check after the second
    // video would pass without that video doing anything.
    crate.setActive(false);
    d.ShowAds();
    ads->finishLoad(true);
    // The count runs over both rounds, so it has to equal the round's number: 1, then 2.
    EXPECT_EQ(ads->count("show:"), static_cast<std::size_t>(request)) << "a video, not the reward at once";
    EXPECT_FALSE(crate.activeSelf());
    ads->start();
    ads->end(request == 1 ? ff::AdCompletion::Completed : ff::AdCompletion::Skipped);
    EXPECT_TRUE(crate.activeSelf());
  }
}

TEST_F(MenuAds, AfterTheMenusVideoTheLauncherStartsTheMatch) {
  ads->initialized = true;
  ff::AdDisplay& d = display(make("Menu"));
  eng::Entity& crate = make("CratePanel");
  // This panel is a plain entity without a crate panel component, so there is no reveal to wait
  // for and the launcher connects as soon as the video ends.
  crate.setActive(false);
  d.cratePanel.reset(&crate);
  auto& launcher = make("Launcher").add<ff::Launcher_Rag>();
  step();
  d.ShowAds();
  ads->playThrough(ff::AdCompletion::Completed);
  EXPECT_TRUE(crate.activeSelf());
  EXPECT_TRUE(launcher.isConnecting) << "a bare panel holds no reveal";
  step(6);
  EXPECT_EQ(world.scenes().activeScene().name, "MainGame_off") << "no menu in multi-player mode: offline";
}

TEST_F(MenuAds, OnlyTheGameOverPanelsOwnComponentGrantsInAMatch) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ads->initialized = true;
  gameOverDisplay();
  // Made after the game-over display in the same match, so both exist when the video ends and only
  // the one that was asked could pay.
  ff::AdDisplay& elsewhere = display(make("Elsewhere"));
  step();
  match().AddCoins(20);
  elsewhere.ShowAds();
  ads->playThrough(ff::AdCompletion::Completed);
  // The 20 coins of the match are not added: a grant would have made this 140.
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 100);
  EXPECT_FALSE(match().backToMenu);
}

// Every end of a video clears adStarted, a failure after the video started included: the next request
// shows a new video and pays only at its end, never at once from its load.
TEST_F(MenuAds, AVideoThatFailsAfterItStartedPaysNothingAndTheNextRequestShowsAnother) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ads->initialized = true;
  ff::AdDisplay& d = gameOverDisplay();
  step();
  match().AddCoins(30);
  d.ShowAds();
  ads->finishLoad(true);
  ads->start();
  ASSERT_TRUE(d.adStarted);
  ads->failShow();
  EXPECT_FALSE(d.adStarted);
  EXPECT_TRUE(close->activeSelf()) << "the mask offers its way out";
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 100);
  // Ends the failed request through the mask's way out before the next one begins.
  d.CloseMask();

  d.ShowAds();
  ads->finishLoad(true);
  EXPECT_EQ(ads->count("show:"), 2u) << "a second video, not the reward from the load";
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 100);
  ads->start();
  ads->end(ff::AdCompletion::Completed);
  // 100 + 2 * 30 = 160; a further payment for the failed video would have given 220.
  EXPECT_EQ(world.settings().getInt("PlayerCoin"), 160) << "paid once, at the video's end";
}

TEST_F(MenuAds, FailedLoadsAreTriedAgainLaterEachTimeAndThenGivenUp) {
  ads->initialized = true;
  ff::AdDisplay& d = display(make("Menu"));
  step();
  d.ShowAds();
  std::vector<float> retryAt;
  // No frame runs between this reading and the first failure, so the retry times below count from
  // that failure.
  const float t0 = world.clock().time();
  ads->finishLoad(false);
  EXPECT_TRUE(close->activeSelf()) << "the mask offers its way out after the first failure";
  EXPECT_TRUE(mask->activeSelf());
  std::size_t loads = ads->count("load:");
  // The loop keeps running after the last expected retry, so one retry too many would show up in
  // the size check below.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    step();
    // An unchanged count means that no retry went out in this frame. Otherwise its time is noted
    // and the load is refused at once, which sets up the next wait.
    if (ads->count("load:") == loads) continue;
    loads = ads->count("load:");
    retryAt.push_back(world.clock().time() - t0);
    ads->finishLoad(false);
  }
  ASSERT_EQ(retryAt.size(), static_cast<std::size_t>(ff::AD_LOAD_RETRIES));
  float previousGap = 0.0f, previous = 0.0f;
  for (float at : retryAt) {
    // The times are all measured from the first failure, so the wait before a retry is the
    // difference to the one before: times of 2, 5 and 9 would give gaps of 2, 3 and 4.
    const float gap = at - previous;
    EXPECT_GT(gap, previousGap) << "each retry waits longer than the one before";
    previousGap = gap;
    previous = at;
  }
  // A retry can only go out on a frame, hence the tolerance around the delay.
  EXPECT_NEAR(retryAt[0], ff::AD_LOAD_RETRY_DELAY, 0.05f);
  // The first load failed as well, so the failures are one more than the retries.
  EXPECT_EQ(d.failedLoads(), ff::AD_LOAD_RETRIES + 1);
  EXPECT_EQ(d.myAdStatus, "nothing to show");
}

TEST_F(MenuAds, TheWayOutClosesTheMaskAndEndsTheRequest) {
  ads->initialized = true;
  ff::AdDisplay& d = display(make("Menu"));
  eng::Entity& crate = make("CratePanel");
  crate.setActive(false);
  d.cratePanel.reset(&crate);
  step();
  d.ShowAds();
  ads->finishLoad(false);
  d.CloseMask();
  EXPECT_FALSE(mask->activeSelf());
  EXPECT_FALSE(close->activeSelf());
  // Counted after the mask is closed, while the retry for the failed load would still be due.
  const std::size_t loads = ads->count("load:");
  for (int frame = 0; frame < 60 * 3; ++frame) step();
  EXPECT_EQ(ads->count("load:"), loads) << "no retry after the way out";
  ads->finishLoad(true);  // a late answer shows nothing
  EXPECT_EQ(ads->count("show:"), 0u);
  EXPECT_FALSE(crate.activeSelf());
}

TEST_F(MenuAds, FailuresGrantNothingAndLeaveTheMaskWithItsWayOut) {
  struct Case {
    const char* name;
    bool initFails;
    const char* logLine;
  };
  const Case cases[] = {
      {"initialisation fails", true, "InternalError - init refused"},
      {"the show fails", false, "Error showing Ad Unit Rewarded_Android: VideoPlayerError - player broke"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own world, so that the service's state and the balance of one case cannot
    // reach the next; the fixture's own scene stays unused here.
    AdScene scene;
    ASSERT_TRUE(scene.world.settings().setInt("PlayerCoin", 100));
    ff::AdDisplay& d = scene.gameOverDisplay();
    auto& label = scene.make("Status").add<eng::Text>();
    d.adVert.reset(&label);
    scene.step();
    scene.match().AddCoins(20);
    eng::log::Capture capture;
    d.ShowAds();
    scene.ads->finishInit(!c.initFails);
    // A refused initialisation ends the request there; only the other case goes on to a load and a
    // show that fails.
    if (!c.initFails) {
      scene.ads->finishLoad(true);
      scene.ads->failShow();
    }
    EXPECT_TRUE(capture.contains(c.logLine)) << capture.text();
    EXPECT_TRUE(scene.mask->activeSelf());
    EXPECT_TRUE(scene.close->activeSelf());
    EXPECT_EQ(scene.world.settings().getInt("PlayerCoin"), 100);
    EXPECT_FALSE(label.text.empty());
  }
}

TEST_F(MenuAds, WithoutAStatusLabelEveryAnswerStillWorksAndIsLogged) {
  ads->initialized = true;
  // The adVert label is left unset here, unlike in the failure cases above.
  ff::AdDisplay& d = display(make("Menu"));
  step();
  eng::log::Capture capture;
  d.ShowAds();
  ads->finishLoad(true);
  ads->start();
  // A click in the middle of the video does not end it: completion is still reported afterwards.
  ads->click();
  ads->end(ff::AdCompletion::Completed);
  for (const char* line :
       {"Ad Loaded: Rewarded_Android", "Ad Started: Rewarded_Android", "Ad Clicked: Rewarded_Android"})
    EXPECT_TRUE(capture.contains(line)) << line;
  EXPECT_TRUE(d.adCompleted);
}

}  // namespace
}  // namespace fftest
