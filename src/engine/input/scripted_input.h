#pragma once
// Timed input events from a file, for headless runs and tests. They go through the same path as the
// backend's events (Input::feed), each in the first frame whose game time reaches its time.
//
// File format: a list of events, each with "t" (seconds of the world clock's game time, >= 0) and
// "type":
//   {"t": 0.5, "type": "key", "key": "d", "down": true}          key names as in control_names.h
//   {"t": 1.0, "type": "pointer", "x": 100, "y": 200, "down": true}
//        screen pixels (origin top left, y down); optional "id" (0 the mouse, 1.. touches) and
//        "button" (0 left, 1 middle, 2 right); "down" true presses, false releases, absent just moves
//   {"t": 1.5, "type": "wheel", "steps": -1}                   the mouse wheel: positive up, negative
//        down, at most 100 steps either way
//   {"t": 2.0, "type": "action", "action": "Jump", "value": 1}  "value" a number or [x, y]; 0 releases
//   {"t": 2.5, "type": "gamepad", "device": 0, "added": true}   or "removed": true
//   {"t": 3.0, "type": "gamepad", "device": 0, "button": "south", "down": true}
//   {"t": 3.5, "type": "gamepad", "device": 0, "axis": "leftX", "value": 0.5}
//   {"t": 9.0, "type": "quit"}
// Events of equal time keep their order in the file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/input_event.h"

namespace eng {

class Input;

struct ScriptedEvent {
  float time = 0.0f;
  InputEvent event;
};

class ScriptedInput {
 public:
  ScriptedInput() = default;
  explicit ScriptedInput(std::vector<ScriptedEvent> events);

  /// Checks and reads a script. On failure, nothing and `error` names `file`, the JSON path and what
  /// was expected.
  static std::optional<ScriptedInput> parse(const nlohmann::json& json, const std::string& file, std::string& error);
  static std::optional<ScriptedInput> load(const std::string& file, std::string& error);

  const std::vector<ScriptedEvent>& events() const { return events_; }
  /// Feeds every event not yet fed whose time is at most `time` (with a small tolerance for the
  /// rounding of summed frame times).
  void feedDue(double time, Input& input);
  bool finished() const { return next_ >= events_.size(); }
  std::size_t fedCount() const { return next_; }

 private:
  std::vector<ScriptedEvent> events_;
  std::size_t next_ = 0;
};

}  // namespace eng
