// The room server over ENet: peers become RoomHost clients, packets its raw input, deliveries ENet packets
// reported to the host as queued until ENet lets go of them.

#include "net/enet_room_host.h"

#include <enet/enet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "net/enet_link.h"
#include "net/enet_room_transport.h"
#include "net/redis_room_directory.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Events one tick handles at most; the rest wait for the next tick, so a flood cannot stall a tick.
constexpr int MAX_EVENTS_PER_TICK = 8192;
/// Longest a tick waits for traffic.
constexpr std::uint32_t MAX_WAIT_MS = 1000;
/// Longest packet ENet takes from a peer. Longer than any message, so that one too long for the room
/// protocol still reaches the checks, is counted there and is acknowledged: ENet refuses a longer packet
/// without acknowledging it, and the sender's channel then waits behind it for good.
constexpr std::size_t MAX_PACKET_BYTES = 4 * MAX_MESSAGE_BYTES;
/// Bytes ENet may hold for one peer, received but not yet handed over (one tick's worth at the rate
/// limit, with room to spare).
constexpr std::size_t MAX_WAITING_BYTES = 256 * 1024;

/// The server whose ENet service is running on this thread: ENet's datagram hook has no room for state.
thread_local EnetRoomHost* tServicing = nullptr;

/// Whether a datagram is a connect: the only command sent before the server has numbered its peer.
bool isConnectDatagram(const std::uint8_t* data, std::size_t length) {
  if (length < sizeof(enet_uint16)) return false;
  const auto peerId = static_cast<enet_uint16>((data[0] << 8) | data[1]);
  return (peerId & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) ==
         ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

std::string peerName(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) return "?";
  return std::string(ip) + ":" + std::to_string(address.port);
}

}  // namespace

/// Whose one packet on its way to a client is, for the host's count (ENet frees a packet when it is sent
/// or acknowledged, or when the peer or the host goes; the host is alive until then).
struct EnetRoomHost::Charge {
  RoomHost* host = nullptr;
  RoomHost::ClientId to = 0;
  RoomHost::ClientId charge = 0;
  static void onPacketFreed(ENetPacket* packet) {
    auto* c = static_cast<Charge*>(packet->userData);
    c->host->released(c->to, c->charge, packet->dataLength);
    delete c;
  }
};

struct EnetRoomHost::Peer {
  ENetPeer* peer = nullptr;
  RoomHost::ClientId id = 0;
  std::string name;
  /// The IPv4 address it came from, for the count per address.
  std::uint32_t address = 0;
  /// Closed by the server: nothing more is read from or sent to it.
  bool closing = false;
};

EnetRoomHost::EnetRoomHost(const EnetRoomHostConfig& config)
    : config_(config),
      host_(
          config.limits,
          [this](RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable,
                 RoomHost::ClientId charge) { send(to, bytes, unreliable, charge); },
          config.streamHoldSeconds, config.calls) {
  host_.rooms().setRejoinSeconds(config.rejoinSeconds);
  startedAt_ = now();
  tickGap_ = std::isfinite(config.minTickSeconds) ? std::clamp(config.minTickSeconds, 0.0, MAX_TICK_GAP_SECONDS) : 0.0;
}

