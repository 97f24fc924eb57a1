// The room directory in Redis over hiredis: pipelined commands with bounded timeouts, every reply checked
// before it is believed.

#include "net/redis_room_directory.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_room_transport.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Malformed entries that get a log line of their own; later ones are only counted.
constexpr std::int64_t LOGGED_MALFORMED = 16;
/// The index of a game version outlives its entries by this factor: it stays while any server refreshes a
/// room in it, and goes some time after the last one stopped.
constexpr double INDEX_LIFETIME_FACTOR = 3.0;

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

timeval millisecondsToTimeval(int ms) {
  ms = std::clamp(ms, 1, 10'000);
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

std::string shown(std::string_view text) {
  constexpr std::size_t LONGEST = 64;
  std::string out;
  for (char c : text.substr(0, LONGEST)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return "\"" + out + (text.size() > LONGEST ? "...\"" : "\"");
}

bool roomCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

/// Frees a reply when it goes out of scope.
struct Reply {
  redisReply* r = nullptr;
  explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  Reply(Reply&& o) noexcept : r(std::exchange(o.r, nullptr)) {}
};

}  // namespace

eng::Result parseDirectoryUrl(std::string_view text, std::string& host, std::uint16_t& port) {
  constexpr std::string_view SCHEME = "redis://";
  if (text.substr(0, SCHEME.size()) != SCHEME)
    return eng::Result::failure("directory " + shown(text) + " is not redis://HOST:PORT");
  ServerAddress address;
  eng::Result r = parseServerAddress(text.substr(SCHEME.size()), address);
  if (!r) return eng::Result::failure("directory " + shown(text) + " is not redis://HOST:PORT: " + r.error);
  host = address.host;
  port = address.port;
  return eng::Result::success();
}

std::string directoryMember(const DirectoryEntry& entry) {
  return entry.host + ":" + std::to_string(entry.port) + "/" + entry.room;
}

std::optional<DirectoryEntry> readDirectoryEntry(std::string_view member, std::string_view value,
                                                 const std::string& gameVersion, std::string& error) {
  if (member.size() > MAX_DIRECTORY_MEMBER_BYTES) {
    error = "member longer than " + std::to_string(MAX_DIRECTORY_MEMBER_BYTES) + " bytes";
    return std::nullopt;
  }
  const std::size_t slash = member.find('/');
  if (slash == std::string_view::npos) {
    error = "member " + shown(member) + " is not HOST:PORT/ROOM";
    return std::nullopt;
  }
  ServerAddress address;
  if (eng::Result r = parseServerAddress(member.substr(0, slash), address); !r) {
    error = "member " + shown(member) + ": " + r.error;
    return std::nullopt;
  }
  const std::string_view room = member.substr(slash + 1);
  if (room.empty() || room.size() > MAX_NAME_BYTES || !std::all_of(room.begin(), room.end(), roomCharacter)) {
    error = "member " + shown(member) + " has no room name of up to " + std::to_string(MAX_NAME_BYTES) +
            " letters, digits, '-', '_' or '.'";
    return std::nullopt;
  }
  int free = 0;
  const bool number = !value.empty() && value.size() <= MAX_DIRECTORY_VALUE_BYTES &&
                      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (number) std::from_chars(value.data(), value.data() + value.size(), free);
  if (!number || free < 1 || free > MAX_ROOM_PLAYERS) {
    error = "entry of " + shown(member) + " holds " + shown(value) + ", not free places from 1 to " +
            std::to_string(MAX_ROOM_PLAYERS);
    return std::nullopt;
  }
  DirectoryEntry e;
  e.host = std::move(address.host);
  e.port = address.port;
  e.room = std::string(room);
  e.gameVersion = gameVersion;
  e.freePlaces = free;
  // Only as a server writes it (no leading zeros in the port), so that one room has one member.
  if (directoryMember(e) != member) {
    error = "member " + shown(member) + " is not written as a server writes it";
    return std::nullopt;
  }
  return e;
}

RedisRoomDirectory::RedisRoomDirectory(RedisDirectoryConfig config) : config_(std::move(config)) {
  // hiredis writes to its socket with write(): a Redis that closed the connection must cost a failed
  // command, not the process (SIGPIPE's default). A handler the program set is left alone.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
  if (!(std::isfinite(config_.entryLifetimeSeconds) && config_.entryLifetimeSeconds >= 0.01))
    config_.entryLifetimeSeconds = DIRECTORY_ENTRY_LIFETIME_SECONDS;
  if (!(std::isfinite(config_.retrySeconds) && config_.retrySeconds >= 0.0)) config_.retrySeconds = 2.0;
  ready();
}

RedisRoomDirectory::~RedisRoomDirectory() {
  if (context_) redisFree(context_);
}

std::string RedisRoomDirectory::indexKey(const std::string& gameVersion) const {
  return config_.keyPrefix + "open:" + gameVersion;
}
std::string RedisRoomDirectory::entryKey(std::string_view member) const {
  return config_.keyPrefix + "room:" + std::string(member);
}

bool RedisRoomDirectory::ready() {
  if (context_) return true;
  const double now = steadySeconds();
  if (now < nextAttempt_) return false;
  nextAttempt_ = now + config_.retrySeconds;
  redisContext* c =
      redisConnectWithTimeout(config_.host.c_str(), config_.port, millisecondsToTimeval(config_.connectTimeoutMs));
  if (!c || c->err || redisSetTimeout(c, millisecondsToTimeval(config_.commandTimeoutMs)) != REDIS_OK) {
    const std::string why = c && c->err ? c->errstr : "no connection";
    if (c) redisFree(c);
    goDown(why);
    return false;
  }
  context_ = c;
  eng::log::info("room directory: connected to redis at " + config_.host + ":" + std::to_string(config_.port));
  toldDown_ = false;
  return true;
}

void RedisRoomDirectory::goDown(const std::string& why) {
  if (context_) {
    redisFree(context_);
    context_ = nullptr;
    nextAttempt_ = steadySeconds() + config_.retrySeconds;
  }
  if (toldDown_) return;
  toldDown_ = true;
  eng::log::warning("room directory: redis at " + config_.host + ":" + std::to_string(config_.port) +
                    " cannot be reached (" + why.substr(0, 128) +
                    "); join random uses this server's own rooms until it is back");
}

void RedisRoomDirectory::skipMalformed(std::string_view what, const std::string& why) {
  if (++malformed_ <= LOGGED_MALFORMED)
    eng::log::warning("room directory: skipped a malformed entry in " + shown(what) + ": " + why);
}

void RedisRoomDirectory::publish(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty() || !ready()) return;
  std::vector<DirectoryEntry> gone;
  const long long entryMs = std::llround(config_.entryLifetimeSeconds * 1000.0);
  const long long indexMs = std::llround(config_.entryLifetimeSeconds * 1000.0 * INDEX_LIFETIME_FACTOR);
  int commands = 0;
  for (const DirectoryEntry& e : rooms) {
    if (e.freePlaces < 1) {
      gone.push_back(e);
      continue;
    }
    const std::string member = directoryMember(e), entry = entryKey(member), index = indexKey(e.gameVersion);
    const std::string free = std::to_string(e.freePlaces);
    redisAppendCommand(context_, "SET %b %b PX %lld", entry.data(), entry.size(), free.data(), free.size(), entryMs);
    redisAppendCommand(context_, "ZADD %b %d %b", index.data(), index.size(), e.freePlaces, member.data(),
                       member.size());
    redisAppendCommand(context_, "PEXPIRE %b %lld", index.data(), index.size(), indexMs);
    commands += 3;
  }
  for (int i = 0; i < commands; ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK) return goDown(context_->errstr);
    Reply reply(raw);
    if (reply.r->type == REDIS_REPLY_ERROR)
      eng::log::warning("room directory: redis refused a publish: " +
                        std::string(reply.r->str, reply.r->len).substr(0, 128));
  }
  if (!gone.empty()) remove(gone);
}

