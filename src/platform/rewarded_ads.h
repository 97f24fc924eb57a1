#pragma once
// The rewarded-video advertising service as the game sees it: initialise, load an ad unit, show it,
// and the listener that hears how each step went. Every answer arrives on the main thread at a later
// frame, never inside the call that asked. What stands behind it (the desktop stand-in, a test double)
// is installed in the world's AdService.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/world_system.h"

namespace ff {

/// Why a step of the service failed.
enum class AdError : std::uint8_t {
  Unknown,
  NotInitialized,  ///< asked to load or show before initialisation completed
  InternalError,   ///< the service itself broke
  NoFill,          ///< no video to hand out now
  NotReady,        ///< shown before it was loaded
  AlreadyShowing,  ///< another video is on the screen
  VideoPlayerError,
};
/// The error's name as the log writes it ("NoFill").
const char* adErrorName(AdError error);

/// How a video that started ended.
enum class AdCompletion : std::uint8_t { Skipped, Completed, Unknown };

/// Hears the service's answers. Each method runs at most once per request, on the main thread.
class RewardedVideoListener {
 public:
  virtual ~RewardedVideoListener() = default;
  virtual void onInitializationComplete() = 0;
  virtual void onInitializationFailed(AdError error, const std::string& message) = 0;
  virtual void onAdLoaded(const std::string& adUnit) = 0;
  virtual void onAdFailedToLoad(const std::string& adUnit, AdError error, const std::string& message) = 0;
  virtual void onShowFailure(const std::string& adUnit, AdError error, const std::string& message) = 0;
  virtual void onShowStart(const std::string& adUnit) = 0;
  virtual void onShowClick(const std::string& adUnit) = 0;
  virtual void onShowComplete(const std::string& adUnit, AdCompletion completion) = 0;
};

/// A listener and the life token of the object that owns it: an answer for an owner that is gone is
/// dropped.
struct AdListenerRef {
  RewardedVideoListener* listener = nullptr;
  std::weak_ptr<const void> owner;
  /// The listener, or nullptr once its owner is gone.
  RewardedVideoListener* get() const { return owner.expired() ? nullptr : listener; }
};

class RewardedAds {
 public:
  virtual ~RewardedAds() = default;
  /// Starts initialisation with the application's game id; answers with onInitialization*.
  virtual void initialize(const std::string& gameId, bool testMode, AdListenerRef listener) = 0;
  virtual bool isInitialized() const = 0;
  /// Prepares a video of `adUnit`; answers with onAdLoaded or onAdFailedToLoad.
  virtual void load(const std::string& adUnit, AdListenerRef listener) = 0;
  /// Shows the loaded video; answers with onShowStart, then onShowComplete (or onShowFailure), and
  /// onShowClick for clicks on it.
  virtual void show(const std::string& adUnit, AdListenerRef listener) = 0;
  /// Called at the start of every frame with the real frame time, seconds; delivers due answers.
  virtual void frame(float /*unscaledDt*/) {}
};

/// The world's advertising service. Reached with world.ensureSystem<AdService>().
class AdService : public eng::WorldSystem {
 public:
  explicit AdService(eng::World& world) : WorldSystem(world) {}

  /// The service in use, or nullptr when none is installed (then nothing is ever shown).
  RewardedAds* service() const { return service_.get(); }
  /// Installs what shows the videos (the desktop stand-in, a test double), replacing the last one.
  void install(std::unique_ptr<RewardedAds> service) { service_ = std::move(service); }

  void beginFrame(float unscaledDt) override {
    if (service_) service_->frame(unscaledDt);
  }

 private:
  std::unique_ptr<RewardedAds> service_;
};

}  // namespace ff
