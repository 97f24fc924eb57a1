#pragma once
// A rewarded-video service for tests that answers only on command: the test decides when and how
// initialisation, loading and each video end (fail, skip, complete), and reads what was asked of it.

#include <string>
#include <vector>

#include "platform/rewarded_ads.h"

namespace fftest {

class ScriptedAds : public ff::RewardedAds {
 public:
  /// What was asked, in order: "init", "load:<unit>", "show:<unit>".
  std::vector<std::string> requests;
  bool initialized = false;

  void initialize(const std::string&, bool testMode, ff::AdListenerRef listener) override {
    requests.push_back("init");
    lastTestMode = testMode;
    initListener = listener;
  }
  bool isInitialized() const override { return initialized; }
  void load(const std::string& adUnit, ff::AdListenerRef listener) override {
    requests.push_back("load:" + adUnit);
    loadListener = listener;
    unit = adUnit;
  }
  void show(const std::string& adUnit, ff::AdListenerRef listener) override {
    requests.push_back("show:" + adUnit);
    showListener = listener;
    unit = adUnit;
  }

  // --- Answers on command; each reaches the listener of the matching request if it is still alive. ---
  void finishInit(bool ok) {
    initialized = ok;
    if (auto* l = initListener.get())
      ok ? l->onInitializationComplete() : l->onInitializationFailed(ff::AdError::InternalError, "init refused");
  }
  void finishLoad(bool ok) {
    if (auto* l = loadListener.get())
      ok ? l->onAdLoaded(unit) : l->onAdFailedToLoad(unit, ff::AdError::NoFill, "nothing to show");
  }
  void start() {
    if (auto* l = showListener.get()) l->onShowStart(unit);
  }
  void click() {
    if (auto* l = showListener.get()) l->onShowClick(unit);
  }
  void end(ff::AdCompletion completion) {
    if (auto* l = showListener.get()) l->onShowComplete(unit, completion);
  }
  void failShow() {
    if (auto* l = showListener.get()) l->onShowFailure(unit, ff::AdError::VideoPlayerError, "player broke");
  }
  /// A whole video from load to its end.
  void playThrough(ff::AdCompletion completion) {
    finishLoad(true);
    start();
    end(completion);
  }

  std::size_t count(const std::string& prefix) const {
    std::size_t n = 0;
    for (const auto& r : requests) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  bool lastTestMode = false;
  std::string unit;
  ff::AdListenerRef initListener, loadListener, showListener;
};

}  // namespace fftest
