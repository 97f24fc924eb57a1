#pragma once
// Turns SDL events into the engine's InputEvents: mouse (pointer 0), touch fingers (pointers 1, 2, ...
// in pixels), the mouse wheel, keys, game controllers (opened when added) and quit.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_event.h"

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class SdlEventTranslator {
 public:
  SdlEventTranslator() = default;
  ~SdlEventTranslator();
  SdlEventTranslator(const SdlEventTranslator&) = delete;
  SdlEventTranslator& operator=(const SdlEventTranslator&) = delete;

  /// Appends the events for `e`. `pixelsPerPoint` turns window coordinates into drawing pixels (high-DPI
  /// windows); `outputSize` is the drawing surface in pixels (touch positions come normalised).
  void translate(const SDL_Event& e, Vec2 pixelsPerPoint, Vec2 outputSize, std::vector<InputEvent>& out);
  /// Drains SDL's queue through translate.
  void pollAll(Vec2 pixelsPerPoint, Vec2 outputSize, std::vector<InputEvent>& out);

  /// Drives an open controller's motors (strengths 0 to 1, seconds); false for a controller that has
  /// none or is not open.
  bool rumble(int device, float low, float high, float seconds);

  int openControllerCount() const { return static_cast<int>(controllers_.size()); }

 private:
  int fingerPointer(std::int64_t touch, std::int64_t finger, bool allocate);

  std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;  // (touch device, finger) -> pointer id
  std::map<int, _SDL_GameController*> controllers_;               // instance id -> open controller
};

}  // namespace eng
