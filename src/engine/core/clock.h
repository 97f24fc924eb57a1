#pragma once
// The world's clock. Game time is scaled by the time scale; unscaled time follows the real frames.

#include <cstdint>

namespace eng {

/// Shortest fixed step: a frame may hold a third of a second of game time, and at this step that is
/// already thousands of physics steps in one frame.
inline constexpr float MIN_FIXED_DELTA_TIME = 1e-4f;

class Clock {
 public:
  /// Game seconds since the world started (scaled), as game code reads them.
  float time() const { return static_cast<float>(time_); }
  /// The same, kept in double: a float sum of frame times stops advancing by a 60th of a second after
  /// about six days (2^19 s), a double does not within any run. Deadlines and run ends use this.
  double preciseTime() const { return time_; }
  /// Seconds of the current frame (scaled); inside fixedUpdate the fixed step time.
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  double preciseUnscaledTime() const { return unscaledTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  /// Game seconds of one fixed step (0.02 by default). Steps shorter than MIN_FIXED_DELTA_TIME are
  /// refused (the old one is kept).
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void setFixedDeltaTime(float dt) { fixedDeltaTime_ = dt >= MIN_FIXED_DELTA_TIME ? dt : fixedDeltaTime_; }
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
  double time_ = 0.0;
  float deltaTime_ = 0.0f;
  double unscaledTime_ = 0.0;
  float unscaledDeltaTime_ = 0.0f;
  float fixedDeltaTime_ = 0.02f;
  float timeScale_ = 1.0f;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  std::uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace eng
