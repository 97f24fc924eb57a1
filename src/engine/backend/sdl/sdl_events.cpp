/*
 * Drains SDL's event queue into InputEvents appended to the caller's list. pollAll feeds each
 * event to translate, which fills in the fields its type needs and drops what has no counterpart.
 * Two maps carry state between calls: fingers_ gives a touch the same pointer id from press to
 * lift, and controllers_ holds the open game controllers by instance id, the number that gamepad
 * events and rumble use as the device. Rumble therefore reaches a controller only after translate
 * has handled its added event.
 */
#include "engine/backend/sdl/sdl_events.h"

#include <algorithm>

#include <SDL.h>

#include "engine/core/log.h"

namespace eng {

namespace {

// SDL numbers left, middle and right 1 to 3 and the result counts from 0; extra buttons follow on,
// so SDL_BUTTON_X1 (4) gives 3.
int mouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return static_cast<int>(sdlButton) - 1;
  }
}

// Face buttons are told by where they sit on the pad, A being South. For a button not listed it
// returns false and leaves `out` untouched, and translate then drops the event.
bool gamepadButton(Uint8 b, GamepadButton& out) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      out = GamepadButton::South;
      return true;
    case SDL_CONTROLLER_BUTTON_B:
      out = GamepadButton::East;
      return true;
    case SDL_CONTROLLER_BUTTON_X:
      out = GamepadButton::West;
      return true;
    case SDL_CONTROLLER_BUTTON_Y:
      out = GamepadButton::North;
      return true;
    case SDL_CONTROLLER_BUTTON_BACK:
      out = GamepadButton::Back;
      return true;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      out = GamepadButton::Guide;
      return true;
    case SDL_CONTROLLER_BUTTON_START:
      out = GamepadButton::Start;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      out = GamepadButton::LeftStick;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      out = GamepadButton::RightStick;
      return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      out = GamepadButton::LeftShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      out = GamepadButton::RightShoulder;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      out = GamepadButton::DpadUp;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      out = GamepadButton::DpadDown;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      out = GamepadButton::DpadLeft;
      return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      out = GamepadButton::DpadRight;
      return true;
    default:
      return false;
  }
}

bool gamepadAxis(Uint8 a, GamepadAxis& out) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      out = GamepadAxis::LeftX;
      return true;
    case SDL_CONTROLLER_AXIS_LEFTY:
      out = GamepadAxis::LeftY;
      return true;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      out = GamepadAxis::RightX;
      return true;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      out = GamepadAxis::RightY;
      return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      out = GamepadAxis::LeftTrigger;
      return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      out = GamepadAxis::RightTrigger;
      return true;
    default:
      return false;
  }
}

// Fields the caller does not set keep InputEvent's defaults; mouse events leave pointerId that
// way.
InputEvent make(InputEvent::Kind kind) {
  InputEvent e;
  e.kind = kind;
  return e;
}

}  // namespace

// Each entry stands for one open that translate kept, so one close per entry balances SDL's count.
SdlEventTranslator::~SdlEventTranslator() {
  for (auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
}

bool SdlEventTranslator::rumble(int device, float low, float high, float seconds) {
  auto it = controllers_.find(device);
  if (it == controllers_.end()) return false;
  // The clamp comes before the cast because converting a float outside Uint16's range is
  // undefined; 0.5 becomes 32767.
  const auto motor = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 65535.0f); };
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 60.0f) * 1000.0f);
  // SDL answers -1 for a controller without rumble: nothing happens, as intended.
  return SDL_GameControllerRumble(it->second, motor(low), motor(high), ms) == 0;
}

// Finds a finger's pointer id, or hands out a new one when `allocate` is set. Otherwise an unknown
// finger gives -1, so a motion or lift whose press was not seen produces no event.
int SdlEventTranslator::fingerPointer(std::int64_t touch, std::int64_t finger, bool allocate) {
  auto key = std::make_pair(touch, finger);
  auto it = fingers_.find(key);
  if (it != fingers_.end()) return it->second;
  if (!allocate) return -1;
  // The lowest free id from 1, so a lone finger is always pointer 1.
  int id = 1;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
  // With fingers 1 and 2 down, lifting 1 and pressing again gives 1, while the other finger keeps
  // 2.
  fingers_.emplace(key, id);
  return id;
}

