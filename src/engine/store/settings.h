#pragma once
// Stored settings: integers and strings by key that outlive the program. Every write is durable
// before it returns; a crash or kill never leaves a half-written or lost value.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace eng {

class Settings {
 public:
  virtual ~Settings() = default;

  /// True when `key` holds a value of either kind (false also when the store could not be read).
  virtual bool has(std::string_view key) const = 0;
  /// The stored integer, or `fallback` when the key is absent or holds a string.
  virtual std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const = 0;
  /// The stored string, or `fallback` when the key is absent or holds an integer.
  virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
  /// Writes and commits; a key holds one kind, so writing the other kind replaces the old value.
  /// Fails (after logging one line) when the store could not write; the stored value is then
  /// unchanged.
  virtual Result setInt(std::string_view key, std::int32_t value) = 0;
  virtual Result setString(std::string_view key, std::string_view value) = 0;
  /// Deletes and commits; removing an absent key succeeds. Fails after logging when it could not write.
  virtual Result remove(std::string_view key) = 0;
  /// Runs `change` as one transaction on this store: what it reads through the store it is handed
  /// stays as read until it returns (another program's writes to the same file wait), and its writes
  /// are committed together when it returns success. When it returns a failure, a write inside it
  /// fails or the program dies before the commit, none of them stays. A transaction begun inside
  /// another joins it. Fails without running `change` when the store cannot begin one.
  virtual Result transact(const std::function<Result(Settings&)>& change) = 0;
  /// Why what is written here does not outlive the run (a store that could not be opened, kept in
  /// memory in its place); empty for a file, and for memory chosen on purpose.
  virtual std::string unsaved() const { return {}; }
};

/// Settings kept in memory only: for tests and runs that keep nothing on purpose (`unsavedReason`
/// empty), or in place of a store that could not be opened (`unsavedReason` says why).
std::unique_ptr<Settings> makeMemorySettings(std::string unsavedReason = {});

/// How long a read or write waits for another connection's lock on the same file before it fails (ms).
inline constexpr int SETTINGS_BUSY_TIMEOUT_MS = 2000;

/// Settings in an SQLite file at `path` (created when missing). Returns nullptr after logging one line
/// naming the file when it cannot be opened or is not a settings store (another database, another
/// schema, a damaged file). Every read goes to the file, so several stores may share one file, also
/// across processes. Use from one thread at a time.
std::unique_ptr<Settings> openSqliteSettings(const std::string& path, int busyTimeoutMs = SETTINGS_BUSY_TIMEOUT_MS);

}  // namespace eng
