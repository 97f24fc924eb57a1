#pragma once
// The outcome of an operation that can fail on outside input (a file, a device, the store, a socket),
// which the caller has to look at.

#include <string>
#include <utility>

namespace eng {

struct [[nodiscard]] Result {
  bool ok = false;
  /// What went wrong, with the file, device or peer named; empty on success.
  std::string error;

  static Result success() { return {true, {}}; }
  static Result failure(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace eng
