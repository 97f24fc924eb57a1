// The multiplayer front end: turns the game's requests into transport requests and the service's
// deliveries into room state, networked objects, calls, streams and events. With no transport it is
// offline: never connected, never in a room.

#include "platform/multiplayer.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/assets/resources.h"
#include "engine/assets/scenes.h"
#include "engine/assets/template.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "platform/network_view.h"
#include "platform/stream_clock.h"

namespace ff {

namespace {

/// Send rates outside this range are clamped: below one state a second copies stall; above a hundred
/// the states outnumber the frames that could show them.
constexpr float MIN_SEND_RATE = 1.0f;
constexpr float MAX_SEND_RATE = 100.0f;
/// Lining stream sends up with the room's: each interval the next send moves this share of the way to
/// where the others' states meet at the service, at most MAX_PHASE_STEP of the interval, so the rate
/// stays the send rate while the room's members drift into step over a few seconds.
constexpr double PHASE_GAIN = 0.25;
constexpr double MAX_PHASE_STEP = 0.05;
/// A round trip the transport reports above this is not believed; the sends then aim at the arrivals.
constexpr double MAX_ROUND_TRIP = 2.0;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

/// A networked object's views in hierarchy order (parent before children, components in order),
/// inactive parts included: every participant numbers them the same way.
std::vector<NetworkView*> viewsInOrder(const eng::Entity& root) {
  return root.findAllInDescendants<NetworkView>(eng::Inactive::Include);
}

/// The registered name of the network view component, as templates count it.
constexpr const char* NETWORK_VIEW_TYPE = "NetworkView";

/// The entity or one above it is to be destroyed at the end of this frame: to what arrives it is gone.
bool goingAway(const eng::Entity& entity) {
  for (const eng::Entity* e = &entity; e; e = e->parentEntity())
    if (e->isDestroying()) return true;
  return false;
}

/// What the program declares (filled before main by the declarations' constructors).
std::map<std::string, Multiplayer::PlaceCheck>& declaredTemplates() {
  static std::map<std::string, Multiplayer::PlaceCheck> declared;
  return declared;
}
std::set<std::string>& declaredScenes() {
  static std::set<std::string> declared;
  return declared;
}

}  // namespace

NetworkedTemplateDeclaration::NetworkedTemplateDeclaration(std::string path, Multiplayer::PlaceCheck check) {
  declaredTemplates()[std::move(path)] = std::move(check);
}

RoomSceneDeclaration::RoomSceneDeclaration(std::string name) { declaredScenes().insert(std::move(name)); }

const char* disconnectCauseName(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::ClientDisconnect:
      return "ClientDisconnect";
    case DisconnectCause::ServerUnreachable:
      return "ServerUnreachable";
    case DisconnectCause::ConnectionLost:
      return "ConnectionLost";
    case DisconnectCause::VersionRefused:
      return "VersionRefused";
    case DisconnectCause::Kicked:
      return "Kicked";
  }
  return "Unknown";
}

struct Multiplayer::State {
  std::unique_ptr<RoomTransport> transport;
  bool connecting = false;
  bool connected = false;
  bool rejoined = false;
  /// The token the service gave this connection.
  std::string token;
  bool inRoom = false;
  RoomInfo room;
  std::int32_t localActor = 0;
  std::vector<Participant> participants;
  std::string nickname;
  PlayerProperties properties;
  DroppedMessages dropped;

  /// Arrived and not yet handled (held while a level loads).
  std::deque<RoomDelivery> backlog;
  std::vector<RoomDelivery> incoming;
  bool polling = false;
  eng::AsyncOp levelLoad;
  bool levelLoading = false;
  std::string loadingLevel;

  /// Every view that woke up in this world (weak); the index by id is rebuilt from it when a lookup
  /// misses, at most once a frame.
  std::vector<eng::Ref<NetworkView>> views;
  std::unordered_map<std::int32_t, eng::Ref<NetworkView>> byId;
  bool indexRebuiltThisFrame = false;
  /// The size of `views` at which gone views are dropped from it (doubles with the live ones).
  std::size_t compactAt = 64;
  /// Networked objects built through the room here (own and others'), with the id of their first view
  /// and their owner, which outlive the object.
  struct Spawned {
    eng::Ref<eng::Entity> root;
    std::int32_t firstViewId = 0;
    std::int32_t owner = 0;
  };
  std::vector<Spawned> spawned;
  /// While a networked copy is being built: the identity its views take as they wake.
  struct Identity {
    std::int32_t owner = 0;
    std::int32_t first = 0;
    std::int32_t nextId = 0;
    const RpcArgs* data = nullptr;
  };
  std::optional<Identity> building;
  std::int32_t nextViewSlot = 1;

