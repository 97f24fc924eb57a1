#pragma once
// Routines and delayed calls of one world. Both belong to a component and end with it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {

class Component;

class Scheduler {
 public:
  /// Runs the routine's first step now and keeps it if it waits. Returns its id (0 if it already ended).
  /// Times here are the world clock's precise game time, in seconds.
  std::uint64_t start(Component& owner, Routine routine, double now, std::uint64_t frame);
  void stop(std::uint64_t id);
  /// Ends every routine of `owner` (deactivation, destruction).
  void stopAll(const Component& owner);

  void callLater(Component& owner, std::string_view operation, double due, float period);
  void cancel(const Component& owner, std::string_view operation);
  void cancelAll(const Component& owner);
  bool isPending(const Component& owner, std::string_view operation) const;

  /// The frame's routine phase: delayed calls due by `now` (earliest first), then routines whose wait
  /// is over, in the order they were started. Nothing that suspended during this frame resumes in it.
  void run(double now, std::uint64_t frame);

  std::size_t routineCount() const;
  std::size_t pendingCallCount() const { return calls_.size(); }

 private:
  struct Slot {
    std::uint64_t id = 0;
    Ref<Component> owner;
    const Component* ownerKey = nullptr;
    Routine routine;
    double due = 0.0;
    std::uint64_t frame = 0;  // frame in which it last suspended
    bool running = false;
    bool stopped = false;
  };
  struct Call {
    std::uint64_t order = 0;
    Ref<Component> owner;
    const Component* ownerKey = nullptr;
    std::string operation;
    double due = 0.0;
    float period = 0.0f;
  };

  void afterResume(Slot& slot, double now, std::uint64_t frame);
  bool ready(const Slot& slot, double now, std::uint64_t frame) const;

  std::vector<Slot> slots_;
  std::vector<Call> calls_;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextOrder_ = 1;
  bool inRun_ = false;
};

}  // namespace eng
