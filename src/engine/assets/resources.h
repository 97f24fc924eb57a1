#pragma once
// Loading by resource path: templates, texts, audio clips, scenes. Paths are relative to the assets
// folder's subfolders and may not leave it.

#include <map>
#include <memory>
#include <optional>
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

/// Largest JSON file read. Data files are written by hand and a few kilobytes each; a larger one is a
/// mistake that would only cost memory and time.
inline constexpr std::size_t MAX_JSON_FILE_BYTES = 8u << 20;
/// Deepest nesting of lists and objects in a JSON file. Copying, comparing and printing a value recurse
/// once per level, so an unbounded depth could overflow the stack; entity trees stop well inside it
/// (see MAX_ENTITY_DEPTH).
inline constexpr int MAX_JSON_DEPTH = 256;
/// Most entity levels a world builds at once. A template first named inside a build (an instance, a
/// template field) is trial-built right there, on top of the build that names it, so chains of templates
/// stack their levels up; each level holds a frame of the loader on the stack (several kilobytes under
/// AddressSanitizer). Room for four of the deepest entity trees (MAX_ENTITY_DEPTH) one inside another.
inline constexpr int MAX_NESTED_BUILD_LEVELS = 256;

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
  /// Cached: later calls return the same template. Asking for a template while it is being loaded (one
  /// that includes itself, directly or through others) is refused.
  std::shared_ptr<const Template> loadTemplate(std::string_view path);
  /// True while the template is being loaded (a template field naming one is refused as a loop of
  /// spawns).
  bool isLoading(std::string_view path) const;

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

  /// The loader's count of entity levels being built in this world right now, across builds running
  /// inside one another (see MAX_NESTED_BUILD_LEVELS), and the templates loading meanwhile, outermost
  /// first.
  int buildLevels() const { return buildLevels_; }
  void addBuildLevels(int change) { buildLevels_ += change; }
  const std::vector<std::string>& templatesLoading() const { return loading_; }

  /// Shared data records by type and path (see record.h).
  std::shared_ptr<void> cachedRecord(std::type_index type, const std::string& path) const {
    auto it = records_.find({type, path});
    return it == records_.end() ? nullptr : it->second;
  }
  void cacheRecord(std::type_index type, const std::string& path, std::shared_ptr<void> record) {
    records_[{type, path}] = std::move(record);
  }

  /// Reads and parses a JSON file. On failure (unreadable, too large, too deep, any parse error),
  /// nothing and `error` names the file and, where the parser knows it, the position.
  static std::optional<nlohmann::json> readJson(const std::string& file, std::string& error);
  /// Parses JSON text as readJson does; `file` names it in the error.
  static std::optional<nlohmann::json> parseJson(std::string_view text, const std::string& file, std::string& error);

 private:
  std::string assetsDir_;
  std::unordered_map<std::string, std::shared_ptr<const Template>> templates_;
  std::vector<std::string> loading_;  // the templates being loaded, outermost first
  int buildLevels_ = 0;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> records_;
};

}  // namespace eng
