#pragma once
// The world's random source: every draw of a run comes from here, so one seed gives one run.

#include <cstdint>
#include <random>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  /// Uniform in [lo, hi] for floats.
  float range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  /// Uniform in [lo, hi) for integers; lo when the range is empty.
  int range(int lo, int hi) { return hi <= lo ? lo : std::uniform_int_distribution<int>(lo, hi - 1)(engine_); }
  /// Uniform in [0, 1].
  float value() { return range(0.0f, 1.0f); }
  std::mt19937_64& engine() { return engine_; }

 private:
  std::mt19937_64 engine_;
};

}  // namespace eng
