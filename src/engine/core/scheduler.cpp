/*
 * Keeps two lists for a world: suspended routines, and delayed calls by operation name. A routine
 * enters through start, which runs its first step; its later steps come from run, which the world
 * drives once per frame and which serves the delayed calls first. Stopping during the routine
 * phase only marks a slot, and run erases marked slots at its end, so indices stay valid while
 * callbacks change the list. Entries hold a Ref to see whether the owner still lives and a plain
 * address to match it.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/component.h"

namespace eng {

std::uint64_t Scheduler::start(Component& owner, Routine routine, double now, std::uint64_t frame) {
  if (!routine.valid()) return 0;
  Slot slot;
  slot.id = nextId_++;
  slot.owner.reset(&owner);
  slot.ownerKey = &owner;
  slot.routine = std::move(routine);
  // The first step runs before the routine is stored, so a start from inside another routine's step
  // never moves the slot that is running.
  slot.running = true;
  bool alive = slot.routine.resume();
  slot.running = false;
  if (!alive || slot.stopped) return 0;
  afterResume(slot, now, frame);
  std::uint64_t id = slot.id;
  slots_.push_back(std::move(slot));
  return id;
}

void Scheduler::afterResume(Slot& slot, double now, std::uint64_t frame) {
  slot.frame = frame;
  const RoutineWait& wait = slot.routine.wait();
  // A wait of 0.5 s begun at 10.0 is due at 10.5; the other kinds of wait never read due.
  slot.due = wait.kind == RoutineWait::Kind::Seconds ? now + wait.seconds : now;
}

bool Scheduler::ready(const Slot& slot, double now, std::uint64_t frame) const {
  // Needs a later frame than that of the last suspension, so a routine takes at most one step per
  // frame even when it waits zero seconds.
  if (slot.stopped || slot.frame >= frame) return false;
  const RoutineWait& wait = slot.routine.wait();
  switch (wait.kind) {
    case RoutineWait::Kind::None:
    case RoutineWait::Kind::NextFrame:
      return true;
    case RoutineWait::Kind::Seconds:
      return slot.due <= now;
    case RoutineWait::Kind::Until:
      // A null handle counts as finished, so the routine is not stuck forever.
      return !wait.until || wait.until->done;
  }
  return false;
}

void Scheduler::stop(std::uint64_t id) {
  for (auto& s : slots_)
    if (s.id == id) s.stopped = true;
  // Within run's routine loop erasing would shift the indices it walks, so there the mark alone
  // stops the slot.
  if (!inRun_) std::erase_if(slots_, [](const Slot& s) { return s.stopped && !s.running; });
}

void Scheduler::stopAll(const Component& owner) {
  for (auto& s : slots_)
    if (s.ownerKey == &owner) s.stopped = true;
  if (!inRun_) std::erase_if(slots_, [](const Slot& s) { return s.stopped && !s.running; });
}

void Scheduler::callLater(Component& owner, std::string_view operation, double due, float period) {
  Call call;
  call.order = nextOrder_++;
  call.owner.reset(&owner);
  call.ownerKey = &owner;
  call.operation = std::string(operation);
  call.due = due;
  call.period = period;
  calls_.push_back(std::move(call));
}

void Scheduler::cancel(const Component& owner, std::string_view operation) {
  std::erase_if(calls_, [&](const Call& c) { return c.ownerKey == &owner && c.operation == operation; });
}

void Scheduler::cancelAll(const Component& owner) {
  std::erase_if(calls_, [&](const Call& c) { return c.ownerKey == &owner; });
}

bool Scheduler::isPending(const Component& owner, std::string_view operation) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& c) { return c.ownerKey == &owner && c.operation == operation && c.owner; });
}

std::size_t Scheduler::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.stopped; }));
}

void Scheduler::run(double now, std::uint64_t frame) {
  // Delayed calls: earliest due first; a call scheduled by a call runs in a later frame at the soonest
  // if it is due now, so a zero-delay self-rescheduling call cannot spin this loop.
  std::uint64_t orderLimit = nextOrder_;
  for (;;) {
    auto best = calls_.end();
    for (auto it = calls_.begin(); it != calls_.end(); ++it) {
      if (it->due > now || it->order >= orderLimit) continue;
      if (best == calls_.end() || it->due < best->due || (it->due == best->due && it->order < best->order)) best = it;
    }
    if (best == calls_.end()) break;
    Component* owner = best->owner.get();
    // Copied because the erase below, or a callback that adds calls, invalidates best.
    std::string operation = best->operation;
    if (owner && best->period > 0.0f) {
      best->due += best->period;
      // The fresh order is at or above orderLimit, so a repeating call fires at most once per run.
      // Due 1.0, period 0.5, now 3.0: 1.5 is still past, so it moves to 3.5.
      best->order = nextOrder_++;
      if (best->due <= now) best->due = now + best->period;  // a long stall does not replay every period
    } else {
      calls_.erase(best);
    }
    if (owner) owner->callOperation(operation);
  }
  std::erase_if(calls_, [](const Call& c) { return !c.owner; });

  inRun_ = true;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].owner) slots_[i].stopped = true;
    if (!ready(slots_[i], now, frame)) continue;
    slots_[i].running = true;
    bool alive = slots_[i].routine.resume();  // may start routines: slots_ may grow
    // Fetched anew after the step, since growth of slots_ would leave an earlier reference
    // dangling.
    Slot& slot = slots_[i];
    slot.running = false;
    if (!alive)
      slot.stopped = true;
    else
      afterResume(slot, now, frame);
  }
  inRun_ = false;
  std::erase_if(slots_, [](const Slot& s) { return s.stopped; });
}

}  // namespace eng
