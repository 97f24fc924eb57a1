// The network client: a state machine from idle through lookup and connect to up, and down again, moved
// only when the front end sends or polls.

#include "net/enet_room_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "engine/core/log.h"
#include "net/enet_link.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Events one poll handles at most, so a flood from the server cannot stall a frame.
constexpr int MAX_EVENTS_PER_POLL = 8192;
/// Undecodable deliveries that get a log line of their own; later ones are only counted.
constexpr std::int64_t LOGGED_UNDECODABLE = 8;
/// Bytes ENet may hold for the connection, received but not yet handed over: a join into a full room
/// brings its whole list of spawns at once.
constexpr std::size_t MAX_WAITING_BYTES = 4 * 1024 * 1024;

// The added loss of each client host: ENet's intercept hook has no room for state of its own.
struct AddedLoss {
  double share = 0.0;
  std::mt19937_64 random;
};
std::mutex addedLossLock;
std::unordered_map<const ENetHost*, AddedLoss>& addedLosses() {
  static std::unordered_map<const ENetHost*, AddedLoss> losses;
  return losses;
}

int ENET_CALLBACK dropSome(ENetHost* host, ENetEvent*) {
  std::lock_guard guard(addedLossLock);
  auto it = addedLosses().find(host);
  if (it == addedLosses().end()) return 0;
  return std::uniform_real_distribution<double>(0.0, 1.0)(it->second.random) < it->second.share ? 1 : 0;
}

}  // namespace

/// A host name looked up on a thread of its own; the transport polls it and may be gone before it ends.
struct EnetRoomTransport::Lookup {
  std::mutex lock;
  bool done = false;
  bool found = false;
  std::uint32_t address = 0;
};

EnetRoomTransport::EnetRoomTransport(ServerAddress server, EnetRoomTransportConfig config)
    : server_(server), config_(config), home_(std::move(server)) {}

EnetRoomTransport::~EnetRoomTransport() {
  if (enet_) {
    // A game that closes says so with its goodbye, so its place ends at once: only a connection that
    // goes silent is held for a rejoin.
    if (peer_ && state_ == State::Up)
      enet_peer_disconnect_now(peer_, static_cast<std::uint32_t>(enet_link::CloseCode::Leaving));
    {
      std::lock_guard guard(addedLossLock);
      addedLosses().erase(enet_);
    }
    enet_host_destroy(enet_);
  }
}

double EnetRoomTransport::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool EnetRoomTransport::send(RoomRequest request) {
  noteForRedirect(request);
  if (std::holds_alternative<request::Connect>(request) && (state_ == State::Idle || state_ == State::Down)) start();
  switch (state_) {
    case State::Up:
      return transmit(request);
    case State::Resolving:
    case State::Connecting:
      if (isUnreliable(request) || queued_.size() >= config_.maxQueued) {
        ++unsent_;
        return false;
      }
      // Refused now if it could never leave, rather than when the link is up.
      if (!fitsToSend(request)) return false;
      queued_.push_back(std::move(request));
      return true;
    case State::Idle:
    case State::Down:
      ++unsent_;
      return false;
  }
  return false;
}

void EnetRoomTransport::start() {
  queued_.clear();
  deadline_ = now() + std::clamp(config_.connectTimeout, 0.0, 60.0);
  if (!enet_link::ensureStarted()) {
    eng::log::error("multiplayer: ENet did not start");
    return fail(DisconnectCause::ServerUnreachable);
  }
  if (!enet_) {
    enet_ = enet_host_create(nullptr, 1, enet_link::CHANNELS, 0, 0);
    if (!enet_) {
      eng::log::error("multiplayer: cannot open a UDP socket");
      return fail(DisconnectCause::ServerUnreachable);
    }
    enet_->maximumPacketSize = MAX_MESSAGE_BYTES;
    enet_->maximumWaitingData = MAX_WAITING_BYTES;
    if (const double share = std::clamp(config_.addedLoss, 0.0, MAX_ADDED_LOSS); share > 0.0) {
      std::lock_guard guard(addedLossLock);
      addedLosses()[enet_] = AddedLoss{share, std::mt19937_64(config_.lossSeed)};
      enet_->intercept = dropSome;
    }
  }
  ENetAddress numeric{};
  if (enet_address_set_host_ip(&numeric, server_.host.c_str()) == 0) return beginConnect(numeric.host);

  // A name lookup may take seconds: it runs aside, and the transport asks for its answer at each poll.
  state_ = State::Resolving;
  lookup_ = std::make_shared<Lookup>();
  try {
    std::thread([lookup = lookup_, host = server_.host] {
      ENetAddress address{};
      const bool found = enet_address_set_host(&address, host.c_str()) == 0;
      std::lock_guard guard(lookup->lock);
      lookup->done = true;
      lookup->found = found;
      lookup->address = address.host;
    }).detach();
  } catch (const std::system_error& e) {
    // Out of threads: the game plays on without the server rather than end.
    eng::log::error(std::string("multiplayer: cannot look up the server host: ") + e.what());
    fail(DisconnectCause::ServerUnreachable);
  }
}

