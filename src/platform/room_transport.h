#pragma once
// What travels between a participant and the room service, and the transport that carries it: the
// in-memory service of one process and the network client implement RoomTransport alike, so the
// multiplayer front end never knows which one it talks to. Requests go up; deliveries come back, every
// relayed one stamped by the service with the participant that sent it (a payload never names its
// sender). Streams travel unreliably (they may be lost, never reordered); everything else is reliable and
// ordered.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/registry.h"

namespace ff {

/// One argument of a remote call, one value of a state stream, one datum of a spawn.
using RpcArg = eng::CallArg;
using RpcArgs = eng::CallArgs;

/// Reads argument `index` of a call (or value of a stream state) as T; false (and `out` untouched) when it is missing
/// or of another type.
template <class T>
bool rpcArg(const RpcArgs& args, std::size_t index, T& out) {
  if (index >= args.size()) return false;
  const T* v = std::get_if<T>(&args[index]);
  if (!v) return false;
  out = *v;
  return true;
}

/// A participant's properties: key to value (the game stores crate item codes, 0..255).
using PlayerProperties = std::map<std::string, std::int32_t>;

/// View ids a participant gives the views of its own spawns: actor × VIEW_IDS_PER_ACTOR + 1 up to
/// + VIEW_IDS_PER_ACTOR - 1, so every side tells who spawned a view from its id alone; ids below the
/// first range belong to objects placed in a scene.
inline constexpr std::int32_t VIEW_IDS_PER_ACTOR = 1000;
/// Most network views one networked object may carry (a fighter has one per synced body and a few more).
inline constexpr std::int32_t MAX_VIEWS_PER_SPAWN = 64;
/// Highest participant number a room gives out, so that every view id fits in 32 bits.
inline constexpr std::int32_t MAX_ACTOR = 2'000'000;
/// The participant whose range holds `viewId` (0 for a scene object's view or a bad id).
constexpr std::int32_t viewRangeOwner(std::int32_t viewId) { return viewId > 0 ? viewId / VIEW_IDS_PER_ACTOR : 0; }

/// Largest send time a stream state carries: a front end's clock runs for 24 days before it stops
/// there, far beyond any connection's life.
inline constexpr std::int32_t MAX_STREAM_SENT_MS = 0x7fffffff;

/// Why the connection ended.
enum class DisconnectCause : std::uint8_t {
  ClientDisconnect,   ///< this participant disconnected on purpose
  ServerUnreachable,  ///< no service to connect to (also every offline connect)
  ConnectionLost,     ///< the connection timed out or the service went away
  VersionRefused,     ///< the service speaks another protocol version
  Kicked,             ///< the service closed the connection (abuse, full server)
};
const char* disconnectCauseName(DisconnectCause cause);

/// Why joining or creating a room failed (the code of joinRandomFailed and createRoomFailed).
enum class RoomError : std::int16_t {
  NoMatchFound = 1,   ///< no open room of this game version has a free place
  NotConnected = 2,   ///< asked before the connection was made
  AlreadyInRoom = 3,  ///< leave the room first
  ServiceFull = 4,    ///< the service holds as many rooms as it may
};

/// One participant of a room.
struct Participant {
  /// Number in the room (1, 2, ...), unique for the room's life.
  std::int32_t actor = 0;
  std::string nickname;
  PlayerProperties properties;
  /// This world's own participant (set by the receiving side).
  bool isLocal = false;
  /// The room host.
  bool isHost = false;
  /// Its connection dropped (or it is back and not yet handed its objects again): the room host drives
  /// its networked objects meanwhile.
  bool dropped = false;
};

/// Options of a room a participant creates.
struct RoomOptions {
  /// Player limit, 1..255 (0 takes the service's limit).
  std::uint8_t maxPlayers = 0;
  bool isVisible = true;
  bool isOpen = true;
  /// A participant's networked objects are removed from everyone when it leaves.
  bool cleanupOnLeave = true;
};

/// What the service reports of a room.
struct RoomInfo {
  std::string name;
  std::int32_t maxPlayers = 0;
  std::int32_t hostActor = 0;
  /// The scene the host last loaded through the service; empty before.
  std::string level;
};

/// Requests, participant to service.
namespace request {
struct Connect {
  std::string gameVersion;
  /// The token an earlier connection to this service was given, to take its place again when the room
  /// still holds it; empty for a fresh start.
  std::string rejoinToken;
};
struct Disconnect {};
/// Joins an open, visible room of this game version with a free place; enters with this data.
struct JoinRandom {
  std::string nickname;
  PlayerProperties properties;
};
struct CreateRoom {
  RoomOptions options;
  std::string nickname;
  PlayerProperties properties;
};
struct LeaveRoom {};
struct SetNickname {
  std::string nickname;
};
/// Sets properties (a negative value removes the key), after removing all of them when `clearFirst`.
struct SetProperties {
  PlayerProperties changes;
  bool clearFirst = false;
};
/// The host's level load, which the others follow.
struct LoadLevel {
  std::string name;
};
/// A networked object: the template at `path`, its views numbered firstViewId.. in hierarchy order.
struct Spawn {
  std::string path;
  eng::Vec2 position;
  RpcArgs data;
  std::int32_t firstViewId = 0;
  std::int32_t viewCount = 0;
};
/// Removes the networked object whose first view is `viewId`.
struct Destroy {
  std::int32_t viewId = 0;
};
struct Call {
  std::int32_t viewId = 0;
  std::string method;
  RpcArgs args;
};
/// One state of a view's stream (unreliable).
struct Stream {
  std::int32_t viewId = 0;
  RpcArgs values;
  /// When the owner sent it, in milliseconds of its own front end's clock (0..MAX_STREAM_SENT_MS):
  /// receivers place the state on their timeline by it rather than by when it happens to arrive.
  std::int32_t sentMs = 0;
};
/// The room host hands a returned participant's objects back, with `state`: what the game keeps of them
/// besides their streams (the fighter's hit points, weapon and rounds).
struct HandOver {
  std::int32_t actor = 0;
  RpcArgs state;
};
}  // namespace request

using RoomRequest = std::variant<request::Connect, request::Disconnect, request::JoinRandom, request::CreateRoom,
                                 request::LeaveRoom, request::SetNickname, request::SetProperties, request::LoadLevel,
                                 request::Spawn, request::Destroy, request::Call, request::Stream, request::HandOver>;

/// Deliveries, service to participant.
namespace delivery {
/// `token` identifies this connection's place in a room to a later connection of the same game (a
/// secret: empty when none could be made); `rejoined` when the connect took a held place again, whose
/// JoinedRoom follows.
struct Connected {
  std::string token;
  bool rejoined = false;
};
struct JoinRandomFailed {
  RoomError code = RoomError::NoMatchFound;
  std::string message;
};
struct CreateRoomFailed {
  RoomError code = RoomError::NotConnected;
  std::string message;
};
/// This participant is in `room` as `localActor`; `participants` in order of arrival, this one included.
struct JoinedRoom {
  RoomInfo room;
  std::int32_t localActor = 0;
  std::vector<Participant> participants;
};
struct ParticipantEntered {
  Participant participant;
};
struct ParticipantLeft {
  std::int32_t actor = 0;
};
struct HostChanged {
  std::int32_t actor = 0;
};
/// A participant's nickname and properties as they are now.
struct ParticipantUpdated {
  std::int32_t actor = 0;
  std::string nickname;
  PlayerProperties properties;
};
struct LevelLoad {
  std::int32_t sender = 0;
  std::string name;
};
struct Spawn {
  std::int32_t sender = 0;
  request::Spawn spawn;
};
struct Destroy {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
};
struct Call {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::string method;
  RpcArgs args;
};
struct Stream {
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  RpcArgs values;
  /// The owner's send time, as it sent it (the service passes it on unchecked beyond its bounds).
  std::int32_t sentMs = 0;
};
struct LeftRoom {};
struct Disconnected {
  DisconnectCause cause = DisconnectCause::ConnectionLost;
};
/// Join random found its room on another server of a shared directory: repeat the join at HOST:PORT.
/// The network client follows it itself; the front end never needs to see one.
struct Redirect {
  std::string host;
  std::int32_t port = 0;
};
/// A participant's connection dropped: the room holds its place and objects for a while, and the room
/// host drives them.
struct ParticipantDropped {
  std::int32_t actor = 0;
};
/// A dropped participant is back; the room host hands its objects over (HandedOver follows).
struct ParticipantReturned {
  std::int32_t actor = 0;
};
/// A returned participant's objects are its own again, with the state the host handed over (empty when
/// the service handed them over, the host having failed to in time).
struct HandedOver {
  std::int32_t actor = 0;
  RpcArgs state;
};
}  // namespace delivery

using RoomDelivery =
    std::variant<delivery::Connected, delivery::JoinRandomFailed, delivery::CreateRoomFailed, delivery::JoinedRoom,
                 delivery::ParticipantEntered, delivery::ParticipantLeft, delivery::HostChanged,
                 delivery::ParticipantUpdated, delivery::LevelLoad, delivery::Spawn, delivery::Destroy, delivery::Call,
                 delivery::Stream, delivery::LeftRoom, delivery::Disconnected, delivery::Redirect,
                 delivery::ParticipantDropped, delivery::ParticipantReturned, delivery::HandedOver>;

/// Carries one participant's requests to the room service and brings back what the service delivers.
/// Called on the participant's main thread only.
class RoomTransport {
 public:
  virtual ~RoomTransport() = default;
  /// Hands a request to the service; never blocks. Streams may be lost on the way. False when it was not
  /// taken: refused for what it is (out of the protocol's bounds, too long for the service; a log line
  /// says why), or with no connection to carry it.
  virtual bool send(RoomRequest request) = 0;
  /// Appends what has arrived since the last call to `out`, in order of arrival.
  virtual void receive(std::vector<RoomDelivery>& out) = 0;
  /// Seconds a request takes to the service and its answer back, as the transport last judged it; 0 when
  /// it does not know (the front end then lines its stream sends up as if there were no delay).
  virtual double roundTripSeconds() const { return 0.0; }
};

}  // namespace ff
