#pragma once
// The outcome of a file or device operation, which the caller has to look at.

#include <string>

namespace eng {

struct [[nodiscard]] IoResult {
  bool ok = false;
  /// What went wrong, with the file or device named; empty on success.
  std::string error;

  static IoResult success() { return {true, {}}; }
  static IoResult failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace eng
