/*
 * Fills tuning records from JSON objects and shares one record per type and path. A shared load
 * tries the cache, then checks the path, parses the file and reads its fields into a new record,
 * which enters the cache only after the last field has been read. Errors inside the file gather in
 * a context of their own and are logged; the caller's context gets a short failure that points to
 * that log line.
 */
#include "engine/assets/record.h"

#include "engine/assets/resources.h"
#include "engine/core/log.h"

namespace eng {
namespace {

/// Reads a record file on its own, with paths relative to that file.
class RecordFileContext final : public LoadContext {
 public:
  RecordFileContext(Resources& resources, std::string file) : resources_(resources), file_(std::move(file)) {}

  bool fail(std::string_view what) override {
    // The first error wins: later failures on the way out leave its more exact path and message
    // alone.
    if (error_.empty())
      error_ = file_ + ": " + (path_.empty() ? std::string("/") : path_) + ": expected " + std::string(what);
    return false;
  }
  void deferEntity(std::string, std::string, std::function<bool(Entity*)>) override {
    fail("a value: data records cannot reference entities");
  }
  Resources& resources() override { return resources_; }
  World& world() override { return resources_.world(); }
  bool readNested(std::string_view key, const Json&, const std::function<bool()>& read) override {
    std::size_t len = path_.size();
    // The path grows before the read because fail() puts it into the message at once: key "b" read
    // inside "a" reports "/a/b".
    path_ += "/" + std::string(key);
    bool ok = read();
    if (ok || error_.empty()) path_.resize(len);
    return ok;
  }
  const std::string& error() const { return error_; }

 private:
  Resources& resources_;
  std::string file_;
  std::string path_;
  std::string error_;
};

}  // namespace

bool readRecordObject(const RecordType& type, void* record, const Json& j, LoadContext& ctx) {
  if (!j.is_object()) return ctx.fail(std::string("an object of ") + type.name + " fields");
  for (auto it = j.begin(); it != j.end(); ++it) {
    // References rather than a structured binding: the lambda below uses them, and clang 14 (the fuzz
    // build) cannot capture a binding.
    const std::string& key = it.key();
    const Json& value = it.value();
    const RecordField* field = nullptr;
    for (auto& f : type.fields)
      if (f.name == key) field = &f;
    // An unknown key is refused inside readNested too, so that the message's path ends in that
    // key.
    bool ok = ctx.readNested(key, value, [&] {
      if (field) return field->read(record, value, ctx);
      std::string names;
      for (auto& f : type.fields) names += (names.empty() ? "" : ", ") + f.name;
      return ctx.fail("a field of " + type.name + " (one of " + names + "), not \"" + key + "\"");
    });
    // Stops at the first bad field, leaving the earlier ones set; callers must drop the record.
    if (!ok) return false;
  }
  return true;
}

std::shared_ptr<void> loadSharedRecord(const RecordType& type, const std::string& path, LoadContext& ctx) {
  Resources& resources = ctx.resources();
  if (auto cached = resources.cachedRecord(type.type, path)) return cached;
  auto file = resources.filePath("data", path, ".json");
  if (!file) {
    ctx.fail("a data resource path, not \"" + path + "\"");
    return nullptr;
  }
  std::string error;
  auto json = Resources::readJson(*file, error);
  if (!json) {
    log::error(error);
    ctx.fail("a " + type.name + " record that loads (see the line above)");
    return nullptr;
  }
  auto record = type.create();
  RecordFileContext fileCtx(resources, *file);
  if (!readRecordObject(type, record.get(), *json, fileCtx)) {
    log::error(fileCtx.error());
    ctx.fail("a " + type.name + " record that loads (see the line above)");
    return nullptr;
  }
  resources.cacheRecord(type.type, path, record);
  return record;
}

}  // namespace eng
