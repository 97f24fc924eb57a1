#pragma once
// Puts a rewarded video between a request and its reward: in the menu the Epic crate's price (then the
// opening panel shows and the match starts), on the game-over panel the doubling of the match's coins.
// A blocking mask covers the screen while a video is prepared; after a failure it offers a way out. A
// failed load is tried again after a growing delay, at most AD_LOAD_RETRIES times. Every end of a video
// (completed, skipped, failed after it started, or given up through the mask) clears adStarted, so the
// next request shows another one; only a completed or skipped video pays.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "platform/rewarded_ads.h"

namespace eng {
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

/// Loads tried again after a failed one, before the request gives up.
inline constexpr int AD_LOAD_RETRIES = 4;
/// Seconds before the first retry; each later one waits twice as long as the one before.
inline constexpr float AD_LOAD_RETRY_DELAY = 0.5f;

class AdDisplay final : public eng::Component, public RewardedVideoListener {
 public:
  /// The component of the current scene, or nullptr.
  static AdDisplay* Instance(eng::World& world);

  /// Game ids passed to initialisation (the Android pair is the one used).
  std::string myGameIdAndroid = "flopfight-android";
  std::string myGameIdIOS = "flopfight-ios";
  /// The rewarded ad units.
  std::string adUnitIdAndroid = "Rewarded_Android";
  std::string adUnitIdIOS = "Rewarded_iOS";
  /// The ad unit in use.
  std::string myAdUnitId;
  /// The service's message of the last failure.
  std::string myAdStatus;
  /// A video is running (from its start until it ends).
  bool adStarted = false;
  /// The last video ran to its end (not skipped).
  bool adCompleted = false;
  /// The opening panel shown after a menu video.
  eng::Ref<eng::Entity> cratePanel;
  /// What a menu video pays before the opening panel shows (the crate's items enter the game state);
  /// set by the crate panel with its request, dropped when the request fails or is given up.
  std::function<void()> cratePaid;
  /// Blocking mask and loading indicator shown while a video is prepared.
  eng::Ref<eng::Entity> loadingMask;
  eng::Ref<eng::Entity> loading;
  /// The mask's way out, shown after a failure; its button is bound to CloseMask.
  eng::Ref<eng::Entity> maskClose;
  /// Optional status label for diagnostics.
  eng::Ref<eng::Text> adVert;

  /// Requests a video: loads it when the service is initialised, else initialises first.
  void ShowAds();
  /// Initialises the service and shows the mask.
  void ShowRewardedVideo();
  /// The way out of the mask: hides it and gives up the request (no reward, no more retries).
  void CloseMask();
  /// Loads the ad unit again (the retry after a failed load).
  void RetryLoad();

  /// Load attempts of the current request that failed.
  int failedLoads() const { return failedLoads_; }

  void onInitializationComplete() override;
  void onInitializationFailed(AdError error, const std::string& message) override;
  void onAdLoaded(const std::string& adUnit) override;
  void onAdFailedToLoad(const std::string& adUnit, AdError error, const std::string& message) override;
  void onShowFailure(const std::string& adUnit, AdError error, const std::string& message) override;
  void onShowStart(const std::string& adUnit) override;
  void onShowClick(const std::string& adUnit) override;
  void onShowComplete(const std::string& adUnit, AdCompletion completion) override;

 protected:
  void awake() override;
  void onEnable() override;

 private:
  /// Grants what the video paid for.
  void DoActionAfterADS();
  RewardedAds* ads() const;
  AdListenerRef self();
  void load();
  void showMask(bool on);
  /// A failure leaves the mask up with its way out.
  void offerWayOut();
  void status(const std::string& text);

  int failedLoads_ = 0;
  /// A request is open: between ShowAds and its reward, failure or the way out.
  bool requested_ = false;
  bool testMode = true;
};

}  // namespace ff