std::unique_ptr<EnetRoomHost> EnetRoomHost::open(const EnetRoomHostConfig& config, std::string& error) {
  if (config.maxClients < 1 || config.maxClients > MAX_CLIENTS) {
    error = "client limit " + std::to_string(config.maxClients) + " is not within 1 to " + std::to_string(MAX_CLIENTS);
    return nullptr;
  }
  if (!enet_link::ensureStarted()) {
    error = "ENet did not start";
    return nullptr;
  }
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = config.port;
  if (!config.bindHost.empty() && enet_address_set_host(&address, config.bindHost.c_str()) != 0) {
    error = "cannot resolve the address to listen on: " + config.bindHost;
    return nullptr;
  }
  std::unique_ptr<EnetRoomHost> server(new EnetRoomHost(config));
  // One peer more than the limit, so that the next client is told the server is full, and the slots
  // of the half-open ones apart (fewer of them beside the most clients: ENet numbers 4095 peers at most).
  server->halfOpenLimit_ = std::min<std::size_t>(MAX_HALF_OPEN, ENET_PROTOCOL_MAXIMUM_PEER_ID - config.maxClients - 1);
  const std::size_t slots = config.maxClients + 1 + server->halfOpenLimit_;
  server->enet_ = enet_host_create(&address, slots, enet_link::CHANNELS, 0, 0);
  if (!server->enet_) {
    error = "cannot listen on UDP port " + std::to_string(config.port) + " (in use, or not allowed)";
    return nullptr;
  }
  server->enet_->maximumPacketSize = MAX_PACKET_BYTES;
  server->enet_->maximumWaitingData = MAX_WAITING_BYTES;
  // ENet's own count per address takes in the half-open ones: twice the limit leaves the refusal with a
  // reason to the server, and bounds what one address can hold in the handshake.
  if (config.maxClientsPerAddress > 0)
    server->enet_->duplicatePeers = std::min<std::size_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID, 2 * config.maxClientsPerAddress);
  server->enet_->intercept = &EnetRoomHost::onDatagram;
  server->halfOpen_.resize(slots);
  ENetAddress bound{};
  server->port_ = enet_socket_get_address(server->enet_->socket, &bound) == 0 ? bound.port : config.port;
  // Without a shared directory the server's rooms are listed in one of its own, where only it looks: join
  // random then matches among them alone.
  if (!server->config_.directory) server->config_.directory = std::make_shared<InMemoryRoomDirectory>();
  server->host_.rooms().useDirectory(server->config_.directory.get(), config.publicHost, server->port_);
  return server;
}

EnetRoomHost::~EnetRoomHost() {
  if (enet_) {
    for (std::size_t i = 0; i < enet_->peerCount; ++i) {
      ENetPeer* peer = &enet_->peers[i];
      if (peer->state == ENET_PEER_STATE_CONNECTED)
        enet_peer_disconnect_now(peer, static_cast<std::uint32_t>(enet_link::CloseCode::Shutdown));
    }
    enet_host_destroy(enet_);
  }
}

double EnetRoomHost::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count() - startedAt_;
}

std::size_t EnetRoomHost::clientCount() const {
  return static_cast<std::size_t>(
      std::count_if(peers_.begin(), peers_.end(), [](const auto& p) { return !p.second->closing; }));
}

std::size_t EnetRoomHost::halfOpenCount() const {
  return static_cast<std::size_t>(std::count_if(enet_->peers, enet_->peers + enet_->peerCount, [](const ENetPeer& p) {
    return p.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT;
  }));
}

int EnetRoomHost::onDatagram(ENetHost* host, ENetEvent*) {
  EnetRoomHost* self = tServicing;
  if (self && self->enet_ == host && isConnectDatagram(host->receivedData, host->receivedDataLength))
    self->pruneHalfOpen(&host->receivedAddress);
  // Handled by ENet as ever.
  return 0;
}

void EnetRoomHost::pruneHalfOpen(const ENetAddress* from) {
  // A walk over the slots for each connect a flood sends, as ENet's own handling of a connect makes: it
  // doubles what a connect costs and holds no list that ENet's state could leave stale.
  const double t = now();
  std::size_t held = 0;
  ENetPeer* oldest = nullptr;
  for (std::size_t i = 0; i < enet_->peerCount; ++i) {
    ENetPeer* peer = &enet_->peers[i];
    HalfOpen& seen = halfOpen_[i];
    if (peer->state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
      seen.since = -1.0;
      continue;
    }
    if (seen.since < 0.0 || seen.connectId != peer->connectID) seen = {peer->connectID, t};
    if (t - seen.since > HALF_OPEN_SECONDS) {
      ++stats_.halfOpenExpired;
      enet_peer_reset(peer);
      seen.since = -1.0;
      continue;
    }
    // A connect sent again finds its own half-open connection and takes no other's place.
    if (from && peer->address.host == from->host && peer->address.port == from->port) from = nullptr;
    ++held;
    if (!oldest || seen.since < halfOpen_[static_cast<std::size_t>(oldest - enet_->peers)].since) oldest = peer;
  }
  if (from && oldest && held >= halfOpenLimit_) {
    ++stats_.halfOpenPushedOut;
    halfOpen_[static_cast<std::size_t>(oldest - enet_->peers)].since = -1.0;
    enet_peer_reset(oldest);
  }
}

