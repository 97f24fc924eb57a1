/*
 * Folds a stream of input events into one picture of the devices. Lasting facts (held keys and
 * buttons, positions, axes, scripted values, quit) carry over between frames, while edges and
 * deltas gather in apply() until newFrame() wipes them, so newFrame() has to run before a frame's
 * first event. For keys and buttons an edge needs a real change of the held state: repeated downs
 * and stray ups add none, and a press with its release in one frame leaves both marks.
 */
#include "engine/input/input_state.h"

#include <algorithm>

namespace eng {

void InputState::newFrame() {
  keysPressed_.clear();
  keysReleased_.clear();
  mouseDelta_ = {};
  mouseWheel_ = 0.0f;
  mousePressed_.fill(false);
  mouseReleased_.fill(false);
  // Ended touches must go before the loop below, which would otherwise turn them into Stationary
  // ones that look held.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.began = false;
    t.delta = {};
  }
  std::erase_if(gamepads_, [](const GamepadState& g) { return !g.connected; });
  for (GamepadState& g : gamepads_) {
    g.pressed.fill(false);
    g.released.fill(false);
  }
  added_.clear();
  removed_.clear();
}

const Touch* InputState::touch(int id) const {
  for (const Touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

const GamepadState* InputState::gamepad(int device) const {
  for (const GamepadState& g : gamepads_)
    if (g.device == device) return &g;
  return nullptr;
}

// Finds the connected entry of a device or appends a new one and notes it in added_. A
// disconnected entry is passed over, so a pad that comes back within the frame starts afresh. The
// reference points into gamepads_ and holds only until that vector next grows or shrinks.
GamepadState& InputState::pad(int device) {
  for (GamepadState& g : gamepads_)
    if (g.device == device && g.connected) return g;
  GamepadState fresh;
  fresh.device = device;
  gamepads_.push_back(fresh);
  added_.push_back(device);
  return gamepads_.back();
}

const ScriptedActionValue* InputState::scriptedAction(const std::string& name) const {
  auto it = scripted_.find(name);
  return it == scripted_.end() ? nullptr : &it->second;
}

void InputState::applyPointer(const InputEvent& e) {
  Vec2 moved = e.position - mousePosition_;
  // The first mouse event has no earlier position to measure from: arriving at (400, 300) adds no
  // movement, and then (410, 300) adds (10, 0).
  if (mousePresent_) mouseDelta_ += moved;
  mousePresent_ = true;
  mousePosition_ = e.position;
  // Button events carry a position too, so their movement is counted above before moves leave
  // here.
  if (e.kind == InputEvent::Kind::PointerMove || !validButton(e.button)) return;
  auto b = static_cast<std::size_t>(e.button);
  if (e.kind == InputEvent::Kind::PointerDown && !mouseHeld_[b]) {
    mouseHeld_[b] = true;
    mousePressed_[b] = true;
  } else if (e.kind == InputEvent::Kind::PointerUp && mouseHeld_[b]) {
    mouseHeld_[b] = false;
    mouseReleased_[b] = true;
  }
}

void InputState::applyTouch(const InputEvent& e) {
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.id == e.pointerId; });
  if (e.kind == InputEvent::Kind::PointerDown) {
    // A finger id may be reused in the frame its previous touch ended; the new touch replaces it.
    if (it != touches_.end()) touches_.erase(it);
    // Appending keeps the list oldest first, so a reused id counts as the newest touch.
    touches_.push_back(Touch{e.pointerId, e.position, e.position, {}, TouchPhase::Began, true});
    return;
  }
  if (it == touches_.end() || it->phase == TouchPhase::Ended) return;
  it->delta += e.position - it->position;
  it->position = e.position;
  // A release overrides any phase, but a move leaves Began in place for the rest of the frame in
  // which the finger went down.
  if (e.kind == InputEvent::Kind::PointerUp)
    it->phase = TouchPhase::Ended;
  else if (!it->began)
    it->phase = TouchPhase::Moved;
}

void InputState::apply(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::PointerMove:
    case Kind::PointerDown:
    case Kind::PointerUp:
      lastDevice_ = KEYBOARD_MOUSE;
      if (e.pointerId == 0)
        applyPointer(e);
      else
        applyTouch(e);
      return;
    case Kind::MouseWheel:
      lastDevice_ = KEYBOARD_MOUSE;
      // Clamps the running sum, not just the step: 60 followed by 70 gives 100.
      mouseWheel_ = clampf(mouseWheel_ + e.value, -MAX_WHEEL_STEPS, MAX_WHEEL_STEPS);
      return;
    case Kind::KeyDown:
      lastDevice_ = KEYBOARD_MOUSE;
      // insert() reports false for a key already held, so key repeat makes no second press.
      if (keysHeld_.insert(e.key).second) keysPressed_.insert(e.key);
      return;
    case Kind::KeyUp:
      lastDevice_ = KEYBOARD_MOUSE;
      if (keysHeld_.erase(e.key)) keysReleased_.insert(e.key);
      return;
    case Kind::GamepadAdded:
      lastDevice_ = e.device;
      pad(e.device);
      return;
    case Kind::GamepadRemoved: {
      lastDevice_ = e.device;
      // Held buttons become releases and axes go to rest, so nothing stays pressed after a
      // disconnect. An unknown device changes only lastDevice_.
      for (GamepadState& g : gamepads_)
        if (g.device == e.device && g.connected) {
          g.connected = false;
          for (std::size_t i = 0; i < GAMEPAD_BUTTONS; ++i)
            if (g.held[i]) g.released[i] = true;
          g.held.fill(false);
          g.axes.fill(0.0f);
          removed_.push_back(e.device);
        }
      return;
    }
    case Kind::GamepadButtonDown:
    case Kind::GamepadButtonUp: {
      lastDevice_ = e.device;
      auto b = static_cast<std::size_t>(e.gamepadButton);
      // Checked before pad(), so an out-of-range button neither indexes the arrays nor adds a
      // gamepad.
      if (b >= GAMEPAD_BUTTONS) return;
      GamepadState& g = pad(e.device);
      bool down = e.kind == Kind::GamepadButtonDown;
      if (down && !g.held[b]) g.pressed[b] = true;
      if (!down && g.held[b]) g.released[b] = true;
      g.held[b] = down;
      return;
    }
    case Kind::GamepadAxisMotion: {
      lastDevice_ = e.device;
      auto a = static_cast<std::size_t>(e.axis);
      if (a >= GAMEPAD_AXES) return;
      pad(e.device).axes[a] = clampf(e.value, -1.0f, 1.0f);
      return;
    }
    case Kind::Action:
      // newFrame() does not clear this, so the value holds until another event for the same name
      // overwrites it. lastDevice_ is left alone.
      scripted_[e.action] = ScriptedActionValue{e.value, e.position};
      return;
    case Kind::Quit:
      quit_ = true;
      return;
  }
}

}  // namespace eng
