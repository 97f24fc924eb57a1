// The room directory in Redis over hiredis: pipelined commands, each round by one deadline, every reply
// bounded and checked before it is believed.

#include "net/redis_room_directory.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_link.h"
#include "net/enet_room_transport.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Malformed entries that get a log line of their own; later ones are only counted.
constexpr std::int64_t LOGGED_MALFORMED = 16;
/// The index of a game version outlives its entries by this factor: it stays while any server refreshes a
/// room in it, and goes some time after the last one stopped.
constexpr double INDEX_LIFETIME_FACTOR = 3.0;

/// Reads the index's first members by free places, taking out those longer than a member of ours.
/// KEYS[1] the index; ARGV[1] members read at most; ARGV[2] the longest member taken.
constexpr const char* LIST_MEMBERS_SCRIPT =
    "local listed = redis.call('ZRANGEBYSCORE', KEYS[1], 1, '+inf', 'LIMIT', 0, tonumber(ARGV[1])) "
    "local out = {} "
    "for _, m in ipairs(listed) do "
    "  if string.len(m) > tonumber(ARGV[2]) then redis.call('ZREM', KEYS[1], m) else out[#out + 1] = m end "
    "end "
    "return out";

// The steady clock does not jump when the system time is set, so deadlines and retry times counted
// on it keep their length.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A zero timeval means no timeout at all to a socket, so the time is first held to 1 ms to 10 s:
// 1500 gives 1 s and 500000 microseconds.
timeval millisecondsToTimeval(int ms) {
  ms = std::clamp(ms, 1, 10'000);
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return tv;
}

// Makes foreign text fit for one log line: a byte outside printable ASCII, a line break included,
// becomes '?', and of a text of 70 bytes the first 64 are shown, followed by dots.
std::string shown(std::string_view text) {
  constexpr std::size_t LONGEST = 64;
  std::string out;
  for (char c : text.substr(0, LONGEST)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  return "\"" + out + (text.size() > LONGEST ? "...\"" : "\"");
}

// Plain ranges, since isalnum depends on the locale. '/' is not among them, so the slash that ends
// HOST:PORT in a member cannot also be part of the room name.
bool roomCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool passwordCharacter(char c) { return c > 0x20 && c < 0x7F; }

/// The URL as it may be shown: a password in it is replaced.
std::string withoutPassword(std::string_view url) {
  const std::size_t at = url.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return "redis://:(password)@" + std::string(url.substr(at + 1));
}

}  // namespace

namespace redis_detail {

/// Frees a reply when it goes out of scope.
struct Reply {
  redisReply* r = nullptr;
  explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
  ~Reply() {
    if (r) freeReplyObject(r);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  // The source is left null, so a vector of replies can grow, moving its elements, without freeing
  // a reply that has a new owner.
  Reply(Reply&& o) noexcept : r(std::exchange(o.r, nullptr)) {}
};

}  // namespace redis_detail

// Cuts the text from the front: the scheme, an optional :PASSWORD up to the last '@', then the
// address. The outputs are written at the end, so a failure leaves them as they were; a URL
// without '@' sets an empty password.
eng::Result parseDirectoryUrl(std::string_view text, std::string& host, std::uint16_t& port, std::string& password) {
  constexpr std::string_view SCHEME = "redis://";
  const std::string seen = shown(withoutPassword(text));
  if (text.substr(0, SCHEME.size()) != SCHEME)
    return eng::Result::failure("directory " + seen + " is not redis://HOST:PORT or redis://:PASSWORD@HOST:PORT");
  std::string_view rest = text.substr(SCHEME.size());
  std::string_view secret;
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = rest.substr(0, at);
    // The part before the '@' has to begin with ':', because ready sends AUTH with a password
    // alone and has no place for a user name.
    if (user.empty() || user.front() != ':')
      return eng::Result::failure("directory " + seen + " names a user: only redis://:PASSWORD@HOST:PORT is taken");
    secret = user.substr(1);
    if (secret.empty() || secret.size() > MAX_DIRECTORY_PASSWORD_BYTES ||
        !std::all_of(secret.begin(), secret.end(), passwordCharacter))
      return eng::Result::failure("directory " + seen + ": the password is not 1 to " +
                                  std::to_string(MAX_DIRECTORY_PASSWORD_BYTES) + " visible characters");
    rest = rest.substr(at + 1);
  }
  ServerAddress address;
  eng::Result r = parseServerAddress(rest, address);
  if (!r) return eng::Result::failure("directory " + seen + " is not redis://HOST:PORT: " + r.error);
  host = address.host;
  port = address.port;
  password = std::string(secret);
  return eng::Result::success();
}

// This string is a room's identity in Redis: the member in the index and the end of its entry's
// key. publish and remove both build it here, so a change of form would leave rooms already listed
// out of reach until they expire.
std::string directoryMember(const DirectoryEntry& entry) {
  return entry.host + ":" + std::to_string(entry.port) + "/" + entry.room;
}

// findOpen calls this twice: on a member alone, with a value that passes, and then with the value
// read from Redis. The member is cut at its first '/', both halves and the value are checked, and
// the finished entry is written out again and compared with the member.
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
  if (value.size() > MAX_DIRECTORY_VALUE_BYTES) {
    error = "entry of " + shown(member) + " is longer than " + std::to_string(MAX_DIRECTORY_VALUE_BYTES) + " bytes";
    return std::nullopt;
  }
  // Digits alone reach from_chars, and at most 8 of them, so the largest number, 99999999, fits an
  // int. An empty value or a sign is refused before that.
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
  // The tests are negated so that NaN, too, falls back to the default. The bound of 0.01 s keeps
  // the expiry publish sends at 10 ms or more; Redis refuses an expiry of 0.
  if (!(std::isfinite(config_.entryLifetimeSeconds) && config_.entryLifetimeSeconds >= 0.01))
    config_.entryLifetimeSeconds = DIRECTORY_ENTRY_LIFETIME_SECONDS;
  if (!(std::isfinite(config_.retrySeconds) && config_.retrySeconds >= 0.0)) config_.retrySeconds = 2.0;
  config_.commandTimeoutMs = std::clamp(config_.commandTimeoutMs, 1, 10'000);
  if (config_.protocolVersion == 0) config_.protocolVersion = enet_link::PROTOCOL_VERSION;
  // With the default prefix and a protocol version of 3 this is "flopfight:directory:p3:";
  // indexKey and entryKey append the rest.
  keyStart_ = config_.keyPrefix + "p" + std::to_string(config_.protocolVersion) + ":";
  ready();
}

// Published rooms are not withdrawn here; they run out with their time to live.
RedisRoomDirectory::~RedisRoomDirectory() {
  if (context_) redisFree(context_);
}

std::string RedisRoomDirectory::indexKey(const std::string& gameVersion) const {
  return keyStart_ + "open:" + gameVersion;
}
std::string RedisRoomDirectory::entryKey(std::string_view member) const {
  return keyStart_ + "room:" + std::string(member);
}

// publish, remove and findOpen pass through here first. Without a connection one attempt is made
// per retry interval, so the calls in between return at once instead of waiting for a connect
// timeout again.
bool RedisRoomDirectory::ready() {
  if (context_) return true;
  const double now = steadySeconds();
  if (now < nextAttempt_) return false;
  // Set before the attempt: when the connect itself fails, goDown has no connection to drop and
  // leaves this time as it is.
  nextAttempt_ = now + config_.retrySeconds;
  redisContext* c =
      redisConnectWithTimeout(config_.host.c_str(), config_.port, millisecondsToTimeval(config_.connectTimeoutMs));
  // hiredis can return a context that carries an error. It still has to be freed, and its message
  // is copied first because it lives inside it.
  if (!c || c->err || redisSetTimeout(c, millisecondsToTimeval(config_.commandTimeoutMs)) != REDIS_OK) {
    const std::string why = c && c->err ? c->errstr : "no connection";
    if (c) redisFree(c);
    goDown(why);
    return false;
  }
  context_ = c;
  // A PING after the password: a Redis that wants a password we did not give says so here, not at
  // every later command.
  const bool auth = !config_.password.empty();
  if (auth) redisAppendCommand(context_, "AUTH %b", config_.password.data(), config_.password.size());
  redisAppendCommand(context_, "PING");
  std::vector<Reply> replies;
  if (!exchange(auth ? 2 : 1, replies)) return false;
  // Replies come in the order of the commands, so with a password the first one answers AUTH. They
  // belong to the vector, not to the connection, and stay valid when goDown frees that.
  for (const Reply& reply : replies)
    if (reply.r->type == REDIS_REPLY_ERROR) {
      const std::string said(reply.r->str, std::min<std::size_t>(reply.r->len, 128));
      goDown(auth && &reply == &replies.front() ? "it refused the password: " + said
             : said.rfind("NOAUTH", 0) == 0     ? "it asks for a password (redis://:PASSWORD@HOST:PORT): " + said
                                                : "it refused a PING: " + said);
      return false;
    }
  eng::log::info("room directory: connected to redis at " + config_.host + ":" + std::to_string(config_.port));
  toldDown_ = false;
  return true;
}

// Dropping the context also drops commands not yet sent and replies not yet read, so the next
// connection cannot mix them with its own. The retry interval then counts from the failure. The
// warning comes once, until ready has connected again and clears toldDown_.
void RedisRoomDirectory::goDown(const std::string& why) {
  if (context_) {
    redisFree(context_);
    context_ = nullptr;
    nextAttempt_ = steadySeconds() + config_.retrySeconds;
  }
  if (toldDown_) return;
  toldDown_ = true;
  eng::log::warning("room directory: redis at " + config_.host + ":" + std::to_string(config_.port) +
                    " cannot be used (" + why.substr(0, 160) +
                    "); join random uses this server's own rooms until it is back");
}

void RedisRoomDirectory::skipMalformed(std::string_view what, const std::string& why) {
  if (++malformed_ <= LOGGED_MALFORMED)
    eng::log::warning("room directory: skipped a malformed entry in " + shown(what) + ": " + why);
}

bool RedisRoomDirectory::waitUntil(double deadline, bool write) {
  const double left = deadline - steadySeconds();
  if (left <= 0.0) return false;
  pollfd p{};
  p.fd = context_->fd;
  p.events = write ? POLLOUT : POLLIN;
  // Rounded up: with 0.3 ms left, a wait of 0 ms would make the caller's loop spin until the
  // deadline.
  const int ms = static_cast<int>(std::ceil(left * 1000.0));
  const int got = ::poll(&p, 1, ms);
  // poll also reports a hangup or an error as an event; the read or write that follows then fails
  // and gives the reason. An interrupting signal is no failure while time is left.
  return got > 0 || (got < 0 && errno == EINTR && steadySeconds() < deadline);
}

// The count has to equal the number of commands appended. With fewer, a leftover reply would be
// taken for an answer in the next round; with more, the wait would run to the deadline and drop
// the connection.
bool RedisRoomDirectory::exchange(std::size_t count, std::vector<Reply>& out) {
  out.clear();
  // One deadline covers sending and reading: with 100 ms, a send that took 30 leaves 70 for all
  // the replies together.
  const double deadline = steadySeconds() + config_.commandTimeoutMs / 1000.0;
  const std::string late = "no answer within " + std::to_string(config_.commandTimeoutMs) + " ms";
  for (int done = 0; !done;) {
    if (!waitUntil(deadline, true)) {
      goDown(late);
      return false;
    }
    if (redisBufferWrite(context_, &done) != REDIS_OK) {
      goDown(context_->errstr);
      return false;
    }
  }
  // What is already buffered is parsed before the socket is read again, since one read can bring
  // several replies. A null reply without an error means that more bytes are needed.
  while (out.size() < count) {
    void* raw = nullptr;
    if (redisReaderGetReply(context_->reader, &raw) != REDIS_OK) {
      goDown("a reply that does not read as one");
      return false;
    }
    if (raw) {
      out.emplace_back(raw);
      continue;
    }
    // A reply is read whole before it is looked at: one that would grow without bound is not read on.
    if (context_->reader->len - context_->reader->pos > MAX_DIRECTORY_REPLY_BYTES) {
      goDown("a reply longer than " + std::to_string(MAX_DIRECTORY_REPLY_BYTES) + " bytes");
      return false;
    }
    if (!waitUntil(deadline, false)) {
      goDown(late);
      return false;
    }
    if (redisBufferRead(context_) != REDIS_OK) {
      goDown(context_->errstr);
      return false;
    }
  }
  return true;
}

void RedisRoomDirectory::publish(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty() || !ready()) return;
  std::vector<DirectoryEntry> gone;
  // A lifetime of 10 s gives the entry 10000 ms and the index 30000 ms.
  const long long entryMs = std::llround(config_.entryLifetimeSeconds * 1000.0);
  const long long indexMs = std::llround(config_.entryLifetimeSeconds * 1000.0 * INDEX_LIFETIME_FACTOR);
  std::size_t commands = 0;
  for (const DirectoryEntry& e : rooms) {
    if (e.freePlaces < 1) {
      gone.push_back(e);
      continue;
    }
    const std::string member = directoryMember(e), entry = entryKey(member), index = indexKey(e.gameVersion);
    const std::string free = std::to_string(e.freePlaces);
    // The entry is set before its member is added: Redis may serve another server's find between
    // the two commands, and a member without an entry would be taken out as expired. Adding a
    // member that is already there just updates its score, so a refresh makes no duplicate.
    redisAppendCommand(context_, "SET %b %b PX %lld", entry.data(), entry.size(), free.data(), free.size(), entryMs);
    redisAppendCommand(context_, "ZADD %b %d %b", index.data(), index.size(), e.freePlaces, member.data(),
                       member.size());
    redisAppendCommand(context_, "PEXPIRE %b %lld", index.data(), index.size(), indexMs);
    commands += 3;
  }
  std::vector<Reply> replies;
  if (commands > 0 && !exchange(commands, replies)) return;
  // A refused command is not a lost connection: the first refusal is logged and the full rooms are
  // still removed below.
  for (const Reply& reply : replies)
    if (reply.r->type == REDIS_REPLY_ERROR) {
      eng::log::warning("room directory: redis refused a publish: " +
                        std::string(reply.r->str, reply.r->len).substr(0, 128));
      break;
    }
  if (!gone.empty()) remove(gone);
}

