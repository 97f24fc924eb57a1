#pragma once
// Controls (one key, button, axis or stick) and the bindings that tie them to an action.
//
// A control is written as "<device>:<name>":
//   "key:<key name>"                         a key (names in control_names.h)
//   "mouse:left" | "mouse:middle" | "mouse:right"   (a touch also counts as "mouse:left")
//   "mouse:wheelUp" | "mouse:wheelDown"      a button held for the frame in which the wheel turned
//   "mouse:position"                         two-dimensional, screen pixels of the mouse only
//   "pad:<button name>"                      a gamepad button ("pad:south", "pad:start", ...)
//   "pad:<axis name>"                        one gamepad axis ("pad:leftX", "pad:rightTrigger"); stick
//                                            axes read with y up
//   "pad:leftStick" | "pad:rightStick" | "pad:dpad"   two-dimensional, y up
//   "pointer:position" | "pointer:delta"     two-dimensional, screen pixels (primary pointer)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/field_codec.h"
#include "engine/core/math.h"
#include "engine/input/input_event.h"

namespace eng {

class InputState;

struct Control {
  enum class Source : std::uint8_t {
    None,
    Key,
    MouseButton,
    MouseWheel,
    MousePosition,
    PadButton,
    PadAxis,
    LeftStick,
    RightStick,
    Dpad,
    PointerPosition,
    PointerDelta
  };
  Source source = Source::None;
  /// Key code, mouse button, wheel direction (1 up, -1 down), GamepadButton or GamepadAxis value, by
  /// source.
  int code = 0;
  /// Radial dead zone of sticks and stick axes (deflections below it read 0, the rest is rescaled).
  float deadzone = 0.15f;

  bool is2D() const;
  bool isButton() const {
    return source == Source::Key || source == Source::MouseButton || source == Source::MouseWheel ||
           source == Source::PadButton;
  }
  bool readsGamepad() const;
  bool operator==(const Control& o) const { return source == o.source && code == o.code; }
};

/// Parses "key:space" and the like; nothing for a string that names no control.
std::optional<Control> parseControl(std::string_view text);
/// The text form of a control ("pad:south").
std::string controlName(const Control& c);

/// What a control or binding reads at one moment.
struct ControlReading {
  /// How far it is actuated, >= 0 (a 2D reading's length).
  float magnitude = 0.0f;
  /// Signed 1D value (axes may be negative); equals magnitude for buttons.
  float value = 0.0f;
  Vec2 vector;
  /// The device the reading came from (KEYBOARD_MOUSE or a gamepad id), or ANY_DEVICE when at rest.
  int device = -2;
};

/// Reads `c` on the devices that `deviceFilter` allows: ANY_DEVICE (the strongest of every device),
/// KEYBOARD_MOUSE, or one gamepad id.
ControlReading readControl(const Control& c, const InputState& state, int deviceFilter);
/// True when a button control went down this frame on a device the filter allows; `device` (optional)
/// receives which device it was.
bool controlPressed(const Control& c, const InputState& state, int deviceFilter, int* device = nullptr);

struct ActionBinding {
  enum class Kind : std::uint8_t {
    Single,      ///< `control`
    Axis,        ///< `parts[0]` negative, `parts[1]` positive: a 1D value in [-1, 1]
    Directions,  ///< `parts` up, down, left, right: a 2D value, diagonals normalised to length 1
  };
  Kind kind = Kind::Single;
  Control control;
  std::vector<Control> parts;

  bool is2D() const { return kind == Kind::Directions || (kind == Kind::Single && control.is2D()); }
  ControlReading read(const InputState& state, int deviceFilter) const;
};

/// Data writes a control as its text form.
template <>
struct FieldCodec<Control> {
  static std::string expected() { return "a control such as \"key:space\" or \"pad:south\""; }
  static bool read(Control& v, const Json& j, LoadContext& ctx);
  static Json write(const Control& v) { return controlName(v); }
};

}  // namespace eng