void RedisRoomDirectory::remove(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty() || !ready()) return;
  for (const DirectoryEntry& e : rooms) {
    const std::string member = directoryMember(e), entry = entryKey(member), index = indexKey(e.gameVersion);
    redisAppendCommand(context_, "DEL %b", entry.data(), entry.size());
    redisAppendCommand(context_, "ZREM %b %b", index.data(), index.size(), member.data(), member.size());
  }
  for (std::size_t i = 0; i < rooms.size() * 2; ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK) return goDown(context_->errstr);
    Reply reply(raw);
  }
}

std::optional<DirectoryEntry> RedisRoomDirectory::findOpen(const std::string& gameVersion,
                                                           const std::string& exceptHost, std::uint16_t exceptPort) {
  if (!ready()) return std::nullopt;
  const std::string index = indexKey(gameVersion);
  Reply range(redisCommand(context_, "ZRANGEBYSCORE %b 1 +inf LIMIT 0 %d", index.data(), index.size(),
                           static_cast<int>(MAX_DIRECTORY_CANDIDATES)));
  if (!range.r) {
    goDown(context_->errstr);
    return std::nullopt;
  }
  if (range.r->type != REDIS_REPLY_ARRAY || range.r->elements > MAX_DIRECTORY_CANDIDATES) {
    skipMalformed(index,
                  "the index is not a sorted set of at most " + std::to_string(MAX_DIRECTORY_CANDIDATES) + " members");
    return std::nullopt;
  }
  // The members worth a look: well-formed, not this server's own.
  std::vector<std::string> members;
  for (std::size_t i = 0; i < range.r->elements; ++i) {
    const redisReply* m = range.r->element[i];
    if (m->type != REDIS_REPLY_STRING || m->len > MAX_DIRECTORY_MEMBER_BYTES) {
      skipMalformed(index,
                    "a member is not a string of at most " + std::to_string(MAX_DIRECTORY_MEMBER_BYTES) + " bytes");
      continue;
    }
    std::string member(m->str, m->len);
    std::string error;
    std::optional<DirectoryEntry> e = readDirectoryEntry(member, "1", gameVersion, error);
    if (!e) {
      skipMalformed(index, error);
      continue;
    }
    if (e->host == exceptHost && e->port == exceptPort) continue;
    members.push_back(std::move(member));
  }
  if (members.empty()) return std::nullopt;

  std::vector<std::string> keys;
  std::vector<const char*> argv{"MGET"};
  std::vector<std::size_t> argl{4};
  for (const std::string& m : members) keys.push_back(entryKey(m));
  for (const std::string& k : keys) {
    argv.push_back(k.data());
    argl.push_back(k.size());
  }
  Reply values(redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), argl.data()));
  if (!values.r) {
    goDown(context_->errstr);
    return std::nullopt;
  }
  if (values.r->type != REDIS_REPLY_ARRAY || values.r->elements != members.size()) {
    skipMalformed(index, "the entries did not come back one for each member");
    return std::nullopt;
  }
  std::optional<DirectoryEntry> found;
  std::vector<std::string> expired;
  for (std::size_t i = 0; i < members.size() && !found; ++i) {
    const redisReply* v = values.r->element[i];
    // Nil: the entry expired (its server stopped refreshing it) or is not a string of ours.
    if (v->type == REDIS_REPLY_NIL) {
      expired.push_back(members[i]);
      continue;
    }
    if (v->type != REDIS_REPLY_STRING) {
      skipMalformed(keys[i], "not a string");
      continue;
    }
    std::string error;
    found = readDirectoryEntry(members[i], std::string_view(v->str, v->len), gameVersion, error);
    if (!found) skipMalformed(keys[i], error);
  }
  // The index forgets rooms whose entries have gone, so the next find does not read them again.
  for (const std::string& m : expired)
    redisAppendCommand(context_, "ZREM %b %b", index.data(), index.size(), m.data(), m.size());
  for (std::size_t i = 0; i < expired.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK) {
      goDown(context_->errstr);
      break;
    }
    Reply reply(raw);
  }
  return found;
}

}  // namespace ff
