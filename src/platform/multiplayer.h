#pragma once
// The game's side of the room-based multiplayer service: connection, rooms, participants and their data,
// scene synchronisation, networked spawns and destroys, remote calls and per-object state streams. Game
// code calls `Multiplayer` (one per world); what carries the messages is a `RoomTransport` behind it:
// none (offline: no connection, no room, every remote call dropped), the in-memory room service that
// joins several worlds of one process, or the network client. Everything arrives on the main thread,
// between frames, through `Multiplayer`'s events.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/world_system.h"
#include "platform/room_transport.h"

namespace eng {
class Entity;
class Template;
}  // namespace eng

namespace ff {

class NetworkView;

/// What receivers dropped (for diagnosis and tests).
struct DroppedMessages {
  /// An owner-only call, a stream or a destroy from a participant that does not own the view.
  std::int64_t notOwner = 0;
  /// A message naming a view that does not exist here, or arguments that fit no handler; a spawn of a
  /// template that is not networked or does not match; a level that is no room scene.
  std::int64_t malformed = 0;
};

/// A component that writes its state into its view's stream on the owner and reads it on the others.
/// Every such component on a view's entity is observed by that view, in component order.
class StreamObserved {
 public:
  virtual ~StreamObserved() = default;
  /// The owner's side: appends this component's values, in a fixed order.
  virtual void writeStream(RpcArgs& out) = 0;
  /// A receiver's side: takes this component's values from `in` starting at `at`, advancing `at`, and
  /// returns false when they are missing or of other types. With `apply` false it only checks them: a
  /// state is applied (a second pass with `apply` true) only once every observed component accepted its
  /// part and no value is left over, so a bad state changes nothing.
  virtual bool readStream(const RpcArgs& in, std::size_t& at, bool apply) = 0;
};

class Multiplayer : public eng::WorldSystem {
 public:
  explicit Multiplayer(eng::World& world);
  ~Multiplayer() override;

  /// The world's multiplayer front end (installed on first use).
  static Multiplayer& of(eng::World& world);

  /// Installs what carries the messages; null goes back offline. The state of an earlier connection
  /// (room, participants, networked objects' registry) is forgotten without events.
  void useTransport(std::unique_ptr<RoomTransport> transport);
  /// Delivers what the transport has brought since the last call (the world does so at the start of
  /// every frame; tests and harnesses may call it between frames). Held back while a level this front
  /// end started is loading, so that objects of the new scene are not built into the old one.
  void poll();

  // --- Connection and rooms. Each answer comes later, through an event below. ---

  /// Connects with the configured service settings and `gameVersion`; clients of another version never
  /// meet. Offline: `disconnected(ServerUnreachable)` at the next frame.
  void connect(const std::string& gameVersion);
  void disconnect();
  /// Connects as connect() does, with `rejoinToken`: when the room still holds this game's place (its
  /// connection dropped a short while ago), the service puts it back there, with its networked objects
  /// (rejoined(); JoinedRoom follows). Otherwise it is an ordinary connect.
  void rejoin(const std::string& gameVersion);
  /// The last connection took a held place in a room again.
  bool rejoined() const;
  /// The token of this game's place in its room, given by the service at connect and kept from joining
  /// a room until leaving it on purpose (empty otherwise): a place the room may hold after a lost
  /// connection. The application keeps it across runs (rejoinTokenChanged) and fills it at start.
  std::string rejoinToken;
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
  /// Who drives the networked objects of participant `owner`: the room host while `owner` is dropped (or
  /// back and not yet handed them), else `owner` itself. Streams, destroys and owner-only calls of its
  /// objects are taken from that participant alone, and IsMine() holds there.
  std::int32_t controllerOf(std::int32_t owner) const;
  /// As the room host, hands a returned participant's objects back with `state` (the game's own values).
  void handOver(std::int32_t actor, const RpcArgs& state);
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

  // --- What others may ask of this world. The game declares its own; nothing else is accepted. ---