  float frameTime = 0.0f;
  float sinceStream = 0.0f;
  /// Unscaled seconds since the transport was installed, at the start of this frame.
  double clock = 0.0;
  /// How long before `clock` what a poll receives arrived, on average (half a frame for the frame's own
  /// poll, which reads what came in during the frame before).
  double arrivalLag = 0.0;
  /// Others' stream states received since the last send, summed as unit vectors of their phase within
  /// the send interval (so their mean phase survives the wrap from the interval's end to its start).
  double phaseX = 0.0;
  double phaseY = 0.0;
  /// Each streaming participant's clock as seen from here.
  std::map<std::int32_t, StreamClock> senderClocks;
  /// The send time of the state being read (owner's seconds).
  double readingSentAt = 0.0;
};

Multiplayer::Multiplayer(eng::World& world)
    : WorldSystem(world),
      networkedTemplates(declaredTemplates()),
      roomScenes(declaredScenes()),
      life_(eng::makeLifeToken()),
      state_(std::make_unique<State>()) {
  // Any scene switch ends a hold: the new scene stands, whether it is the level asked for or one that
  // another load put in its place (a newer load replaces the one this front end was waiting for).
  // The old scene's own objects went with it: they end at the service before the new scene spawns any.
  world.scenes().sceneLoaded.addListener(
      [this](const eng::SceneInfo&) {
        state_->levelLoading = false;
        endGoneSpawns();
      },
      life_);
}
Multiplayer::~Multiplayer() = default;

Multiplayer& Multiplayer::of(eng::World& world) { return world.ensureSystem<Multiplayer>(); }

void Multiplayer::useTransport(std::unique_ptr<RoomTransport> transport) {
  std::string nickname = std::move(state_->nickname);
  PlayerProperties properties = std::move(state_->properties);
  std::vector<eng::Ref<NetworkView>> views = std::move(state_->views);
  state_ = std::make_unique<State>();
  state_->transport = std::move(transport);
  state_->nickname = std::move(nickname);
  state_->properties = std::move(properties);
  state_->views = std::move(views);
}

// --- Connection and rooms ---------------------------------------------------------------------------------

void Multiplayer::connect(const std::string& gameVersion) {
  State& s = *state_;
  if (!s.transport) {
    eng::log::info("multiplayer: offline, no room service to connect to");
    s.backlog.push_back(delivery::Disconnected{DisconnectCause::ServerUnreachable});
    return;
  }
  if (s.connected || s.connecting) {
    eng::log::info("multiplayer: connect ignored, already connected or connecting");
    return;
  }
  s.connecting = true;
  s.transport->send(request::Connect{gameVersion, {}});
}

void Multiplayer::rejoin(const std::string& gameVersion) {
  State& s = *state_;
  if (!s.transport || s.connected || s.connecting || rejoinToken.empty()) return connect(gameVersion);
  s.connecting = true;
  s.transport->send(request::Connect{gameVersion, rejoinToken});
}

bool Multiplayer::rejoined() const { return state_->connected && state_->rejoined; }

void Multiplayer::setRejoinToken(const std::string& token) {
  if (rejoinToken == token) return;
  rejoinToken = token;
  rejoinTokenChanged.invoke(rejoinToken);
}

std::int32_t Multiplayer::controllerOf(std::int32_t owner) const {
  const State& s = *state_;
  if (!s.inRoom) return owner;
  const Participant* p = participant(owner);
  return p && p->dropped ? s.room.hostActor : owner;
}

void Multiplayer::handOver(std::int32_t actor, const RpcArgs& state) {
  State& s = *state_;
  if (!s.inRoom || !isMasterClient()) return;
  s.transport->send(request::HandOver{actor, state});
  // Its objects are no longer this host's to drive: what it would stream meanwhile the service refuses.
  markDropped(actor, false);
}

const Participant* Multiplayer::markDropped(std::int32_t actor, bool dropped) {
  for (Participant& p : state_->participants)
    if (p.actor == actor) {
      p.dropped = dropped;
      return &p;
    }
  return nullptr;
}

void Multiplayer::disconnect() {
  State& s = *state_;
  if (s.transport && (s.connected || s.connecting)) s.transport->send(request::Disconnect{});
}

bool Multiplayer::isConnected() const { return state_->connected; }