// Deleting what is already gone does no harm, so the replies are read to keep the connection in
// step and not looked at. When the round fails, the entries expire by themselves.
void RedisRoomDirectory::remove(std::span<const DirectoryEntry> rooms) {
  if (rooms.empty() || !ready()) return;
  for (const DirectoryEntry& e : rooms) {
    const std::string member = directoryMember(e), entry = entryKey(member), index = indexKey(e.gameVersion);
    redisAppendCommand(context_, "DEL %b", entry.data(), entry.size());
    redisAppendCommand(context_, "ZREM %b %b", index.data(), index.size(), member.data(), member.size());
  }
  std::vector<Reply> replies;
  exchange(rooms.size() * 2, replies);
}

void RedisRoomDirectory::takeOut(const std::string& index, const std::vector<std::string>& members,
                                 const std::vector<std::string>& entries) {
  if (!context_ || (members.empty() && entries.empty())) return;
  for (const std::string& m : members)
    redisAppendCommand(context_, "ZREM %b %b", index.data(), index.size(), m.data(), m.size());
  for (const std::string& k : entries) redisAppendCommand(context_, "DEL %b", k.data(), k.size());
  std::vector<Reply> replies;
  exchange(members.size() + entries.size(), replies);
}

// Works in up to four rounds, each with its own deadline: list the index, fall back to a plain
// range without scripting, read the entries of the usable members, then clean up. A failed round
// before the cleanup gives up with nothing found; a failed cleanup does not cost the room already
// found.
std::optional<DirectoryEntry> RedisRoomDirectory::findOpen(const std::string& gameVersion,
                                                           const std::string& exceptHost, std::uint16_t exceptPort) {
  if (!ready()) return std::nullopt;
  const std::string index = indexKey(gameVersion);
  // Members too long to be ours are taken out where they lie, so that none of them is ever sent whole.
  const std::string candidates = std::to_string(MAX_DIRECTORY_CANDIDATES);
  const std::string longest = std::to_string(MAX_DIRECTORY_MEMBER_BYTES);
  redisAppendCommand(context_, "EVAL %s 1 %b %b %b", LIST_MEMBERS_SCRIPT, index.data(), index.size(), candidates.data(),
                     candidates.size(), longest.data(), longest.size());
  std::vector<Reply> range;
  if (!exchange(1, range)) return std::nullopt;
  if (range.front().r->type == REDIS_REPLY_ERROR) {
    // A Redis without scripting: the index as it is.
    if (!toldNoScripting_) {
      toldNoScripting_ = true;
      eng::log::warning("room directory: redis runs no scripts (" +
                        std::string(range.front().r->str, range.front().r->len).substr(0, 96) +
                        "); the index is read as it is");
    }
    redisAppendCommand(context_, "ZRANGEBYSCORE %b 1 +inf LIMIT 0 %d", index.data(), index.size(),
                       static_cast<int>(MAX_DIRECTORY_CANDIDATES));
    if (!exchange(1, range)) return std::nullopt;
  }
  // Points into range, which therefore has to stay untouched until the members have been copied
  // out.
  const redisReply* listed = range.front().r;
  if (listed->type != REDIS_REPLY_ARRAY || listed->elements > MAX_DIRECTORY_CANDIDATES) {
    skipMalformed(index,
                  "the index is not a sorted set of at most " + std::to_string(MAX_DIRECTORY_CANDIDATES) + " members");
    return std::nullopt;
  }
  // The members worth a look: well-formed, not this server's own. The others go.
  std::vector<std::string> members, stale, badEntries;
  for (std::size_t i = 0; i < listed->elements; ++i) {
    const redisReply* m = listed->element[i];
    if (m->type != REDIS_REPLY_STRING) {
      skipMalformed(index, "a member is not a string");
      continue;
    }
    std::string member(m->str, m->len);
    std::string error;
    // The value "1" passes the check of free places, so this call judges the member alone, before
    // a round is spent on its entry.
    std::optional<DirectoryEntry> e = readDirectoryEntry(member, "1", gameVersion, error);
    if (!e) {
      skipMalformed(index, error);
      stale.push_back(std::move(member));
      continue;
    }
    // This server's own room is passed over but stays in the index, where other servers can find
    // it.
    if (e->host == exceptHost && e->port == exceptPort) continue;
    members.push_back(std::move(member));
  }

  // Each entry read no further than one of ours can reach, so that a long one costs a few bytes; a
  // missing key reads as empty, which no server writes.
  std::vector<std::string> keys;
  // members, keys and values run in parallel: the reply at i answers the key at i. GETRANGE
  // includes its end, so 0 to 8 fetches up to 9 bytes, one more than allowed, and a value that is
  // too long fails the size check.
  for (const std::string& m : members) {
    keys.push_back(entryKey(m));
    redisAppendCommand(context_, "GETRANGE %b 0 %d", keys.back().data(), keys.back().size(),
                       static_cast<int>(MAX_DIRECTORY_VALUE_BYTES));
  }
  std::vector<Reply> values;
  // With no usable member there is nothing to ask for, but the stale ones collected above still
  // reach takeOut.
  if (!members.empty() && !exchange(members.size(), values)) return std::nullopt;
  std::optional<DirectoryEntry> found;
  // The index is sorted by free places, so the first entry that passes is the fullest room among
  // the candidates. The loop runs on after it to collect the remaining expired and malformed ones
  // for cleanup.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const redisReply* v = values[i].r;
    std::string error;
    std::optional<DirectoryEntry> e;
    if (v->type == REDIS_REPLY_STRING && v->len == 0) {
      // Expired: its server stopped refreshing it.
      stale.push_back(members[i]);
      continue;
    }
    // A key of another type answers with an error and lands here; its member and the key itself
    // are then both removed.
    if (v->type != REDIS_REPLY_STRING)
      error = "not a string";
    else
      e = readDirectoryEntry(members[i], std::string_view(v->str, v->len), gameVersion, error);
    if (!e) {
      skipMalformed(keys[i], error);
      stale.push_back(members[i]);
      badEntries.push_back(keys[i]);
    } else if (!found) {
      found = std::move(e);
    }
  }
  // The index forgets rooms whose entries have gone or are not ours, so the next find does not read them.
  takeOut(index, stale, badEntries);
  return found;
}

}  // namespace ff
