// The room directory of one process: a list of entries with their expiry times.

#include "net/room_directory.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ff {

namespace {

bool sameRoom(const DirectoryEntry& a, const DirectoryEntry& b) {
  return a.port == b.port && a.host == b.host && a.room == b.room && a.gameVersion == b.gameVersion;
}

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

InMemoryRoomDirectory::InMemoryRoomDirectory(double lifetimeSeconds, Clock clock)
    : lifetime_(lifetimeSeconds > 0.0 ? lifetimeSeconds : DIRECTORY_ENTRY_LIFETIME_SECONDS),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

std::vector<InMemoryRoomDirectory::Listed>::iterator InMemoryRoomDirectory::locate(const DirectoryEntry& e) {
  return std::find_if(entries_.begin(), entries_.end(), [&](const Listed& l) { return sameRoom(l.entry, e); });
}

void InMemoryRoomDirectory::publish(std::span<const DirectoryEntry> rooms) {
  const double expires = clock_() + lifetime_;
  for (const DirectoryEntry& e : rooms) {
    auto it = locate(e);
    if (e.freePlaces < 1) {
      if (it != entries_.end()) entries_.erase(it);
    } else if (it != entries_.end()) {
      *it = {e, expires};
    } else {
      entries_.push_back({e, expires});
    }
  }
}

void InMemoryRoomDirectory::remove(std::span<const DirectoryEntry> rooms) {
  for (const DirectoryEntry& e : rooms)
    if (auto it = locate(e); it != entries_.end()) entries_.erase(it);
}

std::optional<DirectoryEntry> InMemoryRoomDirectory::findOpen(const std::string& gameVersion,
                                                              const std::string& exceptHost, std::uint16_t exceptPort) {
  const double now = clock_();
  std::erase_if(entries_, [now](const Listed& l) { return l.expires <= now; });
  const Listed* best = nullptr;
  for (const Listed& l : entries_) {
    const DirectoryEntry& e = l.entry;
    if (e.gameVersion != gameVersion || (e.host == exceptHost && e.port == exceptPort)) continue;
    if (!best || e.freePlaces < best->entry.freePlaces) best = &l;
  }
  if (!best) return std::nullopt;
  return best->entry;
}

}  // namespace ff
