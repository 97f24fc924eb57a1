#pragma once
// The rooms of one room service, apart from how messages travel: connections with a game version,
// matchmaking (join random among open rooms of the same version, create with a player limit), the host
// and its hand-over to the longest-present participant, nicknames and properties, the room's level,
// networked spawns kept for later joiners (and removed with their owner when it leaves), the
// view-to-owner registry, and the relay of calls and streams. Every relayed message is stamped with its
// sender here; streams, destroys and owner-only calls from a participant that does not own the view are
// dropped and counted. The in-memory service and the network server both drive one of these.
//
// Given a room directory (room_directory.h), the rooms list their open rooms there and keep the listing
// current: a room whose places or openness changed is published again at the next publishRooms(), and all
// of them well within the directory's entry lifetime. A join random that finds no room here asks the
// directory for one on another server without waiting for it, and sends the client there
// (delivery::Redirect) when the answer comes (answerDirectory); a client asks the directory at most
// DIRECTORY_ASK_BURST times at once and once every DIRECTORY_ASK_SECONDS on average, one question at a
// time; beyond that its join random matches among this server's rooms only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/room_codec.h"
#include "net/room_directory.h"
#include "platform/multiplayer.h"
#include "platform/remote_calls.h"
#include "platform/room_transport.h"

namespace ff {

/// Rooms one service holds at most; a create beyond is refused (ServiceFull).
inline constexpr std::size_t MAX_ROOMS = 10'000;
/// Networked objects one participant keeps in a room at once: a fighter, its spawner and some to spare.
inline constexpr std::size_t MAX_SPAWNS_PER_PARTICIPANT = 64;
/// Networked objects one room keeps at once: a full room's shares.
inline constexpr std::size_t MAX_SPAWNS_PER_ROOM = MAX_ROOM_PLAYERS * MAX_SPAWNS_PER_PARTICIPANT;
/// Encoded bytes of the spawns one participant keeps in a room: a joiner is sent every kept spawn, so a
/// full room's shares stay far below what a connection may have waiting (a game's spawns are a few dozen
/// bytes each, so a share holds its whole count of them).
inline constexpr std::size_t MAX_SPAWN_BYTES_PER_PARTICIPANT = 8 * 1024;
inline constexpr std::size_t MAX_SPAWN_BYTES_PER_ROOM = MAX_ROOM_PLAYERS * MAX_SPAWN_BYTES_PER_PARTICIPANT;

/// Directory questions a client may ask at once, and seconds it waits for each one more after that: a
/// player asks once a match, and a client that asks much more costs the shared directory, not a match.
inline constexpr double DIRECTORY_ASK_BURST = 3.0;
inline constexpr double DIRECTORY_ASK_SECONDS = 2.0;

/// Seconds a room holds a dropped participant's place and objects for a rejoin, by default and at most.
inline constexpr double DEFAULT_REJOIN_SECONDS = 60.0;
inline constexpr double MAX_REJOIN_SECONDS = 3600.0;
/// Drops one participant's place is held for in one room; after that a drop ends it at once, so that
/// dropping and coming back never keeps a place alive without end.
inline constexpr int MAX_HELD_DROPS = 3;
/// Seconds the room host has to hand a returned participant's objects back before the service does.
inline constexpr double HANDOVER_SECONDS = 2.0;

/// How a client's connection ended.
enum class Departure : std::uint8_t {
  Left,     ///< on purpose, or cut off by the service: its place ends at once
  Dropped,  ///< lost: in a room with a level, its place is held for a rejoin
};

class RoomServer {
 public:
  /// A connection to the service, as the transport numbers it.
  using ClientId = std::uint32_t;
  /// Where a delivery goes; streams (isUnreliable) may then be lost on the way, nothing else.
  using Deliver = std::function<void(ClientId to, const RoomDelivery& message)>;
  /// Takes a relayed stream for the whole of `room` instead of its members one by one: each member but
  /// `from` is to get it, later, from whoever holds it.
  using HoldStream = std::function<void(std::uint32_t room, ClientId from, const delivery::Stream& message)>;

