#pragma once
// The world's clock. Game time is scaled by the time scale; unscaled time follows the real frames.

#include <cstdint>

namespace eng {

class Clock {
 public:
  /// Game seconds since the world started (scaled).
  float time() const { return time_; }
  /// Seconds of the current frame (scaled); inside fixedUpdate the fixed step time.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledTime() const { return unscaledTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  /// Game seconds of one fixed step (0.02 by default).
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt > 0.0f ? dt : fixedDeltaTime_; }
  float timeScale() const { return timeScale_; }
  /// Negative scales are refused (kept at the old value).
  void setTimeScale(float scale) { timeScale_ = scale >= 0.0f ? scale : timeScale_; }
  /// Longest game time one frame may advance, so a stall does not cascade into many fixed steps.
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void setMaximumDeltaTime(float dt) { maximumDeltaTime_ = dt > 0.0f ? dt : maximumDeltaTime_; }
  std::uint64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

 private:
  friend class World;
  float time_ = 0.0f;
  float deltaTime_ = 0.0f;
  float unscaledTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace eng
