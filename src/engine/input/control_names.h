#pragma once
// Names of keys, gamepad buttons and gamepad axes as data files write them.
//
// Keys: the letters "a" to "z" and digits "0" to "9" (any case), "space", "return" (or "enter"),
// "escape", "tab", "backspace", "delete", "insert", "home", "end", "pageup", "pagedown", "left",
// "right", "up", "down", "lshift", "rshift", "lctrl", "rctrl", "lalt", "ralt", "f1" to "f12",
// "minus", "equals", "comma", "period", "slash", "semicolon", "quote", "backquote", "leftbracket",
// "rightbracket", "backslash".
// Gamepad buttons: "south", "east", "west", "north", "back", "guide", "start", "leftStick",
// "rightStick", "leftShoulder", "rightShoulder", "dpadUp", "dpadDown", "dpadLeft", "dpadRight".
// Gamepad axes: "leftX", "leftY", "rightX", "rightY", "leftTrigger", "rightTrigger".

#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input_event.h"

namespace eng {

/// Key codes of the keys game code names most often (SDL keycode values).
namespace keys {
inline constexpr KeyCode SCANCODE_BIT = 1 << 30;
inline constexpr KeyCode SPACE = ' ';
inline constexpr KeyCode RETURN = '\r';
inline constexpr KeyCode ESCAPE = 27;
inline constexpr KeyCode TAB = '\t';
inline constexpr KeyCode BACKSPACE = 8;
inline constexpr KeyCode RIGHT = SCANCODE_BIT | 79;
inline constexpr KeyCode LEFT = SCANCODE_BIT | 80;
inline constexpr KeyCode DOWN = SCANCODE_BIT | 81;
inline constexpr KeyCode UP = SCANCODE_BIT | 82;
inline constexpr KeyCode KEYPAD_ENTER = SCANCODE_BIT | 88;
inline constexpr KeyCode LEFT_SHIFT = SCANCODE_BIT | 225;
/// The key of a letter or digit: letter('e') is the E key.
constexpr KeyCode letter(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace keys

/// The key of a name (see above); nothing for an unknown name.
std::optional<KeyCode> keyFromName(std::string_view name);
/// The canonical name of a key ("a", "space", "left"); "key <code>" for a key without a name.
std::string keyName(KeyCode key);

std::optional<GamepadButton> gamepadButtonFromName(std::string_view name);
std::string_view gamepadButtonName(GamepadButton button);
std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name);
std::string_view gamepadAxisName(GamepadAxis axis);

}  // namespace eng