void Multiplayer::joinRandomRoom() {
  State& s = *state_;
  if (!s.connected || s.inRoom) {
    eng::log::warning(std::string("multiplayer: join random room ignored, ") +
                      (s.inRoom ? "already in a room" : "not connected"));
    return;
  }
  // Refused, it fails here as the service would have failed it, so that the game's matchmaking goes on.
  if (!s.transport->send(request::JoinRandom{s.nickname, s.properties}))
    s.backlog.push_back(delivery::JoinRandomFailed{RoomError::NotConnected, "the request could not be sent"});
}

void Multiplayer::createRoom(const RoomOptions& options) {
  State& s = *state_;
  if (!s.connected || s.inRoom) {
    eng::log::warning(std::string("multiplayer: create room ignored, ") +
                      (s.inRoom ? "already in a room" : "not connected"));
    return;
  }
  if (!s.transport->send(request::CreateRoom{options, s.nickname, s.properties}))
    s.backlog.push_back(delivery::CreateRoomFailed{RoomError::NotConnected, "the request could not be sent"});
}

void Multiplayer::leaveRoom() {
  State& s = *state_;
  if (s.inRoom) s.transport->send(request::LeaveRoom{});
}

bool Multiplayer::inRoom() const { return state_->inRoom; }
const RoomInfo* Multiplayer::room() const { return state_->inRoom ? &state_->room : nullptr; }
int Multiplayer::playerCount() const { return state_->inRoom ? static_cast<int>(state_->participants.size()) : 0; }
bool Multiplayer::isMasterClient() const { return state_->inRoom && state_->room.hostActor == state_->localActor; }
std::int32_t Multiplayer::localActor() const { return state_->inRoom ? state_->localActor : 0; }
const std::vector<Participant>& Multiplayer::participants() const { return state_->participants; }

const Participant* Multiplayer::participant(std::int32_t actor) const {
  for (const Participant& p : state_->participants)
    if (p.actor == actor) return &p;
  return nullptr;
}

// --- Participant data -------------------------------------------------------------------------------------

void Multiplayer::setNickname(const std::string& nickname) {
  State& s = *state_;
  s.nickname = nickname;
  if (s.inRoom) s.transport->send(request::SetNickname{nickname});
}

const std::string& Multiplayer::nickname() const { return state_->nickname; }

void Multiplayer::setLocalProperties(const PlayerProperties& changes) {
  State& s = *state_;
  for (const auto& [key, value] : changes) {
    if (value < 0)
      s.properties.erase(key);
    else
      s.properties[key] = value;
  }
  if (s.inRoom) s.transport->send(request::SetProperties{changes, false});
}

void Multiplayer::clearLocalProperties() {
  State& s = *state_;
  s.properties.clear();
  if (s.inRoom) s.transport->send(request::SetProperties{{}, true});
}

// --- Scenes -----------------------------------------------------------------------------------------------

void Multiplayer::loadLevel(const std::string& name) {
  State& s = *state_;
  if (s.inRoom && automaticallySyncScene) {
    if (isMasterClient()) {
      // The others would not follow: the room stays where it is.
      if (!s.transport->send(request::LoadLevel{name})) {
        eng::log::warning("multiplayer: " + name + " not loaded: the room could not be told");
        return;
      }
      s.room.level = name;
    } else if (s.room.level == name &&
               (world().scenes().activeScene().name == name || (s.levelLoading && s.loadingLevel == name))) {
      eng::log::info("multiplayer: " + name + " already followed from the room host");
      return;
    }
  }
  startLevelLoad(name);
}

float Multiplayer::levelLoadingProgress() const { return state_->levelLoading ? state_->levelLoad.progress() : 1.0f; }

void Multiplayer::startLevelLoad(const std::string& name) {
  State& s = *state_;
  s.levelLoad = world().scenes().loadSceneAsync(name);
  s.levelLoading = true;
  s.loadingLevel = name;
}

// --- Networked objects ------------------------------------------------------------------------------------

