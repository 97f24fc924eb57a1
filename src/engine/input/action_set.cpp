/*
 * Reads action sets from JSON and runs the maps and actions built from them. Parsing descends from
 * parseActionSet through readMap and readAction to readBinding, sharing one DataCheck that holds
 * the error and passing down the path it is reported at; a false return stops the descent. At run
 * time ActionSet::add turns definitions into ActionMaps that own their Actions. beginFrame gives
 * the actions their frame number, and evaluate then lets those in enabled maps read the input.
 * Disabling a map or changing the device puts actions back to rest without calling listeners.
 */
#include "engine/input/action_set.h"

#include "engine/assets/resources.h"
#include "engine/core/data_number.h"
#include "engine/core/log.h"
#include "engine/input/data_check.h"
#include "engine/input/input_state.h"

namespace eng {
namespace {

using nlohmann::json;

const char* CONTROL_EXPECTED = "a control such as \"key:space\", \"mouse:left\", \"pad:south\" or \"pad:leftStick\"";

// Replaces the whole control on success, dead zone included, and leaves `out` alone on failure.
bool readControlText(const json& j, const std::string& path, DataCheck& check, Control& out) {
  if (!j.is_string()) return check.fail(path, CONTROL_EXPECTED, &j);
  auto c = parseControl(j.get<std::string>());
  if (!c) return check.fail(path, CONTROL_EXPECTED, &j);
  out = *c;
  return true;
}

// The order of `names` becomes the order of `out.parts`, which ActionBinding::read indexes by
// position, so the lists passed by readBinding must not be reordered. Every name is required: an
// object with only "up" fails at "down".
bool readButtonParts(const json& j, const std::string& path, DataCheck& check,
                     std::initializer_list<std::string_view> names, ActionBinding& out) {
  if (!check.onlyKeys(j, path, names)) return false;
  for (std::string_view name : names) {
    std::string n(name);
    std::string at = DataCheck::at(path, n);
    if (!j.contains(n)) return check.fail(at, "a button control", nullptr);
    Control c;
    if (!readControlText(j[n], at, check, c)) return false;
    // A part adds a single amount to one side of the binding, so a stick or pointer does not fit
    // here.
    if (c.is2D()) return check.fail(at, "a one-dimensional control (a key, button or axis)", &j[n]);
    out.parts.push_back(c);
  }
  return true;
}

// The keys present decide the form. "control" is tested first, so an object that mixes it with
// "negative" or "up" is rejected as having an unexpected key.
bool readBinding(const json& j, const std::string& path, DataCheck& check, ActionBinding& out) {
  if (j.is_string()) return readControlText(j, path, check, out.control);
  if (!j.is_object()) return check.fail(path, "a control string or a binding object", &j);
  if (j.contains("control")) {
    if (!check.onlyKeys(j, path, {"control", "deadzone"})) return false;
    if (!readControlText(j["control"], DataCheck::at(path, "control"), check, out.control)) return false;
    if (j.contains("deadzone")) {
      const json& dz = j["deadzone"];
      auto v = dataFloat(dz, 0.0, 1.0);
      // 1 is excluded because the dead zone rescales by 1 - dz, which would leave no range to
      // rescale.
      if (!v || *v >= 1.0f)
        return check.fail(DataCheck::at(path, "deadzone"), "a number from 0 up to (not including) 1", &dz);
      // Set after readControlText, which would otherwise overwrite it with the default.
      out.control.deadzone = *v;
    }
    return true;
  }
  // One of the two keys is enough to choose this form, so that readButtonParts can name the one
  // that is absent.
  if (j.contains("negative") || j.contains("positive")) {
    out.kind = ActionBinding::Kind::Axis;
    return readButtonParts(j, path, check, {"negative", "positive"}, out);
  }
  if (j.contains("up") || j.contains("down") || j.contains("left") || j.contains("right")) {
    out.kind = ActionBinding::Kind::Directions;
    return readButtonParts(j, path, check, {"up", "down", "left", "right"}, out);
  }
  return check.fail(path,
                    "a binding object with \"control\", with \"negative\" and \"positive\", or with "
                    "\"up\", \"down\", \"left\" and \"right\"",
                    &j);
}

// Only "name" is required; without the others the action is a button with press point 0.5 and no
// bindings.
bool readAction(const json& j, const std::string& path, DataCheck& check, ActionDef& out) {
  if (!j.is_object()) return check.fail(path, "an action object", &j);
  if (!check.onlyKeys(j, path, {"name", "type", "pressPoint", "bindings"})) return false;
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    return check.fail(DataCheck::at(path, "name"), "an action name", j.contains("name") ? &j["name"] : nullptr);
  out.name = j["name"].get<std::string>();
  if (j.contains("type")) {
    const json& t = j["type"];
    std::string type = t.is_string() ? t.get<std::string>() : "";
    if (type == "button")
      out.kind = ActionKind::Button;
    else if (type == "value")
      out.kind = ActionKind::Value;
    else if (type == "vector")
      out.kind = ActionKind::Vector;
    else
      return check.fail(DataCheck::at(path, "type"), "one of \"button\", \"value\", \"vector\"", &t);
  }
  if (j.contains("pressPoint")) {
    const json& p = j["pressPoint"];
    auto v = dataFloat(p, 0.0, 1.0);
    // 0 is excluded because a control at rest would already reach it.
    if (!v || *v <= 0.0f) return check.fail(DataCheck::at(path, "pressPoint"), "a number above 0 and at most 1", &p);
    out.pressPoint = *v;
  }
  if (!j.contains("bindings")) return true;
  const json& list = j["bindings"];
  std::string listPath = DataCheck::at(path, "bindings");
  if (!list.is_array()) return check.fail(listPath, "a list of bindings", &list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    ActionBinding b;
    std::string at = DataCheck::at(listPath, i);
    if (!readBinding(list[i], at, check, b)) return false;
    // Relies on "type" having been read above. Button and value actions accept two-dimensional
    // bindings too, whose 1D value is the vector's length.
    if (out.kind == ActionKind::Vector && !b.is2D())
      return check.fail(at,
                        "a two-dimensional binding for a vector action (a stick, \"pad:dpad\", "
                        "\"pointer:position\", \"mouse:position\" or an up/down/left/right set)",
                        &list[i]);
    out.bindings.push_back(std::move(b));
  }
  return true;
}

bool readMap(const json& j, const std::string& path, DataCheck& check, ActionMapDef& out) {
  if (!j.is_object()) return check.fail(path, "an action map object", &j);
  if (!check.onlyKeys(j, path, {"name", "actions"})) return false;
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    return check.fail(DataCheck::at(path, "name"), "a map name", j.contains("name") ? &j["name"] : nullptr);
  out.name = j["name"].get<std::string>();
  if (!j.contains("actions")) return true;
  const json& list = j["actions"];
  std::string listPath = DataCheck::at(path, "actions");
  if (!list.is_array()) return check.fail(listPath, "a list of actions", &list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    ActionDef a;
    std::string at = DataCheck::at(listPath, i);
    if (!readAction(list[i], at, check, a)) return false;
    // Names need to be unique only within their map; the same action name in two maps can be told
    // apart as "Map/Action".
    for (const ActionDef& other : out.actions)
      if (other.name == a.name)
        return check.failPlain(DataCheck::at(at, "name"), "a second action named \"" + a.name + "\" in map \"" +
                                                              out.name + "\"; expected unique names");
    out.actions.push_back(std::move(a));
  }
  return true;
}

}  // namespace

// `error` is written only on failure, and then nothing of the partly built set is returned. Unlike
// "actions" and "bindings", "maps" is required, though its list may be empty.
std::optional<ActionSetDef> parseActionSet(const json& j, const std::string& file, std::string& error) {
  DataCheck check(file);
  ActionSetDef def;
  if (!j.is_object()) {
    check.fail("", "an object with \"maps\"", &j);
  } else if (check.onlyKeys(j, "", {"maps"})) {
    const json* maps = j.contains("maps") ? &j["maps"] : nullptr;
    if (!maps || !maps->is_array()) {
      check.fail("/maps", "a list of action maps", maps);
    } else {
      // The test of check.failed() ends the loop after a duplicate map name, since that branch
      // does not break out itself. The duplicate is still appended, but the whole definition is
      // dropped below.
      for (std::size_t i = 0; i < maps->size() && !check.failed(); ++i) {
        ActionMapDef m;
        std::string at = DataCheck::at("/maps", i);
        if (!readMap((*maps)[i], at, check, m)) break;
        for (const ActionMapDef& other : def.maps)
          if (other.name == m.name)
            check.failPlain(DataCheck::at(at, "name"), "a second map named \"" + m.name + "\"; expected unique names");
        def.maps.push_back(std::move(m));
      }
    }
  }
  if (check.failed()) {
    error = check.error();
    return std::nullopt;
  }
  return def;
}

// Reading and parsing failures both come back through `error`, so callers handle them alike.
std::optional<ActionSetDef> loadActionSet(const std::string& file, std::string& error) {
  auto j = Resources::readJson(file, error);
  if (!j) return std::nullopt;
  return parseActionSet(*j, file, error);
}

// Runtime ------------------------------------------------------------------------------------------------

ActionMap::ActionMap(const ActionMapDef& def) : name_(def.name) {
  // Each action takes its own copy of the definition, so `def` need not outlive this call.
  // Separate allocations keep the pointers returned by find() valid if the vector moves its
  // elements.
  for (const ActionDef& a : def.actions) actions_.push_back(std::make_unique<Action>(a, def.name));
}

// Disabling resets the actions, so one that was held does not stay active while it is no longer
// evaluated. Repeating the current setting does nothing.
void ActionMap::setEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (!on)
    for (auto& a : actions_) a->reset();
}