double EnetRoomHost::secondsToNextFlush() const { return std::max(0.0, host_.nextStreamFlush() - now()); }

void EnetRoomHost::service(std::uint32_t waitMs) {
  if (lastTickAt_ >= 0.0) {
    const double early = tickGap_ - (now() - lastTickAt_);
    if (early > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(early));
  }
  lastTickAt_ = now();
  ENetEvent event;
  int budget = MAX_EVENTS_PER_TICK;
  tServicing = this;
  // ENet waits in whole milliseconds: the last part of a hold time is spent in ticks that do not wait.
  const double untilFlush = secondsToNextFlush();
  const auto flushMs = static_cast<std::uint32_t>(std::min<double>(MAX_WAIT_MS, std::floor(untilFlush * 1000.0)));
  const std::uint32_t wait = std::min({waitMs, MAX_WAIT_MS, flushMs});
  int got = listener_ ? waitWithListener(&event, wait) : enet_host_service(enet_, &event, wait);
  while (got > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        onConnect(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        onDisconnect(event.peer, event.data);
        break;
      case ENET_EVENT_TYPE_RECEIVE:
        onReceive(event.peer, {event.packet->data, event.packet->dataLength});
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    closeCutPeers();
    if (--budget == 0) break;
    // What the first call received is handed over without touching the socket again.
    got = enet_host_check_events(enet_, &event);
  }
  tServicing = nullptr;
  const double t = now();
  closeSilentPeers();
  pruneHalfOpen(nullptr);
  host_.flushStreams(t);
  host_.rooms().publishRooms(t);
  host_.rooms().answerDirectory();
  closeCutPeers();
  if (listener_) listener_->afterSend();
  // Everything this tick produced leaves together.
  enet_host_flush(enet_);
  // ENet's counts are 32 bits: taken over each tick before they can wrap.
  stats_.datagramsSent += enet_->totalSentPackets;
  stats_.datagramsReceived += enet_->totalReceivedPackets;
  enet_->totalSentPackets = 0;
  enet_->totalReceivedPackets = 0;
}

int EnetRoomHost::waitWithListener(ENetEvent* event, std::uint32_t waitMs) {
  // What ENet received in the last tick beyond its budget is handed over without waiting.
  const int waiting = enet_host_check_events(enet_, event);
  if (waiting == 0) {
    std::vector<pollfd> fds{{enet_->socket, POLLIN, 0}};
    const int allowed = listener_->addPollFds(fds);
    const int wait = allowed >= 0 ? std::min(allowed, static_cast<int>(waitMs)) : static_cast<int>(waitMs);
    // ENet's resends and pings are due within its own wait, which is never longer than a tick's.
    if (poll(fds.data(), fds.size(), wait) < 0 && errno != EINTR)
      eng::log::warning("room host: cannot wait on the sockets");
  }
  listener_->service();
  closeCutPeers();
  listener_->afterSend();
  return waiting != 0 ? waiting : enet_host_service(enet_, event, 0);
}

void EnetRoomHost::closeCutPeers() {
  for (RoomHost::ClientId id : host_.takeCutOff()) {
    if (listener_ && listener_->owns(id)) {
      listener_->closeCut(id);
      continue;
    }
    auto it = peers_.find(id);
    if (it != peers_.end() && !it->second->closing)
      close(it->second->peer, static_cast<std::uint32_t>(enet_link::CloseCode::Abuse));
  }
}

void EnetRoomHost::closeSilentPeers() {
  for (RoomHost::ClientId id : host_.cutSilent(now())) {
    if (listener_ && listener_->owns(id)) {
      listener_->closeCut(id);
      continue;
    }
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second->closing) continue;
    ++stats_.cutForSilence;
    eng::log::info("room host: client " + std::to_string(id) + " cut off: no connect message within " +
                   std::to_string(host_.limits().connectSeconds) + " s");
    close(it->second->peer, static_cast<std::uint32_t>(enet_link::CloseCode::Abuse));
  }
}