eng::Entity* Multiplayer::instantiate(const std::string& path, eng::Vec2 position, const RpcArgs& data) {
  State& s = *state_;
  if (!s.inRoom) {
    eng::log::warning("multiplayer: cannot spawn " + path + " over the network outside a room");
    return nullptr;
  }
  std::shared_ptr<const eng::Template> tpl = world().resources().loadTemplate(path);
  if (!tpl) return nullptr;  // the loader logged why
  const std::int32_t count = tpl->componentCount(NETWORK_VIEW_TYPE);
  if (count == 0 || count > MAX_VIEWS_PER_SPAWN) {
    eng::log::warning("multiplayer: cannot spawn " + path + " over the network: it has " + std::to_string(count) +
                      " network views (1 to " + std::to_string(MAX_VIEWS_PER_SPAWN) + " expected)");
    return nullptr;
  }
  endGoneSpawns();  // their ids are free again only once the service has let them go
  std::int32_t first = allocateViewIds(*tpl);
  if (first == 0) return nullptr;
  eng::Entity* root = build(*tpl, position, s.localActor, first, data);
  if (!root) return nullptr;
  if (!s.transport->send(request::Spawn{path, position, data, first, count})) {
    // The others never get it: it goes here too, rather than play on where only this game sees it.
    eng::log::warning("multiplayer: " + path + " not spawned: the room could not be told");
    std::erase_if(s.spawned, [&](const State::Spawned& e) { return e.root.get() == root; });
    world().destroy(*root);
    return nullptr;
  }
  return root;
}

std::int32_t Multiplayer::allocateViewIds(const eng::Template& tpl) {
  State& s = *state_;
  // A run of the largest size, so that every template fits wherever the next slot falls.
  std::set<std::int32_t> used;
  const std::int32_t base = s.localActor * VIEW_IDS_PER_ACTOR;
  for (const auto& ref : s.views)
    if (NetworkView* v = ref.get(); v && v->viewID > base && v->viewID < base + VIEW_IDS_PER_ACTOR)
      used.insert(v->viewID - base);
  // The next slot after the last spawn that is followed by enough free ones; wraps around once.
  for (std::int32_t tries = 0; tries < VIEW_IDS_PER_ACTOR; ++tries) {
    std::int32_t slot = (s.nextViewSlot - 1 + tries) % (VIEW_IDS_PER_ACTOR - 1) + 1;
    std::int32_t run = 0;
    while (slot + run < VIEW_IDS_PER_ACTOR && run < MAX_VIEWS_PER_SPAWN && !used.count(slot + run)) ++run;
    if (run == MAX_VIEWS_PER_SPAWN) return base + slot;
  }
  eng::log::warning("multiplayer: cannot spawn " + tpl.path() + ": this participant's view ids are used up");
  return 0;
}

eng::Entity* Multiplayer::build(const eng::Template& tpl, eng::Vec2 position, std::int32_t owner, std::int32_t first,
                                const RpcArgs& data) {
  State& s = *state_;
  s.building = State::Identity{owner, first, first, &data};
  eng::Entity* root = world().spawn(tpl, {position.x, position.y, 0.0f});
  s.building.reset();
  if (!root) return nullptr;
  // Again in hierarchy order, whatever order they woke in (and for views under inactive parts).
  std::int32_t id = first;
  for (NetworkView* v : viewsInOrder(*root)) {
    // Views past the largest count stay unnumbered: the copy is refused, and must not shadow others' ids.
    v->viewID = id < first + MAX_VIEWS_PER_SPAWN ? id++ : 0;
    v->owner = owner;
    v->instantiationData = data;
    if (v->viewID != 0) s.byId[v->viewID] = v;
  }
  if (owner == s.localActor) s.nextViewSlot = id - owner * VIEW_IDS_PER_ACTOR;
  s.spawned.push_back({eng::Ref<eng::Entity>(root), first, owner});
  return root;
}

void Multiplayer::destroy(eng::Entity& root) {
  State& s = *state_;
  if (!s.inRoom) {
    world().destroy(root);
    return;
  }
  std::vector<NetworkView*> views = viewsInOrder(root);
  if (views.empty() || controllerOf(views.front()->owner) != s.localActor) {
    eng::log::warning("multiplayer: " + root.path() + " not destroyed: only its owner may destroy it");
    return;
  }
  // The others would keep it: it stays here too, and the caller may try again.
  if (!s.transport->send(request::Destroy{views.front()->viewID})) {
    eng::log::warning("multiplayer: " + root.path() + " not destroyed: the room could not be told");
    return;
  }
  std::erase_if(s.spawned, [&](const State::Spawned& e) { return e.root.get() == &root; });
  world().destroy(root);
}

void Multiplayer::endGoneSpawns() {
  State& s = *state_;
  if (!s.inRoom) return;
  std::erase_if(s.spawned, [&](const State::Spawned& e) {
    if (e.root) return false;
    // Already gone here; one the service was not told of is told again at the next frame's end.
    return e.owner != s.localActor || s.transport->send(request::Destroy{e.firstViewId});
  });
}

// --- Views, calls and streams -----------------------------------------------------------------------------