Action* ActionMap::find(std::string_view action) const {
  for (auto& a : actions_)
    if (a->name() == action) return a.get();
  return nullptr;
}

// Maps are not merged: if "Player" is already loaded, a second "Player" is skipped whole, even if
// it has other actions. The existing map keeps its actions and their listeners.
void ActionSet::add(const ActionSetDef& def) {
  for (const ActionMapDef& m : def.maps) {
    if (map(m.name)) {
      log::warning("action map \"" + m.name + "\" is already loaded; the second copy is ignored");
      continue;
    }
    maps_.push_back(std::make_unique<ActionMap>(m));
  }
}

// "Player/Jump" looks only in the map "Player" and gives null if it is not there. Plain "Jump"
// takes the first match in the order the maps were added, disabled maps included. The pointer
// stays owned by its map.
Action* ActionSet::find(std::string_view name) const {
  std::size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    ActionMap* m = map(name.substr(0, slash));
    return m ? m->find(name.substr(slash + 1)) : nullptr;
  }
  for (auto& m : maps_)
    if (Action* a = m->find(name)) return a;
  return nullptr;
}

ActionMap* ActionSet::map(std::string_view name) const {
  for (auto& m : maps_)
    if (m->name() == name) return m.get();
  return nullptr;
}

// Actions driven by the old device go back to rest, and their listeners get no Canceled. Setting
// the same device again leaves running actions undisturbed.
void ActionSet::setDevice(int device) {
  if (device == device_) return;
  device_ = device;
  reset();
}

