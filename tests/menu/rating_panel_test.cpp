// The rating prompt over a review flow that answers on command: the no and OK buttons store nothing and
// leave the question for next time, the yes button stores "LeftReview" only when the flow reports that
// it ran, and a failed or impossible request leaves the question up.

#include "menu/rating_panel.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/resources.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_rect.h"
#include "support/scripted_review.h"

namespace fftest {
namespace {

class RatingPrompt : public ::testing::Test {
 protected:
  RatingPrompt() {
    auto owned = std::make_unique<ScriptedReview>();
    review = owned.get();
    world.ensureSystem<ff::ReviewService>().install(std::move(owned));
    world.ui().setScreenSize(1280, 720);
    eng::Entity& canvas = world.create("UI");
    canvas.add<eng::Canvas>();
    canvas.add<eng::UiRect>();
    auto tpl = world.resources().loadTemplate("Menu/RatingPanel");
    EXPECT_NE(tpl, nullptr);
    root = world.spawnUnder(*tpl, canvas);
    EXPECT_NE(root, nullptr);
    EXPECT_FALSE(root->activeSelf()) << "the menu shows the prompt when it is due";
    root->setActive(true);  // what the menu does
    panel = root->get<ff::RatingPanel>();
  }

  void press(const char* button) { root->find(std::string("UI1/") + button)->get<eng::Button>()->click(); }
  /// Which parts are shown: question text, apology, no, yes, OK, as 0 and 1 ("10110").
  std::string shown() const {
    std::string out;
    for (const char* part : {"RateUSTxt", "SorryTxt", "NoButton", "YesButton", "OkButon"})
      out += root->find(std::string("UI1/") + part)->activeSelf() ? '1' : '0';
    return out;
  }
  void frame() { world.frame(1.0f / 60.0f); }
  bool stored() { return world.settings().has("LeftReview"); }

  eng::World world;
  ScriptedReview* review = nullptr;
  eng::Entity* root = nullptr;
  ff::RatingPanel* panel = nullptr;
};

constexpr const char* QUESTION = "10110";
constexpr const char* APOLOGY = "01001";

TEST_F(RatingPrompt, NoThenOkStoresNothingAndLeavesTheQuestionForNextTime) {
  ASSERT_EQ(shown(), QUESTION);
  press("NoButton");
  EXPECT_EQ(shown(), APOLOGY);
  press("OkButon");
  EXPECT_FALSE(root->activeSelf());
  EXPECT_FALSE(stored());
  EXPECT_TRUE(review->requests.empty());
  root->setActive(true);  // the next qualifying return to the menu
  EXPECT_EQ(shown(), QUESTION);
}

TEST_F(RatingPrompt, YesStoresTheReviewOnlyWhenTheFlowReportsItRan) {
  struct Case {
    const char* name;
    bool granted;     // the request answers with review information, else with an error
    bool ran;         // the launch reports done
    bool storedThen;  // "LeftReview" is stored and the panel hidden
  };
  const Case cases[] = {
      {"the request fails", false, false, false},
      {"the flow does not run", true, false, false},
      {"the flow runs", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(world.settings().remove("LeftReview"));
    root->setActive(true);
    review->requests.clear();
    eng::log::Capture capture;
    press("YesButton");
    ASSERT_TRUE(review->requestPending());
    if (c.granted)
      review->grant("t1");
    else
      review->refuse(-100);
    frame();
    if (c.granted) {
      EXPECT_EQ(review->requests, (std::vector<std::string>{"request", "launch:t1"}));
      review->finishLaunch(c.ran);
      frame();
    } else {
      EXPECT_EQ(review->requests, (std::vector<std::string>{"request"})) << "nothing is launched";
      EXPECT_TRUE(capture.contains("error -100")) << capture.text();
    }
    EXPECT_FALSE(panel->reviewRunning());
    EXPECT_EQ(stored(), c.storedThen);
    if (c.storedThen) {
      EXPECT_EQ(world.settings().getString("LeftReview"), "DONE");
    }
    EXPECT_EQ(root->activeSelf(), !c.storedThen);
    if (!c.storedThen) {
      EXPECT_EQ(shown(), QUESTION) << "the question stays up to try again";
    }
  }
}

TEST_F(RatingPrompt, ASecondYesWhileTheFlowRunsIsIgnored) {
  press("YesButton");
  press("YesButton");
  review->grant();
  frame();
  press("YesButton");
  EXPECT_EQ(review->requests, (std::vector<std::string>{"request", "launch:scripted-token"}));
  review->finishLaunch(true);
  frame();
  EXPECT_TRUE(stored());
}

TEST_F(RatingPrompt, HidingThePanelAbandonsTheFlowAndTheNextYesStartsAnew) {
  press("YesButton");
  root->setActive(false);
  EXPECT_FALSE(panel->reviewRunning());
  review->grant();
  frame();
  EXPECT_EQ(review->requests, (std::vector<std::string>{"request"})) << "an abandoned flow launches nothing";
  root->setActive(true);
  press("YesButton");
  EXPECT_EQ(review->requests, (std::vector<std::string>{"request", "request"}));
}

TEST_F(RatingPrompt, WithoutAReviewServiceTheRequestFailsAndNothingIsStored) {
  world.ensureSystem<ff::ReviewService>().install(nullptr);
  eng::log::Capture capture;
  press("YesButton");
  frame();
  EXPECT_TRUE(capture.contains("no review service")) << capture.text();
  EXPECT_FALSE(stored());
  EXPECT_TRUE(root->activeSelf());
  EXPECT_EQ(shown(), QUESTION);
  EXPECT_FALSE(panel->reviewRunning()) << "the player can try again";
}

TEST_F(RatingPrompt, ItsBlockIsScaledTwiceTheScreenHeightAndSpreadByATenth) {
  eng::Entity* block = root->find("UI1");
  EXPECT_FLOAT_EQ(block->transform().localScale().x, 2.0f * 720.0f / 1080.0f);

  // A block placed off centre moves with both screen axes and the spread.
  eng::Entity& other = world.create("Other", root->parentEntity());
  auto& rect = other.add<eng::UiRect>();
  rect.anchoredPosition = {100.0f, 50.0f};
  other.setActive(false);
  auto& p = other.add<ff::RatingPanel>();
  p.UI1.reset(&rect);
  other.setActive(true);
  EXPECT_FLOAT_EQ(rect.anchoredPosition.x, 100.0f * (1280.0f / 1920.0f) * 1.1f);
  EXPECT_FLOAT_EQ(rect.anchoredPosition.y, 50.0f * (720.0f / 1080.0f) * 1.1f);
}

}  // namespace
}  // namespace fftest
