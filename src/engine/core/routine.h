#pragma once
// Routines: C++20 coroutines that wait for the next frame, for seconds of game time, or until an
// asynchronous operation ends. A routine is owned by the component that started it.
//
//   Routine blink(Sprite& s) {
//     for (int i = 0; i < 3; ++i) { s.visible = !s.visible; co_await seconds(0.1f); }
//   }
//   startRoutine(blink(sprite));

#include <coroutine>
#include <memory>
#include <utility>

namespace eng {

/// Progress of a long operation (an asynchronous scene load); shared by its producer and waiters.
struct AsyncState {
  float progress = 0.0f;  ///< 0 to 1
  bool done = false;
  bool failed = false;  ///< done without doing the work (the cause is in the log)
};

/// A handle on an asynchronous operation. Empty handles count as done.
class AsyncOp {
 public:
  AsyncOp() = default;
  explicit AsyncOp(std::shared_ptr<AsyncState> state) : state_(std::move(state)) {}
  float progress() const { return state_ ? state_->progress : 1.0f; }
  bool isDone() const { return !state_ || state_->done; }
  bool failed() const { return state_ && state_->failed; }
  const std::shared_ptr<AsyncState>& state() const { return state_; }

 private:
  std::shared_ptr<AsyncState> state_;
};

/// What a suspended routine waits for; read by the scheduler after every resume.
struct RoutineWait {
  enum class Kind { None, NextFrame, Seconds, Until };
  Kind kind = Kind::None;
  float seconds = 0.0f;  ///< for Seconds: the wait as asked, turned into a due time by the scheduler
  std::shared_ptr<AsyncState> until;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Components do not throw; an escaping exception is a programmer error.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  /// Resumes until the next wait or the end. Returns false once the routine has ended.
  bool resume() {
    if (done()) return false;
    // The routine may start others, and the container holding this object may move it meanwhile:
    // only the local copy of the handle is touched after resuming.
    Handle h = handle_;
    h.promise().wait = {};
    h.resume();
    return !h.done();
  }
  const RoutineWait& wait() const { return handle_.promise().wait; }

 private:
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept {
    return wait.kind == RoutineWait::Kind::Until && (!wait.until || wait.until->done);
  }
  void await_suspend(Routine::Handle h) noexcept { h.promise().wait = std::move(wait); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the routine phase of the next rendered frame.
inline detail::WaitAwaiter nextFrame() { return {{RoutineWait::Kind::NextFrame, 0.0f, nullptr}}; }
/// Resumes in the first routine phase at which `t` seconds of (scaled) game time have passed.
inline detail::WaitAwaiter seconds(float t) { return {{RoutineWait::Kind::Seconds, t, nullptr}}; }
/// Resumes in the first routine phase after `op` is done (at once if it already is).
inline detail::WaitAwaiter until(const AsyncOp& op) { return {{RoutineWait::Kind::Until, 0.0f, op.state()}}; }

}  // namespace eng