// Disabled maps are included, so startedThisFrame() and canceledThisFrame() compare against the
// current frame there as well.
void ActionSet::beginFrame(std::uint64_t frame) {
  for (auto& m : maps_)
    for (auto& a : m->actions()) a->beginFrame(frame);
}

void ActionSet::evaluate(const InputState& state, float time) {
  // Listeners may disable maps while this runs; the list of maps itself only changes by add/clear,
  // which callers must not do from a listener.
  for (std::size_t i = 0; i < maps_.size(); ++i) {
    ActionMap& m = *maps_[i];
    // enabled() is checked again before each action: if a listener disables the map, its remaining
    // actions are not evaluated in this pass and stay at rest.
    for (std::size_t k = 0; k < m.actions().size() && m.enabled(); ++k) m.actions()[k]->evaluate(state, device_, time);
  }
}

void ActionSet::reset() {
  for (auto& m : maps_)
    for (auto& a : m->actions()) a->reset();
}

bool FieldCodec<ActionSetRef>::read(ActionSetRef& v, const Json& j, LoadContext& ctx) {
  // Cleared first, so null and every failure leave an empty reference rather than the previous
  // set.
  v = {};
  if (j.is_null()) return true;
  if (!j.is_string()) return ctx.fail(expected());
  std::string path = j.get<std::string>();
  auto file = ctx.resources().filePath("input", path, ".json");
  if (!file) return ctx.fail("an action map resource path inside the assets folder");
  std::string error;
  auto def = loadActionSet(*file, error);
  if (!def) {
    // The detailed reason goes to the log, and the message below points the reader to it.
    log::error(error);
    return ctx.fail("an action map file that loads (see the line above)");
  }
  v.path = std::move(path);
  // Copies of the reference share this one parsed definition, which is const so that none of them
  // can change it for the others.
  v.def = std::make_shared<const ActionSetDef>(std::move(*def));
  return true;
}

}  // namespace eng
