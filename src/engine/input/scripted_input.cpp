/*
 * Turns a JSON list of timed events into input events and feeds them to Input as game time passes.
 * Parsing goes from the list to each event object, then to one reader per "type", which checks the
 * fields and appends to a shared list. A reader that returns false has left its complaint in the
 * shared DataCheck; the first one ends the parse and no script comes back. The finished list is
 * sorted by time, and feedDue walks it with an index that only moves forward.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

#include "engine/assets/resources.h"
#include "engine/core/data_number.h"
#include "engine/input/control_names.h"
#include "engine/input/data_check.h"
#include "engine/input/input.h"

namespace eng {
namespace {

using nlohmann::json;
using Kind = InputEvent::Kind;

// Summed frame times drift by a few ulps; an event at 0.5 s belongs to the frame that reads 0.49999997.
constexpr float TIME_TOLERANCE = 1e-4f;

/// Bounds of a number in a script where nothing narrower holds (seconds, pixels, action values): far
/// past any screen or run, and every sum and conversion made of it stays finite.
const double NUMBER_LIMIT = MAX_DATA_MAGNITUDE;

// Leaves `out` untouched on failure. An empty `inRange` makes the message spell out the bounds, so
// a caller passes its own text only where that reads better, as for times.
bool readNumber(const json& j, const std::string& key, const std::string& path, DataCheck& check, float& out,
                double lo = -NUMBER_LIMIT, double hi = NUMBER_LIMIT, std::string inRange = {}) {
  // The presence test has to come first: indexing a const JSON object with a key it lacks is
  // undefined in nlohmann::json.
  if (!j.contains(key) || !j[key].is_number())
    return check.fail(DataCheck::at(path, key), "a number", j.contains(key) ? &j[key] : nullptr);
  auto v = dataFloat(j[key], lo, hi);
  if (inRange.empty()) inRange = "a number from " + describeNumber(lo) + " to " + describeNumber(hi);
  if (!v) return check.fail(DataCheck::at(path, key), inRange, &j[key]);
  out = *v;
  return true;
}

// The field is required: a missing one fails like one of the wrong type, only with no value to
// show in the message.
bool readBool(const json& j, const std::string& key, const std::string& path, DataCheck& check, bool& out) {
  if (!j.contains(key)) return check.fail(DataCheck::at(path, key), "true or false", nullptr);
  if (!j[key].is_boolean()) return check.fail(DataCheck::at(path, key), "true or false", &j[key]);
  out = j[key].get<bool>();
  return true;
}

// The key must be present, since it is indexed without a test; callers check contains() first.
bool readInt(const json& j, const std::string& key, const std::string& path, DataCheck& check, int& out, int lo,
             int hi) {
  const json& v = j[key];
  auto n = dataInteger(v, lo, hi);
  if (!n)
    return check.fail(DataCheck::at(path, key), "an integer from " + std::to_string(lo) + " to " + std::to_string(hi),
                      &v);
  out = static_cast<int>(*n);
  return true;
}

bool readKey(const json& j, const std::string& path, DataCheck& check, float t, std::vector<ScriptedEvent>& out) {
  if (!check.onlyKeys(j, path, {"t", "type", "key", "down"})) return false;
  const char* what = "a key name (\"a\"..\"z\", \"0\"..\"9\", \"space\", \"return\", \"escape\", \"left\", ...)";
  if (!j.contains("key") || !j["key"].is_string())
    return check.fail(DataCheck::at(path, "key"), what, j.contains("key") ? &j["key"] : nullptr);
  // Taking the string is safe only after the is_string test above, as get would throw on another
  // type.
  auto key = keyFromName(j["key"].get<std::string>());
  if (!key) return check.fail(DataCheck::at(path, "key"), what, &j["key"]);
  bool down = false;
  if (!readBool(j, "down", path, check, down)) return false;
  InputEvent e;
  e.kind = down ? Kind::KeyDown : Kind::KeyUp;
  e.key = *key;
  out.push_back({t, e});
  return true;
}

// Appends one or two events with the same time. A mouse press at (100, 200) becomes PointerMove,
// then PointerDown; the same press with "id": 1 becomes PointerDown alone; a touch release becomes
// PointerMove, then PointerUp.
bool readPointer(const json& j, const std::string& path, DataCheck& check, float t, std::vector<ScriptedEvent>& out) {
  if (!check.onlyKeys(j, path, {"t", "type", "x", "y", "id", "button", "down"})) return false;
  InputEvent e;
  if (!readNumber(j, "x", path, check, e.position.x) || !readNumber(j, "y", path, check, e.position.y)) return false;
  // "id" and "button" are optional: when absent, the event keeps the values InputEvent starts
  // with.
  if (j.contains("id") && !readInt(j, "id", path, check, e.pointerId, 0, 1000)) return false;
  if (j.contains("button") && !readInt(j, "button", path, check, e.button, 0, 2)) return false;
  e.kind = Kind::PointerMove;
  // A touch has no position before it goes down: its move is carried by the down event itself.
  if (e.pointerId == 0 || !j.contains("down") || !j["down"].is_boolean() || !j["down"].get<bool>())
    out.push_back({t, e});
  if (!j.contains("down")) return true;
  bool down = false;
  if (!readBool(j, "down", path, check, down)) return false;
  // The same event object is reused, so the press or release carries the position, id and button
  // of the move.
  e.kind = down ? Kind::PointerDown : Kind::PointerUp;
  out.push_back({t, e});
  return true;
}

bool readWheel(const json& j, const std::string& path, DataCheck& check, float t, std::vector<ScriptedEvent>& out) {
  if (!check.onlyKeys(j, path, {"t", "type", "steps"})) return false;
  InputEvent e;
  e.kind = Kind::MouseWheel;
  if (!readNumber(j, "steps", path, check, e.value, -MAX_WHEEL_STEPS, MAX_WHEEL_STEPS)) return false;
  out.push_back({t, e});
  return true;
}

bool readAction(const json& j, const std::string& path, DataCheck& check, float t, std::vector<ScriptedEvent>& out) {
  if (!check.onlyKeys(j, path, {"t", "type", "action", "value"})) return false;
  if (!j.contains("action") || !j["action"].is_string() || j["action"].get<std::string>().empty())
    return check.fail(DataCheck::at(path, "action"), "an action name", j.contains("action") ? &j["action"] : nullptr);
  InputEvent e;
  e.kind = Kind::Action;
  e.action = j["action"].get<std::string>();
  const json* v = j.contains("value") ? &j["value"] : nullptr;
  std::string what = "a number or a list of two numbers, from " + describeNumber(-NUMBER_LIMIT) + " to " +
                     describeNumber(NUMBER_LIMIT);
  // Both stay empty unless the value has one of the two accepted forms, so a missing value and a
  // list of the wrong length end in the same failure below.
  std::optional<float> x, y;
  if (v && v->is_number()) {
    x = dataFloat(*v);
    // A single number counts as a point on the x axis; y must be set or the check below would
    // refuse it.
    y = 0.0f;
  } else if (v && v->is_array() && v->size() == 2) {
    x = dataFloat((*v)[0]);
    y = dataFloat((*v)[1]);
  }
  if (!x || !y) return check.fail(DataCheck::at(path, "value"), what, v);
  e.position = {*x, *y};
  // A number keeps its sign, which a length would lose: -1 gives position (-1, 0) and value -1,
  // while [3, 4] gives position (3, 4) and value 5.
  e.value = v->is_number() ? *x : e.position.length();
  out.push_back({t, e});
  return true;
}

bool readGamepad(const json& j, const std::string& path, DataCheck& check, float t, std::vector<ScriptedEvent>& out) {
  if (!check.onlyKeys(j, path, {"t", "type", "device", "added", "removed", "button", "down", "axis", "value"}))
    return false;
  InputEvent e;
  if (!j.contains("device")) return check.fail(DataCheck::at(path, "device"), "a device number", nullptr);
  if (!readInt(j, "device", path, check, e.device, 0, 1 << 30)) return false;
  // Counts which of the four forms are present: none gives 0, "added" together with "button" gives
  // 2, and both are refused, so the branches below never have to choose between forms.
  int forms = (j.contains("added") ? 1 : 0) + (j.contains("removed") ? 1 : 0) + (j.contains("button") ? 1 : 0) +
              (j.contains("axis") ? 1 : 0);
  if (forms != 1)
    return check.failPlain(path, "expected exactly one of \"added\", \"removed\", \"button\" and \"axis\"");
  if (j.contains("added") || j.contains("removed")) {
    const char* key = j.contains("added") ? "added" : "removed";
    // Only true is accepted; "added": false is an error, not another way to write a removal.
    if (j[key] != true) return check.fail(DataCheck::at(path, key), "true", &j[key]);
    e.kind = j.contains("added") ? Kind::GamepadAdded : Kind::GamepadRemoved;
  } else if (j.contains("button")) {
    auto b = j["button"].is_string() ? gamepadButtonFromName(j["button"].get<std::string>()) : std::nullopt;
    if (!b)
      return check.fail(DataCheck::at(path, "button"), "a gamepad button name (\"south\", \"start\", ...)",
                        &j["button"]);
    bool down = false;
    if (!readBool(j, "down", path, check, down)) return false;
    e.kind = down ? Kind::GamepadButtonDown : Kind::GamepadButtonUp;
    e.gamepadButton = *b;
  } else {
    auto a = j["axis"].is_string() ? gamepadAxisFromName(j["axis"].get<std::string>()) : std::nullopt;
    if (!a)
      return check.fail(DataCheck::at(path, "axis"), "a gamepad axis name (\"leftX\", \"rightTrigger\", ...)",
                        &j["axis"]);
    if (!readNumber(j, "value", path, check, e.value, -1.0, 1.0)) return false;
    e.kind = Kind::GamepadAxisMotion;
    e.axis = *a;
  }
  out.push_back({t, e});
  return true;
}

// Reads the time and type common to all events, then leaves the check for unknown keys to each
// branch, because the allowed keys depend on the type.
bool readEvent(const json& j, const std::string& path, DataCheck& check, std::vector<ScriptedEvent>& out) {
  if (!j.is_object()) return check.fail(path, "an event object", &j);
  float t = 0.0f;
  if (!readNumber(j, "t", path, check, t, 0.0, NUMBER_LIMIT,
                  "a time of 0 or more seconds, up to " + describeNumber(NUMBER_LIMIT)))
    return false;
  const char* types = "one of \"key\", \"pointer\", \"wheel\", \"action\", \"gamepad\", \"quit\"";
  if (!j.contains("type") || !j["type"].is_string())
    return check.fail(DataCheck::at(path, "type"), types, j.contains("type") ? &j["type"] : nullptr);
  std::string type = j["type"].get<std::string>();
  if (type == "key") return readKey(j, path, check, t, out);
  if (type == "pointer") return readPointer(j, path, check, t, out);
  if (type == "wheel") return readWheel(j, path, check, t, out);
  if (type == "action") return readAction(j, path, check, t, out);
  if (type == "gamepad") return readGamepad(j, path, check, t, out);
  if (type == "quit") {
    if (!check.onlyKeys(j, path, {"t", "type"})) return false;
    InputEvent e;
    e.kind = Kind::Quit;
    out.push_back({t, e});
    return true;
  }
  return check.fail(DataCheck::at(path, "type"), types, &j["type"]);
}

}  // namespace

// feedDue stops at the first event that is not yet due, so the list must be in time order. The
// sort must be stable to keep a mouse move ahead of the press made from the same entry.
ScriptedInput::ScriptedInput(std::vector<ScriptedEvent> events) : events_(std::move(events)) {
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.time < b.time; });
}

std::optional<ScriptedInput> ScriptedInput::parse(const json& j, const std::string& file, std::string& error) {
  DataCheck check(file);
  std::vector<ScriptedEvent> events;
  if (!j.is_array()) check.fail("", "a list of timed input events", &j);
  // The array test in the condition keeps a non-list, already reported above, from being walked as
  // one. An empty list passes and gives a script that is finished from the start.
  for (std::size_t i = 0; j.is_array() && i < j.size(); ++i)
    if (!readEvent(j[i], DataCheck::at("", i), check, events)) break;
  if (check.failed()) {
    error = check.error();
    return std::nullopt;
  }
  return ScriptedInput(std::move(events));
}

std::optional<ScriptedInput> ScriptedInput::load(const std::string& file, std::string& error) {
  auto j = Resources::readJson(file, error);
  if (!j) return std::nullopt;
  return parse(*j, file, error);
}

// Feeds all due events in one call, so a long frame catches up in order. With the tolerance, an
// event at 0.5 is fed at time 0.49995 but not at 0.4998. The index advances before feed runs, so
// fedCount already includes the event being handled.
void ScriptedInput::feedDue(double time, Input& input) {
  while (next_ < events_.size() && events_[next_].time <= time + TIME_TOLERANCE) input.feed(events_[next_++].event);
}

}  // namespace eng
