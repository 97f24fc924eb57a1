// The desktop's stand-in rewarded video.

#include "services/desktop_rewarded_ads.h"

#include <cmath>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "services/overlay_ui.h"

namespace ff {

namespace {

/// Puts the desktop service into every world that has none yet (tests install doubles over it).
class DesktopAdsInstaller : public eng::WorldSystem {
 public:
  explicit DesktopAdsInstaller(eng::World& world) : WorldSystem(world) {
    AdService& slot = world.ensureSystem<AdService>();
    // The slot is checked first because install() replaces whatever is there: a service put in
    // earlier stays in use.
    if (!slot.service()) slot.install(std::make_unique<DesktopRewardedAds>(world));
  }
};

const eng::SystemRegistration<DesktopAdsInstaller> registration(eng::SystemRank::GAME);

}  // namespace

DesktopRewardedAds::DesktopRewardedAds(eng::World& world, DesktopAdsConfig cfg) : config(cfg), world_(world) {}

DesktopRewardedAds::~DesktopRewardedAds() = default;

void DesktopRewardedAds::initialize(const std::string& /*gameId*/, bool /*testMode*/, AdListenerRef listener) {
  // Once initialised, a repeat call is answered with success without looking at
  // config.failInitialize.
  if (initialized_) {
    // Due at now_, yet never answered inside this call: only frame() delivers, and a request made
    // from one of its callbacks waits for the next frame.
    pending_.push_back({now_, Pending::Kind::InitDone, {}, listener});
    return;
  }
  pending_.push_back(
      {now_, config.failInitialize ? Pending::Kind::InitFailed : Pending::Kind::InitDone, {}, std::move(listener)});
}

void DesktopRewardedAds::load(const std::string& adUnit, AdListenerRef listener) {
  // Whether the load fails is settled here, at the asking. initialized_ turns true only when
  // frame() delivers InitDone, so a load asked right after initialize() still fails.
  const bool fails = config.failLoad || !initialized_;
  pending_.push_back({now_ + config.loadSeconds, fails ? Pending::Kind::LoadFailed : Pending::Kind::Loaded, adUnit,
                      std::move(listener)});
}

void DesktopRewardedAds::show(const std::string& adUnit, AdListenerRef listener) {
  RewardedVideoListener* l = listener.get();
  if (!l) return;
  if (screen_) {
    l->onShowFailure(adUnit, AdError::AlreadyShowing, "a video is already on the screen");
    return;
  }
  if (config.failShow || loadedUnit_ != adUnit) {
    l->onShowFailure(adUnit, config.failShow ? AdError::VideoPlayerError : AdError::NotReady,
                     config.failShow ? "the stand-in player was set to fail" : "no video of this unit is loaded");
    return;
  }
  // One load pays for one show: the unit is used up here, and showing it again needs another load.
  loadedUnit_.clear();
  showingUnit_ = adUnit;
  showListener_ = std::move(listener);
  remaining_ = config.videoSeconds;
  // Start, click and skip are flags that frame() turns into answers; clearing them keeps the last
  // video's input from reaching this one.
  started_ = false;
  skipPressed_ = false;
  clicked_ = false;
  buildScreen();
}

void DesktopRewardedAds::buildScreen() {
  eng::Entity& root = overlayCanvas(world_, "RewardedVideo", AD_VIDEO_SORT_ORDER);

  eng::Entity& backdrop = uiChild(world_, "Backdrop", root, {0, 0}, {1, 1}, {}, {});
  backdrop.add<eng::Image>().color = {0.05f, 0.05f, 0.08f, 1.0f};
  // A click on the video itself counts as a click on the ad.
  backdrop.add<eng::Button>().addClickListener([this] { clicked_ = true; });

  eng::Entity& title = uiChild(world_, "Title", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {1400, 120});
  centredLabel(title, "Rewarded video", 96).color = {1.0f, 0.82f, 0.4f, 1.0f};
  eng::Entity& count = uiChild(world_, "Countdown", root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {1400, 80});
  countdown_.reset(&centredLabel(count, "", 56));

  eng::Entity& skipButton = uiChild(world_, "Skip", root, {1, 1}, {1, 1}, {-180, -90}, {260, 100});
  skipButton.add<eng::Image>().color = {0.3f, 0.3f, 0.36f, 1.0f};
  skipButton.add<eng::Button>().addClickListener([this] { skipPressed_ = true; });
  eng::Entity& skipLabel = uiChild(world_, "Label", skipButton, {0, 0}, {1, 1}, {}, {});
  centredLabel(skipLabel, "Skip", 48);
  screen_.reset(&root);
}

void DesktopRewardedAds::skip() {
  // Only sets the flag, as the Skip button does; the next frame() closes the screen and answers.
  if (screen_) skipPressed_ = true;
}

// Takes the video down and hands its listener to the caller. State is cleared before the listener
// is called, so one that asks for another show from its answer is not told AlreadyShowing.
// showingUnit_ is left in place for that last answer.
AdListenerRef DesktopRewardedAds::endShow() {
  if (eng::Entity* s = screen_.get()) world_.destroy(*s);
  screen_.reset();
  AdListenerRef listener = std::move(showListener_);
  // Moving the struct merely copies its raw pointer, so it must be reset by hand: frame() takes a
  // non-null listener to mean a video is running.
  showListener_ = {};
  return listener;
}

void DesktopRewardedAds::finish(AdCompletion completion) {
  if (RewardedVideoListener* l = endShow().get()) l->onShowComplete(showingUnit_, completion);
}

void DesktopRewardedAds::frame(float unscaledDt) {
  // A NaN step would make now_ NaN and every later due test false, so no request would be answered
  // again; bad or negative steps count as zero.
  now_ += std::isfinite(unscaledDt) && unscaledDt > 0.0f ? unscaledDt : 0.0f;
  // Answers due now, in the order they were asked; an answer may ask again, which waits for its time.
  std::vector<Pending> due;
  // Due requests are moved out before any listener runs, since a listener that calls load() or
  // initialize() appends to pending_ and would invalidate this iterator.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->due <= now_) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due) {
    switch (p.kind) {
      case Pending::Kind::InitDone:
        initialized_ = true;
        if (auto* l = p.listener.get()) l->onInitializationComplete();
        break;
      case Pending::Kind::InitFailed:
        if (auto* l = p.listener.get())
          l->onInitializationFailed(AdError::InternalError, "the stand-in was set to fail");
        break;
      case Pending::Kind::Loaded:
        // Set even when the listener's owner is gone. There is a single slot, so a later load of
        // another unit replaces this one.
        loadedUnit_ = p.adUnit;
        if (auto* l = p.listener.get()) l->onAdLoaded(p.adUnit);
        break;
      case Pending::Kind::LoadFailed:
        if (auto* l = p.listener.get())
          l->onAdFailedToLoad(p.adUnit, initialized_ ? AdError::NoFill : AdError::NotInitialized,
                              initialized_ ? "the stand-in was set to fail its loads" : "not initialised");
        break;
    }
  }

