/*
 * Hands out texture ids and tracks the load state behind them. An id is the entry's position plus
 * one, which leaves 0 free to mean none.
 */
#include "engine/render/texture_table.h"

#include <cassert>

namespace eng {

// The first file given for a path wins; a repeated add returns the old id and ignores `file`.
TextureId TextureTable::add(std::string_view resourcePath, std::string file) {
  if (TextureId id = find(resourcePath)) return id;
  TextureInfo entry;
  entry.resourcePath = std::string(resourcePath);
  entry.file = std::move(file);
  entries_.push_back(std::move(entry));
  auto id = static_cast<TextureId>(entries_.size());
  byPath_.emplace(std::string(resourcePath), id);
  return id;
}

TextureId TextureTable::find(std::string_view resourcePath) const {
  auto it = byPath_.find(std::string(resourcePath));
  return it == byPath_.end() ? 0 : it->second;
}

// The pointer goes into a vector, so a later add() may invalidate it; don't keep it across calls.
const TextureInfo* TextureTable::info(TextureId id) const {
  if (id == 0 || id > entries_.size()) return nullptr;
  return &entries_[id - 1];
}

void TextureTable::markLoaded(TextureId id, int width, int height) {
  assert(id != 0 && id <= entries_.size());
  if (id == 0 || id > entries_.size()) return;
  TextureInfo& e = entries_[id - 1];
  e.width = width;
  e.height = height;
  e.state = TextureInfo::State::Loaded;
}

void TextureTable::markFailed(TextureId id) {
  assert(id != 0 && id <= entries_.size());
  if (id == 0 || id > entries_.size()) return;
  entries_[id - 1].state = TextureInfo::State::Failed;
}

}  // namespace eng
