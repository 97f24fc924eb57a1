// The room directory of one process (a list of entries with their expiry times), and the thread that runs
// a directory whose calls wait.

#include "net/room_directory.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace ff {

namespace {

// Seconds on a clock that never runs backwards, so changing the system time neither expires
// entries early nor keeps them longer. The zero point is arbitrary: only compare values from this
// same clock.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// A lifetime of zero or below falls back to the default, and an empty clock to steadySeconds;
// passing a clock lets the caller control expiry.
InMemoryRoomDirectory::InMemoryRoomDirectory(double lifetimeSeconds, Clock clock)
    : lifetime_(lifetimeSeconds > 0.0 ? lifetimeSeconds : DIRECTORY_ENTRY_LIFETIME_SECONDS),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

void InMemoryRoomDirectory::publish(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty()) return;
  const double expires = clock_() + lifetime_;
  for (const DirectoryEntry& e : rooms) {
    // A room with no free place is withdrawn instead of listed, so findOpen need not check for
    // full rooms.
    if (e.freePlaces < 1) {
      entries_.erase(keyOf(e));
      continue;
    }
    // Publishing a listed room again renews its expiry and data but keeps its order number; one
    // that was erased in between comes back as the newest.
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
  // Expired entries are dropped here, not by a timer. With a lifetime of 10, a room published at
  // 100 is already gone at 110.
  std::erase_if(entries_, [now](const auto& item) { return item.second.expires <= now; });
  const Listed* best = nullptr;
  for (const auto& [key, l] : entries_) {
    const DirectoryEntry& e = l.entry;
    if (e.gameVersion != gameVersion || (e.host == exceptHost && e.port == exceptPort)) continue;
    // The fullest room wins, and the longest listed among equals: of rooms with 3, 1 and 1 free
    // places and orders 0, 5 and 2, the last is chosen.
    if (!best || e.freePlaces < best->entry.freePlaces ||
        (e.freePlaces == best->entry.freePlaces && l.order < best->order))
      best = &l;
  }
  if (!best) return std::nullopt;
  return best->entry;
}

// Answers at once on the caller's thread; the result is held until takeAnswers, so callers handle
// both kinds of directory alike.
void RoomDirectory::ask(std::uint64_t ticket, const std::string& gameVersion, const std::string& exceptHost,
                        std::uint16_t exceptPort) {
  answers_.push_back({ticket, findOpen(gameVersion, exceptHost, exceptPort)});
}

void RoomDirectory::takeAnswers(std::vector<DirectoryAnswer>& out) {
  for (DirectoryAnswer& a : answers_) out.push_back(std::move(a));
  answers_.clear();
}

// --- The thread of a directory whose calls wait ------------------------------------------------------------

DirectoryWorker::DirectoryWorker(std::unique_ptr<RoomDirectory> inner)
    : inner_(std::move(inner)), lifetime_(inner_ ? inner_->entryLifetime() : DIRECTORY_ENTRY_LIFETIME_SECONDS) {
  // Started in the body, when every member is initialised, because run uses them immediately.
  thread_ = std::thread([this] { run(); });
}

DirectoryWorker::~DirectoryWorker() {
  {
    // Set under the lock, or the worker could test its condition, miss the flag and then sleep
    // through the notification.
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DirectoryWorker::queue(std::span<const DirectoryEntry> rooms, bool publish) {
  if (rooms.empty() || !inner_) return;
  {
    std::lock_guard guard(lock_);
    // Keyed by room, so a later change replaces one still waiting and only the last is sent.
    for (const DirectoryEntry& e : rooms)
      changes_.insert_or_assign(Key{e.host, e.port, e.room, e.gameVersion}, std::pair{e, publish && e.freePlaces > 0});
  }
  wake_.notify_all();
}

void DirectoryWorker::publish(std::span<const DirectoryEntry> rooms) { queue(rooms, true); }
void DirectoryWorker::remove(std::span<const DirectoryEntry> rooms) { queue(rooms, false); }

std::optional<DirectoryEntry> DirectoryWorker::findOpen(const std::string& gameVersion, const std::string& exceptHost,
                                                        std::uint16_t exceptPort) {
  // Skips the queue, so changes still waiting are not seen; blocks while the worker is using the
  // inner directory.
  std::lock_guard guard(use_);
  return inner_ ? inner_->findOpen(gameVersion, exceptHost, exceptPort) : std::nullopt;
}

void DirectoryWorker::ask(std::uint64_t ticket, const std::string& gameVersion, const std::string& exceptHost,
                          std::uint16_t exceptPort) {
  {
    std::lock_guard guard(lock_);
    // Past the limit, or with no inner directory, the question gets an empty answer straight away,
    // so every ticket is still answered.
    if (questions_.size() + answering_ >= MAX_WAITING_QUESTIONS || !inner_) {
      answers_.push_back({ticket, std::nullopt});
      return;
    }
    questions_.push_back({ticket, gameVersion, exceptHost, exceptPort});
  }
  wake_.notify_all();
}

void DirectoryWorker::takeAnswers(std::vector<DirectoryAnswer>& out) {
  std::lock_guard guard(lock_);
  for (DirectoryAnswer& a : answers_) out.push_back(std::move(a));
  answers_.clear();
}

std::size_t DirectoryWorker::unanswered() const {
  std::lock_guard guard(lock_);
  return questions_.size() + answering_;
}

void DirectoryWorker::run() {
  std::unique_lock lock(lock_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !changes_.empty() || !questions_.empty(); });
    if (!questions_.empty()) {
      Question q = std::move(questions_.front());
      questions_.pop_front();
      // Keeps the question counted in the limit and in unanswered while it is in neither list.
      ++answering_;
      // Released for the slow call, so that queue, ask and takeAnswers never wait for it; use_
      // alone guards the inner directory.
      lock.unlock();
      std::optional<DirectoryEntry> found;
      {
        std::lock_guard use(use_);
        found = inner_->findOpen(q.gameVersion, q.exceptHost, q.exceptPort);
      }
      lock.lock();
      --answering_;
      answers_.push_back({q.ticket, std::move(found)});
      continue;
    }
    if (!changes_.empty()) {
      std::vector<DirectoryEntry> published, removed;
      // Each room is in just one of the two lists, so the order of the two calls below does not
      // matter.
      for (auto& [key, change] : changes_) (change.second ? published : removed).push_back(std::move(change.first));
      changes_.clear();
      lock.unlock();
      {
        std::lock_guard use(use_);
        inner_->publish(published);
        inner_->remove(removed);
      }
      lock.lock();
      continue;
    }
    // Reached only with both queues empty, so what was queued before stopping is still carried
    // out, and the destructor waits for it.
    if (stopping_) return;
  }
}

}  // namespace ff
