/*
 * Advances a critically damped spring by one step, with its state held in the caller's value and
 * velocity.
 */
#include "engine/core/smoothing.h"

#include <algorithm>

namespace eng {

float smoothToward(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
  float t = std::max(0.0001f, smoothTime);
  float omega = 2.0f / t;
  float x = omega * dt;
  // Approximates exp(-x) without calling exp: smoothTime 0.5 and dt 0.02 give x = 0.08 and k about
  // 0.923.
  float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float limit = maxSpeed * t;
  float delta = std::clamp(current - target, -limit, limit);
  float clampedTarget = current - delta;
  float temp = (velocity + omega * delta) * dt;
  velocity = (velocity - omega * temp) * k;
  float result = clampedTarget + (delta + temp) * k;
  // An overshoot lands exactly on the target and stops there.
  if ((target - current > 0.0f) == (result > target)) {
    result = target;
    velocity = 0.0f;
  }
  return result;
}

}  // namespace eng