  // Tests the raw pointer rather than get(), so a video whose owner has gone still runs down and
  // removes its screen.
  if (!showListener_.listener) return;
  if (!screen_) {
    // The screen went with a scene change: the video ends unfinished.
    finish(AdCompletion::Unknown);
    return;
  }
  if (!started_) {
    started_ = true;
    if (auto* l = showListener_.get()) l->onShowStart(showingUnit_);
  }
  // Several clicks between two frames are reported as one.
  if (clicked_) {
    clicked_ = false;
    if (auto* l = showListener_.get()) l->onShowClick(showingUnit_);
  }
  // Checked before the time is counted, so a skip pressed in the frame that would have ended the
  // video still gives Skipped.
  if (skipPressed_) {
    finish(AdCompletion::Skipped);
    return;
  }
  remaining_ -= std::isfinite(unscaledDt) && unscaledDt > 0.0f ? unscaledDt : 0.0f;
  // With videoSeconds 5 and breakAfter 2, the video breaks once remaining_ is 3 or less. Tested
  // before completion, so a breakAfter equal to videoSeconds ends in failure, not in Completed.
  if (config.breakAfter && config.videoSeconds - remaining_ >= *config.breakAfter) {
    if (RewardedVideoListener* l = endShow().get())
      l->onShowFailure(showingUnit_, AdError::VideoPlayerError, "the stand-in player broke mid-video");
    return;
  }
  if (remaining_ <= 0.0f) {
    finish(AdCompletion::Completed);
    return;
  }
  // Rounded up, so 4.2 seconds left reads 5 and the count never shows 0 while the video runs.
  if (countdown_) countdown_->setText("Reward in " + std::to_string(static_cast<int>(std::ceil(remaining_))) + " s");
}

}  // namespace ff