void Multiplayer::addView(NetworkView& view) {
  State& s = *state_;
  if (s.building) {
    view.viewID = s.building->nextId < s.building->first + MAX_VIEWS_PER_SPAWN ? s.building->nextId++ : 0;
    view.owner = s.building->owner;
    view.instantiationData = *s.building->data;
  }
  if (s.views.size() >= s.compactAt) {
    std::erase_if(s.views, [](const eng::Ref<NetworkView>& v) { return !v; });
    s.compactAt = std::max<std::size_t>(64, 2 * s.views.size());
  }
  s.views.emplace_back(&view);
  if (view.viewID != 0) s.byId[view.viewID] = &view;
}

NetworkView* Multiplayer::findView(std::int32_t viewId) {
  State& s = *state_;
  if (auto it = s.byId.find(viewId); it != s.byId.end()) {
    if (NetworkView* v = it->second.get(); v && v->viewID == viewId) return goingAway(v->entity()) ? nullptr : v;
  }
  if (s.indexRebuiltThisFrame) return nullptr;
  // Ids may have been set after a view woke (views built in code); look again, once a frame.
  s.indexRebuiltThisFrame = true;
  std::erase_if(s.views, [](const eng::Ref<NetworkView>& v) { return !v; });
  s.byId.clear();
  for (const auto& ref : s.views)
    if (NetworkView* v = ref.get(); v->viewID != 0) s.byId[v->viewID] = v;
  auto it = s.byId.find(viewId);
  NetworkView* v = it == s.byId.end() ? nullptr : it->second.get();
  return v && !goingAway(v->entity()) ? v : nullptr;
}

void Multiplayer::sendRpc(NetworkView& view, const std::string& method, const RpcArgs& args) {
  State& s = *state_;
  if (!s.inRoom) return;
  if (CallVerdict verdict = view.check(method, args, s.localActor); verdict != CallVerdict::Ran) {
    view.receive(method, args, s.localActor);  // logs the refusal
    countDropped(verdict == CallVerdict::NotOwner);
    return;
  }
  // Handed on first: a handler may destroy this view's entity. One the others never get does not run
  // here either, so that every game sees the same calls.
  if (!s.transport->send(request::Call{view.viewID, method, args})) {
    eng::log::warning("multiplayer: " + method + " not run: the room could not be told");
    return;
  }
  view.receive(method, args, s.localActor);
}

void Multiplayer::countDropped(bool notOwner) {
  if (notOwner)
    ++state_->dropped.notOwner;
  else
    ++state_->dropped.malformed;
}

const DroppedMessages& Multiplayer::dropped() const { return state_->dropped; }

void Multiplayer::sendStreams() {
  State& s = *state_;
  RpcArgs values;
  // The clock stands at this frame's end, where the bodies now are.
  const auto sentMs =
      static_cast<std::int32_t>(std::clamp(std::round(s.clock * 1000.0), 0.0, double{MAX_STREAM_SENT_MS}));
  for (const auto& ref : s.views) {
    NetworkView* v = ref.get();
    if (!v || v->viewID == 0 || controllerOf(v->owner) != s.localActor || !v->isActiveAndEnabled()) continue;
    values.clear();
    bool observed = false;
    for (StreamObserved* o : v->entity().getAll<StreamObserved>()) {
      o->writeStream(values);
      observed = true;
    }
    if (observed) s.transport->send(request::Stream{v->viewID, values, sentMs});
  }
}

bool Multiplayer::readStream(NetworkView& view, const RpcArgs& values) {
  std::vector<StreamObserved*> observed = view.entity().getAll<StreamObserved>();
  if (observed.empty()) return false;
  for (bool apply : {false, true}) {
    std::size_t at = 0;
    for (StreamObserved* o : observed)
      if (!o->readStream(values, at, apply)) return false;
    if (at != values.size()) return false;
  }
  return true;
}

// --- Deliveries -------------------------------------------------------------------------------------------

void Multiplayer::poll() {
  State& s = *state_;
  if (s.polling) return;
  s.polling = true;
  if (s.transport) {
    s.incoming.clear();
    s.transport->receive(s.incoming);
    for (RoomDelivery& d : s.incoming) {
      if (const auto* stream = std::get_if<delivery::Stream>(&d); stream && stream->sender != s.localActor)
        noteStreamArrival();
      s.backlog.push_back(std::move(d));
    }
    s.incoming.clear();
  }
  while (!state_->backlog.empty()) {
    State& now = *state_;  // a handler may install another transport
    if (now.levelLoading) {
      if (!now.levelLoad.isDone()) break;
      now.levelLoading = false;
    }
    RoomDelivery d = std::move(now.backlog.front());
    now.backlog.pop_front();
    handle(d);
  }
  state_->polling = false;
}

