#pragma once
// Where join random looks past its own server. Every server lists its open rooms (where it is reached,
// the room's name, game version and free places) in a directory; a join random that finds no room on its
// own server asks the directory for one elsewhere and sends the client there. An entry lives for the
// directory's entry lifetime unless its server publishes it again, so the rooms of a server that dies
// leave the directory on their own; a server refreshes its entries well within that time.
//
// Two directories: this one in memory, which a server without a shared one uses (it only ever holds that
// server's rooms, so join random behaves as on a server of its own; servers of one process may share it),
// and the Redis one of redis_room_directory.h, shared by servers on many machines. A directory whose calls
// wait on the network runs behind a DirectoryWorker, on a thread of its own: the rooms only ever queue
// their publishes and questions there and take the answers when they are ready, so a slow directory
// never holds a room's relay.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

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

/// The answer to a question asked without waiting (RoomDirectory::ask).
struct DirectoryAnswer {
  std::uint64_t ticket = 0;
  std::optional<DirectoryEntry> room;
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

  /// Asks what findOpen would answer without waiting for it: the answer comes out of takeAnswers() under
  /// `ticket`. Here it is found at once; a directory on a thread of its own answers later.
  virtual void ask(std::uint64_t ticket, const std::string& gameVersion, const std::string& exceptHost,
                   std::uint16_t exceptPort);
  /// Appends the answers ready since the last call.
  virtual void takeAnswers(std::vector<DirectoryAnswer>& out);

 private:
  std::vector<DirectoryAnswer> answers_;
};

/// Questions one DirectoryWorker holds unanswered at most; one more is answered at once with nothing (its
/// join random then uses the server's own rooms).
inline constexpr std::size_t MAX_WAITING_QUESTIONS = 64;

/// Runs a directory whose calls wait (on the network) on a thread of its own. Publishes and removes are
/// queued, the latest of each room replacing the one before, so a directory that is slow or down holds at
/// most one change a room; questions are queued up to MAX_WAITING_QUESTIONS. Its thread answers the
/// questions first, then the changes.
class DirectoryWorker final : public RoomDirectory {
 public:
  explicit DirectoryWorker(std::unique_ptr<RoomDirectory> inner);
  /// Carries out the changes still queued (a server that stops takes its rooms out), then stops.
  ~DirectoryWorker() override;
  DirectoryWorker(const DirectoryWorker&) = delete;
  DirectoryWorker& operator=(const DirectoryWorker&) = delete;

  void publish(std::span<const DirectoryEntry> rooms) override;
  void remove(std::span<const DirectoryEntry> rooms) override;
  /// Waits for the directory itself: for tools and tests, never for a thread that relays rooms.
  std::optional<DirectoryEntry> findOpen(const std::string& gameVersion, const std::string& exceptHost,
                                         std::uint16_t exceptPort) override;
  double entryLifetime() const override { return lifetime_; }
  void ask(std::uint64_t ticket, const std::string& gameVersion, const std::string& exceptHost,
           std::uint16_t exceptPort) override;
  void takeAnswers(std::vector<DirectoryAnswer>& out) override;

  /// Questions asked and not yet answered.
  std::size_t unanswered() const;

 private:
  struct Question {
    std::uint64_t ticket = 0;
    std::string gameVersion, exceptHost;
    std::uint16_t exceptPort = 0;
  };
  using Key = std::tuple<std::string, std::uint16_t, std::string, std::string>;
  void queue(std::span<const DirectoryEntry> rooms, bool publish);
  void run();

  std::unique_ptr<RoomDirectory> inner_;
  double lifetime_;
  /// Held by the thread while it uses the directory (and by a direct find).
  std::mutex use_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  /// The latest change of each room: its entry, and whether it is published (else removed).
  std::map<Key, std::pair<DirectoryEntry, bool>> changes_;
  std::deque<Question> questions_;
  std::size_t answering_ = 0;
  std::vector<DirectoryAnswer> answers_;
  bool stopping_ = false;
  std::thread thread_;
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
