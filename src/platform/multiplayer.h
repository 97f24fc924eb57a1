#pragma once
// The game's side of the room-based multiplayer service: connection, rooms, participants and their data,
// scene synchronisation, networked spawns and destroys, remote calls and per-object state streams. Game
// code calls `Multiplayer` (one per world); what carries the messages is a `RoomTransport` behind it:
// none (offline: no connection, no room, every remote call dropped), the in-memory room service that
// joins several worlds of one process, or the network client. Everything arrives on the main thread,
// between frames, through `Multiplayer`'s events.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/world_system.h"

namespace eng {
class Entity;
}

namespace ff {

class NetworkView;

/// One argument of a remote call, one value of a state stream, one datum of a spawn.
using RpcArg = eng::CallArg;
using RpcArgs = eng::CallArgs;

/// A participant's properties: key to value (the game stores crate item codes, 0..255).
using PlayerProperties = std::map<std::string, std::int32_t>;

/// Why the connection ended.
enum class DisconnectCause : std::uint8_t {
  ClientDisconnect,   ///< this participant disconnected on purpose
  ServerUnreachable,  ///< no service to connect to (also every offline connect)
  ConnectionLost,     ///< the connection timed out or the service went away
  VersionRefused,     ///< the service speaks another protocol version
  Kicked,             ///< the service closed the connection (abuse, full server)
};
const char* disconnectCauseName(DisconnectCause cause);

/// One participant of the room this world is in.
struct Participant {
  /// Number in the room (1, 2, ...), unique for the room's life.
  std::int32_t actor = 0;
  std::string nickname;
  PlayerProperties properties;
  /// This world's own participant.
  bool isLocal = false;
  /// The room host.
  bool isHost = false;
};

/// Options of a room this participant creates.
struct RoomOptions {
  /// Player limit, 1..255 (0 takes the service's limit).
  std::uint8_t maxPlayers = 0;
  bool isVisible = true;
  bool isOpen = true;
  /// A participant's networked objects are removed from everyone when it leaves.
  bool cleanupOnLeave = true;
};

/// What the service reports of the room this world is in.
struct RoomInfo {
  std::string name;
  std::int32_t maxPlayers = 0;
  std::int32_t hostActor = 0;
};

/// What receivers dropped (for diagnosis and tests).
struct DroppedMessages {
  /// An owner-only call, a stream or a destroy from a participant that does not own the view.
  std::int64_t notOwner = 0;
  /// A message naming a view that does not exist here, or arguments that fit no handler.
  std::int64_t malformed = 0;
};

/// A component that writes its state into its view's stream on the owner and reads it on the others.
class StreamObserved {
 public:
  virtual ~StreamObserved() = default;
  /// The owner's side: append this component's values, in a fixed order.
  virtual void writeStream(RpcArgs& out) = 0;
  /// A receiver's side: take this component's values from `in` starting at `at`, advancing it. Returns
  /// false (and changes nothing) when the values are missing or of other types; the rest of that state
  /// is then dropped.
  virtual bool readStream(const RpcArgs& in, std::size_t& at) = 0;
};

class RoomTransport;

class Multiplayer : public eng::WorldSystem {
 public:
  explicit Multiplayer(eng::World& world);
  ~Multiplayer() override;

  /// The world's multiplayer front end (installed on first use).
  static Multiplayer& of(eng::World& world);

  /// Installs what carries the messages; null goes back offline. A connection in progress is dropped.
  void useTransport(std::unique_ptr<RoomTransport> transport);

  // --- Connection and rooms. Each answer comes later, through an event below. ---

  /// Connects with the configured service settings and `gameVersion`; clients of another version never
  /// meet. Offline: `disconnected(ServerUnreachable)` at the next frame.
  void connect(const std::string& gameVersion);
  void disconnect();
  /// Connected to the service (in a room or not).
  bool isConnected() const;
  void joinRandomRoom();
  void createRoom(const RoomOptions& options);
  void leaveRoom();
  bool inRoom() const;
  /// The room this world is in; null outside a room.
  const RoomInfo* room() const;
  /// Participants in the room, this one included; 0 outside a room.
  int playerCount() const;
  /// This participant is the room host.
  bool isMasterClient() const;
  /// This participant's number in the room; 0 outside a room.
  std::int32_t localActor() const;
  /// Everyone in the room, in order of arrival (the longest present first).
  const std::vector<Participant>& participants() const;
  /// The participant with number `actor`, or null.
  const Participant* participant(std::int32_t actor) const;

  // --- Participant data. ---

  void setNickname(const std::string& nickname);
  const std::string& nickname() const;
  /// Sets (or, with a negative value, removes) this participant's properties; others see them after the
  /// round trip.
  void setLocalProperties(const PlayerProperties& changes);
  /// Removes all of this participant's properties.
  void clearLocalProperties();

  // --- Scenes. ---

  /// When set, a level the room host loads through loadLevel is loaded by every participant.
  bool automaticallySyncScene = false;
  /// Loads the scene `name` (asynchronously) and, on the room host with sync on, has everyone follow.
  void loadLevel(const std::string& name);
  /// Progress of the last loadLevel, 0..1 (1 when none runs).
  float levelLoadingProgress() const;

  // --- Networked objects. ---

  /// Spawns the template at resource `path` at `position`, owned by this participant, on every
  /// participant (kept for later joiners); `data` reaches every copy as its views' instantiationData.
  /// Returns the local copy; null (with a log line) outside a room or for a template that cannot spawn.
  eng::Entity* instantiate(const std::string& path, eng::Vec2 position, const RpcArgs& data = {});
  /// Destroys a networked object on every participant. Only its owner may.
  void destroy(eng::Entity& root);

  /// State streams per second that owned views send.
  float sendRate = 20.0f;

  // --- What the service reports. ---

  eng::ListenerIds listenerIds;
  eng::Event<> connectedToMaster{listenerIds};
  eng::Event<std::int16_t, const std::string&> joinRandomFailed{listenerIds};
  eng::Event<std::int16_t, const std::string&> createRoomFailed{listenerIds};
  eng::Event<DisconnectCause> disconnected{listenerIds};
  eng::Event<> joinedRoom{listenerIds};
  eng::Event<> leftRoom{listenerIds};
  eng::Event<const Participant&> playerEntered{listenerIds};
  eng::Event<const Participant&> playerLeft{listenerIds};
  eng::Event<const Participant&> hostChanged{listenerIds};
  eng::Event<const Participant&> propertiesChanged{listenerIds};

  const DroppedMessages& dropped() const;

  // --- Called by NetworkView. ---

  /// Sends a call to every participant through `view`; this participant's handler runs at once.
  /// Outside a room the call is dropped without running.
  void sendRpc(NetworkView& view, const std::string& method, const RpcArgs& args);

  void beginFrame(float unscaledDt) override;
  void endFrame() override;
  void entityDestroyed(eng::Entity& entity) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace ff
