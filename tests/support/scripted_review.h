#pragma once
// A store review flow for tests that answers only on command: the test decides when and how the request
// ends (review information or an error code) and how the launch ends (ran or not), and reads what was
// asked of it.

#include <functional>
#include <string>
#include <vector>

#include "platform/store_review.h"

namespace fftest {

class ScriptedReview : public ff::StoreReview {
 public:
  /// What was asked, in order: "request", "launch:<token>".
  std::vector<std::string> requests;

  void requestReviewFlow(std::function<void(const ff::ReviewRequestResult&)> done) override {
    requests.push_back("request");
    requestDone = std::move(done);
  }
  void launchReviewFlow(const ff::ReviewInfo& info, std::function<void(bool)> done) override {
    requests.push_back("launch:" + info.token);
    launchDone = std::move(done);
  }

  // --- Answers on command; each reaches the last request of its kind once. ---
  /// The request succeeds with review information.
  void grant(const std::string& token = "scripted-token") { answerRequest({0, {token}}); }
  /// The request fails with `error` (not 0).
  void refuse(int error = -100) { answerRequest({error, {}}); }
  /// The launch ends: `done` true when the flow ran, false when it did not.
  void finishLaunch(bool done) {
    auto callback = std::move(launchDone);
    launchDone = nullptr;
    if (callback) callback(done);
  }

  bool requestPending() const { return static_cast<bool>(requestDone); }
  bool launchPending() const { return static_cast<bool>(launchDone); }

  std::function<void(const ff::ReviewRequestResult&)> requestDone;
  std::function<void(bool)> launchDone;

 private:
  void answerRequest(const ff::ReviewRequestResult& result) {
    auto callback = std::move(requestDone);
    requestDone = nullptr;
    if (callback) callback(result);
  }
};

}  // namespace fftest
