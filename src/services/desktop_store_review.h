#pragma once
// The desktop's store review flow: a dialog in the game's own UI that stands where a phone would open
// the store's rating sheet. It shows five stars to pick from, a submit and a "not now" button; either
// button ends the flow, which then reports that it ran (the store never tells the game whether the
// player rated). The request answers after a moment; each step can be set to fail, so the game's
// failure paths can be played by hand.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "platform/store_review.h"

namespace eng {
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

struct DesktopReviewConfig {
  /// The request answers with DESKTOP_REVIEW_ERROR instead of review information.
  bool failRequest = false;
  /// The launch ends at once, not done, without showing the dialog.
  bool failLaunch = false;
  /// Seconds a request takes (real time).
  float requestSeconds = 0.3f;
};

/// The error code of a refused request (what a store reports for an internal error).
inline constexpr int DESKTOP_REVIEW_ERROR = -100;
/// Sort order of the dialog's canvas: above every canvas of the game.
inline constexpr int REVIEW_DIALOG_SORT_ORDER = 10000;
/// Stars the dialog offers.
inline constexpr int REVIEW_STARS = 5;

class DesktopStoreReview : public StoreReview {
 public:
  explicit DesktopStoreReview(eng::World& world, DesktopReviewConfig config = {});
  ~DesktopStoreReview() override;

  DesktopReviewConfig config;

  void requestReviewFlow(std::function<void(const ReviewRequestResult&)> done) override;
  void launchReviewFlow(const ReviewInfo& info, std::function<void(bool)> done) override;
  void frame(float unscaledDt) override;

  /// The dialog while a flow runs, else nullptr.
  eng::Entity* dialog() const { return dialog_.get(); }
  /// The stars picked in the dialog, 0 before any.
  int stars() const { return stars_; }
  /// Picks `count` stars (what a click on the count-th star does); held to 1..REVIEW_STARS.
  void pickStars(int count);
  /// Ends the flow as the dialog's buttons do (submitted or not, the flow has run).
  void close();

 private:
  struct Answer {
    float due = 0.0f;
    std::function<void()> deliver;
  };
  void buildDialog();
  void finish(bool done);
  void showStars();

  eng::World& world_;
  float now_ = 0.0f;
  int issued_ = 0;  // review tokens handed out
  std::vector<Answer> answers_;
  eng::Ref<eng::Entity> dialog_;
  std::vector<eng::Ref<eng::Text>> starGlyphs_;
  std::function<void(bool)> launchDone_;
  bool closePressed_ = false;
  int stars_ = 0;
};

}  // namespace ff
