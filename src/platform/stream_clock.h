#pragma once
// Places one sender's stream states on this participant's clock. Each state carries the time its owner
// sent it by the owner's own clock, which runs from another start and at its own pace; the arrival times
// here wobble with the network. The offset between the two clocks is smoothed over arrivals, so a state
// stands where it was sent, as seen from here, plus the link's usual delay, without trusting the
// sender's clock: a send time that runs backwards, or ahead by more than the time that passed here
// allows, is refused.

namespace ff {

class StreamClock {
 public:
  /// Seconds by which a sender's clock may run ahead of the time that passed here between two of its
  /// states (states held back on the way and then delivered together are within this).
  static constexpr double MAX_LEAD = 0.5;
  /// Seconds over which the offset follows a change of the link's delay.
  static constexpr double SMOOTHING = 1.0;

  /// Takes a state sent at `sent` (the sender's seconds) that arrived at `arrived` (seconds here). False,
  /// and nothing changes, when `sent` is not finite, earlier than the sender's last state, or further
  /// ahead of it than the time that passed here since, plus MAX_LEAD.
  bool accept(double sent, double arrived);
  /// Some state was accepted.
  bool started() const { return started_; }
  /// Seconds here less the sender's seconds (its states' send times plus this are when they would
  /// arrive on a link of the usual delay).
  double offset() const { return offset_; }

 private:
  bool started_ = false;
  double lastSent_ = 0.0;
  double lastArrived_ = 0.0;
  double offset_ = 0.0;
};

}  // namespace ff
