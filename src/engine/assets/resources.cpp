/*
 * Turns resource paths into checked data from the assets folder: templates, texts, scenes, the
 * build list and file lookups. filePath vets a path before the disk is touched. JSON then passes a
 * size check, a nesting check and the parser before its caller looks at its shape. loadTemplate
 * also builds the template once as a trial; template fields read during that build call
 * loadTemplate again, so loading_ acts as the stack of loads in progress. The loaders log a
 * failure and hand back an empty result.
 */
#include "engine/assets/resources.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/assets/loader.h"
#include "engine/assets/template.h"
#include "engine/assets/template_variant.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/internal/world_internals.h"

namespace eng {
namespace fs = std::filesystem;

namespace {
const SystemRegistration<Resources> registration(SystemRank::RESOURCES);

// unique_ptr skips its deleter for a null pointer, so a failed fopen can be wrapped in File
// without reaching fclose.
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

/// Reads up to `limit` bytes of an open file (C stdio: the web build then carries no C++ streams).
std::string readAll(std::FILE* f, std::size_t limit) {
  std::string text;
  char chunk[16384];
  while (text.size() < limit) {
    // The smaller of the two sizes keeps the text from passing `limit`: with 20000 the reads ask
    // for 16384, then 3616. A read of zero bytes, at the end of the file or on an error, ends the
    // loop.
    const std::size_t got = std::fread(chunk, 1, std::min(sizeof chunk, limit - text.size()), f);
    if (got == 0) break;
    text.append(chunk, got);
  }
  return text;
}
}  // namespace

// The result is dereferenced without a check, so the world must already hold its Resources system.
Resources& World::resources() { return *findSystem<Resources>(); }

Resources::Resources(World& world) : WorldSystem(world), assetsDir_(world.config().assetsDir) {
  if (assetsDir_.empty()) assetsDir_ = std::string(FLOPFIGHT_SOURCE_DIR) + "/assets";
}
Resources::~Resources() = default;

// Judges only the text of `path`; the file need not exist, and `folder` and `ext` are joined as
// given. "a/b" in "templates" with ".json" becomes templates/a/b.json under the assets folder.
std::optional<std::string> Resources::filePath(std::string_view folder, std::string_view path,
                                               std::string_view ext) const {
  // Resource paths come from data files: they must stay inside the assets folder.
  if (path.empty() || path.front() == '/' || path.back() == '/') return std::nullopt;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string_view part =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // A doubled slash shows up here as an empty part. ".." is refused even where it would cancel
    // out, as in "a/../b".
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    // On Windows a backslash separates folders and a colon marks a drive, so either could get past
    // the split on '/'. The cast keeps the bytes of non-ASCII UTF-8 names from comparing as
    // negative and being taken for control characters.
    for (char c : part)
      if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string file = assetsDir_ + "/" + std::string(folder) + "/" + std::string(path);
  // `ext` is only a default: "Fighter" gains it, while "notes.md" stays as it is. A dot inside the
  // last name counts too, so "v1.2" already has the extension ".2".
  if (!ext.empty() && fs::path(file).extension().empty()) file += ext;
  return file;
}

namespace {

std::string tooLarge(const std::string& file) {
  return file + ": larger than " + std::to_string(MAX_JSON_FILE_BYTES) + " bytes; expected a data file";
}

/// True when lists and objects nest more than MAX_JSON_DEPTH deep outside strings. One pass over the
/// text before parsing it: the parser's own per-value callback costs a scan of the parent container at
/// every value's end, which makes a long list take time in the square of its length.
bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skipping the character after a backslash keeps an escaped quote from ending the string,
      // and an escaped backslash from hiding the real closing quote.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 256, the 256th open level passes and the 257th stops the scan.
      if (++depth > MAX_JSON_DEPTH) return true;
    } else if (c == ']' || c == '}') {
      // Surplus closing brackets may take the count below zero; such text is left for the parser
      // to reject.
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::json> Resources::parseJson(std::string_view text, const std::string& file, std::string& error) {
  // Size comes first, so the nesting scan below runs over a bounded text. Text passed in directly
  // gets the same limit as a file.
  if (text.size() > MAX_JSON_FILE_BYTES) {
    error = tooLarge(file);
    return std::nullopt;
  }
  if (nestsTooDeep(text)) {
    error = file + ": lists and objects nested more than " + std::to_string(MAX_JSON_DEPTH) + " deep";
    return std::nullopt;
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // Every parser failure, a number beyond the range of a double (1e999) included. The library's
    // message carries the line and column where it has them.
    error = file + ": not valid JSON: " + e.what();
  }
  return std::nullopt;
}

std::optional<nlohmann::json> Resources::readJson(const std::string& file, std::string& error) {
  std::error_code ec;
  // The error_code overloads turn file system errors into return values instead of exceptions. A
  // folder is reported as "not a file", a missing path as "cannot be read".
  if (!fs::is_regular_file(file, ec)) {
    error = file + (fs::exists(file, ec) ? ": not a file" : ": cannot be read");
    return std::nullopt;
  }
  std::uintmax_t size = fs::file_size(file, ec);
  File in(std::fopen(file.c_str(), "rb"));
  // `ec` holds the outcome of file_size. It must be tested before `size` is used, because a failed
  // call returns the largest possible value, which would be reported as a file that is too large.
  if (ec || !in) {
    error = file + ": cannot be read";
    return std::nullopt;
  }
  if (size > MAX_JSON_FILE_BYTES) {
    error = tooLarge(file);
    return std::nullopt;
  }
  // Reading stops at the size measured above, so a file that grows in between cannot exceed the
  // limit.
  const std::string text = readAll(in.get(), static_cast<std::size_t>(size));
  return parseJson(text, file, error);
}

bool Resources::isLoading(std::string_view path) const {
  return std::find(loading_.begin(), loading_.end(), path) != loading_.end();
}

// Runs in a fixed order: cache, cycle check, path, JSON, base chain, trial build, cache entry.
// Only a success is stored, so asking again for a template that failed reads the file and logs
// again.
std::shared_ptr<const Template> Resources::loadTemplate(std::string_view path) {
  std::string key(path);
  if (auto it = templates_.find(key); it != templates_.end()) return it->second;
  if (isLoading(key)) {
    std::string chain;
    // With "A" and "B" loading and "A" asked for again, the message shows "A" -> "B" -> "A".
    for (const std::string& t : loading_) chain += "\"" + t + "\" -> ";
    log::error("template \"" + key + "\": includes itself (" + chain + "\"" + key +
               "\"); expected no cycle of templates");
    return nullptr;
  }
  auto file = filePath("templates", path, ".json");
  if (!file) {
    log::error("template \"" + key + "\": not a valid resource path");
    return nullptr;
  }
  std::string error;
  auto json = readJson(*file, error);
  if (!json) {
    log::error("template \"" + key + "\": " + error);
    return nullptr;
  }
  // Checked before the build, so that a looping or overlong chain of bases is refused before any
  // entity exists.
  if (std::string chainError = checkBaseChain(*this, key, *file, *json); !chainError.empty()) {
    log::error(chainError);
    return nullptr;
  }
  auto tpl = std::make_shared<Template>(key, *file, std::move(*json));
  // A trial build checks every component, field and reference now, so that a spawn later cannot fail
  // half-way; the trial copy is discarded without any callback.
  loading_.push_back(key);
  BuildResult trial = buildTemplate(world(), *tpl, nullptr);
  loading_.pop_back();
  if (!trial.ok()) {
    log::error(trial.error);
    return nullptr;
  }
  if (!trial.roots.empty()) {
    // Template::rootHas compares these types exactly, so asking for a base class of a component
    // finds nothing.
    std::vector<std::type_index> types;
    for (const auto& c : trial.roots.front()->components()) {
      const Component& component = *c;
      types.emplace_back(typeid(component));
    }
    tpl->setRootTypes(std::move(types));
  }
  // A copy is the first root's tree (what a spawn returns).
  std::map<std::string, int, std::less<>> counts;
  if (!trial.roots.empty())
    trial.roots.front()->walk(Inactive::Include, [&](const Entity& e) {
      // Counts add up over the whole tree: one component type on two entities gives 2. Components
      // without a registered type are left out.
      for (const auto& c : e.components())
        if (c->type()) ++counts[c->type()->name];
      return true;
    });
  tpl->setComponentCounts(std::move(counts));
  // The types and counts were read from the live trial entities, so discarding comes after both.
  // Every root goes, though only the first was inspected.
  for (Entity* r : trial.roots) WorldInternals::discard(world(), *r);
  templates_[key] = tpl;
  return tpl;
}

// Not cached: each call reads the file again, whole, in binary mode, so line endings arrive as
// stored.
std::optional<std::string> Resources::loadText(std::string_view path) {
  auto file = filePath("texts", path, ".txt");
  if (!file) {
    log::error("text \"" + std::string(path) + "\": not a valid resource path");
    return std::nullopt;
  }
  File in(std::fopen(file->c_str(), "rb"));
  if (!in) {
    log::error("text \"" + std::string(path) + "\": " + *file + " cannot be read");
    return std::nullopt;
  }
  return readAll(in.get(), std::string::npos);
}

std::optional<std::string> Resources::findFile(std::string_view folder, std::string_view path,
                                               const std::vector<std::string>& extensions) const {
  auto file = filePath(folder, path, "");
  if (!file) {
    log::error(std::string(folder) + " \"" + std::string(path) + "\": not a valid resource path");
    return std::nullopt;
  }
  std::error_code ec;
  // The order of `extensions` decides between files of the same name: with .wav before .ogg, "hit"
  // finds hit.wav when both exist. A path with its own extension is looked up exactly and not
  // compared with the list.
  if (fs::path(*file).extension().empty()) {
    for (const std::string& ext : extensions)
      if (fs::is_regular_file(*file + ext, ec)) return *file + ext;
  } else if (fs::is_regular_file(*file, ec)) {
    return file;
  }
  log::error(std::string(folder) + " \"" + std::string(path) + "\": no such file under " + assetsDir_ + "/" +
             std::string(folder));
  return std::nullopt;
}

std::vector<std::string> Resources::listFolder(std::string_view folder, std::string_view path,
                                               const std::vector<std::string>& extensions) const {
  std::vector<std::string> names;
  auto dir = filePath(folder, path, "");
  std::error_code ec;
  // filePath refuses an empty path, so `path` must name a subfolder; `folder` itself cannot be
  // listed.
  if (!dir || !fs::is_directory(*dir, ec)) {
    log::warning(std::string(folder) + " folder \"" + std::string(path) + "\": no such folder under " +
                 std::string(folder) + "/");
    return names;
  }
  for (auto& entry : fs::directory_iterator(*dir, ec)) {
    auto ext = entry.path().extension().string();
    // The comparison is exact, so entries in `extensions` need their leading dot and matching
    // case.
    if (entry.is_regular_file() && std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<SceneData> Resources::readScene(std::string_view name) {
  auto file = filePath("scenes", name, ".json");
  if (!file) {
    log::error("scene \"" + std::string(name) + "\": not a valid scene name");
    return std::nullopt;
  }
  std::string error;
  auto json = readJson(*file, error);
  if (!json) {
    log::error("scene \"" + std::string(name) + "\": " + error);
    return std::nullopt;
  }
  auto refuse = [&](const std::string& where, const std::string& what) {
    log::error(*file + ": " + where + ": " + what);
    return std::nullopt;
  };
  if (!json->is_object()) return refuse("/", "expected a scene object");
  // Refusing unknown keys makes a misspelt "entites" an error instead of a scene that loads empty.
  for (auto& [key, value] : json->items())
    if (key != "name" && key != "settings" && key != "entities")
      return refuse("/" + key, "unknown key; expected one of name, settings, entities");
  SceneData scene;
  // The scene is named after the path it was asked for; a "name" key in the file is accepted but
  // not read.
  scene.name = std::string(name);
  scene.file = *file;
  if (json->contains("settings")) {
    if (!(*json)["settings"].is_object()) return refuse("/settings", "expected an object");
    scene.settings = (*json)["settings"];
  }
  // A missing "entities" means an empty scene, but an explicit null is refused by the check below.
  scene.entities = json->contains("entities") ? (*json)["entities"] : nlohmann::json::array();
  if (!scene.entities.is_array()) return refuse("/entities", "expected a list of entities");
  return scene;
}

std::vector<std::string> Resources::loadBuildList() {
  std::string file = assetsDir_ + "/scenes/build.json";
  // Having no build list is a normal case and is not logged.
  if (!fs::exists(file)) return {};
  std::string error;
  auto json = readJson(file, error);
  std::vector<std::string> names;
  if (!json || !json->is_object() || !json->contains("scenes") || !(*json)["scenes"].is_array()) {
    log::error(json ? file + ": /scenes: expected a list of scene names" : error);
    return names;
  }
  for (auto& n : (*json)["scenes"]) {
    if (!n.is_string()) {
      log::error(file + ": /scenes: expected a list of scene names");
      // One entry that is not a string drops the whole list: ["A", 3] gives nothing, not "A"
      // alone.
      return {};
    }
    names.push_back(n.get<std::string>());
  }
  return names;
}

}  // namespace eng