  /// `calls`: the remote calls its rooms relay (kept alive by the caller for the server's life).
  explicit RoomServer(Deliver deliver, CallTable calls = GAME_CALL_TABLE);
  /// Takes its rooms out of the directory it lists them in.
  ~RoomServer();
  RoomServer(const RoomServer&) = delete;
  RoomServer& operator=(const RoomServer&) = delete;

  /// Lists the rooms in `directory` (kept alive by the caller for the rooms' life) as rooms of the server
  /// that clients reach at `host`:`port`; null for none.
  void useDirectory(RoomDirectory* directory, std::string host, std::uint16_t port);
  /// Publishes the rooms that changed since the last call, and every room once a refresh is due; `now` in
  /// seconds of any monotonic origin. Nothing without a directory.
  void publishRooms(double now);
  /// Carries out the directory's answers to join randoms that have come since the last call: a redirect
  /// for a client still outside any room, or its join random's failure. A server calls it every tick.
  void answerDirectory();

  /// A new connection; it still has to send Connect.
  ClientId addClient();
  /// The connection is gone: the client is forgotten and nothing is delivered to it. Left, it leaves its
  /// room as if it had asked to; Dropped, in a room that has loaded a level and holds others, its place
  /// and objects are held for the rejoin seconds (the room host drives them meanwhile), at most
  /// MAX_HELD_DROPS times.
  void removeClient(ClientId client, Departure how = Departure::Left);
  /// Seconds a dropped place is held (0..MAX_REJOIN_SECONDS; 0 holds none).
  void setRejoinSeconds(double seconds);
  /// Moves the rooms' clock (seconds, any monotonic origin; it never goes back) and ends what is due by
  /// it: held places whose time ran out (their objects are removed as a leaver's) and hand-overs the room
  /// host did not make in time.
  void tick(double now);
  /// One request of `client`.
  void handle(ClientId client, const RoomRequest& request);

  /// Relayed streams go to `hold` from now on, not to each member (null: to each member again).
  void holdStreams(HoldStream hold) { holdStream_ = std::move(hold); }
  /// The room the client is in, 0 outside one.
  std::uint32_t roomIdOf(ClientId client) const;
  /// The members of `room` in order of arrival; null when there is no such room.
  const std::vector<ClientId>* membersOf(std::uint32_t room) const;

  /// What the service refused.
  const DroppedMessages& dropped() const { return dropped_; }
  std::size_t roomCount() const { return rooms_.size(); }
  /// The client's participant number in its room, 0 outside one.
  std::int32_t actorOf(ClientId client) const;

 private:
  using Secret = std::array<std::uint8_t, 16>;
  struct Client {
    bool connected = false;
    std::string gameVersion;
    std::string nickname;
    PlayerProperties properties;
    std::uint32_t room = 0;
    std::int32_t actor = 0;
    /// The ticket of its question to the directory under way, 0 for none.
    std::uint64_t asking = 0;
    /// Questions it may ask the directory now, refilled at publishRooms' clock.
    double asks = DIRECTORY_ASK_BURST;
    double asksAt = 0.0;
    /// Its rejoin token: a public id to find it by and a secret to prove it (none when the system's
    /// random source failed).
    std::uint64_t tokenId = 0;
    Secret secret{};
    /// Drops its place has been held for.
    int drops = 0;
  };
  /// A dropped participant's place.
  struct Held {
    std::int32_t actor = 0;
    std::string nickname;
    PlayerProperties properties;
    std::uint64_t tokenId = 0;
    Secret secret{};
    int drops = 0;
    double until = 0.0;
  };
  struct Spawned {
    std::int32_t owner = 0;
    request::Spawn spawn;
    /// Its size as a joiner gets it.
    std::size_t bytes = 0;
  };
  struct Room {
    std::uint32_t id = 0;
    RoomInfo info;
    std::string gameVersion;
    RoomOptions options;
    std::int32_t nextActor = 1;
    /// In order of arrival: the first is the longest present.
    std::vector<ClientId> members;
    std::vector<Spawned> spawns;
    /// The kept spawns' bytes, all of them.
    std::size_t spawnBytes = 0;
    /// View id to owner, for the views of spawns.
    std::unordered_map<std::int32_t, std::int32_t> viewOwners;
    /// Listed in the directory as open, as far as this server last told it.
    bool listed = false;
    /// Dropped participants whose places are held.
    std::vector<Held> held;
    /// Returned participants whose objects the host is to hand back, by when.
    std::map<std::int32_t, double> returning;
  };