void SdlEventTranslator::translate(const SDL_Event& e, Vec2 pixelsPerPoint, Vec2 outputSize,
                                   std::vector<InputEvent>& out) {
  switch (e.type) {
    case SDL_QUIT:
      out.push_back(make(InputEvent::Kind::Quit));
      return;

    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the finger events already carry it
      InputEvent ev = make(InputEvent::Kind::PointerMove);
      // Window coordinates to pixels: x 100 at a ratio of 2 gives 200.
      ev.position = {static_cast<float>(e.motion.x) * pixelsPerPoint.x,
                     static_cast<float>(e.motion.y) * pixelsPerPoint.y};
      out.push_back(ev);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      InputEvent ev = make(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::PointerDown : InputEvent::Kind::PointerUp);
      ev.position = {static_cast<float>(e.button.x) * pixelsPerPoint.x,
                     static_cast<float>(e.button.y) * pixelsPerPoint.y};
      ev.button = mouseButton(e.button.button);
      out.push_back(ev);
      return;
    }

    case SDL_MOUSEWHEEL: {
      // A purely horizontal scroll has y 0 and yields no event.
      if (e.wheel.which == SDL_TOUCH_MOUSEID || e.wheel.y == 0) return;
      InputEvent ev = make(InputEvent::Kind::MouseWheel);
      // A flipped wheel reports its steps with the sign reversed; negating turns -1 back into 1.
      const int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      ev.value = static_cast<float>(steps);
      out.push_back(ev);
      return;
    }

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int id = fingerPointer(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (id < 0) return;
      InputEvent ev = make(e.type == SDL_FINGERDOWN ? InputEvent::Kind::PointerDown
                           : e.type == SDL_FINGERUP ? InputEvent::Kind::PointerUp
                                                    : InputEvent::Kind::PointerMove);
      ev.pointerId = id;
      // Touch positions are fractions of the surface: 0.5 across a 1920 pixel width gives 960.
      ev.position = {e.tfinger.x * outputSize.x, e.tfinger.y * outputSize.y};
      out.push_back(ev);
      // Freed only after the lift event has taken its id, so that the next new finger can reuse
      // it.
      if (e.type == SDL_FINGERUP) fingers_.erase({e.tfinger.touchId, e.tfinger.fingerId});
      return;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key keeps sending SDL_KEYDOWN; dropping the repeats leaves one KeyDown per press.
      if (e.key.repeat) return;
      InputEvent ev = make(e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp);
      ev.key = e.key.keysym.sym;
      out.push_back(ev);
      return;
    }

    case SDL_CONTROLLERDEVICEADDED: {
      // Here `which` is a device index, good for opening only. The removed, button and axis events
      // carry the instance id instead, so that is what the map is keyed by.
      SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
      if (!c) {
        log::warning(std::string("game controller cannot be opened: ") + SDL_GetError());
        return;
      }
      int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      if (controllers_.count(id)) {
        SDL_GameControllerClose(c);  // opened twice; SDL counts opens
        return;
      }
      controllers_.emplace(id, c);
      InputEvent ev = make(InputEvent::Kind::GamepadAdded);
      ev.device = id;
      out.push_back(ev);
      return;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it == controllers_.end()) return;
      // Closed before the erase, which discards the stored handle.
      SDL_GameControllerClose(it->second);
      controllers_.erase(it);
      InputEvent ev = make(InputEvent::Kind::GamepadRemoved);
      ev.device = e.cdevice.which;
      out.push_back(ev);
      return;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      InputEvent ev = make(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::Kind::GamepadButtonDown
                                                              : InputEvent::Kind::GamepadButtonUp);
      if (!gamepadButton(e.cbutton.button, ev.gamepadButton)) return;
      ev.device = e.cbutton.which;
      out.push_back(ev);
      return;
    }
    case SDL_CONTROLLERAXISMOTION: {
      InputEvent ev = make(InputEvent::Kind::GamepadAxisMotion);
      if (!gamepadAxis(e.caxis.axis, ev.axis)) return;
      ev.device = e.caxis.which;
      // SDL's axis values run from -32768 to 32767, so the lowest divides to slightly below -1 and
      // needs the clamp.
      ev.value = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
      out.push_back(ev);
      return;
    }
    default:
      return;
  }
}

// Appends in queue order without clearing `out`. Events that translate ignores leave the queue as
// well.
void SdlEventTranslator::pollAll(Vec2 pixelsPerPoint, Vec2 outputSize, std::vector<InputEvent>& out) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) translate(e, pixelsPerPoint, outputSize, out);
}

}  // namespace eng
