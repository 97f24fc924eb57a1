// The room directory of one process: a list of entries with their expiry times.

#include "net/room_directory.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace ff {

namespace {

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

InMemoryRoomDirectory::InMemoryRoomDirectory(double lifetimeSeconds, Clock clock)
    : lifetime_(lifetimeSeconds > 0.0 ? lifetimeSeconds : DIRECTORY_ENTRY_LIFETIME_SECONDS),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

void InMemoryRoomDirectory::publish(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty()) return;
  const double expires = clock_() + lifetime_;
  for (const DirectoryEntry& e : rooms) {
    if (e.freePlaces < 1) {
      entries_.erase(keyOf(e));
      continue;
    }
    auto [it, fresh] = entries_.try_emplace(keyOf(e));
    if (fresh) it->second.order = nextOrder_++;
    it->second.entry = e;
    it->second.expires = expires;
  }
}

void InMemoryRoomDirectory::remove(std::span<const DirectoryEntry> rooms) {
  for (const DirectoryEntry& e : rooms) entries_.erase(keyOf(e));
}

std::optional<DirectoryEntry> InMemoryRoomDirectory::findOpen(const std::string& gameVersion,
                                                              const std::string& exceptHost, std::uint16_t exceptPort) {
  const double now = clock_();
  std::erase_if(entries_, [now](const auto& item) { return item.second.expires <= now; });
  const Listed* best = nullptr;
  for (const auto& [key, l] : entries_) {
    const DirectoryEntry& e = l.entry;
    if (e.gameVersion != gameVersion || (e.host == exceptHost && e.port == exceptPort)) continue;
    if (!best || e.freePlaces < best->entry.freePlaces ||
        (e.freePlaces == best->entry.freePlaces && l.order < best->order))
      best = &l;
  }
  if (!best) return std::nullopt;
  return best->entry;
}

}  // namespace ff