  void join(ClientId id, Client& client, Room& room, const std::string& nickname, const PlayerProperties& props);
  /// Takes the client out of its room; the others are told, and the leaver too when `tellLeaver`.
  void leave(ClientId id, Client& client, bool tellLeaver);
  /// Holds a dropped client's place; false when it may not be held (it leaves instead).
  bool hold(ClientId id, Client& client);
  /// Puts a connecting client back into the held place its token names; false when none matches.
  bool rejoin(ClientId id, Client& client, const std::string& token);
  /// Gives the client a fresh token and returns it as text (empty when none could be made).
  std::string issueToken(Client& client);
  /// Removes `actor`'s objects from `room`, telling its members.
  void removeObjectsOf(Room& room, std::int32_t actor);
  /// After the host left or dropped: the longest-present member hosts, and the room is told.
  void passHost(Room& room);
  /// The room has no member left: it ends, and its held places with it.
  void endRoom(Room& room);
  /// Places taken in the room, held ones included.
  static std::size_t places(const Room& room) { return room.members.size() + room.held.size(); }
  /// `owner`'s objects are driven by the room host: its place is held, or it is back and not yet handed them.
  static bool drivenByHost(const Room& room, std::int32_t owner);
  /// `sender` may stream, destroy or make owner-only calls for objects of `owner`.
  static bool drives(const Room& room, std::int32_t owner, std::int32_t sender);
  Room* roomOf(const Client& client);
  Participant participantOf(const Client& client, const Room& room) const;
  /// What a member entering or coming back to `room` as `actor` is told of it: every member and held place.
  delivery::JoinedRoom joinedRoom(const Room& room, std::int32_t actor) const;
  /// Sends to every member of `room` but `except` (0: to all).
  void toRoom(const Room& room, const RoomDelivery& message, ClientId except);
  std::int32_t ownerOf(const Room& room, std::int32_t viewId) const;
  void relay(ClientId id, Client& client, const RoomRequest& request);
  void refuse(bool notOwner) { ++(notOwner ? dropped_.notOwner : dropped_.malformed); }
  /// The directory's entry of `room` as it is now (no free place when it is closed to join random).
  DirectoryEntry entryOf(const Room& room) const;
  /// Notes that `room`'s listing may have changed.
  void changed(const Room& room);
  /// Asks the directory for a room on another server for the client's join random; false when there is
  /// no directory or the client has asked too often (its join random then fails here).
  bool askDirectory(ClientId id, Client& client);

  Deliver deliver_;
  CallTable calls_;
  HoldStream holdStream_;
  std::unordered_map<ClientId, Client> clients_;
  /// By id, so in order of creation: join random fills the oldest open room first.
  std::map<std::uint32_t, Room> rooms_;
  ClientId nextClient_ = 1;
  std::uint32_t nextRoom_ = 1;
  DroppedMessages dropped_;

  RoomDirectory* directory_ = nullptr;
  std::string publicHost_;
  std::uint16_t publicPort_ = 0;
  /// Rooms whose listing may have changed since the last publish.
  std::vector<std::uint32_t> changed_;
  /// Listed rooms that have closed since the last publish, to take out.
  std::vector<DirectoryEntry> unlisted_;
  double nextRefresh_ = 0.0;
  /// The time of the last publish: the clock of the clients' directory questions.
  double now_ = 0.0;
  std::uint64_t nextTicket_ = 1;
  /// Questions under way, and whose they are.
  std::unordered_map<std::uint64_t, ClientId> asked_;

  double rejoinSeconds_ = DEFAULT_REJOIN_SECONDS;
  /// The rooms' clock (tick).
  double clock_ = 0.0;
  /// The room of every held place, by its token's id.
  std::unordered_map<std::uint64_t, std::uint32_t> heldRooms_;
  /// Rooms with held places or hand-overs under way.
  std::set<std::uint32_t> waiting_;
};

}  // namespace ff
