#pragma once
// The textures a world has asked for: id -> resource path, file and pixel size. The backend loads the
// pixels on first use and records the size (or the failure) here.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"

namespace eng {

struct TextureInfo {
  enum class State : std::uint8_t { Unloaded, Loaded, Failed };
  std::string resourcePath;
  std::string file;
  int width = 0;  ///< pixels, once loaded
  int height = 0;
  State state = State::Unloaded;
};

class TextureTable {
 public:
  /// The id for `resourcePath`, adding it with `file` when new. Ids start at 1 and are never reused.
  TextureId add(std::string_view resourcePath, std::string file);
  /// The id of an already added resource path, or 0.
  TextureId find(std::string_view resourcePath) const;
  /// nullptr for 0 or an unknown id.
  const TextureInfo* info(TextureId id) const;
  std::size_t size() const { return entries_.size(); }

  /// Called by the backend after it loaded (or failed to load) the file.
  void markLoaded(TextureId id, int width, int height);
  void markFailed(TextureId id);

 private:
  std::vector<TextureInfo> entries_;  // index = id - 1
  std::unordered_map<std::string, TextureId> byPath_;
};

}  // namespace eng
