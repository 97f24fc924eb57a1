#pragma once
// Loading by resource path: templates, texts, audio clips, scenes. Paths are relative to the assets
// folder's subfolders and may not leave it.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world_system.h"

namespace eng {

class World;
class Template;

/// A scene file, parsed and checked at the top level (its entities are checked when built).
struct SceneData {
  std::string name;
  std::string file;
  nlohmann::json settings;  ///< null when absent
  nlohmann::json entities;  ///< an array
};

/// A world system: reached with world.resources().
class Resources : public WorldSystem {
 public:
  /// Reads from the world's configured assets folder.
  explicit Resources(World& world);
  ~Resources() override;

  const std::string& assetsDir() const { return assetsDir_; }

  /// The file for `path` inside `folder` of the assets ("templates", "Fighter", ".json"), or nothing
  /// when the path is absolute, has ".." or empty segments, or holds characters outside names.
  std::optional<std::string> filePath(std::string_view folder, std::string_view path, std::string_view ext) const;

  /// assets/templates/<path>.json, checked by a trial build; nullptr after logging one line on error.
  /// Cached: later calls return the same template.
  std::shared_ptr<const Template> loadTemplate(std::string_view path);
  /// True while the template is being loaded (a template that names itself).
  bool isLoading(std::string_view path) const { return loading_.count(std::string(path)) != 0; }

  /// assets/texts/<path>.txt (or the exact file when it has an extension).
  std::optional<std::string> loadText(std::string_view path);

  /// The files of assets/sounds/<path> with one of `extensions` (a path without extension tries each in
  /// order); nothing after logging one line when the path is not valid or no such file exists.
  std::optional<std::string> findFile(std::string_view folder, std::string_view path,
                                      const std::vector<std::string>& extensions) const;
  /// The file names (not paths) in assets/<folder>/<path> with one of `extensions`, sorted; empty (after a
  /// warning) when there is no such folder.
  std::vector<std::string> listFolder(std::string_view folder, std::string_view path,
                                      const std::vector<std::string>& extensions) const;

  /// assets/scenes/<name>.json; nothing after logging one line on error.
  std::optional<SceneData> readScene(std::string_view name);
  /// The names of assets/scenes/build.json ({"scenes": [...]}); empty when missing.
  std::vector<std::string> loadBuildList();

  /// Shared data records by type and path (see record.h).
  std::shared_ptr<void> cachedRecord(std::type_index type, const std::string& path) const {
    auto it = records_.find({type, path});
    return it == records_.end() ? nullptr : it->second;
  }
  void cacheRecord(std::type_index type, const std::string& path, std::shared_ptr<void> record) {
    records_[{type, path}] = std::move(record);
  }

  /// Reads and parses a JSON file. On failure, nothing and `error` names the file and the position.
  static std::optional<nlohmann::json> readJson(const std::string& file, std::string& error);

 private:
  std::string assetsDir_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  std::set<std::string> loading_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> records_;
};

}  // namespace eng
