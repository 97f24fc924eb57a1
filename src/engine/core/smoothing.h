#pragma once
// The critically damped smoothing step: moves a value toward a target without overshooting, keeping a
// smoothing velocity between calls.

#include <limits>

namespace eng {

/// One step from `current` toward `target`. `velocity` is the caller's smoothing velocity, updated in
/// place. `smoothTime` (seconds) is the rough time to reach the target, `maxSpeed` caps the rate (units
/// per second; infinity for none), `dt` is the step time in seconds. All in 32-bit floats.
float smoothToward(float current, float target, float& velocity, float smoothTime,
                   float maxSpeed = std::numeric_limits<float>::infinity(), float dt = 0.02f);

}  // namespace eng
