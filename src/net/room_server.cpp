// The rooms of one room service: matchmaking, hosts, participant data, levels, spawns and the relay, with
// the sender stamped on everything relayed and the owner rule applied before anything leaves.

#include "net/room_server.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

#include "net/room_codec.h"

namespace ff {

namespace {

// Inherits the call operator of each lambda given, so that std::visit picks the handler by
// overload resolution. A handler naming the exact request type wins over a const auto& one, which
// therefore gets only the types no other handler names.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

/// A nickname is shown and logged on every participant's game: a control character in it could forge
/// a line or move a terminal's cursor.
bool plainName(const std::string& name) {
  // The cast matters where char is signed: a byte of 0x80 or more, as in any UTF-8 letter beyond
  // ASCII, would be negative and count as below 0x20. An empty name passes.
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/// Fills `out` from the system's cryptographic random source; false when it cannot.
bool randomBytes(std::uint8_t* out, std::size_t n) {
  // getrandom may return fewer bytes than asked, so each turn moves on by what it got. An
  // interrupted call is simply made again; any other error gives up, with `out` perhaps partly
  // filled.
  while (n > 0) {
    const ssize_t got = getrandom(out, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

/// A token is its id's 8 bytes and its secret's 16, as lower-case hex digits.
constexpr std::size_t TOKEN_ID_BYTES = 8;
// That is 2 * (8 + 16) = 48 digits.
constexpr std::size_t TOKEN_HEX_DIGITS = 2 * (TOKEN_ID_BYTES + 16);

void appendHex(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
}

// Only the lower-case digits that appendHex writes are taken; an upper-case one gives -1, so a
// token has a single spelling.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/// Reads `n` bytes of hex digits from `text`; false at anything else.
bool readHex(const char* text, std::uint8_t* out, std::size_t n) {
  // Reads 2 * n characters without looking for an end, so the caller checks the length of the text
  // first.
  for (std::size_t i = 0; i < n; ++i) {
    const int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

/// Equal secrets, in a time that does not depend on where they differ.
template <std::size_t N>
bool sameSecret(const std::array<std::uint8_t, N>& a, const std::array<std::uint8_t, N>& b) {
  // Every byte is compared and the differences gathered, with no early return.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < N; ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

RoomServer::RoomServer(Deliver deliver, CallTable calls) : deliver_(std::move(deliver)), calls_(calls) {}

// Letting go of the directory withdraws the rooms still listed in it, so the directory must
// outlive this server.
RoomServer::~RoomServer() { useDirectory(nullptr, {}, 0); }

// Moves the server from one directory to another, or to none with nullptr. The old one is told to
// remove what is listed there before the public address changes, because entryOf builds each entry
// from that address.
void RoomServer::useDirectory(RoomDirectory* directory, std::string host, std::uint16_t port) {
  if (directory_) {
    std::vector<DirectoryEntry> listed = std::move(unlisted_);
    for (auto& [id, room] : rooms_)
      if (std::exchange(room.listed, false)) listed.push_back(entryOf(room));
    directory_->remove(listed);
  }
  unlisted_.clear();
  changed_.clear();
  // Answers of the directory let go of are not waited for.
  for (auto& [ticket, id] : asked_)
    if (auto it = clients_.find(id); it != clients_.end()) it->second.asking = 0;
  // An answer that still comes for one of these tickets finds no entry here, and answerDirectory
  // skips it.
  asked_.clear();
  directory_ = directory;
  publicHost_ = std::move(host);
  publicPort_ = port;
  // Makes the next publishRooms a full refresh, so that a new directory hears of every open room
  // and not just of the changed ones.
  nextRefresh_ = 0.0;
}

// Zero free places means not to be listed: publishRooms withdraws such a room. Actor numbers only
// go up, so a room that has used them all takes nobody even with places free. With maxPlayers 8
// and 3 places taken, an open and visible room shows 5.
DirectoryEntry RoomServer::entryOf(const Room& room) const {
  DirectoryEntry e;
  e.host = publicHost_;
  e.port = publicPort_;
  e.room = room.info.name;
  e.gameVersion = room.gameVersion;
  const bool joinable = room.options.isOpen && room.options.isVisible && room.nextActor <= MAX_ACTOR;
  e.freePlaces = joinable ? room.info.maxPlayers - static_cast<std::int32_t>(places(room)) : 0;
  return e;
}

// Only notes the id. The directory hears of it at the next publishRooms, which drops duplicates
// and ids of rooms that have ended.
void RoomServer::changed(const Room& room) {
  if (directory_) changed_.push_back(room.id);
}

void RoomServer::publishRooms(double now) {
  if (!directory_) return;
  // This clock feeds the budget in askDirectory and must not run backwards, or the refill there
  // would be negative.
  now_ = std::max(now_, now);
  const bool refresh = now >= nextRefresh_;
  if (refresh) {
    // A third of the lifetime: an entry survives two refreshes lost to a slow or absent directory.
    nextRefresh_ = now + directory_->entryLifetime() / 3.0;
    changed_.clear();
    for (const auto& [id, room] : rooms_) changed_.push_back(id);
  }
  std::sort(changed_.begin(), changed_.end());
  changed_.erase(std::unique(changed_.begin(), changed_.end()), changed_.end());
  std::vector<DirectoryEntry> open;
  for (std::uint32_t id : changed_) {
    auto it = rooms_.find(id);
    // A room that has ended needs nothing here: endRoom has already put its entry in unlisted_ if
    // it was listed.
    if (it == rooms_.end()) continue;
    Room& room = it->second;
    DirectoryEntry e = entryOf(room);
    if (e.freePlaces > 0) {
      room.listed = true;
      open.push_back(std::move(e));
    } else if (std::exchange(room.listed, false)) {
      // Only a room the directory was told about is withdrawn; one that was never listed, or is
      // withdrawn already, costs no message.
      unlisted_.push_back(std::move(e));
    }
  }
  changed_.clear();
  directory_->publish(open);
  directory_->remove(unlisted_);
  unlisted_.clear();
}

// Asks the directory for a room on another server. True means the client has its answer or will
// get it through answerDirectory; false leaves the caller to answer it.
bool RoomServer::askDirectory(ClientId id, Client& client) {
  if (!directory_) return false;
  if (client.asking) {
    deliver_(id, delivery::JoinRandomFailed{RoomError::NoMatchFound, "a join random is under way"});
    return true;
  }
  // A budget that refills by one ask per DIRECTORY_ASK_SECONDS up to DIRECTORY_ASK_BURST. With 0.2
  // left and half that time gone by, it stands at 0.7, which is below 1, so this ask is refused
  // but the 0.7 is kept.
  client.asks = std::min(DIRECTORY_ASK_BURST, client.asks + (now_ - client.asksAt) / DIRECTORY_ASK_SECONDS);
  client.asksAt = now_;
  if (client.asks < 1.0) return false;
  client.asks -= 1.0;
  client.asking = nextTicket_++;
  // The ticket is recorded before the ask, since the answerDirectory call below may already find
  // its answer and looks it up here.
  asked_.emplace(client.asking, id);
  directory_->ask(client.asking, client.gameVersion, publicHost_, publicPort_);
  // A directory in memory has answered already.
  answerDirectory();
  return true;
}

// Hands each answer to the client that asked. A ticket is taken out as soon as it is found, so a
// second answer to it does nothing.
void RoomServer::answerDirectory() {
  if (!directory_) return;
  std::vector<DirectoryAnswer> answers;
  directory_->takeAnswers(answers);
  for (const DirectoryAnswer& a : answers) {
    auto asked = asked_.find(a.ticket);
    if (asked == asked_.end()) continue;
    const ClientId id = asked->second;
    asked_.erase(asked);
    auto it = clients_.find(id);
    // The client may be gone, or may be waiting on a different ticket by now.
    if (it == clients_.end() || it->second.asking != a.ticket) continue;
    it->second.asking = 0;
    // One that made a room or left meanwhile has its answer already.
    if (it->second.room || !it->second.connected) continue;
    if (a.room)
      deliver_(id, delivery::Redirect{a.room->host, a.room->port});
    else
      deliver_(id, delivery::JoinRandomFailed{RoomError::NoMatchFound, "no open room with a free place"});
  }
}

RoomServer::ClientId RoomServer::addClient() {
  ClientId id = nextClient_++;
  clients_.emplace(id, Client{});
  return id;
}

// Only a dropped client's place may be held; when hold() refuses, the client leaves as any other
// would. Either way it is out of its room before its entry goes, because members are looked up in
// clients_ without a check.
void RoomServer::removeClient(ClientId id, Departure how) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  if (it->second.room && !(how == Departure::Dropped && hold(id, it->second))) leave(id, it->second, false);
  clients_.erase(it);
}

void RoomServer::setRejoinSeconds(double seconds) {
  // A negative time becomes 0, which turns holding off, since hold() refuses at 0. An infinite or
  // NaN time gives the default.
  rejoinSeconds_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0, MAX_REJOIN_SECONDS) : DEFAULT_REJOIN_SECONDS;
}

// True while the owner's place is held, and also after it has come back, until its objects are
// handed over to it.
bool RoomServer::drivenByHost(const Room& room, std::int32_t owner) {
  return room.returning.count(owner) ||
         std::any_of(room.held.begin(), room.held.end(), [owner](const Held& h) { return h.actor == owner; });
}

// Exactly one participant may act for an owner's objects. If actor 1 hosts and actor 3 drops,
// actor 1 passes for them and actor 3 does not, even once reconnected, until HandedOver goes out
// for actor 3.
bool RoomServer::drives(const Room& room, std::int32_t owner, std::int32_t sender) {
  return drivenByHost(room, owner) ? sender == room.info.hostActor : sender == owner;
}

// Gives the client a new token id and secret and returns them as text. When no random bytes can be
// had it returns an empty token and leaves the id at 0; the client plays on, but hold() will keep
// no place for it.
std::string RoomServer::issueToken(Client& client) {
  std::array<std::uint8_t, TOKEN_ID_BYTES> id{};
  client.tokenId = 0;
  if (!randomBytes(id.data(), id.size()) || !randomBytes(client.secret.data(), client.secret.size())) return {};
  // The first byte ends up highest, and rejoin() reads the id back in the same order: bytes 01 and
  // 02 at the end make 0x0102.
  for (std::uint8_t b : id) client.tokenId = client.tokenId << 8 | b;
  // Id 0 stands for none.
  if (client.tokenId == 0) return {};
  std::string token;
  appendHex(token, id.data(), id.size());
  appendHex(token, client.secret.data(), client.secret.size());
  return token;
}

// Turns a member into a held place that keeps its actor number, objects and token. The member
// count is taken with the dropped client still in it, so 2 means that one other remains. False
// changes nothing, and the caller must then call leave().
bool RoomServer::hold(ClientId id, Client& client) {
  Room* room = roomOf(client);
  // A place is held in a match under way (a level loaded) that others go on with.
  if (!room || rejoinSeconds_ <= 0.0 || client.tokenId == 0 || client.drops >= MAX_HELD_DROPS ||
      room->info.level.empty() || room->members.size() < 2)
    return false;
  const std::int32_t actor = client.actor;
  // The drop count goes up here and returns to the client in rejoin(), so MAX_HELD_DROPS counts
  // across connections.
  room->held.push_back(Held{actor, client.nickname, client.properties, client.tokenId, client.secret, client.drops + 1,
                            clock_ + rejoinSeconds_});
  heldRooms_[client.tokenId] = room->id;
  // It may drop again before its objects were handed back; the old handover time must not run out
  // while the place is held.
  room->returning.erase(actor);
  waiting_.insert(room->id);
  client.room = 0;
  client.actor = 0;
  std::erase(room->members, id);
  // The client is already out of the members, so the exception 0 reaches exactly those who stay.
  toRoom(*room, delivery::ParticipantDropped{actor}, 0);
  if (actor == room->info.hostActor) passHost(*room);
  return true;
}

// Gives a held place back to a new connection. Nothing changes until the id, the secret and the
// game version all match, so a wrong secret leaves the place for its owner. A room with a held
// place still has a member, since endRoom forgets the tokens, so no host needs choosing here.
bool RoomServer::rejoin(ClientId id, Client& client, const std::string& token) {
  // Must come before readHex, which trusts the length.
  if (token.size() != TOKEN_HEX_DIGITS) return false;
  std::array<std::uint8_t, TOKEN_ID_BYTES> idBytes{};
  Secret secret{};
  if (!readHex(token.data(), idBytes.data(), idBytes.size()) ||
      !readHex(token.data() + 2 * TOKEN_ID_BYTES, secret.data(), secret.size()))
    return false;
  std::uint64_t tokenId = 0;
  for (std::uint8_t b : idBytes) tokenId = tokenId << 8 | b;
  auto where = heldRooms_.find(tokenId);
  if (where == heldRooms_.end()) return false;
  auto r = rooms_.find(where->second);
  if (r == rooms_.end()) return false;
  Room& room = r->second;
  auto held = std::find_if(room.held.begin(), room.held.end(), [&](const Held& h) { return h.tokenId == tokenId; });
  if (held == room.held.end() || !sameSecret(held->secret, secret) || room.gameVersion != client.gameVersion)
    return false;
  // A rejoin spends the token: the connection gets a fresh one, so a copy of the old one is worth nothing.
  const Held place = *held;
  room.held.erase(held);
  heldRooms_.erase(where);
  const std::string fresh = issueToken(client);
  client.drops = place.drops;
  client.nickname = place.nickname;
  client.properties = place.properties;
  client.room = room.id;
  client.actor = place.actor;
  room.members.push_back(id);
  // The host goes on driving the returned participant's objects until it sends HandOver, or until
  // tick() finds this time past.
  room.returning[place.actor] = clock_ + HANDOVER_SECONDS;
  waiting_.insert(room.id);
  deliver_(id, delivery::Connected{fresh, true});
  // Built after the client's actor, nickname and properties are restored, because participantOf
  // reads them. The spawns follow it, as in join().
  deliver_(id, joinedRoom(room, client.actor));
  toRoom(room, delivery::ParticipantReturned{client.actor}, id);
  for (const Spawned& s : room.spawns) deliver_(id, delivery::Spawn{s.owner, s.spawn});
  return true;
}

// Moves the clock that held places and handovers run out by. Only rooms in waiting_ are visited,
// and one leaves that set when it has neither.
void RoomServer::tick(double now) {
  // A time that is not finite or does not move forward is ignored, so a deadline once set is never
  // pushed back.
  if (!std::isfinite(now) || now <= clock_) return;
  clock_ = now;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    auto r = rooms_.find(*it);
    if (r == rooms_.end()) {
      it = waiting_.erase(it);
      continue;
    }
    Room& room = r->second;
    for (auto h = room.held.begin(); h != room.held.end();) {
      // The deadline itself counts as past: a place held at 100 for 60 seconds goes at a tick of
      // 160.
      if (h->until > clock_) {
        ++h;
        continue;
      }
      const std::int32_t actor = h->actor;
      heldRooms_.erase(h->tokenId);
      h = room.held.erase(h);
      // From here it is as if the participant had left: its objects are destroyed first, then the
      // others hear that it is gone. Its place is free again, so the listing is marked as changed.
      removeObjectsOf(room, actor);
      toRoom(room, delivery::ParticipantLeft{actor}, 0);
      changed(room);
    }
    for (auto ret = room.returning.begin(); ret != room.returning.end();) {
      if (ret->second > clock_) {
        ++ret;
        continue;
      }
      const std::int32_t actor = ret->first;
      ret = room.returning.erase(ret);
      // The host gave no state in time, so the participant takes its objects over with an empty
      // one.
      toRoom(room, delivery::HandedOver{actor, {}}, 0);
    }
    it = room.held.empty() && room.returning.empty() ? waiting_.erase(it) : std::next(it);
  }
}

std::int32_t RoomServer::actorOf(ClientId id) const {
  auto it = clients_.find(id);
  return it == clients_.end() ? 0 : it->second.actor;
}

std::uint32_t RoomServer::roomIdOf(ClientId id) const {
  auto it = clients_.find(id);
  return it == clients_.end() ? 0 : it->second.room;
}

const std::vector<RoomServer::ClientId>* RoomServer::membersOf(std::uint32_t room) const {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? nullptr : &it->second.members;
}

RoomServer::Room* RoomServer::roomOf(const Client& client) {
  auto it = rooms_.find(client.room);
  return it == rooms_.end() ? nullptr : &it->second;
}

Participant RoomServer::participantOf(const Client& client, const Room& room) const {
  Participant p;
  p.actor = client.actor;
  p.nickname = client.nickname;
  p.properties = client.properties;
  p.isHost = client.actor == room.info.hostActor;
  // One that is back but not yet in charge of its objects is still shown as dropped, since the
  // host drives them.
  p.dropped = room.returning.count(client.actor) > 0;
  return p;
}

delivery::JoinedRoom RoomServer::joinedRoom(const Room& room, std::int32_t actor) const {
  delivery::JoinedRoom joined{room.info, actor, {}};
  // at() relies on every member having an entry in clients_, which removeClient keeps true by
  // taking a client out of its room first.
  for (ClientId member : room.members) joined.participants.push_back(participantOf(clients_.at(member), room));
  // Places held for dropped players are participants too: their fighters are still in the match.
  for (const Held& h : room.held) {
    Participant p;
    p.actor = h.actor;
    p.nickname = h.nickname;
    p.properties = h.properties;
    p.dropped = true;
    joined.participants.push_back(std::move(p));
  }
  return joined;
}

// An `except` of 0 leaves nobody out. The delivery callback must not change who is in the room, as
// this loop is still walking the members.
void RoomServer::toRoom(const Room& room, const RoomDelivery& message, ClientId except) {
  for (ClientId member : room.members)
    if (member != except) deliver_(member, message);
}

std::int32_t RoomServer::ownerOf(const Room& room, std::int32_t viewId) const {
  auto it = room.viewOwners.find(viewId);
  // A view no spawn registered (one built in place on every participant) belongs to the participant
  // whose range holds its id; a scene object's view to nobody.
  return it != room.viewOwners.end() ? it->second : viewRangeOwner(viewId);
}

// Used once the actor is no longer a member, so its own connection gets none of these messages.
// The view owners, the spawn list and spawnBytes must all shrink together, or later spawns would
// be refused for ids or bytes nobody uses.
void RoomServer::removeObjectsOf(Room& room, std::int32_t actor) {
  for (const Spawned& s : room.spawns) {
    if (s.owner != actor) continue;
    for (std::int32_t v = s.spawn.firstViewId; v < s.spawn.firstViewId + s.spawn.viewCount; ++v)
      room.viewOwners.erase(v);
    toRoom(room, delivery::Destroy{actor, s.spawn.firstViewId}, 0);
    room.spawnBytes -= s.bytes;
  }
  std::erase_if(room.spawns, [actor](const Spawned& s) { return s.owner == actor; });
}

void RoomServer::passHost(Room& room) {
  if (room.members.empty()) return;
  // Members are appended on joining and rejoining, so the front is the one connected longest. A
  // held place is not in the list and so cannot become host.
  room.info.hostActor = clients_.at(room.members.front()).actor;
  toRoom(room, delivery::HostChanged{room.info.hostActor}, 0);
  // A returned participant that hosts now drives its own objects.
  if (room.returning.erase(room.info.hostActor)) toRoom(room, delivery::HandedOver{room.info.hostActor, {}}, 0);
}

// Callers must not touch `room` afterwards, as it is destroyed here. Forgetting the tokens of its
// held places makes a later rejoin with one start afresh.
void RoomServer::endRoom(Room& room) {
  for (const Held& h : room.held) heldRooms_.erase(h.tokenId);
  if (room.listed) {
    // The entry is built now because publishRooms cannot find the room once it is erased.
    DirectoryEntry e = entryOf(room);
    e.freePlaces = 0;
    unlisted_.push_back(std::move(e));
  }
  waiting_.erase(room.id);
  rooms_.erase(room.id);
}

// The one way in for requests. Connect is dealt with first, then everything from a client that has
// not connected is turned away, and the visit below runs only for connected ones. What acts on a
// room's contents goes on to relay().
void RoomServer::handle(ClientId id, const RoomRequest& request) {
  auto found = clients_.find(id);
  if (found == clients_.end()) return;
  Client& client = found->second;

  if (auto* connect = std::get_if<request::Connect>(&request)) {
    if (client.connected) return refuse(false);
    client.connected = true;
    client.gameVersion = connect->gameVersion;
    // A token that names no held place (a wrong one, one whose owner is connected, one of a room that
    // has ended or of another server) starts afresh, as a connect without one.
    if (!connect->rejoinToken.empty() && rejoin(id, client, connect->rejoinToken)) return;
    deliver_(id, delivery::Connected{issueToken(client), false});
    return;
  }
  if (!client.connected) {
    if (std::holds_alternative<request::JoinRandom>(request))
      deliver_(id, delivery::JoinRandomFailed{RoomError::NotConnected, "not connected"});
    else if (std::holds_alternative<request::CreateRoom>(request))
      deliver_(id, delivery::CreateRoomFailed{RoomError::NotConnected, "not connected"});
    else
      refuse(false);
    return;
  }

  std::visit(
      Overloaded{
          [&](const request::Connect&) {},
          [&](const request::Disconnect&) {
            // The leaver is not sent LeftRoom, as Disconnected answers it. Its entry stays, so the
            // same client may connect again.
            if (client.room) leave(id, client, false);
            client.connected = false;
            deliver_(id, delivery::Disconnected{DisconnectCause::ClientDisconnect});
          },
          [&](const request::JoinRandom& m) {
            if (!plainName(m.nickname)) return refuse(false);
            if (client.room) {
              deliver_(id, delivery::JoinRandomFailed{RoomError::AlreadyInRoom, "already in a room"});
              return;
            }
            // Takes the first room that fits, in the map's order. The directory is asked only when
            // none here does.
            for (auto& [roomId, room] : rooms_)
              if (room.gameVersion == client.gameVersion && room.options.isOpen && room.options.isVisible &&
                  static_cast<std::int32_t>(places(room)) < room.info.maxPlayers && room.nextActor <= MAX_ACTOR) {
                join(id, client, room, m.nickname, m.properties);
                return;
              }
            if (askDirectory(id, client)) return;
            deliver_(id, delivery::JoinRandomFailed{RoomError::NoMatchFound, "no open room with a free place"});
          },
          [&](const request::CreateRoom& m) {
            if (!plainName(m.nickname)) return refuse(false);
            if (client.room) {
              deliver_(id, delivery::CreateRoomFailed{RoomError::AlreadyInRoom, "already in a room"});
              return;
            }
            if (rooms_.size() >= MAX_ROOMS) {
              deliver_(id, delivery::CreateRoomFailed{RoomError::ServiceFull, "the service holds no more rooms"});
              return;
            }
            std::uint32_t roomId = nextRoom_++;
            // The room starts empty, and join() below makes its creator the first member and so
            // the host.
            Room& room = rooms_[roomId];
            room.id = roomId;
            room.info.name = "room-" + std::to_string(roomId);
            // Asking for 0 players, or for more than MAX_ROOM_PLAYERS, gives MAX_ROOM_PLAYERS. The
            // result in info.maxPlayers is what matchmaking checks; options keeps the number as
            // asked.
            int limit = m.options.maxPlayers == 0 ? MAX_ROOM_PLAYERS : m.options.maxPlayers;
            room.info.maxPlayers = std::min(limit, MAX_ROOM_PLAYERS);
            room.gameVersion = client.gameVersion;
            room.options = m.options;
            join(id, client, room, m.nickname, m.properties);
          },
          [&](const request::LeaveRoom&) {
            if (!client.room) return refuse(false);
            leave(id, client, true);
          },
          [&](const request::SetNickname& m) {
            if (!plainName(m.nickname)) return refuse(false);
            // Kept outside a room too, but join() replaces it with the nickname that comes with
            // the join.
            client.nickname = m.nickname;
            if (Room* room = roomOf(client))
              toRoom(*room, delivery::ParticipantUpdated{client.actor, client.nickname, client.properties}, 0);
          },
          [&](const request::SetProperties& m) {
            // The changes are made on a copy, so a refusal leaves the client's properties as they
            // were. A negative value removes its key: a=1, b=2 changed by a=-1, c=3 becomes b=2,
            // c=3.
            PlayerProperties next = m.clearFirst ? PlayerProperties{} : client.properties;
            for (const auto& [key, value] : m.changes) {
              if (value < 0)
                next.erase(key);
              else
                next[key] = value;
            }
            // Counted after the changes, so one request may remove keys to make room for others.
            if (next.size() > MAX_PROPERTIES) return refuse(false);
            client.properties = std::move(next);
            if (Room* room = roomOf(client))
              toRoom(*room, delivery::ParticipantUpdated{client.actor, client.nickname, client.properties}, 0);
          },
          [&](const auto&) { relay(id, client, request); },
      },
      request);
}

// Handles what only a member of a room may ask. refuse(true) is for a participant acting on what
// is not its to control, refuse(false) for requests that are malformed, over a limit or name
// nothing known.
void RoomServer::relay(ClientId id, Client& client, const RoomRequest& request) {
  Room* room = roomOf(client);
  if (!room) return refuse(false);
  // Taken from the client's own record, never from the request, so nobody can speak as another.
  const std::int32_t sender = client.actor;
  std::visit(Overloaded{
                 [&](const request::LoadLevel& m) {
                   // The scene is the host's to choose.
                   if (sender != room->info.hostActor) return refuse(true);
                   // A level being set is also what lets hold() keep places in this room.
                   room->info.level = m.name;
                   toRoom(*room, delivery::LevelLoad{sender, m.name}, id);
                 },
                 [&](const request::Spawn& m) {
                   if (viewRangeOwner(m.firstViewId) != sender) return refuse(true);
                   // The whole run of views must stay within the sender's range, and slot 0 is
                   // never given out. If VIEW_IDS_PER_ACTOR were 1000, view 2998 with 2 views
                   // would have slot 998 and pass at 1000; with 3 it would reach the next range
                   // and be refused.
                   std::int32_t slot = m.firstViewId % VIEW_IDS_PER_ACTOR;
                   if (slot == 0 || m.viewCount < 1 || m.viewCount > MAX_VIEWS_PER_SPAWN ||
                       slot + m.viewCount > VIEW_IDS_PER_ACTOR)
                     return refuse(false);
                   std::size_t owned = 0, ownedBytes = 0;
                   for (const Spawned& s : room->spawns)
                     if (s.owner == sender) ++owned, ownedBytes += s.bytes;
                   if (owned >= MAX_SPAWNS_PER_PARTICIPANT || room->spawns.size() >= MAX_SPAWNS_PER_ROOM)
                     return refuse(false);
                   // Bounded by what every later joiner is sent, so that a room never holds more than a
                   // joiner can take.
                   std::string error;
                   const auto encoded = encodeDelivery(delivery::Spawn{sender, m}, error);
                   // A spawn that does not encode is charged as the largest message.
                   const std::size_t bytes = encoded ? encoded->size() : MAX_MESSAGE_BYTES;
                   if (ownedBytes + bytes > MAX_SPAWN_BYTES_PER_PARTICIPANT ||
                       room->spawnBytes + bytes > MAX_SPAWN_BYTES_PER_ROOM)
                     return refuse(false);
                   // All ids are checked before any is registered, so a refused spawn leaves no
                   // ids behind.
                   for (std::int32_t v = m.firstViewId; v < m.firstViewId + m.viewCount; ++v)
                     if (room->viewOwners.count(v)) return refuse(false);
                   for (std::int32_t v = m.firstViewId; v < m.firstViewId + m.viewCount; ++v)
                     room->viewOwners[v] = sender;
                   // Kept to be replayed to later joiners, with its size so that removing it gives
                   // back exactly what it took.
                   room->spawns.push_back({sender, m, bytes});
                   room->spawnBytes += bytes;
                   toRoom(*room, delivery::Spawn{sender, m}, id);
                 },
                 [&](const request::Destroy& m) {
                   // A spawn is named by its first view only; the id of another of its views finds
                   // nothing and is refused.
                   auto it = std::find_if(room->spawns.begin(), room->spawns.end(),
                                          [&](const Spawned& s) { return s.spawn.firstViewId == m.viewId; });
                   if (it == room->spawns.end()) return refuse(false);
                   if (!drives(*room, it->owner, sender)) return refuse(true);
                   for (std::int32_t v = it->spawn.firstViewId; v < it->spawn.firstViewId + it->spawn.viewCount; ++v)
                     room->viewOwners.erase(v);
                   room->spawnBytes -= it->bytes;
                   room->spawns.erase(it);
                   toRoom(*room, delivery::Destroy{sender, m.viewId}, id);
                 },
                 [&](const request::HandOver& m) {
                   // The host's to give, once it has sent the returned participant its objects' state.
                   if (sender != room->info.hostActor || !room->returning.erase(m.actor)) return refuse(true);
                   // The erase above both tests that the participant was waiting and ends the
                   // wait, so a second HandOver for it is refused. From now on drives() lets the
                   // participant act for its own objects, and everyone hears it, the host
                   // included.
                   toRoom(*room, delivery::HandedOver{m.actor, m.state}, 0);
                 },
                 [&](const request::Call& m) {
                   // Checked against the declared call before anyone gets it: a name or arguments no handler
                   // takes would only be refused by every receiver in turn.
                   const RemoteCallRule* rule = findCall(calls_, m.method);
                   if (!rule || !rule->accepts(m.args)) return refuse(false);
                   // The owner is checked only for calls declared as the owner's; the others pass
                   // whichever view they name.
                   if (rule->from == eng::RpcFrom::Owner && !drives(*room, ownerOf(*room, m.viewId), sender))
                     return refuse(true);
                   toRoom(*room, delivery::Call{sender, m.viewId, m.method, m.args}, id);
                 },
                 [&](const request::Stream& m) {
                   if (!drives(*room, ownerOf(*room, m.viewId), sender)) return refuse(true);
                   // When a holder is set, it takes the stream over, and sending it to the members
                   // is then its work. Without one the stream goes out at once.
                   if (holdStream_)
                     holdStream_(room->id, id, delivery::Stream{sender, m.viewId, m.values, m.sentMs});
                   else
                     toRoom(*room, delivery::Stream{sender, m.viewId, m.values, m.sentMs}, id);
                 },
                 [&](const auto&) { refuse(false); },
             },
             request);
}

// The caller has already checked that a place and an actor number are left.
void RoomServer::join(ClientId id, Client& client, Room& room, const std::string& nickname,
                      const PlayerProperties& props) {
  client.nickname = nickname;
  client.properties = props;
  client.room = room.id;
  // Numbers are not reused within a room, so a newcomer cannot be taken for someone who left it.
  client.actor = room.nextActor++;
  room.members.push_back(id);
  // This happens only in a new room, as leave() ends a room that has lost its last member.
  if (room.members.size() == 1) room.info.hostActor = client.actor;
  changed(room);

  // Sent before the spawns, so that the newcomer knows the room and its participants when their
  // objects arrive.
  deliver_(id, joinedRoom(room, client.actor));
  toRoom(room, delivery::ParticipantEntered{participantOf(client, room)}, id);
  // What the room holds reaches the newcomer as if it had been there.
  for (const Spawned& s : room.spawns) deliver_(id, delivery::Spawn{s.owner, s.spawn});
}

// Takes a client out for good, without holding its place. It is removed from the members before
// any message goes out, so only those who stay hear of it.
void RoomServer::leave(ClientId id, Client& client, bool tellLeaver) {
  Room* room = roomOf(client);
  const std::int32_t actor = client.actor;
  client.room = 0;
  client.actor = 0;
  if (!room) return;
  std::erase(room->members, id);
  room->returning.erase(actor);
  // A leaver's objects go with it, whatever the room's creator asked: kept ones would be nobody's to
  // stream or destroy, and leaving and coming back would fill the room with them.
  removeObjectsOf(*room, actor);
  toRoom(*room, delivery::ParticipantLeft{actor}, 0);
  changed(*room);
  // Held places do not keep a room alive: with nobody connected there is no host to drive their
  // objects.
  if (room->members.empty())
    endRoom(*room);
  else if (actor == room->info.hostActor)
    passHost(*room);
  // The room may be gone by now, so only the client's id is used.
  if (tellLeaver) deliver_(id, delivery::LeftRoom{});
}

}  // namespace ff
