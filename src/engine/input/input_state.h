#pragma once
// The raw picture of every input device for one frame, built by applying InputEvents in order. The
// input system owns one; action bindings read it. Edges (pressed, released, began, ended) last from
// the event that made them until the next newFrame().

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_event.h"

namespace eng {

/// Pseudo devices. Gamepads use their own ids (>= 0).
inline constexpr int ANY_DEVICE = -2;
inline constexpr int KEYBOARD_MOUSE = -1;

inline constexpr int MOUSE_BUTTONS = 3;
/// Wheel steps one frame counts at most either way (a frame of a stalled window may gather many).
inline constexpr float MAX_WHEEL_STEPS = 100.0f;
inline constexpr std::size_t GAMEPAD_BUTTONS = static_cast<std::size_t>(GamepadButton::Count);
inline constexpr std::size_t GAMEPAD_AXES = static_cast<std::size_t>(GamepadAxis::Count);

enum class TouchPhase : std::uint8_t {
  Began,       ///< went down this frame (it may also have moved)
  Moved,       ///< moved this frame
  Stationary,  ///< held without moving this frame
  Ended,       ///< went up this frame; gone next frame
};

struct Touch {
  /// The pointer id of the finger (1, 2, ...); the mouse is pointer 0 and never a touch.
  int id = 0;
  /// Screen pixels, origin top left, y down.
  Vec2 position;
  Vec2 startPosition;
  /// Movement this frame, pixels.
  Vec2 delta;
  TouchPhase phase = TouchPhase::Began;
  /// Went down this frame (true also when it ended in the same frame).
  bool began = false;
};

struct GamepadState {
  int device = 0;
  bool connected = true;
  std::array<bool, GAMEPAD_BUTTONS> held{};
  std::array<bool, GAMEPAD_BUTTONS> pressed{};
  std::array<bool, GAMEPAD_BUTTONS> released{};
  /// As the device reports them: sticks in [-1, 1] with y down, triggers in [0, 1].
  std::array<float, GAMEPAD_AXES> axes{};

  bool button(GamepadButton b) const { return held[static_cast<std::size_t>(b)]; }
  bool buttonPressed(GamepadButton b) const { return pressed[static_cast<std::size_t>(b)]; }
  bool buttonReleased(GamepadButton b) const { return released[static_cast<std::size_t>(b)]; }
  float axis(GamepadAxis a) const { return axes[static_cast<std::size_t>(a)]; }
};

/// A value that scripted input gives an action directly (Action events).
struct ScriptedActionValue {
  float value = 0.0f;
  Vec2 vector;
};

class InputState {
 public:
  /// Ends the previous frame: clears every edge, forgets ended touches and removed gamepads.
  void newFrame();
  /// Applies one event. Unknown gamepads are added by their first event.
  void apply(const InputEvent& e);

  // Keyboard -------------------------------------------------------------------------------------
  bool keyHeld(KeyCode k) const { return keysHeld_.count(k) != 0; }
  bool keyPressed(KeyCode k) const { return keysPressed_.count(k) != 0; }
  bool keyReleased(KeyCode k) const { return keysReleased_.count(k) != 0; }
  bool anyKeyHeld() const { return !keysHeld_.empty(); }
  bool anyKeyPressed() const { return !keysPressed_.empty(); }

  // Mouse (pointer 0) ----------------------------------------------------------------------------
  /// False until the first mouse event (a phone has no mouse hovering at the origin).
  bool mousePresent() const { return mousePresent_; }
  Vec2 mousePosition() const { return mousePosition_; }
  Vec2 mouseDelta() const { return mouseDelta_; }
  /// Buttons 0 (left), 1 (middle), 2 (right); other numbers read as up.
  bool mouseHeld(int b) const { return validButton(b) && mouseHeld_[static_cast<std::size_t>(b)]; }
  bool mousePressed(int b) const { return validButton(b) && mousePressed_[static_cast<std::size_t>(b)]; }
  bool mouseReleased(int b) const { return validButton(b) && mouseReleased_[static_cast<std::size_t>(b)]; }
  /// Wheel steps turned this frame: positive up (away from the user), negative down.
  float mouseWheel() const { return mouseWheel_; }

  // Touches --------------------------------------------------------------------------------------
  /// Current touches, oldest first, including those that ended this frame.
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* touch(int id) const;

  // Gamepads -------------------------------------------------------------------------------------
  /// Known gamepads in the order they appeared (removed ones stay, disconnected, until newFrame).
  const std::vector<GamepadState>& gamepads() const { return gamepads_; }
  const GamepadState* gamepad(int device) const;
  const std::vector<int>& gamepadsAdded() const { return added_; }
  const std::vector<int>& gamepadsRemoved() const { return removed_; }

  // Other ----------------------------------------------------------------------------------------
  const ScriptedActionValue* scriptedAction(const std::string& name) const;
  bool quitRequested() const { return quit_; }
  /// The device of the last applied event (KEYBOARD_MOUSE for keys, mouse and touches).
  int lastDevice() const { return lastDevice_; }

 private:
  static bool validButton(int b) { return b >= 0 && b < MOUSE_BUTTONS; }
  GamepadState& pad(int device);
  void applyPointer(const InputEvent& e);
  void applyTouch(const InputEvent& e);

  std::unordered_set<KeyCode> keysHeld_, keysPressed_, keysReleased_;
  bool mousePresent_ = false;
  Vec2 mousePosition_, mouseDelta_;
  float mouseWheel_ = 0.0f;
  std::array<bool, MOUSE_BUTTONS> mouseHeld_{}, mousePressed_{}, mouseReleased_{};
  std::vector<Touch> touches_;
  std::vector<GamepadState> gamepads_;
  std::vector<int> added_, removed_;
  std::unordered_map<std::string, ScriptedActionValue> scripted_;
  bool quit_ = false;
  int lastDevice_ = KEYBOARD_MOUSE;
};

}  // namespace eng
