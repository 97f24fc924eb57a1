// The desktop's stand-in rating sheet: the request answers at a later frame, the launch shows a dialog
// over the game whose buttons end the flow as run, each step fails when set to, and the prompt's road
// through it stores "LeftReview".

#include "services/desktop_store_review.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/assets/scenes.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "menu/rating_panel.h"
#include "support/temp_dir.h"

namespace fftest {
namespace {

// Drives the rating flow by hand: a request yields review information, a launch with it opens a
// dialog, and a button press or a scene change ends the flow. Answers come through callbacks in
// later frames, so the tests alternate calls with frames and check that nothing was heard too
// early. Launch results gather in one shared list, true for a flow that ran and false for one that
// did not, and tests that loop clear it before each round.
class DesktopReview : public ::testing::Test {
 protected:
  /// Every world has the desktop flow installed.
  ff::DesktopStoreReview& review() {
    auto* s = dynamic_cast<ff::DesktopStoreReview*>(world.ensureSystem<ff::ReviewService>().service());
    EXPECT_NE(s, nullptr);
    return *s;
  }
  void frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) world.frame(1.0f / 60.0f);
  }
  /// Requests review information and waits for it.
  ff::ReviewRequestResult request() {
    std::optional<ff::ReviewRequestResult> answer;
    review().requestReviewFlow([&answer](const ff::ReviewRequestResult& r) { answer = r; });
    EXPECT_FALSE(answer) << "the answer comes at a later frame, never inside the call";
    frames(review().config.requestSeconds + 0.1f);
    EXPECT_TRUE(answer);
    // Without an answer the result carries error -1, so a caller that expects 0 fails instead of
    // launching with empty information.
    return answer.value_or(ff::ReviewRequestResult{-1, {}});
  }
  // The path starts below the dialog's root, and the dialog must be up when this is called.
  void press(const char* path) { review().dialog()->find(path)->get<eng::Button>()->click(); }

  eng::World world;
  std::vector<bool> launches;  // what each launch ended with
};

TEST_F(DesktopReview, TheDialogSaysWhatAPhoneWouldOpenAndEitherButtonEndsTheFlowAsRun) {
  // Both rounds share one world, so the second also shows that a finished flow leaves the service
  // ready for a new request and launch.
  for (const char* button : {"Sheet/Submit", "Sheet/NotNow"}) {
    SCOPED_TRACE(button);
    launches.clear();
    ff::ReviewRequestResult info = request();
    ASSERT_EQ(info.error, 0);
    review().launchReviewFlow(info.info, [this](bool done) { launches.push_back(done); });
    eng::Entity* dialog = review().dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->get<eng::Canvas>()->sortOrder, ff::REVIEW_DIALOG_SORT_ORDER);
    EXPECT_NE(dialog->find("Sheet/Body")->get<eng::Text>()->text.find("store's rating sheet"), std::string::npos);

    // Picking a star only records the rating. The flow goes on until one of the two buttons is
    // pressed.
    press("Sheet/Stars/Star4");
    EXPECT_EQ(review().stars(), 4);
    frames(0.5f);
    EXPECT_TRUE(launches.empty()) << "the flow waits for the player";
    press(button);
    EXPECT_TRUE(launches.empty()) << "the answer comes at the next frame";
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(launches, (std::vector<bool>{true}));
    // The answer comes one frame before this check, so the dialog is given one more frame to
    // disappear from the world.
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(world.findByName("StoreReviewDialog"), nullptr) << "the dialog goes with the flow";
  }
}

TEST_F(DesktopReview, EachStepFailsWhenSetToAndABadLaunchIsRefused) {
  struct Case {
    const char* name;
    ff::DesktopReviewConfig config;
    std::optional<ff::ReviewInfo> info;  // launched with this instead of the request's information
    int error;                           // the request's error code
    const char* refusal;                 // the log line of a refused launch; empty: the dialog opens
  };
  const Case cases[] = {
      {"the request", {.failRequest = true}, std::nullopt, ff::DESKTOP_REVIEW_ERROR, ""},
      {"the launch", {.failLaunch = true}, std::nullopt, 0, "set to fail"},
      {"information of another store", {}, ff::ReviewInfo{"forged"}, 0, "not handed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launches.clear();
    // The service is shared by all cases, so the whole config is replaced each time. A flag set by
    // the previous case thereby falls back to its default.
    review().config = c.config;
    ff::ReviewRequestResult answer = request();
    EXPECT_EQ(answer.error, c.error);
    // A failed request gives nothing to launch with, so that case ends here and its refusal text
    // is not looked at.
    if (answer.error != 0) continue;
    eng::log::Capture capture;
    // The case's own information wins when it has some. Otherwise the launch uses what the request
    // just returned.
    review().launchReviewFlow(c.info.value_or(answer.info), [this](bool done) { launches.push_back(done); });
    EXPECT_EQ(review().dialog(), nullptr);
    EXPECT_TRUE(capture.contains(c.refusal)) << capture.text();
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(launches, (std::vector<bool>{false}));
  }
}

TEST_F(DesktopReview, ASecondLaunchWhileTheDialogIsUpIsRefused) {
  ff::ReviewInfo info = request().info;
  review().launchReviewFlow(info, [this](bool done) { launches.push_back(done); });
  review().launchReviewFlow(info, [this](bool done) { launches.push_back(done); });
  world.frame(1.0f / 60.0f);
  // Both launches report to the same list, so a single false means one of them is still open. The
  // dialog being up shows that it is the first.
  EXPECT_EQ(launches, (std::vector<bool>{false})) << "only the second ends, not run";
  EXPECT_NE(review().dialog(), nullptr);
}

TEST_F(DesktopReview, ASceneChangeEndsTheFlowNotRun) {
  // The folder is declared before the world that reads from it and therefore outlives it. A
  // separate world is needed because the scene to load exists only in this folder.
  TempDir dir;
  dir.write("scenes/Empty.json", R"({"entities": []})");
  eng::World w(eng::WorldConfig{dir.path(), "", 1, true});
  auto* desktop = dynamic_cast<ff::DesktopStoreReview*>(w.ensureSystem<ff::ReviewService>().service());
  ASSERT_NE(desktop, nullptr);
  desktop->launchReviewFlow({"desktop-review-1"}, [this](bool done) { launches.push_back(done); });
  ASSERT_NE(desktop->dialog(), nullptr);
  ASSERT_TRUE(w.scenes().loadSceneNow("Empty"));
  // Loading the scene ends the flow, but its result is checked only after a frame has run, as with
  // a button press.
  w.frame(1.0f / 60.0f);
  EXPECT_EQ(launches, (std::vector<bool>{false}));
}

TEST_F(DesktopReview, ThePromptsYesRunsTheDialogAndStoresTheReview) {
  eng::Entity& e = world.create("RatingPanel");
  auto& panel = e.add<ff::RatingPanel>();
  panel.OnYesButton();
  // The panel makes the request and the launch itself after the yes, so the test only waits out
  // the request time before it expects the dialog.
  frames(review().config.requestSeconds + 0.1f);
  ASSERT_NE(review().dialog(), nullptr);
  press("Sheet/Submit");
  // The stored value depends on the launch's answer, which needs a frame after the press. The
  // panel's entity is then inactive but still exists, so the reference to it can be used.
  frames(0.1f);
  EXPECT_EQ(world.settings().getString("LeftReview"), "DONE");
  EXPECT_FALSE(e.activeSelf());
}

}  // namespace
}  // namespace fftest
