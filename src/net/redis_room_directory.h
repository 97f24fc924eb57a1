#pragma once
// The room directory shared by servers on many machines, in Redis. Under a key prefix of our own and the
// network protocol's version (servers that could not take each other's clients never see each other):
//
//   <prefix>pN:room:HOST:PORT/ROOM  a string, the room's free places, with a time to live: the entry
//                                   itself, gone on its own when its server stops refreshing it
//   <prefix>pN:open:VERSION         a sorted set, the index of one game version: members HOST:PORT/ROOM,
//                                   scored by free places, so the fullest rooms come first
//
// A find reads a bounded number of index members (a short script takes out, inside Redis, those too long
// to be ours, so none is ever sent whole), then no more of each entry than an entry of ours can hold; a member whose
// entry has expired is taken out of the index then. Everything read back is checked (its reply type, sizes, the
// member's address and room name, the free places); a malformed member or entry is skipped with one log line and taken
// out, so that whoever wrote it holds no place in the index.
//
// Its calls wait: it is meant to run on a thread of its own (DirectoryWorker, room_directory.h), never on
// the one that relays rooms. Every round of commands has one deadline, however slowly Redis trickles its
// answer, and no reply may grow beyond MAX_DIRECTORY_REPLY_BYTES. A directory that cannot be reached (or
// refuses the password) logs it once, answers every find with nothing (the server then matches among its
// own rooms) and tries again at most every retry interval; what its server publishes meanwhile is listed
// again at the server's next refresh.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"
#include "net/room_directory.h"

struct redisContext;

namespace ff {

namespace redis_detail {
struct Reply;
}

/// Index members one find reads at most: enough to step over the stale and full ones of a busy index.
inline constexpr std::size_t MAX_DIRECTORY_CANDIDATES = 32;
/// Longest index member read back ("HOST:PORT/ROOM" of the longest host and room name).
inline constexpr std::size_t MAX_DIRECTORY_MEMBER_BYTES = 253 + 6 + 1 + 32;
/// Longest entry value read back (a number of free places).
inline constexpr std::size_t MAX_DIRECTORY_VALUE_BYTES = 8;
/// Bytes one reply may hold before Redis counts as broken: a full index read, many times over.
inline constexpr std::size_t MAX_DIRECTORY_REPLY_BYTES = 64 * 1024;
/// Longest password taken.
inline constexpr std::size_t MAX_DIRECTORY_PASSWORD_BYTES = 256;

struct RedisDirectoryConfig {
  /// Where Redis listens. A host name is looked up when connecting, which may take longer than the
  /// connect timeout: give an address where that matters.
  std::string host = "127.0.0.1";
  std::uint16_t port = 6379;
  /// Sent with AUTH after connecting when not empty; never logged.
  std::string password;
  /// Starts every key of ours, so that a Redis shared with other uses tells ours apart.
  std::string keyPrefix = "flopfight:directory:";
  /// The network protocol of the servers that share the keys (enet_link::PROTOCOL_VERSION).
  std::uint32_t protocolVersion = 0;
  /// Seconds an entry lives unless published again.
  double entryLifetimeSeconds = DIRECTORY_ENTRY_LIFETIME_SECONDS;
  /// Milliseconds a connect, and one round of commands (sent and every reply read), may take before Redis
  /// counts as down.
  int connectTimeoutMs = 250;
  int commandTimeoutMs = 100;
  /// Seconds between two attempts to reach a Redis that is down.
  double retrySeconds = 2.0;
};

class RedisRoomDirectory : public RoomDirectory {
 public:
  /// Connects at once; when Redis is not there it says so in the log and tries again later. A protocol
  /// version of 0 is this program's.
  explicit RedisRoomDirectory(RedisDirectoryConfig config);
  ~RedisRoomDirectory() override;
  RedisRoomDirectory(const RedisRoomDirectory&) = delete;
  RedisRoomDirectory& operator=(const RedisRoomDirectory&) = delete;

  void publish(std::span<const DirectoryEntry> rooms) override;
  void remove(std::span<const DirectoryEntry> rooms) override;
  std::optional<DirectoryEntry> findOpen(const std::string& gameVersion, const std::string& exceptHost,
                                         std::uint16_t exceptPort) override;
  double entryLifetime() const override { return config_.entryLifetimeSeconds; }

  /// Connected to Redis now.
  bool isUp() const { return context_ != nullptr; }
  /// Entries read back that were skipped as malformed.
  std::int64_t malformedEntries() const { return malformed_; }

 private:
  using Reply = redis_detail::Reply;

  /// Connected, or connects when the retry interval has passed; false while Redis is down.
  bool ready();
  /// Drops the connection after a failure, saying why once.
  void goDown(const std::string& why);
  void skipMalformed(std::string_view what, const std::string& why);
  /// Sends the commands appended since the last round and reads `count` replies into `out`, all by one
  /// deadline; false, with Redis counted as down, when it is not met or the connection fails.
  bool exchange(std::size_t count, std::vector<Reply>& out);
  /// Waits until the connection can be read (`write`: written) or `deadline` (steady seconds) passes.
  bool waitUntil(double deadline, bool write);
  /// Appends ZREMs of `members` from `index` and DELs of `entries`, and runs them.
  void takeOut(const std::string& index, const std::vector<std::string>& members,
               const std::vector<std::string>& entries);
  std::string indexKey(const std::string& gameVersion) const;
  std::string entryKey(std::string_view member) const;

  RedisDirectoryConfig config_;
  /// Every key of ours starts with it: the prefix and the protocol version.
  std::string keyStart_;
  redisContext* context_ = nullptr;
  /// Said that Redis is down, and not yet that it is back.
  bool toldDown_ = false;
  /// Said that Redis runs no scripts.
  bool toldNoScripting_ = false;
  double nextAttempt_ = 0.0;
  std::int64_t malformed_ = 0;
};

/// Reads "redis://HOST:PORT" or "redis://:PASSWORD@HOST:PORT" (HOST as a server address's, PORT 1..65535,
/// PASSWORD up to MAX_DIRECTORY_PASSWORD_BYTES visible characters); the failure says what is wrong and
/// never shows the password.
eng::Result parseDirectoryUrl(std::string_view text, std::string& host, std::uint16_t& port, std::string& password);

/// The index member of a room ("HOST:PORT/ROOM").
std::string directoryMember(const DirectoryEntry& entry);
/// Reads an index member and its entry's value as the directory wrote them, for `gameVersion`'s index;
/// nothing (and `error` says what is wrong) for a bad address, room name or number of free places.
std::optional<DirectoryEntry> readDirectoryEntry(std::string_view member, std::string_view value,
                                                 const std::string& gameVersion, std::string& error);

}  // namespace ff