void EnetRoomHost::onConnect(ENetPeer* peer, std::uint32_t data) {
  peer->data = nullptr;
  const std::string name = peerName(peer->address);
  if (data != enet_link::PROTOCOL_VERSION) {
    ++stats_.refused;
    eng::log::info("room host: refused " + name + ": protocol version " + std::to_string(data));
    enet_peer_disconnect(peer, static_cast<std::uint32_t>(enet_link::CloseCode::Version));
    return;
  }
  if (clientCount() + (listener_ ? listener_->clientCount() : 0) >= config_.maxClients) {
    ++stats_.refused;
    eng::log::info("room host: refused " + name + ": full (" + std::to_string(config_.maxClients) + " clients)");
    enet_peer_disconnect(peer, static_cast<std::uint32_t>(enet_link::CloseCode::Full));
    return;
  }
  if (config_.maxClientsPerAddress > 0 && perAddress_[peer->address.host] >= config_.maxClientsPerAddress) {
    ++stats_.refused;
    ++stats_.refusedForAddress;
    eng::log::info("room host: refused " + name + ": " + std::to_string(config_.maxClientsPerAddress) +
                   " connections from that address already");
    enet_peer_disconnect(peer, static_cast<std::uint32_t>(enet_link::CloseCode::Full));
    return;
  }
  ++perAddress_[peer->address.host];
  enet_peer_timeout(peer, 0, std::min<std::uint32_t>(config_.timeoutMs, 5000), config_.timeoutMs);
  auto record = std::make_unique<Peer>();
  record->peer = peer;
  record->id = host_.addClient(now());
  record->name = name;
  record->address = peer->address.host;
  peer->data = record.get();
  ++stats_.connects;
  eng::log::info("room host: client " + std::to_string(record->id) + " connected from " + name + " (" +
                 std::to_string(clientCount() + 1) + " online)");
  peers_.emplace(record->id, std::move(record));
}

void EnetRoomHost::onDisconnect(ENetPeer* peer, std::uint32_t data) {
  auto* p = static_cast<Peer*>(peer->data);
  peer->data = nullptr;
  if (!p) return;
  const RoomHost::ClientId id = p->id;
  if (auto count = perAddress_.find(p->address); count != perAddress_.end() && --count->second == 0)
    perAddress_.erase(count);
  // A silent connection (a timeout carries no code) or any code but a goodbye counts as lost.
  host_.removeClient(
      id, data == static_cast<std::uint32_t>(enet_link::CloseCode::Leaving) ? Departure::Left : Departure::Dropped);
  peers_.erase(id);
  ++stats_.disconnects;
  eng::log::info("room host: client " + std::to_string(id) + " disconnected (" + std::to_string(clientCount()) +
                 " online)");
}

void EnetRoomHost::onReceive(ENetPeer* peer, std::span<const std::uint8_t> bytes) {
  auto* p = static_cast<Peer*>(peer->data);
  if (!p || p->closing) return;
  if (host_.handlePacket(p->id, bytes, now()) == RoomHost::Verdict::CutOff)
    close(peer, static_cast<std::uint32_t>(enet_link::CloseCode::Abuse));
}

void EnetRoomHost::close(ENetPeer* peer, std::uint32_t code) {
  if (auto* p = static_cast<Peer*>(peer->data)) p->closing = true;
  // Its record stays until ENet reports the connection closed.
  enet_peer_disconnect(peer, code);
}

void EnetRoomHost::send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable,
                        RoomHost::ClientId charge) {
  auto it = peers_.find(to);
  if (it == peers_.end()) {
    if (listener_ && listener_->owns(to)) listener_->send(to, bytes, unreliable, charge);
    return;
  }
  Peer& p = *it->second;
  if (p.closing) return;
  // A state longer than a datagram goes in fragments that may be lost too (ENet would send them reliably).
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                          static_cast<enet_uint32>(unreliable ? ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                                                              : ENET_PACKET_FLAG_RELIABLE));
  if (!packet) return;
  packet->userData = new Charge{&host_, to, charge};
  packet->freeCallback = &Charge::onPacketFreed;
  host_.queued(to, charge, bytes.size());
  // One ENet refuses is freed at once, and so released again.
  if (enet_peer_send(p.peer, unreliable ? enet_link::STREAM_CHANNEL : enet_link::RELIABLE_CHANNEL, packet) < 0)
    enet_packet_destroy(packet);
}

