#pragma once
// A small helper for the input system's own data files (action maps, input scripts): the first
// failure becomes one message naming the file, the JSON path and what was expected.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

class DataCheck {
 public:
  explicit DataCheck(std::string file) : file_(std::move(file)) {}

  /// Records "<file>: <path>: expected <what>, found <found>" unless a failure is already recorded.
  /// Always returns false.
  bool fail(const std::string& path, std::string_view what, const nlohmann::json* found);
  /// Records "<file>: <path>: <text>" as it stands.
  bool failPlain(const std::string& path, std::string_view text);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& file() const { return file_; }

  /// Refuses keys of `object` outside `allowed` (a comma-separated list of quoted names for the message).
  bool onlyKeys(const nlohmann::json& object, const std::string& path, std::initializer_list<std::string_view> allowed);

  static std::string describe(const nlohmann::json& j);
  static std::string at(const std::string& path, std::string_view key) { return path + "/" + std::string(key); }
  static std::string at(const std::string& path, std::size_t index) { return path + "/" + std::to_string(index); }

 private:
  std::string file_;
  std::string error_;
};

}  // namespace eng
