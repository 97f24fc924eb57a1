// The rating prompt: its three buttons and the review flow behind the yes button.

#include "menu/rating_panel.h"

#include <memory>
#include <string>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "engine/ui/ui_rect.h"
#include "match/stored_keys.h"
#include "menu/screen_fit.h"

namespace ff {

namespace {

// The second argument fills in the type when it is registered: each string is the name a member or
// operation is known by, and it is kept apart from the C++ identifier. Renaming a member therefore
// leaves the string as it is, and changing a string changes the name.
const eng::ComponentRegistration<RatingPanel> registration("RatingPanel", [](eng::TypeBuilder<RatingPanel>& type) {
  type.field("RateUSTxt", &RatingPanel::RateUSTxt)
      .field("SorryTxt", &RatingPanel::SorryTxt)
      .field("NoButton", &RatingPanel::NoButton)
      .field("YesButton", &RatingPanel::YesButton)
      .field("OkButon", &RatingPanel::OkButon)
      .field("UI1", &RatingPanel::UI1)
      .op("OnYesButton", &RatingPanel::OnYesButton)
      .op("OnNoButton", &RatingPanel::OnNoButton)
      .op("OnOkButton", &RatingPanel::OnOkButton);
});

// On a 1920 by 1080 screen the block gets a local scale of 2 and sits 1.1 times as far from its
// anchor as designed. At 960 by 540 both ratios are 0.5, which gives a scale of 1 and 0.55 times
// the offset.
constexpr ScreenFit RATING_FIT{2.0f, 1.1f};

// An empty reference is skipped, so a panel without one of its parts still switches the others.
void setActive(const eng::Ref<eng::Entity>& e, bool on) {
  if (e) e->setActive(on);
}

/// The answer of one asynchronous step of the store, and whether it has come.
template <class T>
struct Answer {
  std::shared_ptr<eng::AsyncState> state = std::make_shared<eng::AsyncState>();
  T value{};
  // The value goes in before done is set, so whoever sees the step finished also finds its result.
  void arrive(T v) {
    value = std::move(v);
    state->progress = 1.0f;
    state->done = true;
  }
  eng::AsyncOp op() const { return eng::AsyncOp(state); }
};

// Null covers both cases, no ReviewService in the world and one that holds no service, so callers
// need a single check.
StoreReview* reviewService(eng::World& world) {
  ReviewService* slot = world.findSystem<ReviewService>();
  return slot ? slot->service() : nullptr;
}

}  // namespace

void RatingPanel::awake() {
  _playReviewInfo.reset();
  fitToScreen(*this, UI1.get(), RATING_FIT);
}

void RatingPanel::onDisable() {
  // Deactivating the panel ends its routine: a flow still running is abandoned.
  if (!entity().activeInHierarchy()) {
    // The abandoned routine can no longer clear the flag itself. Left true, it would make
    // OnYesButton ignore each press after the panel is shown again.
    running_ = false;
    _playReviewInfo.reset();
  }
}

void RatingPanel::OnNoButton() {
  setActive(RateUSTxt, false);
  setActive(SorryTxt, true);
  setActive(NoButton, false);
  setActive(YesButton, false);
  setActive(OkButon, true);
}

void RatingPanel::OnOkButton() {
  // The question state is put back before the panel hides, so the next showing starts with the
  // question and not the apology.
  setActive(RateUSTxt, true);
  setActive(SorryTxt, false);
  setActive(NoButton, true);
  setActive(YesButton, true);
  setActive(OkButon, false);
  entity().setActive(false);
}

void RatingPanel::OnYesButton() {
  if (running_) return;
  startRoutine(requireRate());
}

eng::Routine RatingPanel::requireRate() {
  running_ = true;
  // The callback shares ownership of the answer with the routine. If the panel is hidden while the
  // store is still working, a late reply writes into memory that is still alive.
  auto request = std::make_shared<Answer<ReviewRequestResult>>();
  if (StoreReview* store = reviewService(world())) {
    store->requestReviewFlow([request](const ReviewRequestResult& result) { request->arrive(result); });
  } else {
    eng::log::warning("store review: no review service is installed; the request fails");
    // Answering here lets the wait below end and sends a missing service down the same path as an
    // error from the store.
    request->arrive({NO_REVIEW_SERVICE_ERROR, {}});
  }
  co_await eng::until(request->op());
  if (request->value.error != 0) {
    eng::log::info("store review: the request failed with error " + std::to_string(request->value.error));
    running_ = false;
    co_return;
  }

  _playReviewInfo = request->value.info;
  // The service is looked up a second time, because the world may have lost it while the request
  // was pending; that counts as a flow that did not run.
  auto launch = std::make_shared<Answer<bool>>();
  if (StoreReview* store = reviewService(world()))
    store->launchReviewFlow(*_playReviewInfo, [launch](bool done) { launch->arrive(done); });
  else
    launch->arrive(false);
  co_await eng::until(launch->op());
  _playReviewInfo.reset();
  // Cleared before the outcome is checked, so the yes button works again when the flow did not
  // run.
  running_ = false;
  if (!launch->value) {
    eng::log::info("store review: the review flow did not run");
    co_return;
  }
  // Stored before the panel goes: hiding it ends this routine. The store logs a failed write itself.
  if (eng::Result stored = world().settings().setString(LEFT_REVIEW_KEY, LEFT_REVIEW_DONE); !stored)
    eng::log::info("store review: the flow ran but is not remembered; the prompt may come back");
  entity().setActive(false);
}

}  // namespace ff