  /// Where a copy of a networked template may appear; an empty check accepts any place.
  using PlaceCheck = std::function<bool(eng::World&, eng::Vec2)>;
  /// The templates other participants may have this world build, by resource path. A spawn of any
  /// other, or whose view count differs from the template's here, or whose place its check refuses, is
  /// refused before anything is built.
  std::map<std::string, PlaceCheck> networkedTemplates;
  /// The scenes the room may have this participant load (the host's level loads and, at a join, the
  /// room's level); any other is refused and this participant stays in the scene it is in.
  std::set<std::string> roomScenes;

  // --- Scenes. ---

  /// When set, a level the room host loads through loadLevel is loaded by every participant.
  bool automaticallySyncScene = false;
  /// Loads the scene `name` (asynchronously) and, on the room host with sync on, has everyone follow. A
  /// participant that is not the host, with sync on, skips a load of the scene the room is already in
  /// when that scene is active or loading here (it followed the host there). The room host whose transport
  /// refuses the load (its connection is going) stays where it is, with a log line.
  void loadLevel(const std::string& name);
  /// Progress of the last loadLevel, 0..1 (1 when none runs).
  float levelLoadingProgress() const;

  // --- Networked objects. ---

  /// Spawns the template at resource `path` at `position`, owned by this participant, on every
  /// participant (kept for later joiners); `data` reaches every copy as its views' instantiationData.
  /// Returns the local copy; null (with a log line) outside a room, for a template that cannot spawn or
  /// has no network view, or when this participant's range of view ids is used up; also when the transport
  /// refuses the spawn (too long, or no connection): the local copy is then destroyed at once, since the
  /// others never get it. The views' ids, owner and data are set as they wake, so a component may read
  /// IsMine() from its awake on.
  eng::Entity* instantiate(const std::string& path, eng::Vec2 position, const RpcArgs& data = {});
  /// Destroys a networked object (the root of an instantiated copy) on every participant; only its owner
  /// may (otherwise one log line and nothing happens). Outside a room it destroys the local object only.
  /// A destroy the transport refuses leaves the object in place (with a log line), as the others keep it.
  /// An own object gone here some other way (with its scene, or destroyed in the world) is ended at the
  /// service at the frame's end, and again at each frame's end while the transport refuses that.
  void destroy(eng::Entity& root);

  /// States per second that every owned view with observed components sends (real time, 1..100). In a
  /// room where others stream, the sends drift (a bounded step an interval) to the moment that has this
  /// participant's states reach the service together with theirs, so a server that holds a room's
  /// streams sends them on in one datagram.
  float sendRate = 20.0f;

  /// Unscaled seconds since the transport was installed, as of the start of this frame: the clock the
  /// stream states this participant sends are stamped with, and the one others' states are placed on.
  double clock() const;
  /// For the span of a StreamObserved::readStream call: when the state being read left its owner, in
  /// seconds of the owner's clock (checked: never earlier than the owner's last state, never further
  /// ahead of it than the time that passed here allows).
  double streamSentAt() const;
  /// This participant's clock less participant `actor`'s, smoothed over the arrivals of its states; none
  /// before its first state (or after it left).
  std::optional<double> clockOffset(std::int32_t actor) const;

  // --- What the service reports. A connection that ends while in a room ends the room too, reported by
  // `disconnected` alone; leaving a room destroys this world's copies of the room's networked objects. ---

  eng::ListenerIds listenerIds;
  eng::Event<> connectedToMaster{listenerIds};
  /// Also raised (NotConnected) when the transport refuses the request, so that matchmaking goes on.
  eng::Event<std::int16_t, const std::string&> joinRandomFailed{listenerIds};
  eng::Event<std::int16_t, const std::string&> createRoomFailed{listenerIds};
  eng::Event<DisconnectCause> disconnected{listenerIds};
  eng::Event<> joinedRoom{listenerIds};
  eng::Event<> leftRoom{listenerIds};
  eng::Event<const Participant&> playerEntered{listenerIds};
  eng::Event<const Participant&> playerLeft{listenerIds};
  eng::Event<const Participant&> hostChanged{listenerIds};
  eng::Event<const Participant&> propertiesChanged{listenerIds};
  /// A participant's connection dropped (the room host drives its objects now), it is back (the room
  /// host is to hand them over), and its objects are its own again.
  eng::Event<const Participant&> playerDropped{listenerIds};
  eng::Event<const Participant&> playerReturned{listenerIds};
  eng::Event<const Participant&, const RpcArgs&> handedOver{listenerIds};
  /// rejoinToken changed (to keep it stored).
  eng::Event<const std::string&> rejoinTokenChanged{listenerIds};