void EnetRoomTransport::beginConnect(std::uint32_t address) {
  ENetAddress target{};
  target.host = address;
  target.port = server_.port;
  peer_ = enet_host_connect(enet_, &target, enet_link::CHANNELS, enet_link::PROTOCOL_VERSION);
  if (!peer_) {
    eng::log::error("multiplayer: cannot start a connection to " + server_.host);
    return fail(DisconnectCause::ServerUnreachable);
  }
  enet_peer_timeout(peer_, 0, config_.lostTimeoutMs, config_.lostTimeoutMs);
  state_ = State::Connecting;
  enet_host_flush(enet_);
}

void EnetRoomTransport::close() {
  if (peer_) enet_peer_disconnect_now(peer_, 0);
  peer_ = nullptr;
  queued_.clear();
  state_ = State::Down;
}

void EnetRoomTransport::fail(DisconnectCause cause) {
  if (peer_) enet_peer_reset(peer_);
  peer_ = nullptr;
  lookup_.reset();
  queued_.clear();
  state_ = State::Down;
  if (returnHome()) return;
  arrived_.push_back(delivery::Disconnected{cause});
}

std::optional<std::vector<std::uint8_t>> EnetRoomTransport::encodeToSend(const RoomRequest& request) {
  std::string error;
  auto bytes = encodeRequest(request, error);
  if (bytes && bytes->size() > MAX_RELAYED_REQUEST_BYTES &&
      (std::holds_alternative<request::LoadLevel>(request) || std::holds_alternative<request::Spawn>(request) ||
       std::holds_alternative<request::Call>(request) || std::holds_alternative<request::Stream>(request))) {
    error = std::to_string(bytes->size()) + " bytes, above the " + std::to_string(MAX_RELAYED_REQUEST_BYTES) +
            " the server relays";
    bytes.reset();
  }
  if (!bytes) {
    // Refused here, with a word: a server would refuse it too, and ENet would drop one longer than a
    // message without one.
    ++unsent_;
    ++refused_;
    eng::log::warning("multiplayer: " + std::string(requestName(request)) + " not sent: " + error);
  }
  return bytes;
}

bool EnetRoomTransport::fitsToSend(const RoomRequest& request) { return encodeToSend(request).has_value(); }

bool EnetRoomTransport::transmit(const RoomRequest& request) {
  auto bytes = encodeToSend(request);
  if (!bytes) return false;
  const bool unreliable = isUnreliable(request);
  ENetPacket* packet = enet_packet_create(bytes->data(), bytes->size(),
                                          static_cast<enet_uint32>(unreliable ? ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                                                              : ENET_PACKET_FLAG_RELIABLE));
  if (!packet ||
      enet_peer_send(peer_, unreliable ? enet_link::STREAM_CHANNEL : enet_link::RELIABLE_CHANNEL, packet) < 0) {
    if (packet) enet_packet_destroy(packet);
    ++unsent_;
    return false;
  }
  return true;
}

double EnetRoomTransport::roundTripSeconds() const {
  if (state_ != State::Up || !peer_) return 0.0;
  const double seconds = peer_->roundTripTime / 1000.0 + std::clamp(config_.addedDelay, 0.0, MAX_ADDED_DELAY);
  return seconds > 0.0 && seconds <= MAX_ROUND_TRIP_SECONDS ? seconds : 0.0;
}

void EnetRoomTransport::receive(std::vector<RoomDelivery>& out) {
  pump();
  const double delay = std::clamp(config_.addedDelay, 0.0, MAX_ADDED_DELAY);
  if (delay > 0.0 || !held_.empty()) {
    const double t = now();
    for (auto& d : arrived_) held_.emplace_back(t + delay, std::move(d));
    arrived_.clear();
    while (!held_.empty() && held_.front().first <= t) {
      out.push_back(std::move(held_.front().second));
      held_.pop_front();
    }
    return;
  }
  for (auto& d : arrived_) out.push_back(std::move(d));
  arrived_.clear();
}

