#pragma once
// Where join random looks past its own server. Every server lists its open rooms (where it is reached,
// the room's name, game version and free places) in a directory; a join random that finds no room on its
// own server asks the directory for one elsewhere and sends the client there. An entry lives for the
// directory's entry lifetime unless its server publishes it again, so the rooms of a server that dies
// leave the directory on their own; a server refreshes its entries well within that time.
//
// Two directories: this one in memory, which a server without a shared one uses (it only ever holds that
// server's rooms, so join random behaves as on a server of its own; servers of one process may share it),
// and the Redis one of redis_room_directory.h, shared by servers on many machines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>

namespace ff {

/// Seconds an entry lives unless refreshed: long enough to outlast a busy tick or a slow directory, short
/// enough that a dead server's rooms are gone before many clients are sent there.
inline constexpr double DIRECTORY_ENTRY_LIFETIME_SECONDS = 10.0;

/// One open room of one server.
struct DirectoryEntry {
  /// Where the room's server is reached by clients (a host name or IPv4 address, and a UDP port).
  std::string host;
  std::uint16_t port = 0;
  /// The room's name, unique on its server.
  std::string room;
  std::string gameVersion;
  /// Places left, 1 or more for a room that can be joined.
  std::int32_t freePlaces = 0;
};

class RoomDirectory {
 public:
  virtual ~RoomDirectory() = default;

  /// Lists these rooms or refreshes them (their free places as given); each lives for
  /// entryLifetime() from now unless published again. A room with no free place is removed instead.
  virtual void publish(std::span<const DirectoryEntry> rooms) = 0;
  /// Takes these rooms out (only host, port, room and game version are read).
  virtual void remove(std::span<const DirectoryEntry> rooms) = 0;
  /// An open room of `gameVersion` with a free place on a server other than `exceptHost`:`exceptPort`,
  /// the fullest first; nothing when there is none (or the directory cannot be reached).
  virtual std::optional<DirectoryEntry> findOpen(const std::string& gameVersion, const std::string& exceptHost,
                                                 std::uint16_t exceptPort) = 0;
  /// Seconds an entry lives unless published again.
  virtual double entryLifetime() const = 0;
};

/// The directory of one process.
class InMemoryRoomDirectory : public RoomDirectory {
 public:
  /// Seconds on any monotonic origin; the steady clock unless a test drives its own.
  using Clock = std::function<double()>;

  explicit InMemoryRoomDirectory(double lifetimeSeconds = DIRECTORY_ENTRY_LIFETIME_SECONDS, Clock clock = {});

  void publish(std::span<const DirectoryEntry> rooms) override;
  void remove(std::span<const DirectoryEntry> rooms) override;
  std::optional<DirectoryEntry> findOpen(const std::string& gameVersion, const std::string& exceptHost,
                                         std::uint16_t exceptPort) override;
  double entryLifetime() const override { return lifetime_; }

  /// Entries held now, expired ones included until the next find.
  std::size_t size() const { return entries_.size(); }

 private:
  /// Host, port, room and game version: what tells one room from another.
  using Key = std::tuple<std::string, std::uint16_t, std::string, std::string>;
  struct Listed {
    DirectoryEntry entry;
    double expires = 0.0;
    /// Order of first listing, so that rooms equally full are offered oldest first.
    std::uint64_t order = 0;
  };
  static Key keyOf(const DirectoryEntry& e) { return {e.host, e.port, e.room, e.gameVersion}; }

  double lifetime_;
  Clock clock_;
  std::map<Key, Listed> entries_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace ff
