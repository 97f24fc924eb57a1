#pragma once
// The frame loop of a running game: poll input, hand it on, follow the surface's size (render state and
// UI), run the world's frame, draw, present.
// A headless run that needs no pictures of its frames skips drawing them (drawFrames off) and draws
// once at the end for a screenshot (drawFrame).
//
//   auto backend = HeadlessBackend::create();
//   RunOptions options;
//   options.gameSeconds = 60.0f;
//   options.inputSink = [&](const InputEvent& e) { world.input().feed(e); };
//   RunResult result = Runner(world, *backend, options).run();

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/input/input_event.h"

namespace eng {

class World;
class Backend;

enum class StopReason : std::uint8_t {
  GameSeconds,  ///< the world's game clock reached RunOptions::gameSeconds
  Frames,       ///< RunOptions::maxFrames frames ran
  Quit,         ///< a Quit input event (window closed, SIGINT) or a scripted quit
  StopFlag,     ///< RunOptions::stopFlag became true, or requestStop() was called
  Callback,     ///< RunOptions::afterDraw returned false
};

struct RunOptions {
  /// Stop once the game clock (scaled seconds, its precise reading) reaches this; 0 runs without this
  /// limit.
  double gameSeconds = 0.0;
  /// Stop after this many frames; 0 runs without this limit.
  std::uint64_t maxFrames = 0;
  /// Real seconds per frame handed to the world. Unset: a fixed 1/60 s on a headless backend, else the
  /// measured time of the previous frame (capped by maxFrameTime).
  std::optional<float> fixedFrameTime;
  /// With a fixed frame time, frame n starts no earlier than n frame times after the first: the run keeps
  /// pace with the wall clock (a headless game online, whose peers live in real time).
  bool paceToWallClock = false;
  /// Longest measured frame time passed on, seconds (a stall does not become a leap).
  float maxFrameTime = 0.1f;
  /// With measured time and no vsync, frames are spaced to at most this rate; 0 does not wait.
  float maxFramesPerSecond = 240.0f;
  /// Set from any thread to stop after the current frame.
  const std::atomic<bool>* stopFlag = nullptr;
  /// Receives every input event before the frame runs (the input system's feed).
  std::function<void(const InputEvent&)> inputSink;
  /// Draw and present every frame. Off, frames are only run: for a headless run whose result needs
  /// no picture of them (afterDraw is then never called).
  bool drawFrames = true;
  /// Called after each frame is drawn and before it is presented (screenshots, scoreboards). Return
  /// false to stop.
  std::function<bool(World&, Backend&)> afterDraw;
};

struct RunResult {
  StopReason reason = StopReason::Frames;
  std::uint64_t frames = 0;
  double gameSeconds = 0.0;  ///< the world's game clock at the end
  float realSeconds = 0.0f;  ///< wall-clock time spent in run()
};

class Runner {
 public:
  /// Hands the backend's gamepad motors to the world's input, and the backend to the world's Window
  /// controls, for as long as the runner lives (the world must outlive it).
  Runner(World& world, Backend& backend, RunOptions options = {});
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  /// Runs frames until a stop condition holds.
  RunResult run();
  /// Runs one frame (events, world frame, draw, present). Returns the reason when the run should stop.
  /// A quit fed to the world's input during the frame (a scripted quit) stops after that frame.
  std::optional<StopReason> step();
  /// Draws the world as it is now into the backend, without presenting (a picture for a screenshot).
  void drawFrame();
  /// Ends run() after the current frame.
  void requestStop() { stopRequested_ = true; }
  std::uint64_t frames() const { return frames_; }

 private:
  float frameTime();

  World& world_;
  Backend& backend_;
  RunOptions options_;
  std::vector<InputEvent> events_;
  std::uint64_t frames_ = 0;
  double lastTick_ = -1.0;   // seconds of a steady clock at the previous frame
  double paceStart_ = -1.0;  // seconds of a steady clock at the first paced frame
  double paceTime_ = 0.0;    // game time handed out since then, seconds
  bool stopRequested_ = false;
};

}  // namespace eng
