/*
 * Translates between the names used in data files and the codes of keys, gamepad buttons and
 * gamepad axes, in both directions. Keys go through a table of name and code pairs, with letters
 * and digits handled by their character value; buttons and axes use arrays indexed by the enum
 * value. Reading an unknown name gives nothing, while writing an unknown code gives a placeholder
 * text.
 */
#include "engine/input/control_names.h"

#include <array>
#include <cctype>
#include <utility>

#include <SDL_keycode.h>

namespace eng {

// The header spells out these codes without including SDL; the build stops here if one of them
// differs from SDL's value.
static_assert(keys::SPACE == SDLK_SPACE && keys::RETURN == SDLK_RETURN && keys::ESCAPE == SDLK_ESCAPE);
static_assert(keys::TAB == SDLK_TAB && keys::BACKSPACE == SDLK_BACKSPACE);
static_assert(keys::LEFT == SDLK_LEFT && keys::RIGHT == SDLK_RIGHT && keys::UP == SDLK_UP && keys::DOWN == SDLK_DOWN);
static_assert(keys::LEFT_SHIFT == SDLK_LSHIFT && keys::letter('E') == SDLK_e);

namespace {

// One row of the key table, which is scanned from the top in both directions. "return" and "enter"
// share a code, so both can be read, but keyName gives "return", the first row that matches.
struct NamedKey {
  std::string_view name;
  KeyCode key;
};

// Canonical names first where a key has two.
constexpr NamedKey NAMED_KEYS[] = {
    {"space", SDLK_SPACE},
    {"return", SDLK_RETURN},
    {"enter", SDLK_RETURN},
    {"escape", SDLK_ESCAPE},
    {"tab", SDLK_TAB},
    {"backspace", SDLK_BACKSPACE},
    {"delete", SDLK_DELETE},
    {"insert", SDLK_INSERT},
    {"home", SDLK_HOME},
    {"end", SDLK_END},
    {"pageup", SDLK_PAGEUP},
    {"pagedown", SDLK_PAGEDOWN},
    {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},
    {"up", SDLK_UP},
    {"down", SDLK_DOWN},
    {"lshift", SDLK_LSHIFT},
    {"rshift", SDLK_RSHIFT},
    {"lctrl", SDLK_LCTRL},
    {"rctrl", SDLK_RCTRL},
    {"lalt", SDLK_LALT},
    {"ralt", SDLK_RALT},
    {"f1", SDLK_F1},
    {"f2", SDLK_F2},
    {"f3", SDLK_F3},
    {"f4", SDLK_F4},
    {"f5", SDLK_F5},
    {"f6", SDLK_F6},
    {"f7", SDLK_F7},
    {"f8", SDLK_F8},
    {"f9", SDLK_F9},
    {"f10", SDLK_F10},
    {"f11", SDLK_F11},
    {"f12", SDLK_F12},
    {"minus", SDLK_MINUS},
    {"equals", SDLK_EQUALS},
    {"comma", SDLK_COMMA},
    {"period", SDLK_PERIOD},
    {"slash", SDLK_SLASH},
    {"semicolon", SDLK_SEMICOLON},
    {"quote", SDLK_QUOTE},
    {"backquote", SDLK_BACKQUOTE},
    {"leftbracket", SDLK_LEFTBRACKET},
    {"rightbracket", SDLK_RIGHTBRACKET},
    {"backslash", SDLK_BACKSLASH},
};

// A name's position is its GamepadButton value, so the order must follow the enum. Too many names
// fail to compile, but too few would leave empty names at the end.
constexpr std::array<std::string_view, static_cast<std::size_t>(GamepadButton::Count)> BUTTON_NAMES = {
    "south",      "east",         "west",          "north",  "back",     "guide",    "start",     "leftStick",
    "rightStick", "leftShoulder", "rightShoulder", "dpadUp", "dpadDown", "dpadLeft", "dpadRight",
};

// Indexed by GamepadAxis in the same way: "leftX" belongs to value 0 and "rightTrigger" to value
// 5.
constexpr std::array<std::string_view, static_cast<std::size_t>(GamepadAxis::Count)> AXIS_NAMES = {
    "leftX", "leftY", "rightX", "rightY", "leftTrigger", "rightTrigger",
};

std::string lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
  // be, hence the cast to unsigned char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Ignores case: "E" becomes "e" and gives 101, its character value, which is also SDL's keycode.
// Single punctuation characters are not accepted; a comma is written "comma".
std::optional<KeyCode> keyFromName(std::string_view name) {
  std::string n = lower(name);
  if (n.size() == 1 && ((n[0] >= 'a' && n[0] <= 'z') || (n[0] >= '0' && n[0] <= '9'))) return KeyCode{n[0]};
  for (const auto& k : NAMED_KEYS)
    if (k.name == n) return k.key;
  return std::nullopt;
}

// The fallback for an unnamed key, such as "key 1234", is for display: keyFromName does not read
// it back.
std::string keyName(KeyCode key) {
  if ((key >= 'a' && key <= 'z') || (key >= '0' && key <= '9')) return std::string(1, static_cast<char>(key));
  for (const auto& k : NAMED_KEYS)
    if (k.key == key) return std::string(k.name);
  return "key " + std::to_string(key);
}

// Unlike key names, these are case-sensitive: "dpadUp" is found and "dpadup" is not.
std::optional<GamepadButton> gamepadButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < BUTTON_NAMES.size(); ++i)
    if (BUTTON_NAMES[i] == name) return static_cast<GamepadButton>(i);
  return std::nullopt;
}

std::string_view gamepadButtonName(GamepadButton button) {
  // The unsigned cast turns a negative value into a huge index, so one comparison catches values
  // outside the array on both sides.
  auto i = static_cast<std::size_t>(button);
  return i < BUTTON_NAMES.size() ? BUTTON_NAMES[i] : "?";
}

std::optional<GamepadAxis> gamepadAxisFromName(std::string_view name) {
  for (std::size_t i = 0; i < AXIS_NAMES.size(); ++i)
    if (AXIS_NAMES[i] == name) return static_cast<GamepadAxis>(i);
  return std::nullopt;
}

// Gives "?" for a value outside the names, Count included.
std::string_view gamepadAxisName(GamepadAxis axis) {
  auto i = static_cast<std::size_t>(axis);
  return i < AXIS_NAMES.size() ? AXIS_NAMES[i] : "?";
}

}  // namespace eng
