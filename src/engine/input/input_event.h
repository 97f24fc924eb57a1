#pragma once
// Raw input as the backends deliver it. The SDL backend turns SDL's events into these; scripted input
// (headless runs, tests) produces the same events, so both take one path through the input system.

#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace eng {

/// Keys by SDL keycode value (SDLK_a is 'a', SDLK_SPACE is ' ', arrows and F-keys as SDL numbers).
using KeyCode = std::int32_t;

enum class GamepadButton : std::uint8_t {
  South,
  East,
  West,
  North,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct InputEvent {
  enum class Kind : std::uint8_t {
    PointerMove,  ///< position; pointerId 0 is the mouse, others are touches
    PointerDown,  ///< position, button (0 left, 1 middle, 2 right)
    PointerUp,
    MouseWheel,  ///< value: wheel steps, positive turned away from the user (up), negative toward
    KeyDown,
    KeyUp,
    GamepadAdded,  ///< device
    GamepadRemoved,
    GamepadButtonDown,
    GamepadButtonUp,
    GamepadAxisMotion,  ///< axis, value in [-1, 1] (y up is negative, as devices report it)
    Action,             ///< scripted only: an action of the action map by name, value
    Quit,
  };
  Kind kind = Kind::PointerMove;
  /// Screen pixels, origin top left, y down.
  Vec2 position;
  int pointerId = 0;
  int button = 0;
  KeyCode key = 0;
  int device = 0;
  GamepadButton gamepadButton = GamepadButton::South;
  GamepadAxis axis = GamepadAxis::LeftX;
  float value = 0.0f;
  std::string action;
};

}  // namespace eng
