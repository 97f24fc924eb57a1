/*
 * Keeps settings in a map for the life of the object, with nothing written to disk. Each key maps
 * to one variant, so a value is either an integer or a string, and reading it as the other kind
 * yields the fallback.
 */
#include <functional>
#include <map>
#include <variant>

#include "engine/store/settings.h"

namespace eng {
namespace {

class MemorySettings final : public Settings {
 public:
  bool has(std::string_view key) const override { return values_.find(key) != values_.end(); }

  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : fallback;
  }

  std::string getString(std::string_view key, std::string_view fallback) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(fallback);
  }

  // Replaces the whole variant, so a string stored under the same key is gone afterwards.
  Result setInt(std::string_view key, std::int32_t value) override {
    values_.insert_or_assign(std::string(key), value);
    return Result::success();
  }

  Result setString(std::string_view key, std::string_view value) override {
    values_.insert_or_assign(std::string(key), std::string(value));
    return Result::success();
  }

  // An absent key still counts as success, as the interface promises.
  Result remove(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    return Result::success();
  }

 private:
  // The transparent comparator lets lookups take a string_view without building a std::string.
  std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>> values_;
};

}  // namespace

std::unique_ptr<Settings> makeMemorySettings() { return std::make_unique<MemorySettings>(); }

}  // namespace eng