  const DroppedMessages& dropped() const;

  // --- Called by NetworkView. ---

  /// Sends a call to every participant through `view`; this participant's handler runs at once.
  /// Outside a room the call is dropped without running; a call this participant may not send (an
  /// owner-only handler of a view it does not own) or whose arguments fit no handler is refused with one
  /// log line, here and so everywhere. A call the transport refuses does not run here either (a log line).
  void sendRpc(NetworkView& view, const std::string& method, const RpcArgs& args);
  /// Counts a refused call, stream or destroy in dropped().
  void countDropped(bool notOwner);
  /// The live view with this id, or null.
  NetworkView* findView(std::int32_t viewId);
  /// Keeps track of a view for routing (a NetworkView does so itself when it wakes up).
  void addView(NetworkView& view);

  void beginFrame(float unscaledDt) override;
  void endFrame() override;

 private:
  struct State;
  void startLevelLoad(const std::string& name);
  std::int32_t allocateViewIds(const eng::Template& tpl);
  /// Builds a networked copy whose views are numbered from `first` and owned by `owner`.
  eng::Entity* build(const eng::Template& tpl, eng::Vec2 position, std::int32_t owner, std::int32_t first,
                     const RpcArgs& data);
  void sendStreams();
  /// Seconds between states at the clamped send rate.
  float streamInterval() const;
  /// Takes the phase of another participant's state that arrived in this poll.
  void noteStreamArrival();
  /// How far to move the send due at `nextSend` (on the front end's clock) toward the others' phase.
  double phaseStep(double nextSend);
  bool readStream(NetworkView& view, const RpcArgs& values);
  void handle(const RoomDelivery& message);
  void onConnected();
  void onJoinedRoom(const delivery::JoinedRoom& m);
  void onParticipantEntered(const Participant& entered);
  void onParticipantLeft(std::int32_t actor);
  void onHostChanged(std::int32_t actor);
  void onParticipantUpdated(const delivery::ParticipantUpdated& m);
  void onLevelLoad(const std::string& name);
  void onSpawn(std::int32_t sender, const request::Spawn& spawn);
  void onDestroy(std::int32_t sender, std::int32_t viewId);
  void onCall(const delivery::Call& m);
  void onStream(const delivery::Stream& m);
  /// A scene the room names, checked against roomScenes (a refusal is logged and counted).
  bool acceptsRoomScene(const std::string& name, const char* how);
  /// Ends at the service this participant's networked objects that are gone here without a destroy (a
  /// scene switch, a local destroy), so that they are not kept for later joiners.
  void endGoneSpawns();
  void leaveRoomState();
  void onDisconnected(DisconnectCause cause);
  /// Marks `actor` dropped or not; the participant, or null when there is no such one.
  const Participant* markDropped(std::int32_t actor, bool dropped);
  void setRejoinToken(const std::string& token);

  std::shared_ptr<const void> life_;
  std::unique_ptr<State> state_;
};

/// Declares, at namespace scope in the source file that owns it, a networked template that other
/// participants may spawn: every world's Multiplayer::networkedTemplates starts with the declared ones.
class NetworkedTemplateDeclaration {
 public:
  explicit NetworkedTemplateDeclaration(std::string path, Multiplayer::PlaceCheck check = {});
};

/// Declares a scene the room may have a participant load: every world's Multiplayer::roomScenes starts
/// with the declared ones.
class RoomSceneDeclaration {
 public:
  explicit RoomSceneDeclaration(std::string name);
};

}  // namespace ff
