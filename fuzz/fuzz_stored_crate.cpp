// Fuzz target: the last crate as read back from the stored settings. What it takes must be a known
// crate with exactly the items it gives, each a code 1..8, and must be stored again as it was read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "match/game_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto crate = ff::readStoredCrate(text, error);
  if (!crate) {
    if (error.empty() || error.size() > 512) std::abort();  // a refusal says why, briefly
    return 0;
  }
  if (text.size() > ff::MAX_STORED_CRATE_BYTES) std::abort();
  if (crate->items.size() != ff::crateItemCount(crate->type).value_or(0)) std::abort();
  for (ff::ItemByte code : crate->items)
    if (code < 1 || code > 8) std::abort();
  if (ff::storedCrateText(crate->type, crate->items) != text) std::abort();
  return 0;
}
