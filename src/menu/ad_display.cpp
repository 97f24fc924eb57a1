// Rewarded videos: the request, the service's answers, the retries and the reward.

#include "menu/ad_display.h"

#include <cmath>
#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "match/game_over_panel.h"
#include "match/game_play.h"
#include "match/launcher_rag.h"
#include "menu/ui_crate_panel.h"

namespace ff {

namespace {

const eng::ComponentRegistration<AdDisplay> registration("AdDisplay", [](eng::TypeBuilder<AdDisplay>& type) {
  type.field("myGameIdAndroid", &AdDisplay::myGameIdAndroid)
      .field("myGameIdIOS", &AdDisplay::myGameIdIOS)
      .field("adUnitIdAndroid", &AdDisplay::adUnitIdAndroid)
      .field("adUnitIdIOS", &AdDisplay::adUnitIdIOS)
      .field("cratePanel", &AdDisplay::cratePanel)
      .field("loadingMask", &AdDisplay::loadingMask)
      .field("loading", &AdDisplay::loading)
      .field("maskClose", &AdDisplay::maskClose)
      .field("adVert", &AdDisplay::adVert)
      .op("ShowAds", &AdDisplay::ShowAds)
      .op("ShowRewardedVideo", &AdDisplay::ShowRewardedVideo)
      .op("CloseMask", &AdDisplay::CloseMask)
      .op("RetryLoad", &AdDisplay::RetryLoad);
});

const char* flag(bool b) { return b ? "True" : "False"; }

// Does nothing for an unset reference, so a scene may leave out the mask, the indicator or the way
// out.
void setActive(const eng::Ref<eng::Entity>& e, bool on) {
  if (e) e->setActive(on);
}

}  // namespace

AdDisplay* AdDisplay::Instance(eng::World& world) { return world.instance<AdDisplay>(); }

void AdDisplay::awake() { world().setInstance<AdDisplay>(this); }

// ShowAds goes straight to load when the service is already initialised, without passing through
// ShowRewardedVideo, so the ad unit has to be set by then.
void AdDisplay::onEnable() { myAdUnitId = adUnitIdAndroid; }

// Looked up at each use instead of being kept. Null both when the world has no AdService and when
// that holds no service, so callers test one pointer.
RewardedAds* AdDisplay::ads() const {
  AdService* slot = world().findSystem<AdService>();
  return slot ? slot->service() : nullptr;
}

AdListenerRef AdDisplay::self() { return AdListenerRef{this, lifeToken()}; }

void AdDisplay::status(const std::string& text) {
  if (adVert) adVert->setText(text);
}

// Hiding takes the way out along, but showing does not bring it back: it appears only through
// offerWayOut.
void AdDisplay::showMask(bool on) {
  setActive(loadingMask, on);
  setActive(loading, on);
  if (!on) setActive(maskClose, false);
}

void AdDisplay::offerWayOut() { setActive(maskClose, true); }

void AdDisplay::ShowAds() {
  requested_ = true;
  failedLoads_ = 0;
  // A retry still waiting from an earlier request would otherwise load a second time beside this
  // one.
  cancelCall("RetryLoad");
  setActive(maskClose, false);
  RewardedAds* service = ads();
  if (service && service->isInitialized()) {
    showMask(true);
    load();
    return;
  }
  // Not initialised yet: the request stays open through requested_, and onInitializationComplete
  // carries on with the load.
  status("Ad Clicked: INITIAL");
  ShowRewardedVideo();
}

// Does not open a request itself: called without ShowAds before it, it initialises the service,
// but no load follows.
void AdDisplay::ShowRewardedVideo() {
  myAdUnitId = adUnitIdAndroid;
  showMask(true);
  RewardedAds* service = ads();
  if (!service) {
    eng::log::warning("AdDisplay: no rewarded-video service is installed");
    offerWayOut();
    return;
  }
  service->initialize(myGameIdAndroid, testMode, self());
}

void AdDisplay::load() {
  if (RewardedAds* service = ads()) service->load(myAdUnitId, self());
}

// Run by the delayed call set in onAdFailedToLoad; if the request has ended by then, nothing is
// loaded.
void AdDisplay::RetryLoad() {
  if (requested_) load();
}

// Clearing requested_ makes onAdLoaded ignore a load still under way, and dropping cratePaid keeps
// a later video from paying for this abandoned request.
void AdDisplay::CloseMask() {
  requested_ = false;
  adStarted = false;
  cratePaid = nullptr;
  cancelCall("RetryLoad");
  showMask(false);
}

void AdDisplay::onInitializationComplete() {
  const std::string line = "Rewarded-video service initialisation complete.";
  status(line);
  eng::log::info(line);
  if (requested_) load();
}

// Initialisation is not tried again on its own, unlike a failed load; the mask stays up with its
// way out until the player closes it or a new request starts.
void AdDisplay::onInitializationFailed(AdError error, const std::string& message) {
  myAdStatus = message;
  const std::string line = "Rewarded-video service initialisation failed.";
  status(line);
  eng::log::info(line);
  eng::log::info(std::string(adErrorName(error)) + " - " + message);
  offerWayOut();
}

void AdDisplay::onAdLoaded(const std::string& adUnit) {
  status(std::string("Ad Loaded: ") + flag(adStarted) + ":" + flag(adCompleted));
  eng::log::info("Ad Loaded: " + adUnit);
  // A request given up through the mask's way out shows nothing when its load arrives late, and a load
  // that arrives while a video runs pays nothing: only a video's end does.
  if (!requested_ || adStarted) return;
  if (RewardedAds* service = ads()) service->show(myAdUnitId, self());
}

void AdDisplay::onAdFailedToLoad(const std::string& adUnit, AdError error, const std::string& message) {
  myAdStatus = message;
  status("Error showing Ad Unit " + adUnit + ":Load");
  eng::log::info("Error showing Ad Unit " + adUnit + ": " + adErrorName(error) + " - " + message);
  // After the request was given up, a late failure is only reported: it neither counts nor sets a
  // retry.
  if (!requested_) return;
  ++failedLoads_;
  if (failedLoads_ > AD_LOAD_RETRIES) {
    eng::log::info("AdDisplay: giving up on " + adUnit + " after " + std::to_string(failedLoads_) + " failed loads");
    offerWayOut();
    return;
  }
  offerWayOut();
  // The delay doubles with each failure: 0.5, 1, 2 and 4 seconds after the first to fourth. The
  // fifth failure exceeds AD_LOAD_RETRIES and stops above, after 7.5 seconds of waiting in all.
  // The way out is offered from the first failure on, so the player need not sit through the
  // retries.
  callLater("RetryLoad", AD_LOAD_RETRY_DELAY * std::ldexp(1.0f, failedLoads_ - 1));
}

void AdDisplay::onShowFailure(const std::string& adUnit, AdError error, const std::string& message) {
  myAdStatus = message;
  status(std::string("Error showing Ad Unit:") + flag(adStarted));
  eng::log::info("Error showing Ad Unit " + adUnit + ": " + adErrorName(error) + " - " + message);
  // A video that broke, before or after it started, ends its request without paying: the next request
  // shows a new one.
  adStarted = false;
  requested_ = false;
  cratePaid = nullptr;
  offerWayOut();
}

// From here until the video ends, adStarted makes onAdLoaded ignore any further load, so a second
// video is not shown over this one.
void AdDisplay::onShowStart(const std::string& adUnit) {
  showMask(false);
  adStarted = true;
  status("Ad Started: ");
  eng::log::info("Ad Started: " + adUnit);
}

void AdDisplay::onShowClick(const std::string& adUnit) {
  status("Ad Clicked: ");
  eng::log::info("Ad Clicked: " + adUnit);
}

// The completion kind only sets adCompleted and the status text; DoActionAfterADS runs for a
// skipped video too. The request is closed before the reward, so whatever the reward sets off
// finds no open request.
void AdDisplay::onShowComplete(const std::string& /*adUnit*/, AdCompletion completion) {
  adCompleted = completion == AdCompletion::Completed;
  // The video has ended, whichever way: the next request shows a new one.
  adStarted = false;
  requested_ = false;
  status(std::string("Ad Completed: ") + flag(adCompleted));
  DoActionAfterADS();
}

// Whether a GamePlay exists decides the reward: without one this is the menu, where the crate is
// paid and its panel opened, or the launcher connected directly if the panel cannot open. With
// one, the match's coins are concerned.
void AdDisplay::DoActionAfterADS() {
  GamePlay* match = GamePlay::Instance(world());
  if (!match) {
    // What the video paid for enters the game state now, before the opening panel shows it.
    if (std::function<void()> paid = std::move(cratePaid)) {
      // A moved-from std::function has no guaranteed state, so it is emptied explicitly. Doing so
      // before the call means the payment is made once, even if the callback stores a new one.
      cratePaid = nullptr;
      paid();
    }
    // The opening panel starts the match once its reveal has held.
    if (!openCratePanel(cratePanel.get())) connectLauncher(world());
    return;
  }
  eng::Entity* panelObject = match->GameOverPanel.get();
  // During a match only the component sitting on the game-over panel itself pays; one on another
  // entity does nothing.
  if (!panelObject || panelObject != &entity()) return;
  const auto& children = panelObject->transform().children();
  // The panel is found by its child index, so reordering the children in the scene would break the
  // lookup; too few children end here without a reward.
  if (children.size() <= static_cast<std::size_t>(GAME_OVER_PANEL_CHILD)) return;
  if (GameOverPanel* panel = children[GAME_OVER_PANEL_CHILD]->entity().get<GameOverPanel>())
    panel->CollectCoinsAfterAD();
}

}  // namespace ff
