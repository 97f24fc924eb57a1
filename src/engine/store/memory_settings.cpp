/*
 * Keeps integers and strings in a map that lives only as long as the object, behind the same
 * interface as the file-backed store. Writes change the map at once and report success; a
 * transaction copies the whole map first and puts the copy back when the change reports failure.
 * The reason text given at construction is only handed back by unsaved() and alters nothing else.
 */
#include <functional>
#include <map>
#include <variant>

#include "engine/store/settings.h"

namespace eng {
namespace {

class MemorySettings final : public Settings {
 public:
  explicit MemorySettings(std::string unsavedReason) : unsaved_(std::move(unsavedReason)) {}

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

  Result setInt(std::string_view key, std::int32_t value) override {
    values_.insert_or_assign(std::string(key), value);
    return Result::success();
  }

  Result setString(std::string_view key, std::string_view value) override {
    values_.insert_or_assign(std::string(key), std::string(value));
    return Result::success();
  }

  Result remove(std::string_view key) override {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    return Result::success();
  }

  Result transact(const std::function<Result(Settings&)>& change) override {
    // A nested call works on the same map without its own copy, so the outermost result decides
    // whether its writes stay.
    if (inTransaction_) return change(*this);
    auto before = values_;
    inTransaction_ = true;
    Result result = change(*this);
    inTransaction_ = false;
    if (!result) values_ = std::move(before);
    return result;
  }

  std::string unsaved() const override { return unsaved_; }

 private:
  std::string unsaved_;
  bool inTransaction_ = false;
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, std::variant<std::int32_t, std::string>, std::less<>> values_;
};

}  // namespace

std::unique_ptr<Settings> makeMemorySettings(std::string unsavedReason) {
  return std::make_unique<MemorySettings>(std::move(unsavedReason));
}

}  // namespace eng
