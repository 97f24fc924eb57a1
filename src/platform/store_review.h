#pragma once
// The store's in-app review flow as the game sees it: request review information, then launch the flow
// with it. Both answer on the main thread at a later frame, never inside the call. The flow does not say
// whether the player rated. What stands behind it (the desktop dialog, a test double) is installed in the
// world's ReviewService.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/world_system.h"

namespace ff {

/// What the store hands over between the two steps; opaque to the game.
struct ReviewInfo {
  std::string token;
};

/// The answer to a request: error 0 means `info` can be launched.
struct ReviewRequestResult {
  int error = 0;
  ReviewInfo info;
};

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  /// Asks for review information; `done` runs once, at a later frame.
  virtual void requestReviewFlow(std::function<void(const ReviewRequestResult&)> done) = 0;
  /// Runs the review flow with `info`; `done` runs once when the flow has ended (true: it ran).
  virtual void launchReviewFlow(const ReviewInfo& info, std::function<void(bool)> done) = 0;
  /// Called at the start of every frame with the real frame time, seconds; delivers due answers.
  virtual void frame(float /*unscaledDt*/) {}
};

/// The world's review service. Reached with world.ensureSystem<ReviewService>().
class ReviewService : public eng::WorldSystem {
 public:
  explicit ReviewService(eng::World& world) : WorldSystem(world) {}

  /// The service in use, or nullptr when none is installed (then a request answers with an error).
  StoreReview* service() const { return service_.get(); }
  /// Installs what runs the flow (the desktop dialog, a test double), replacing the last one.
  void install(std::unique_ptr<StoreReview> service) { service_ = std::move(service); }

  void beginFrame(float unscaledDt) override {
    if (service_) service_->frame(unscaledDt);
  }

 private:
  std::unique_ptr<StoreReview> service_;
};

}  // namespace ff
