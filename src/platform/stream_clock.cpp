#include "platform/stream_clock.h"

#include <cmath>

namespace ff {

bool StreamClock::accept(double sent, double arrived) {
  if (!std::isfinite(sent) || !std::isfinite(arrived)) return false;
  if (!started_) {
    started_ = true;
    lastSent_ = sent;
    lastArrived_ = arrived;
    offset_ = arrived - sent;
    return true;
  }
  const double elapsed = std::fmax(0.0, arrived - lastArrived_);
  if (sent < lastSent_ || sent - lastSent_ > elapsed + MAX_LEAD) return false;
  // The share of the way to this arrival's offset grows with the time since the last one, so a burst of
  // states arriving together counts as much as one.
  const double share = 1.0 - std::exp(-elapsed / SMOOTHING);
  offset_ += (arrived - sent - offset_) * share;
  lastSent_ = sent;
  lastArrived_ = arrived;
  return true;
}

}  // namespace ff
