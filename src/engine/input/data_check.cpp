/*
 * Builds the one-line error for a data file and keeps the first failure, since a later one is
 * often just a consequence of it. A non-empty error_ is the failure flag, and the failing calls
 * return false so that readers can return their result directly.
 */
#include "engine/input/data_check.h"

namespace eng {

bool DataCheck::fail(const std::string& path, std::string_view what, const nlohmann::json* found) {
  if (!error_.empty()) return false;
  error_ = file_ + ": " + (path.empty() ? std::string("/") : path) + ": expected " + std::string(what);
  // A null `found` means the value is absent, so the message ends after what was expected.
  if (found) error_ += ", found " + describe(*found);
  return false;
}

bool DataCheck::failPlain(const std::string& path, std::string_view text) {
  if (error_.empty()) error_ = file_ + ": " + (path.empty() ? std::string("/") : path) + ": " + std::string(text);
  return false;
}

bool DataCheck::onlyKeys(const nlohmann::json& object, const std::string& path,
                         std::initializer_list<std::string_view> allowed) {
  for (auto& [key, value] : object.items()) {
    bool known = false;
    for (std::string_view a : allowed) known = known || a == key;
    if (known) continue;
    std::string list;
    for (std::string_view a : allowed) list += (list.empty() ? "\"" : ", \"") + std::string(a) + "\"";
    // Stops at the first unknown key, with its path: "speed" in /maps/0 is reported at
    // /maps/0/speed.
    return failPlain(at(path, key), "unknown key \"" + key + "\"; expected one of " + list);
  }
  return true;
}

std::string DataCheck::describe(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case nlohmann::json::value_t::string:
      // dump() adds the quotes and escapes line breaks, keeping the message on one line.
      return "the string " + j.dump();
    case nlohmann::json::value_t::array:
      return "a list of " + std::to_string(j.size());
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "the number " + j.dump();
  }
}

}  // namespace eng