void Multiplayer::handle(const RoomDelivery& message) {
  std::visit(Overloaded{
                 [&](const delivery::Connected& m) {
                   state_->token = m.token;
                   state_->rejoined = m.rejoined;
                   // A rejoin spent the old token; a fresh start that found no place has none to keep.
                   if (m.rejoined || !rejoinToken.empty()) setRejoinToken(m.rejoined ? m.token : std::string());
                   onConnected();
                 },
                 [&](const delivery::ParticipantDropped& m) {
                   if (const Participant* p = markDropped(m.actor, true)) playerDropped.invoke(*p);
                 },
                 [&](const delivery::ParticipantReturned& m) {
                   // Back, it streams on a clock that started again.
                   state_->senderClocks.erase(m.actor);
                   if (const Participant* p = markDropped(m.actor, true)) playerReturned.invoke(*p);
                 },
                 [&](const delivery::HandedOver& m) {
                   if (const Participant* p = markDropped(m.actor, false)) handedOver.invoke(*p, m.state);
                 },
                 [&](const delivery::JoinRandomFailed& m) {
                   eng::log::info("multiplayer: join random room failed: " + m.message);
                   joinRandomFailed.invoke(static_cast<std::int16_t>(m.code), m.message);
                 },
                 [&](const delivery::CreateRoomFailed& m) {
                   eng::log::info("multiplayer: create room failed: " + m.message);
                   createRoomFailed.invoke(static_cast<std::int16_t>(m.code), m.message);
                 },
                 [&](const delivery::JoinedRoom& m) { onJoinedRoom(m); },
                 [&](const delivery::ParticipantEntered& m) { onParticipantEntered(m.participant); },
                 [&](const delivery::ParticipantLeft& m) { onParticipantLeft(m.actor); },
                 [&](const delivery::HostChanged& m) { onHostChanged(m.actor); },
                 [&](const delivery::ParticipantUpdated& m) { onParticipantUpdated(m); },
                 [&](const delivery::LevelLoad& m) { onLevelLoad(m.name); },
                 [&](const delivery::Spawn& m) { onSpawn(m.sender, m.spawn); },
                 [&](const delivery::Destroy& m) { onDestroy(m.sender, m.viewId); },
                 [&](const delivery::Call& m) { onCall(m); },
                 [&](const delivery::Stream& m) { onStream(m); },
                 [&](const delivery::LeftRoom&) {
                   // Left on purpose: the room holds no place to come back to.
                   setRejoinToken({});
                   leaveRoomState();
                   leftRoom.invoke();
                 },
                 [&](const delivery::Disconnected& m) { onDisconnected(m.cause); },
                 [&](const delivery::Redirect&) {
                   // The network client follows redirects; one that reaches here has no way to the other
                   // server, so the join ends as if no room was found rather than wait for nothing.
                   eng::log::info("multiplayer: join random room failed: the room is on another server");
                   joinRandomFailed.invoke(static_cast<std::int16_t>(RoomError::NoMatchFound),
                                           "the room is on another server");
                 },
             },
             message);
}

void Multiplayer::onConnected() {
  State& s = *state_;
  s.connecting = false;
  s.connected = true;
  connectedToMaster.invoke();
}

void Multiplayer::onJoinedRoom(const delivery::JoinedRoom& m) {
  State& s = *state_;
  s.inRoom = true;
  s.room = m.room;
  s.localActor = m.localActor;
  s.participants = m.participants;
  s.nextViewSlot = 1;
  for (Participant& p : s.participants) {
    p.isLocal = p.actor == m.localActor;
    p.isHost = p.actor == m.room.hostActor;
    // Back in its place, it goes by the name and data the room kept for it.
    if (p.isLocal && s.rejoined) {
      s.nickname = p.nickname;
      s.properties = p.properties;
    }
  }
  setRejoinToken(s.token);
  // A later joiner follows the room to its level before the room's objects are built there.
  if (automaticallySyncScene && !m.room.level.empty() && world().scenes().activeScene().name != m.room.level &&
      acceptsRoomScene(m.room.level, "the room's level"))
    startLevelLoad(m.room.level);
  joinedRoom.invoke();
}

void Multiplayer::onParticipantEntered(const Participant& entered) {
  State& s = *state_;
  if (!s.inRoom) return;
  Participant p = entered;
  p.isLocal = false;
  p.isHost = p.actor == s.room.hostActor;
  s.participants.push_back(p);
  // One that comes back under its old number streams on a clock that started again.
  s.senderClocks.erase(p.actor);
  playerEntered.invoke(s.participants.back());
}

