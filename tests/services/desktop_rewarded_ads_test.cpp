// The desktop's stand-in rewarded video: its answers arrive at later frames, the full-screen video
// counts down to its reward, the skip control ends it early, and each step fails when set to.

#include "services/desktop_rewarded_ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"

namespace fftest {
namespace {

/// Writes every answer it hears as one word.
class Answers : public ff::RewardedVideoListener {
 public:
  std::vector<std::string> heard;
  // Stands for the listener's lifetime: resetting it makes the service treat the listener as gone,
  // even though the object still exists.
  eng::LifeToken life = eng::makeLifeToken();
  // The reference carries the raw address of this object, so an Answers must stay where it is
  // while a call made with it is pending.
  ff::AdListenerRef ref() { return {this, life}; }

  void onInitializationComplete() override { heard.push_back("init"); }
  void onInitializationFailed(ff::AdError e, const std::string&) override {
    heard.push_back(std::string("init-failed:") + ff::adErrorName(e));
  }
  void onAdLoaded(const std::string&) override { heard.push_back("loaded"); }
  // Only the kind of failure is kept. The ad's name and the message are dropped, so the expected
  // lists check which answers came and in what order, not their wording.
  void onAdFailedToLoad(const std::string&, ff::AdError e, const std::string&) override {
    heard.push_back(std::string("load-failed:") + ff::adErrorName(e));
  }
  void onShowFailure(const std::string&, ff::AdError e, const std::string&) override {
    heard.push_back(std::string("show-failed:") + ff::adErrorName(e));
  }
  void onShowStart(const std::string&) override { heard.push_back("start"); }
  void onShowClick(const std::string&) override { heard.push_back("click"); }
  void onShowComplete(const std::string&, ff::AdCompletion c) override {
    heard.push_back(c == ff::AdCompletion::Completed ? "completed"
                    : c == ff::AdCompletion::Skipped ? "skipped"
                                                     : "unknown");
  }
};

// The answers member is declared after the world and so is destroyed before it, taking its life
// token along.
class DesktopAds : public ::testing::Test {
 protected:
  /// Every world has the desktop service installed.
  ff::DesktopRewardedAds& ads() {
    auto* s = dynamic_cast<ff::DesktopRewardedAds*>(world.ensureSystem<ff::AdService>().service());
    EXPECT_NE(s, nullptr);
    return *s;
  }
  void frames(float seconds) {
    // Runs whole frames until their summed time reaches the wanted seconds, so the time is rounded
    // up: 0.02 s takes two frames and 0 s takes none.
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
  }
  /// Initialises and loads, then asks for the video.
  void startVideo() {
    // The order matters: a load before initialisation has succeeded is answered with
    // NotInitialized, and a show without a loaded ad with NotReady. Each wait therefore outlasts
    // the answer the next call depends on. The method returns right after asking for the video, so
    // the caller must run the frames in which it plays.
    ads().initialize("id", true, answers.ref());
    EXPECT_TRUE(answers.heard.empty()) << "answers come at a later frame, never inside the call";
    frames(0.1f);
    ads().load("Rewarded_Android", answers.ref());
    frames(ads().config.loadSeconds + 0.1f);
    ads().show("Rewarded_Android", answers.ref());
  }

  eng::World world;
  Answers answers;
};

TEST_F(DesktopAds, AVideoCountsDownOnAFullScreenCanvasAndPays) {
  startVideo();
  frames(0.1f);
  eng::Entity* screen = ads().videoScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->get<eng::Canvas>()->sortOrder, ff::AD_VIDEO_SORT_ORDER);
  eng::Entity* countdown = screen->find("Countdown");
  ASSERT_NE(countdown, nullptr);
  EXPECT_EQ(countdown->get<eng::Text>()->text, "Reward in 5 s");
  // Together with the 0.1 s already run, this passes the end of the video by about a tenth of a
  // second.
  frames(ads().config.videoSeconds);
  EXPECT_EQ(answers.heard, (std::vector<std::string>{"init", "loaded", "start", "completed"}));
  // The screen is looked up by name from here on, because the pointer taken earlier must not be
  // used once the entity is gone.
  world.frame(1.0f / 60.0f);
  EXPECT_EQ(world.findByName("RewardedVideo"), nullptr) << "the screen goes with the video";
}

TEST_F(DesktopAds, TheSkipControlEndsTheVideoSkippedAndAClickOnTheVideoIsReported) {
  startVideo();
  frames(0.5f);
  ASSERT_NE(ads().videoScreen(), nullptr);
  ads().videoScreen()->find("Backdrop")->get<eng::Button>()->click();
  // These frames let the click be reported while the video still plays, which puts "click" ahead
  // of "skipped" in the list.
  frames(0.1f);
  ads().videoScreen()->find("Skip")->get<eng::Button>()->click();
  frames(0.1f);
  EXPECT_EQ(answers.heard, (std::vector<std::string>{"init", "loaded", "start", "click", "skipped"}));
  EXPECT_EQ(ads().videoScreen(), nullptr);
}

TEST_F(DesktopAds, EachStepFailsWhenSetTo) {
  struct Case {
    const char* name;
    ff::DesktopAdsConfig config;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"initialisation",
       {.failInitialize = true},
       {"init-failed:InternalError", "load-failed:NotInitialized", "show-failed:NotReady"}},
      {"loading", {.failLoad = true}, {"init", "load-failed:NoFill", "show-failed:NotReady"}},
      {"showing", {.failShow = true}, {"init", "loaded", "show-failed:VideoPlayerError"}},
      {"mid-video", {.breakAfter = 0.05f}, {"init", "loaded", "start", "show-failed:VideoPlayerError"}},
  };
  // Each case gets a world, a service and a listener of its own, so neither a failure nor an
  // answer carries over to the next one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::World w;
    Answers heard;
    auto owned = std::make_unique<ff::DesktopRewardedAds>(w, c.config);
    // The reference is taken before the move, which leaves the owning pointer null. The service
    // itself stays at the same address once installed.
    ff::DesktopRewardedAds& s = *owned;
    w.ensureSystem<ff::AdService>().install(std::move(owned));
    auto run = [&w](float seconds) {
      for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) w.frame(1.0f / 60.0f);
    };
    // All three calls are made even when an earlier one has failed, which is why a failed
    // initialisation yields three failure answers in a row.
    s.initialize("id", true, heard.ref());
    run(0.1f);
    s.load("Rewarded_Android", heard.ref());
    run(1.0f);
    s.show("Rewarded_Android", heard.ref());
    // Long enough for the mid-video case: its break at 0.05 s falls about three frames in, after
    // "start" has been heard.
    run(0.1f);
    EXPECT_EQ(heard.heard, c.heard);
    EXPECT_EQ(s.videoScreen(), nullptr);
  }
}

TEST_F(DesktopAds, AnAnswerForAListenerThatIsGoneIsDropped) {
  ads().initialize("id", true, answers.ref());
  // The token goes while the answer is still pending. The listener object itself lives on, so its
  // list can be read afterwards to show that nothing arrived, while the service still finishes
  // initialising.
  answers.life.reset();
  frames(0.1f);
  EXPECT_TRUE(answers.heard.empty());
  EXPECT_TRUE(ads().isInitialized());
}

}  // namespace
}  // namespace fftest
