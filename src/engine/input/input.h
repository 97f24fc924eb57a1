#pragma once
// The input system of a world: raw events in, one stable picture per frame out, and named actions.
//
// Events fed during a frame (by the backend, scripted input or a test) are applied at the start of the
// next frame, before its fixed steps, so every fixedUpdate, update and lateUpdate of that frame sees
// the same state: keyDown(k) is true for the whole frame in which k went down, key(k) while it is held,
// keyUp(k) for the frame in which it went up. A press and a release in one frame show both edges.
// Action listeners run while the events are applied, in event order, before any component's update.
// Everything here is for the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world_system.h"
#include "engine/input/action_set.h"
#include "engine/input/input_event.h"
#include "engine/input/input_state.h"
#include "engine/input/scripted_input.h"

namespace eng {

/// Longest rumble one call asks for, seconds: a jolt, not a buzz that outlives its cause.
inline constexpr float MAX_RUMBLE_SECONDS = 2.0f;

/// What drives a gamepad's motors: device id, low- and high-frequency strength (0 to 1), seconds. True
/// when the device rumbled; a device without motors answers false.
using RumbleMotors = std::function<bool(int device, float low, float high, float seconds)>;

/// One pointer as user interfaces see it: the mouse (id 0, its left button) or one touch (id 1, 2, ...).
struct PointerState {
  int id = 0;
  /// Screen pixels, origin top left, y down.
  Vec2 position;
  /// Movement this frame, pixels.
  Vec2 delta;
  bool pressed = false;   ///< went down this frame
  bool held = false;      ///< down now
  bool released = false;  ///< went up this frame
  bool isTouch() const { return id != 0; }
};

class Input : public WorldSystem {
 public:
  explicit Input(World& world);
  ~Input() override;

  /// Queues a raw event; it takes effect at the start of the next frame. An Action event gives the
  /// named action (in every set that has one) a value as if from one more binding: `value` for button
  /// and value actions, `position` as the vector of vector actions; 0 releases it. Positions and values
  /// are clamped to +-MAX_DATA_MAGNITUDE (NaN reads as 0), axis values to [-1, 1].
  void feed(const InputEvent& e);

  // Keys --------------------------------------------------------------------------------------------
  bool keyDown(KeyCode k) const { return direct_ && state_.keyPressed(k); }
  bool key(KeyCode k) const { return direct_ && state_.keyHeld(k); }
  bool keyUp(KeyCode k) const { return direct_ && state_.keyReleased(k); }

  // Pointer ---------------------------------------------------------------------------------------------
  /// Screen pixels of the primary pointer: the oldest touch while there is one, else the mouse.
  Vec2 pointerPosition() const;
  Vec2 pointerDelta() const;
  /// Mouse buttons 0 (left, primary), 1 (middle), 2 (right). Touches count as button 0, as on a phone.
  bool pointerDown(int button) const;
  bool pointerHeld(int button) const;
  bool pointerUp(int button) const;
  /// The mouse's own buttons (0 left, 1 middle, 2 right), which touches never press.
  bool mouseButtonDown(int button) const { return direct_ && state_.mousePressed(button); }
  bool mouseButtonHeld(int button) const { return direct_ && state_.mouseHeld(button); }
  /// Wheel steps turned this frame: positive up (away from the user), negative down.
  float mouseWheel() const { return direct_ ? state_.mouseWheel() : 0.0f; }
  /// Where the mouse is, once it has shown up (touches never move it); nothing before.
  std::optional<Vec2> mousePosition() const {
    if (!direct_ || !state_.mousePresent()) return std::nullopt;
    return state_.mousePosition();
  }
  const std::vector<Touch>& touches() const { return state_.touches(); }
  const Touch* touch(int id) const { return state_.touch(id); }
  /// The mouse (once it has shown up) and every touch, for user interfaces.
  std::vector<PointerState> pointers() const;

  // Gamepads --------------------------------------------------------------------------------------------
  /// Connected gamepad ids in the order they appeared.
  std::vector<int> gamepads() const;
  bool gamepadConnected(int device) const;
  bool gamepadButton(int device, GamepadButton b) const;
  bool gamepadButtonDown(int device, GamepadButton b) const;
  bool gamepadButtonUp(int device, GamepadButton b) const;
  /// Raw axis value: sticks in [-1, 1] as devices report them (y down), triggers in [0, 1].
  float gamepadAxis(int device, GamepadAxis a) const;

  /// Shakes a gamepad's motors: `low` and `high` are the strengths (0 to 1) of its low- and
  /// high-frequency motors for `seconds`. Out-of-range values are clamped, NaN reads as 0. Returns
  /// false, doing nothing, without motors to drive (headless, no window, a device without rumble, an
  /// unknown device) or with nothing to feel (both strengths or the time 0).
  bool rumble(int device, float low, float high, float seconds);
  /// The same on every connected gamepad; returns how many rumbled.
  int rumbleAll(float low, float high, float seconds);
  /// Installed by the window backend that owns the devices; an empty function removes it.
  void setRumbleMotors(RumbleMotors motors) { motors_ = std::move(motors); }

  /// The window asked to close (Quit event) or the game asked to end (requestQuit) at some point.
  bool quitRequested() const { return quit_ || state_.quitRequested(); }
  /// The game asks to end, as closing the window does: the runner stops after the current frame.
  void requestQuit() { quit_ = true; }
  /// Everything applied so far, for bindings, tools and tests (not affected by setDirectQueries).
  const InputState& state() const { return state_; }

  // Direct queries ---------------------------------------------------------------------------------------
  /// With direct queries off, key and pointer queries above read as released (actions still work),
  /// as on a platform that offers only action-based input.
  void setDirectQueries(bool on) { direct_ = on; }
  bool directQueries() const { return direct_; }
  /// keyDown that says why it cannot answer: false with `error` set when direct queries are off.
  bool probeKeyDown(KeyCode k, std::string& error) const;

  // Actions ---------------------------------------------------------------------------------------------
  /// The world's shared action set; it reads every device.
  ActionSet& actions() { return actions_; }
  /// A shared action by "Map/Action" or "Action"; nullptr (no log) when there is none.
  Action* action(std::string_view name) const { return actions_.find(name); }
  /// Adds the maps of an action-map file (format in action_set.h) to the shared set. Returns false
  /// after logging one line when the file is refused.
  bool loadActions(const std::string& file);
  /// Sets that are evaluated besides the shared one (joined players'). The set must stay alive until
  /// removed; a removed set's actions go back to rest without callbacks.
  void addActionSet(ActionSet& set);
  void removeActionSet(ActionSet& set);

  // Scripted input --------------------------------------------------------------------------------------
  /// Plays a script (format in scripted_input.h) from its times on the world clock, replacing any
  /// script playing. Returns false after logging one line naming the file and the problem.
  bool loadScript(const std::string& file);
  void playScript(ScriptedInput script);
  bool scriptFinished() const { return !script_ || script_->finished(); }

  /// Frames applied so far (1 during the first frame).
  std::uint64_t frame() const { return frame_; }

  void beginFrame(float unscaledDt) override;

 private:
  void evaluateActions();

  InputState state_;
  std::vector<InputEvent> queue_;
  ActionSet actions_;
  std::vector<ActionSet*> sets_;
  std::optional<ScriptedInput> script_;
  RumbleMotors motors_;
  std::uint64_t frame_ = 0;
  bool direct_ = true;
  bool quit_ = false;
};

}  // namespace eng