void Multiplayer::onParticipantLeft(std::int32_t actor) {
  State& s = *state_;
  auto it = std::find_if(s.participants.begin(), s.participants.end(),
                         [actor](const Participant& p) { return p.actor == actor; });
  if (it == s.participants.end()) return;
  Participant gone = *it;
  s.participants.erase(it);
  s.senderClocks.erase(actor);
  playerLeft.invoke(gone);
}

void Multiplayer::onHostChanged(std::int32_t actor) {
  State& s = *state_;
  s.room.hostActor = actor;
  for (Participant& p : s.participants) p.isHost = p.actor == actor;
  if (const Participant* host = participant(actor)) hostChanged.invoke(*host);
}

void Multiplayer::onParticipantUpdated(const delivery::ParticipantUpdated& m) {
  State& s = *state_;
  for (Participant& p : s.participants)
    if (p.actor == m.actor) {
      p.nickname = m.nickname;
      p.properties = m.properties;
      propertiesChanged.invoke(p);
      return;
    }
}

bool Multiplayer::acceptsRoomScene(const std::string& name, const char* how) {
  if (roomScenes.count(name)) return true;
  eng::log::warning(std::string("multiplayer: ") + how + " \"" + name + "\" is no scene of an online match; not loaded");
  countDropped(false);
  return false;
}

void Multiplayer::onLevelLoad(const std::string& name) {
  State& s = *state_;
  if (!s.inRoom || !acceptsRoomScene(name, "the room host's level")) return;
  s.room.level = name;
  if (!automaticallySyncScene) return;
  bool there = s.levelLoading ? s.loadingLevel == name : world().scenes().activeScene().name == name;
  if (!there) startLevelLoad(name);
}

void Multiplayer::onSpawn(std::int32_t sender, const request::Spawn& spawn) {
  State& s = *state_;
  if (!s.inRoom) return;
  if (viewRangeOwner(spawn.firstViewId) != sender) {
    countDropped(true);
    return;
  }
  // Judged on the template alone: a refused spawn builds nothing, so no part of it ever runs here.
  const std::string refused = "multiplayer: spawn of " + spawn.path + " from participant " + std::to_string(sender);
  auto declared = networkedTemplates.find(spawn.path);
  if (declared == networkedTemplates.end()) {
    eng::log::warning(refused + " refused: not a networked template");
    countDropped(false);
    return;
  }
  std::shared_ptr<const eng::Template> tpl = world().resources().loadTemplate(spawn.path);
  if (!tpl) {
    countDropped(false);
    return;
  }
  if (const int views = tpl->componentCount(NETWORK_VIEW_TYPE); views != spawn.viewCount) {
    eng::log::warning(refused + " names " + std::to_string(spawn.viewCount) + " views, the template here has " +
                      std::to_string(views) + "; not built");
    countDropped(false);
    return;
  }
  if (declared->second && !declared->second(world(), spawn.position)) {
    eng::log::warning(refused + " refused: no such object starts at (" + std::to_string(spawn.position.x) + ", " +
                      std::to_string(spawn.position.y) + ")");
    countDropped(false);
    return;
  }
  if (!build(*tpl, spawn.position, sender, spawn.firstViewId, spawn.data)) countDropped(false);
}

void Multiplayer::onDestroy(std::int32_t sender, std::int32_t viewId) {
  NetworkView* view = findView(viewId);
  // Already gone here: the call that removed it everywhere (a dead fighter's) ended it at its owner too.
  if (!view) return;
  // The service ends a held place's objects in their owner's name.
  if (sender != view->owner && controllerOf(view->owner) != sender) {
    countDropped(true);
    return;
  }
  world().destroy(view->entity().rootEntity());
}

void Multiplayer::onCall(const delivery::Call& m) {
  NetworkView* view = findView(m.viewId);
  if (!view) {
    countDropped(false);
    return;
  }
  CallVerdict verdict = view->check(m.method, m.args, m.sender);
  if (!view->receive(m.method, m.args, m.sender)) countDropped(verdict == CallVerdict::NotOwner);
}

void Multiplayer::onStream(const delivery::Stream& m) {
  NetworkView* view = findView(m.viewId);
  if (!view) {
    countDropped(false);
    return;
  }
  if (controllerOf(view->owner) != m.sender) {
    countDropped(true);
    return;
  }
  State& s = *state_;
  const double sent = m.sentMs / 1000.0;
  if (!s.senderClocks[m.sender].accept(sent, s.clock - s.arrivalLag)) {
    countDropped(false);
    return;
  }
  s.readingSentAt = sent;
  if (!readStream(*view, m.values)) countDropped(false);
}

