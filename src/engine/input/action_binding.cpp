/*
 * Turns text such as "pad:south" into controls and back, and reads controls against the current
 * InputState. readControl sends pad controls through readPad for each connected pad the filter
 * allows and keeps the strongest; the other sources read as KEYBOARD_MOUSE. ActionBinding::read
 * combines several such readings into one axis or direction. Non-empty readings are built by
 * fromValue or fromVector, so magnitude, value, vector and device agree. Nothing is remembered
 * between calls; presses come from the edge flags of the input state.
 */
#include "engine/input/action_binding.h"

#include <cmath>

#include "engine/input/control_names.h"
#include "engine/input/input_state.h"

namespace eng {
namespace {

using Source = Control::Source;

// Shared by parseControl and controlName, so a name added here works in both directions.
constexpr std::pair<std::string_view, int> MOUSE_NAMES[] = {{"left", 0}, {"middle", 1}, {"right", 2}};
constexpr std::pair<std::string_view, int> WHEEL_NAMES[] = {{"wheelUp", 1}, {"wheelDown", -1}};

// Only the sign of the wheel movement counts, so a small and a large turn both read as 1, and a
// still wheel matches neither direction.
bool wheelTurned(const InputState& s, int direction) {
  return direction > 0 ? s.mouseWheel() > 0.0f : s.mouseWheel() < 0.0f;
}

bool isTrigger(int axis) {
  return axis == static_cast<int>(GamepadAxis::LeftTrigger) || axis == static_cast<int>(GamepadAxis::RightTrigger);
}

bool isYAxis(int axis) {
  return axis == static_cast<int>(GamepadAxis::LeftY) || axis == static_cast<int>(GamepadAxis::RightY);
}

// Rescales what lies beyond the dead zone so the output grows from 0 instead of jumping at the
// edge. With dz 0.15, an input of -0.575 gives 0.425 / 0.85 = 0.5, returned as -0.5.
float deadzone1D(float v, float dz) {
  float m = std::fabs(v);
  if (m <= dz) return 0.0f;
  // The lower bound on the divisor covers a dz of 1, and the cap covers raw deflections above 1.
  float scaled = std::min(1.0f, (m - dz) / std::max(1e-6f, 1.0f - dz));
  return v < 0.0f ? -scaled : scaled;
}

// Works on the length, so the direction of the stick is kept; applying deadzone1D to x and y
// separately would bend it. A centred stick returns early even with dz 0, which keeps the division
// by m away from zero.
Vec2 deadzone2D(Vec2 v, float dz) {
  float m = v.length();
  if (m <= dz) return {};
  float scaled = std::min(1.0f, (m - dz) / std::max(1e-6f, 1.0f - dz));
  return v * (scaled / m);
}

// -0.5 becomes value -0.5, magnitude 0.5 and vector (-0.5, 0). A zero reading reports ANY_DEVICE,
// which ActionBinding::read relies on to find the first actuated part.
ControlReading fromValue(float value, int device) {
  ControlReading r;
  r.value = value;
  r.magnitude = std::fabs(value);
  r.vector = {value, 0.0f};
  r.device = r.magnitude > 0.0f ? device : ANY_DEVICE;
  return r;
}

// The 1D value of a 2D reading is its length, so it is never negative.
ControlReading fromVector(Vec2 v, int device) {
  ControlReading r;
  r.vector = v;
  r.magnitude = v.length();
  r.value = r.magnitude;
  r.device = r.magnitude > 0.0f ? device : ANY_DEVICE;
  return r;
}

ControlReading readPad(const Control& c, const GamepadState& g) {
  switch (c.source) {
    case Source::PadButton:
      return fromValue(g.held[static_cast<std::size_t>(c.code)] ? 1.0f : 0.0f, g.device);
    case Source::PadAxis: {
      float v = g.axes[static_cast<std::size_t>(c.code)];
      // Flipped before the dead zone is applied, so that up is positive, as for the sticks below.
      if (isYAxis(c.code)) v = -v;
      // Triggers skip the control's dead zone and only have negative values cut to 0.
      return fromValue(isTrigger(c.code) ? std::max(0.0f, v) : deadzone1D(v, c.deadzone), g.device);
    }
    case Source::LeftStick:
    case Source::RightStick: {
      bool left = c.source == Source::LeftStick;
      Vec2 raw{g.axis(left ? GamepadAxis::LeftX : GamepadAxis::RightX),
               -g.axis(left ? GamepadAxis::LeftY : GamepadAxis::RightY)};
      return fromVector(deadzone2D(raw, c.deadzone), g.device);
    }
    case Source::Dpad: {
      // Opposite buttons cancel out: left and right together give x = 0.
      Vec2 v{(g.button(GamepadButton::DpadRight) ? 1.0f : 0.0f) - (g.button(GamepadButton::DpadLeft) ? 1.0f : 0.0f),
             (g.button(GamepadButton::DpadUp) ? 1.0f : 0.0f) - (g.button(GamepadButton::DpadDown) ? 1.0f : 0.0f)};
      // Up and right give (1, 1), shortened to about (0.71, 0.71), so a diagonal is no stronger
      // than a single direction.
      return fromVector(v.lengthSquared() > 1.0f ? v.normalized() : v, g.device);
    }
    default:
      return {};
  }
}

// While there is a touch, the first one in the list replaces the mouse.
Vec2 primaryPointer(const InputState& s, bool delta) {
  if (!s.touches().empty()) return delta ? s.touches().front().delta : s.touches().front().position;
  return delta ? s.mouseDelta() : s.mousePosition();
}

}  // namespace

bool Control::is2D() const {
  return source == Source::LeftStick || source == Source::RightStick || source == Source::Dpad ||
         source == Source::PointerPosition || source == Source::PointerDelta || source == Source::MousePosition;
}

// Must list the same sources as the cases of readPad: readControl calls readPad only when this is
// true, and a pad source left out here would read as at rest.
bool Control::readsGamepad() const {
  return source == Source::PadButton || source == Source::PadAxis || source == Source::LeftStick ||
         source == Source::RightStick || source == Source::Dpad;
}

// Splits at the first colon and matches the device prefix exactly. The text cannot carry a dead
// zone, so the result has the default one.
std::optional<Control> parseControl(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view device = text.substr(0, colon), name = text.substr(colon + 1);
  Control c;
  if (device == "key") {
    auto k = keyFromName(name);
    if (!k) return std::nullopt;
    c.source = Source::Key;
    c.code = *k;
    return c;
  }
  if (device == "mouse") {
    for (auto& [n, b] : MOUSE_NAMES)
      if (n == name) {
        c.source = Source::MouseButton;
        c.code = b;
        return c;
      }
    for (auto& [n, d] : WHEEL_NAMES)
      if (n == name) {
        c.source = Source::MouseWheel;
        c.code = d;
        return c;
      }
    if (name != "position") return std::nullopt;
    c.source = Source::MousePosition;
    return c;
  }
  if (device == "pointer") {
    if (name == "position")
      c.source = Source::PointerPosition;
    else if (name == "delta")
      c.source = Source::PointerDelta;
    else
      return std::nullopt;
    return c;
  }
  if (device != "pad") return std::nullopt;
  if (name == "leftStick")
    c.source = Source::LeftStick;
  else if (name == "rightStick")
    c.source = Source::RightStick;
  else if (name == "dpad")
    c.source = Source::Dpad;
  else if (auto b = gamepadButtonFromName(name)) {
    c.source = Source::PadButton;
    c.code = static_cast<int>(*b);
  } else if (auto a = gamepadAxisFromName(name)) {
    c.source = Source::PadAxis;
    c.code = static_cast<int>(*a);
  } else {
    return std::nullopt;
  }
  return c;
}

// The inverse of parseControl for named controls; the dead zone is not part of the text.
std::string controlName(const Control& c) {
  switch (c.source) {
    case Source::Key:
      return "key:" + keyName(c.code);
    case Source::MouseButton:
      for (auto& [n, b] : MOUSE_NAMES)
        if (b == c.code) return "mouse:" + std::string(n);
      return "mouse:?";
    case Source::MouseWheel:
      return c.code > 0 ? "mouse:wheelUp" : "mouse:wheelDown";
    case Source::MousePosition:
      return "mouse:position";
    case Source::PadButton:
      return "pad:" + std::string(gamepadButtonName(static_cast<GamepadButton>(c.code)));
    case Source::PadAxis:
      return "pad:" + std::string(gamepadAxisName(static_cast<GamepadAxis>(c.code)));
    case Source::LeftStick:
      return "pad:leftStick";
    case Source::RightStick:
      return "pad:rightStick";
    case Source::Dpad:
      return "pad:dpad";
    case Source::PointerPosition:
      return "pointer:position";
    case Source::PointerDelta:
      return "pointer:delta";
    case Source::None:
      break;
  }
  return "none";
}

ControlReading readControl(const Control& c, const InputState& state, int deviceFilter) {
  if (c.readsGamepad()) {
    if (deviceFilter == KEYBOARD_MOUSE) return {};
    ControlReading best;
    for (const GamepadState& g : state.gamepads()) {
      if (!g.connected || (deviceFilter != ANY_DEVICE && g.device != deviceFilter)) continue;
      ControlReading r = readPad(c, g);
      // The strict comparison keeps the earlier pad on a tie, and a pad at rest never replaces the
      // empty reading.
      if (r.magnitude > best.magnitude) best = r;
    }
    return best;
  }
  // A filter naming one gamepad shuts out keys, mouse and touches alike.
  if (deviceFilter != ANY_DEVICE && deviceFilter != KEYBOARD_MOUSE) return {};
  switch (c.source) {
    case Source::Key:
      return fromValue(state.keyHeld(c.code) ? 1.0f : 0.0f, KEYBOARD_MOUSE);
    case Source::MouseButton: {
      // A touch counts as the primary button, as on a phone.
      bool held = state.mouseHeld(c.code);
      if (c.code == 0)
        for (const Touch& t : state.touches()) held = held || t.phase != TouchPhase::Ended;
      return fromValue(held ? 1.0f : 0.0f, KEYBOARD_MOUSE);
    }
    case Source::MouseWheel:
      return fromValue(wheelTurned(state, c.code) ? 1.0f : 0.0f, KEYBOARD_MOUSE);
    case Source::MousePosition:
      return state.mousePresent() ? fromVector(state.mousePosition(), KEYBOARD_MOUSE) : ControlReading{};
    case Source::PointerPosition:
      // The magnitude is the distance from (0, 0) in pixels, so a pointer anywhere else counts as
      // actuated.
      return fromVector(primaryPointer(state, false), KEYBOARD_MOUSE);
    case Source::PointerDelta:
      return fromVector(primaryPointer(state, true), KEYBOARD_MOUSE);
    default:
      return {};
  }
}

// Answers for buttons only; axes, sticks and pointers give false. Among pads the first one pressed
// is reported, and `device` is written only when the result is true.
bool controlPressed(const Control& c, const InputState& state, int deviceFilter, int* device) {
  if (c.source == Source::PadButton) {
    if (deviceFilter == KEYBOARD_MOUSE) return false;
    for (const GamepadState& g : state.gamepads()) {
      if (!g.connected || (deviceFilter != ANY_DEVICE && g.device != deviceFilter)) continue;
      if (g.pressed[static_cast<std::size_t>(c.code)]) {
        if (device) *device = g.device;
        return true;
      }
    }
    return false;
  }
  if (deviceFilter != ANY_DEVICE && deviceFilter != KEYBOARD_MOUSE) return false;
  bool pressed = (c.source == Source::Key && state.keyPressed(c.code)) ||
                 (c.source == Source::MouseButton && state.mousePressed(c.code)) ||
                 (c.source == Source::MouseWheel && wheelTurned(state, c.code));
  if (pressed && device) *device = KEYBOARD_MOUSE;
  return pressed;
}

// Expects two parts for Axis and four for Directions, in the order given in the header, since they
// are indexed without a size check.
ControlReading ActionBinding::read(const InputState& state, int deviceFilter) const {
  if (kind == Kind::Single) return readControl(control, state, deviceFilter);
  std::vector<ControlReading> r;
  int device = ANY_DEVICE;
  for (const Control& p : parts) {
    r.push_back(readControl(p, state, deviceFilter));
    if (r.back().magnitude > 0.0f && device == ANY_DEVICE) device = r.back().device;
  }
  // With the negative part at 1 and the positive at 0.25, the result is -0.75.
  if (kind == Kind::Axis) return fromValue(clampf(r[1].magnitude - r[0].magnitude, -1.0f, 1.0f), device);
  // Parts are up, down, left, right, so x is r[3] - r[2] and y is r[0] - r[1].
  Vec2 v{r[3].magnitude - r[2].magnitude, r[0].magnitude - r[1].magnitude};
  return fromVector(v.lengthSquared() > 1.0f ? v.normalized() : v, device);
}

// On failure `v` keeps its earlier value.
bool FieldCodec<Control>::read(Control& v, const Json& j, LoadContext& ctx) {
  if (!j.is_string()) return ctx.fail(expected());
  auto c = parseControl(j.get<std::string>());
  if (!c) return ctx.fail(expected());
  v = *c;
  return true;
}

}  // namespace eng