// --- The program's options ---------------------------------------------------------------------------------

namespace {

bool readNumber(const std::string& text, std::size_t lo, std::size_t hi, std::size_t& out) {
  if (text.empty() || text.size() > 9) return false;
  std::size_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

eng::Result parseRoomHostOptions(const std::vector<std::string>& args, RoomHostOptions& out) {
  RoomHostOptions parsed;
  bool havePort = false, haveWsPort = false, haveMax = false, haveDirectory = false, havePublic = false,
       haveRejoin = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    bool* seenFlag = option == "--port"             ? &havePort
                     : option == "--ws-port"        ? &haveWsPort
                     : option == "--max-clients"    ? &haveMax
                     : option == "--directory"      ? &haveDirectory
                     : option == "--public-host"    ? &havePublic
                     : option == "--rejoin-seconds" ? &haveRejoin
                                                    : nullptr;
    if (!seenFlag)
      return eng::Result::failure(
          "unknown option \"" + option.substr(0, 64) +
          "\" (expected --port N [--ws-port N] [--max-clients N] [--directory redis://HOST:PORT] "
          "[--public-host NAME] [--rejoin-seconds S])");
    bool& seen = *seenFlag;
    if (seen) return eng::Result::failure(option + " given twice");
    seen = true;
    const bool named = option == "--directory" || option == "--public-host";
    if (i + 1 >= args.size())
      return eng::Result::failure(option + (option == "--directory" ? " needs redis://HOST:PORT"
                                            : named                 ? " needs a host name"
                                                                    : " needs a number"));
    const std::string& value = args[++i];
    std::size_t n = 0;
    if (option == "--directory") {
      if (eng::Result r =
              parseDirectoryUrl(value, parsed.directoryHost, parsed.directoryPort, parsed.directoryPassword);
          !r)
        return eng::Result::failure("--directory: " + r.error);
    } else if (option == "--public-host") {
      // A host as a client's server address takes it, since that is what clients of other servers get.
      ServerAddress address;
      if (eng::Result r = parseServerAddress(value + ":1", address); !r || address.host != value)
        return eng::Result::failure("--public-host \"" + value.substr(0, 64) + "\" is not a host name or IPv4 address");
      parsed.publicHost = value;
    } else if (option == "--port") {
      if (!readNumber(value, 1, 65535, n))
        return eng::Result::failure("--port \"" + value.substr(0, 64) + "\" is not a port number from 1 to 65535");
      parsed.port = static_cast<std::uint16_t>(n);
    } else if (option == "--ws-port") {
      if (!readNumber(value, 1, 65535, n))
        return eng::Result::failure("--ws-port \"" + value.substr(0, 64) + "\" is not a port number from 1 to 65535");
      parsed.webSocketPort = static_cast<std::uint16_t>(n);
    } else if (option == "--rejoin-seconds") {
      if (!readNumber(value, 0, static_cast<std::size_t>(MAX_REJOIN_SECONDS), n))
        return eng::Result::failure("--rejoin-seconds \"" + value.substr(0, 64) + "\" is not a number from 0 to " +
                                    std::to_string(static_cast<int>(MAX_REJOIN_SECONDS)));
      parsed.rejoinSeconds = static_cast<double>(n);
    } else {
      if (!readNumber(value, 1, EnetRoomHost::MAX_CLIENTS, n))
        return eng::Result::failure("--max-clients \"" + value.substr(0, 64) + "\" is not a number from 1 to " +
                                    std::to_string(EnetRoomHost::MAX_CLIENTS));
      parsed.maxClients = n;
    }
  }
  if (!havePort) return eng::Result::failure("--port is required");
  out = parsed;
  return eng::Result::success();
}

}  // namespace ff
