#pragma once
// The menu's request to rate the game in the store. The yes button runs the store's review flow and,
// once the flow reports that it ran, hides the panel for good by storing "LeftReview"; the no button
// shows an apology with an OK button, which puts the panel back in its question state and hides it
// until the next time the menu shows it. A failed request leaves the question up to try again.

#include <optional>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/store_review.h"

namespace eng {
class Entity;
class UiRect;
}  // namespace eng

namespace ff {

/// The error a review request answers with when the world has no review service.
inline constexpr int NO_REVIEW_SERVICE_ERROR = -1;
/// What "LeftReview" holds once the review flow has run.
inline constexpr const char* LEFT_REVIEW_DONE = "DONE";

class RatingPanel final : public eng::Component {
 public:
  /// The question text and the apology shown after the no button.
  eng::Ref<eng::Entity> RateUSTxt;
  eng::Ref<eng::Entity> SorryTxt;
  /// The three buttons.
  eng::Ref<eng::Entity> NoButton;
  eng::Ref<eng::Entity> YesButton;
  eng::Ref<eng::Entity> OkButon;
  /// The panel block laid out for the resolution (scale 2, spread 1.1).
  eng::Ref<eng::UiRect> UI1;

  /// Runs the store's review flow (ignored while one is running).
  void OnYesButton();
  /// Shows the apology and its OK button.
  void OnNoButton();
  /// Back to the question state, then hides the panel. Stores nothing.
  void OnOkButton();

  /// Whether a review flow started by the yes button has not ended yet.
  bool reviewRunning() const { return running_; }

 protected:
  void awake() override;
  void onDisable() override;

 private:
  eng::Routine requireRate();

  std::optional<ReviewInfo> _playReviewInfo;
  bool running_ = false;
};

}  // namespace ff