double Multiplayer::clock() const { return state_->clock; }

double Multiplayer::streamSentAt() const { return state_->readingSentAt; }

std::optional<double> Multiplayer::clockOffset(std::int32_t actor) const {
  const auto it = state_->senderClocks.find(actor);
  if (it == state_->senderClocks.end() || !it->second.started()) return std::nullopt;
  return it->second.offset();
}

void Multiplayer::leaveRoomState() {
  State& s = *state_;
  s.inRoom = false;
  s.room = {};
  s.localActor = 0;
  s.participants.clear();
  s.senderClocks.clear();
  // Copies of the room's objects stop being kept in step; they go with the room.
  for (const State::Spawned& e : s.spawned)
    if (eng::Entity* root = e.root.get()) world().destroy(*root);
  s.spawned.clear();
}

void Multiplayer::onDisconnected(DisconnectCause cause) {
  State& s = *state_;
  // Leaving the room with the connection is reported by this event alone.
  if (s.inRoom) leaveRoomState();
  // Disconnected on purpose, nothing is held.
  if (cause == DisconnectCause::ClientDisconnect) setRejoinToken({});
  s.connected = false;
  s.connecting = false;
  s.rejoined = false;
  eng::log::info(std::string("multiplayer: disconnected (") + disconnectCauseName(cause) + ")");
  disconnected.invoke(cause);
}

// --- The frame --------------------------------------------------------------------------------------------

void Multiplayer::beginFrame(float unscaledDt) {
  State& s = *state_;
  s.frameTime = unscaledDt;
  s.indexRebuiltThisFrame = false;
  if (std::isfinite(unscaledDt) && unscaledDt > 0.0f) s.clock += unscaledDt;
  s.arrivalLag = 0.5 * s.frameTime;
  poll();
  s.arrivalLag = 0.0;  // a poll between frames reads what arrived just now
}

float Multiplayer::streamInterval() const { return 1.0f / std::clamp(sendRate, MIN_SEND_RATE, MAX_SEND_RATE); }

void Multiplayer::noteStreamArrival() {
  State& s = *state_;
  if (!s.inRoom) return;
  const double interval = streamInterval();
  const double angle = 2.0 * std::numbers::pi * std::remainder(s.clock - s.arrivalLag, interval) / interval;
  s.phaseX += std::cos(angle);
  s.phaseY += std::sin(angle);
}

double Multiplayer::phaseStep(double nextSend) {
  State& s = *state_;
  const double x = std::exchange(s.phaseX, 0.0), y = std::exchange(s.phaseY, 0.0);
  if (x == 0.0 && y == 0.0) return 0.0;
  const double interval = streamInterval();
  const double arrival = std::atan2(y, x) / (2.0 * std::numbers::pi) * interval;
  // The others' states reach this client about half a round trip after the service sent them on, and
  // reached the service half a round trip after they were sent: a state sent a round trip before their
  // arrival meets them there.
  double roundTrip = s.transport->roundTripSeconds();
  if (!std::isfinite(roundTrip) || roundTrip < 0.0 || roundTrip > MAX_ROUND_TRIP) roundTrip = 0.0;
  // A send falls on the first frame at or after its time: aimed half a frame early, it falls on the frame
  // nearest its aim, as likely early as late, so members that aim at each other do not chase each other
  // later by half a frame every time.
  const double aim = arrival - roundTrip - 0.5 * s.frameTime;
  const double off = std::remainder(aim - nextSend, interval);
  return std::clamp(PHASE_GAIN * off, -MAX_PHASE_STEP * interval, MAX_PHASE_STEP * interval);
}

void Multiplayer::endFrame() {
  State& s = *state_;
  endGoneSpawns();
  if (!s.inRoom) {
    s.sinceStream = 0.0f;
    s.phaseX = s.phaseY = 0.0;
    return;
  }
  float interval = streamInterval();
  s.sinceStream += s.frameTime;
  if (s.sinceStream < interval) return;
  // One state per interval at most: a long frame does not send a burst.
  s.sinceStream = std::min(s.sinceStream - interval, interval);
  // Later (or earlier) by a bounded step, toward the others' phase; nothing moves while none stream.
  const double step = phaseStep(s.clock + (interval - s.sinceStream));
  if (step != 0.0) s.sinceStream -= static_cast<float>(step);
  sendStreams();
}

}  // namespace ff
