// Fuzz target: what the Redis room directory reads back: an index member and its entry's value, split
// at the first NUL (the rest, up to a second NUL, is the game version of the index). What it takes must
// lie within its bounds (a member or value longer than a server writes is refused), and its member must be
// written back exactly as it was read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "net/enet_room_transport.h"
#include "net/redis_room_directory.h"
#include "net/room_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = text.find('\0');
  const std::string_view member = text.substr(0, cut);
  std::string_view value = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  std::string version;
  if (const std::size_t second = value.find('\0'); second != std::string_view::npos) {
    version = std::string(value.substr(second + 1));
    value = value.substr(0, second);
  }

  std::string error;
  auto entry = ff::readDirectoryEntry(member, value, version, error);
  if (!entry) {
    if (error.empty() || error.size() > 512) std::abort();  // a refusal says why, briefly
    return 0;
  }
  // Taken only within the bounds a find reads: never more of a value than a server writes.
  if (member.size() > ff::MAX_DIRECTORY_MEMBER_BYTES || value.size() > ff::MAX_DIRECTORY_VALUE_BYTES) std::abort();
  if (entry->host.empty() || entry->host.size() > ff::MAX_HOST_NAME_BYTES || entry->port == 0) std::abort();
  if (entry->room.empty() || entry->room.size() > ff::MAX_NAME_BYTES) std::abort();
  if (entry->freePlaces < 1 || entry->freePlaces > ff::MAX_ROOM_PLAYERS) std::abort();
  if (entry->gameVersion != version) std::abort();
  if (ff::directoryMember(*entry) != member) std::abort();
  return 0;
}
