#pragma once
// The desktop's rewarded-video service: a full-screen stand-in "video" drawn with the engine's UI, with
// a countdown to its reward and a skip control. Initialisation and loading take a moment; each step
// can be set to fail, so the game's failure paths can be played by hand.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "platform/rewarded_ads.h"

namespace eng {
class Entity;
class Text;
class World;
}  // namespace eng

namespace ff {

struct DesktopAdsConfig {
  bool failInitialize = false;
  bool failLoad = false;
  bool failShow = false;
  /// Seconds a load takes (real time).
  float loadSeconds = 0.5f;
  /// Length of the stand-in video, seconds (real time).
  float videoSeconds = 5.0f;
  /// When set, a video that started breaks this many seconds in (a show failure after its start).
  std::optional<float> breakAfter = std::nullopt;
};

/// Sort order of the video's canvas: above every canvas of the game.
inline constexpr int AD_VIDEO_SORT_ORDER = 10000;

class DesktopRewardedAds : public RewardedAds {
 public:
  explicit DesktopRewardedAds(eng::World& world, DesktopAdsConfig config = {});
  ~DesktopRewardedAds() override;

  DesktopAdsConfig config;

  void initialize(const std::string& gameId, bool testMode, AdListenerRef listener) override;
  bool isInitialized() const override { return initialized_; }
  void load(const std::string& adUnit, AdListenerRef listener) override;
  void show(const std::string& adUnit, AdListenerRef listener) override;
  void frame(float unscaledDt) override;

  /// The video's screen while one plays, else nullptr.
  eng::Entity* videoScreen() const { return screen_.get(); }
  /// Presses the skip control (what a click on it does).
  void skip();

 private:
  struct Pending {
    float due = 0.0f;
    enum class Kind { InitDone, InitFailed, Loaded, LoadFailed } kind;
    std::string adUnit;
    AdListenerRef listener;
  };
  void buildScreen();
  /// Takes the screen down; the listener that heard the show, which is let go.
  AdListenerRef endShow();
  void finish(AdCompletion completion);

  eng::World& world_;
  bool initialized_ = false;
  std::vector<Pending> pending_;
  float now_ = 0.0f;
  std::string loadedUnit_;
  // The video on the screen.
  eng::Ref<eng::Entity> screen_;
  eng::Ref<eng::Text> countdown_;
  std::string showingUnit_;
  AdListenerRef showListener_;
  float remaining_ = 0.0f;
  bool started_ = false;
  bool skipPressed_ = false;
  bool clicked_ = false;
};

}  // namespace ff