void EnetRoomTransport::pump() {
  if (state_ == State::Resolving) {
    bool done = false, found = false;
    std::uint32_t address = 0;
    {
      std::lock_guard guard(lookup_->lock);
      done = lookup_->done;
      found = lookup_->found;
      address = lookup_->address;
    }
    if (done && found) {
      lookup_.reset();
      beginConnect(address);
    } else if (done) {
      eng::log::error("multiplayer: cannot find the server host " + server_.host);
      fail(DisconnectCause::ServerUnreachable);
    }
  }
  if ((state_ == State::Resolving || state_ == State::Connecting) && now() > deadline_) {
    eng::log::error("multiplayer: no answer from " + server_.host + ":" + std::to_string(server_.port));
    fail(DisconnectCause::ServerUnreachable);
  }
  if (!enet_) return;

  ENetEvent event;
  for (int budget = MAX_EVENTS_PER_POLL; budget > 0 && enet_host_service(enet_, &event, 0) > 0; --budget) {
    if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      std::string error;
      decoded_.clear();
      const bool ours = event.peer == peer_ && state_ == State::Up;
      const bool ok = ours && decodeDeliveries({event.packet->data, event.packet->dataLength}, decoded_, error);
      enet_packet_destroy(event.packet);
      if (ours && !ok && ++undecodable_ <= LOGGED_UNDECODABLE)
        eng::log::warning("multiplayer: delivery dropped: " + error);
      for (RoomDelivery& d : decoded_) {
        if (takeForRedirect(d)) continue;
        const auto* ended = std::get_if<delivery::Disconnected>(&d);
        const bool asked = ended && ended->cause == DisconnectCause::ClientDisconnect;
        arrived_.push_back(std::move(d));
        // The server has let this participant go: the link goes too, so it holds no place there, and
        // the next connect starts afresh.
        if (asked) close();
      }
      continue;
    }
    if (event.peer != peer_) continue;
    if (event.type == ENET_EVENT_TYPE_CONNECT && state_ == State::Connecting) {
      state_ = State::Up;
      while (!queued_.empty()) {
        transmit(queued_.front());
        queued_.pop_front();
      }
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      DisconnectCause cause = DisconnectCause::ConnectionLost;
      if (state_ != State::Up) {
        cause = DisconnectCause::ServerUnreachable;
      } else {
        switch (static_cast<enet_link::CloseCode>(event.data)) {
          case enet_link::CloseCode::Abuse:
          case enet_link::CloseCode::Full:
            cause = DisconnectCause::Kicked;
            break;
          case enet_link::CloseCode::Version:
            cause = DisconnectCause::VersionRefused;
            break;
          default:
            break;
        }
      }
      // ENet has already let go of the peer.
      peer_ = nullptr;
      fail(cause);
    }
  }
  enet_host_flush(enet_);
}

// --- Redirects ------------------------------------------------------------------------------------------------

namespace {

/// Redirects one join random follows at most: servers whose listings crossed may send a client on more
/// than once, but never round and round.
constexpr int MAX_REDIRECTS_PER_JOIN = 3;
static_assert(MAX_REDIRECT_HOST_BYTES == MAX_HOST_NAME_BYTES, "a redirect names a host as a server address does");

}  // namespace

void EnetRoomTransport::noteForRedirect(const RoomRequest& request) {
  if (const auto* connect = std::get_if<request::Connect>(&request)) {
    if (state_ == State::Idle || state_ == State::Down) {
      server_ = home_;
      hideConnected_ = false;
      returning_ = false;
    }
    connectSent_ = *connect;
    // A rejoin token is the secret of this server alone: a connect sent on elsewhere goes without it.
    connectSent_->rejoinToken.clear();
  } else if (const auto* join = std::get_if<request::JoinRandom>(&request)) {
    joinSent_ = *join;
    redirects_ = 0;
  }
}

bool EnetRoomTransport::returnHome() {
  // Only a redirected join whose next server never took the connect: anything later is that server's.
  if (!hideConnected_ || redirects_ == 0 || returning_ || !connectSent_) return false;
  eng::log::warning("multiplayer: the server at " + server_.host + ":" + std::to_string(server_.port) +
                    " that the room is on cannot be joined; back to " + home_.host + ":" + std::to_string(home_.port) +
                    " to make a room there");
  returning_ = true;
  server_ = home_;
  start();
  if (state_ != State::Resolving && state_ != State::Connecting) return true;
  queued_.push_back(*connectSent_);
  return true;
}

bool EnetRoomTransport::takeForRedirect(const RoomDelivery& d) {
  if (std::holds_alternative<delivery::Connected>(d) && std::exchange(hideConnected_, false)) {
    // Back where the join started: it failed as if no room had been found, so the front end makes one.
    if (std::exchange(returning_, false))
      arrived_.push_back(delivery::JoinRandomFailed{RoomError::NoMatchFound, "the room found could not be reached"});
    return true;
  }
  const auto* to = std::get_if<delivery::Redirect>(&d);
  if (!to) return false;
  ServerAddress next;
  const std::string where = to->host + ":" + std::to_string(to->port);
  const eng::Result address = parseServerAddress(where, next);
  if (!address || !connectSent_ || !joinSent_ || redirects_ >= MAX_REDIRECTS_PER_JOIN) {
    eng::log::warning("multiplayer: not following the redirect to " + where.substr(0, 64) + ": " +
                      (!address ? address.error : "too many redirects for one join"));
    arrived_.push_back(delivery::JoinRandomFailed{RoomError::NoMatchFound, "no open room with a free place"});
    return true;
  }
  ++redirects_;
  eng::log::info("multiplayer: the room is on the server at " + where + "; joining there");
  close();
  server_ = next;
  hideConnected_ = true;
  start();
  // A start that failed has told the front end already.
  if (state_ == State::Resolving || state_ == State::Connecting) {
    queued_.push_back(*connectSent_);
    queued_.push_back(*joinSent_);
  }
  return true;
}

}  // namespace ff
