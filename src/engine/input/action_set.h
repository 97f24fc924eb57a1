#pragma once
// Action maps: named groups of actions, loaded from JSON, evaluated against one device or all.
//
// File format (assets/input/<name>.json):
//   { "maps": [
//       { "name": "Player",
//         "actions": [
//           { "name": "Move", "type": "vector",
//             "bindings": [ {"up": "key:w", "down": "key:s", "left": "key:a", "right": "key:d"},
//                           "pad:leftStick" ] },
//           { "name": "Jump", "type": "button", "pressPoint": 0.5, "bindings": ["key:space", "pad:south"] },
//           { "name": "Steer", "type": "value",
//             "bindings": [ {"negative": "key:left", "positive": "key:right"}, "pad:leftX" ] },
//           { "name": "Aim", "type": "vector", "bindings": [ {"control": "pad:rightStick", "deadzone": 0.2} ] }
//         ] } ] }
// "type" is "button" (default), "value" or "vector". A binding is a control string (action_binding.h),
// an object {"control": ..., "deadzone": 0..1}, a 1D pair {"negative", "positive"} of button controls,
// or a 2D set {"up", "down", "left", "right"} of button controls. Vector actions take only 2D bindings.
// Map names are unique, and action names unique within a map.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/field_codec.h"
#include "engine/input/action.h"

namespace eng {

class InputState;

struct ActionMapDef {
  std::string name;
  std::vector<ActionDef> actions;
};

struct ActionSetDef {
  std::vector<ActionMapDef> maps;
};

/// Checks and reads an action-map document. On failure, nothing and `error` holds one line naming
/// `file`, the JSON path and what was expected.
std::optional<ActionSetDef> parseActionSet(const nlohmann::json& json, const std::string& file, std::string& error);
/// Reads and parses a file; errors as parseActionSet (or the file / JSON syntax problem).
std::optional<ActionSetDef> loadActionSet(const std::string& file, std::string& error);

class ActionMap {
 public:
  ActionMap(const ActionMapDef& def);
  const std::string& name() const { return name_; }
  bool enabled() const { return enabled_; }
  /// A disabled map's actions go back to rest without callbacks and stop reading input.
  void setEnabled(bool on);
  Action* find(std::string_view action) const;
  const std::vector<std::unique_ptr<Action>>& actions() const { return actions_; }

 private:
  std::string name_;
  bool enabled_ = true;
  std::vector<std::unique_ptr<Action>> actions_;
};

/// The runtime actions of one user (the whole world's shared set, or one joined player's).
class ActionSet {
 public:
  ActionSet() = default;
  explicit ActionSet(const ActionSetDef& def) { add(def); }
  ActionSet(const ActionSet&) = delete;
  ActionSet& operator=(const ActionSet&) = delete;

  /// Adds the maps of `def`. A map whose name is already present is skipped with a warning.
  void add(const ActionSetDef& def);
  /// Removes every map (and with them every listener).
  void clear() { maps_.clear(); }

  /// An action by "Map/Action", or by "Action" (the first map that has one of that name); nullptr if none.
  Action* find(std::string_view name) const;
  ActionMap* map(std::string_view name) const;
  const std::vector<std::unique_ptr<ActionMap>>& maps() const { return maps_; }

  /// Which devices the set reads: ANY_DEVICE (default), KEYBOARD_MOUSE or one gamepad id.
  int device() const { return device_; }
  /// Changing devices puts every action back to rest without callbacks.
  void setDevice(int device);

  // Driven by the input system ------------------------------------------------------------------------
  void beginFrame(std::uint64_t frame);
  void evaluate(const InputState& state, float time);
  void reset();

 private:
  std::vector<std::unique_ptr<ActionMap>> maps_;
  int device_ = -2;
};

/// A field naming an action-map file by resource path (assets/input/<path>.json), checked when the
/// file that names it is loaded.
struct ActionSetRef {
  std::string path;
  std::shared_ptr<const ActionSetDef> def;
  explicit operator bool() const { return def != nullptr; }
};

template <>
struct FieldCodec<ActionSetRef> {
  static std::string expected() { return "an action map resource path or null"; }
  static bool read(ActionSetRef& v, const Json& j, LoadContext& ctx);
  static Json write(const ActionSetRef& v) { return v.path.empty() ? Json(nullptr) : Json(v.path); }
};

}  // namespace eng
