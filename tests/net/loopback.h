#pragma once
// Worlds talking to a room server over real ENet sockets on 127.0.0.1, all in this thread: every tick
// services the server (when the test has one) and runs one frame of each world. Waits are bounded by
// the wall clock, so a fault fails the test instead of hanging it.
//
//   fftest::Loopback net;                       // a server on a free port
//   eng::World& a = net.addWorld(assets.config());
//   ff::Multiplayer::of(a).connect("1");
//   ASSERT_TRUE(net.until([&] { return ff::Multiplayer::of(a).isConnected(); }));
//
// RawClient speaks to the server in bytes, to send what the game never would.

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/enet_link.h"
#include "net/enet_room_host.h"
#include "net/enet_room_transport.h"
#include "net/room_codec.h"
#include "platform/multiplayer.h"
#include "support/test_calls.h"

namespace fftest {

/// Longest any wait of these tests takes before it counts as failed.
inline constexpr double LOOPBACK_WAIT_SECONDS = 10.0;

/// Runs `tick` until `done` holds or `seconds` of wall-clock time pass; whether `done` held.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& tick,
                    double seconds = LOOPBACK_WAIT_SECONDS) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    tick();
  }
  return true;
}

/// A UDP port nobody listens on just now (taken by a server, read, then given back).
inline std::uint16_t freePort() {
  ff::EnetRoomHostConfig config;
  config.bindHost = "127.0.0.1";
  std::string error;
  auto probe = ff::EnetRoomHost::open(config, error);
  return probe ? probe->port() : 0;
}

class Loopback {
 public:
  explicit Loopback(ff::EnetRoomHostConfig config = {}, bool withServer = true) {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    config.bindHost = "127.0.0.1";
    // The probes' calls are relayed as well as the game's.
    config.calls = TEST_CALL_TABLE;
    if (withServer) {
      std::string error;
      server = ff::EnetRoomHost::open(config, error);
      EXPECT_NE(server, nullptr) << error;
      if (server) port = server->port();
    }
  }
  ~Loopback() {
    worlds_.clear();
    eng::log::setConsoleLevel(eng::log::Level::Info);
  }

  /// A world whose Multiplayer talks to 127.0.0.1:`port` through the network client.
  eng::World& addWorld(const eng::WorldConfig& config = {}) {
    worlds_.push_back(std::make_unique<eng::World>(config));
    eng::World& w = *worlds_.back();
    ff::Multiplayer::of(w).useTransport(
        std::make_unique<ff::EnetRoomTransport>(ff::ServerAddress{"127.0.0.1", port}, client));
    return w;
  }

  /// A world whose Multiplayer talks through `transport`.
  eng::World& addWorld(const eng::WorldConfig& config, std::unique_ptr<ff::RoomTransport> transport) {
    worlds_.push_back(std::make_unique<eng::World>(config));
    ff::Multiplayer::of(*worlds_.back()).useTransport(std::move(transport));
    return *worlds_.back();
  }

  void tick() {
    if (server) server->service(1);
    for (auto& w : worlds_) w->frame(0.02f);
  }
  bool until(const std::function<bool()>& done, double seconds = LOOPBACK_WAIT_SECONDS) {
    return waitFor(
        done, [this] { tick(); }, seconds);
  }

  /// Connects `a` and `b`; `a` creates a room, `b` joins it at random.
  void meet(eng::World& a, eng::World& b) {
    auto& ma = ff::Multiplayer::of(a);
    auto& mb = ff::Multiplayer::of(b);
    ma.connect("1");
    mb.connect("1");
    ASSERT_TRUE(until([&] { return ma.isConnected() && mb.isConnected(); })) << "not connected";
    ma.createRoom({8, true, true, true});
    ASSERT_TRUE(until([&] { return ma.inRoom(); })) << "no room";
    mb.joinRandomRoom();
    ASSERT_TRUE(until([&] { return mb.inRoom() && ma.playerCount() == 2; })) << "did not meet";
  }

  ff::EnetRoomTransportConfig client;
  std::unique_ptr<ff::EnetRoomHost> server;
  std::uint16_t port = 0;

 private:
  std::vector<std::unique_ptr<eng::World>> worlds_;
};

class RawClient {
 public:
  /// Connects to 127.0.0.1:`port` with protocol `version`, from `from` (a loopback address such as
  /// "127.0.0.2"; null for 127.0.0.1); check `connected` after `until`. A `slowLink` has the server keep
  /// to ENet's smallest window of reliable data in flight to it (4 KiB), so that it takes at most that
  /// much each time it is pumped.
  explicit RawClient(Loopback& net, std::uint32_t version = ff::enet_link::PROTOCOL_VERSION,
                     const char* from = nullptr, bool slowLink = false)
      : net_(net) {
    ff::enet_link::ensureStarted();
    ENetAddress local{};
    if (from) enet_address_set_host_ip(&local, from);
    host_ = enet_host_create(from ? &local : nullptr, 1, ff::enet_link::CHANNELS, slowLink ? 1 : 0, 0);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = net.port;
    peer_ = host_ ? enet_host_connect(host_, &address, ff::enet_link::CHANNELS, version) : nullptr;
  }
  ~RawClient() {
    if (host_) enet_host_destroy(host_);
  }

  void pump() {
    ENetEvent event;
    while (host_ && enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        closed = true;
        closeCode = event.data;
      }
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        std::string error;
        ff::decodeDeliveries({event.packet->data, event.packet->dataLength}, got, error);
        enet_packet_destroy(event.packet);
      }
    }
  }
  /// Ticks the loopback and this client until `done`.
  bool until(const std::function<bool()>& done) {
    return waitFor(done, [this] {
      net_.tick();
      pump();
    });
  }

  void sendBytes(const std::vector<std::uint8_t>& bytes, std::uint8_t channel = ff::enet_link::RELIABLE_CHANNEL) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            channel == ff::enet_link::RELIABLE_CHANNEL ? ENET_PACKET_FLAG_RELIABLE : 0);
    // A packet ENet refuses (no connection yet) stays ours to free; the test then waits in vain and fails.
    if (enet_peer_send(peer_, channel, packet) < 0) enet_packet_destroy(packet);
    enet_host_flush(host_);
  }
  void send(const ff::RoomRequest& request) {
    std::string error;
    auto bytes = ff::encodeRequest(request, error);
    ASSERT_TRUE(bytes) << error;
    sendBytes(*bytes, ff::isUnreliable(request) ? ff::enet_link::STREAM_CHANNEL : ff::enet_link::RELIABLE_CHANNEL);
  }
  /// Closes the connection at once, telling the server.
  void disconnect() {
    if (peer_) enet_peer_disconnect_now(peer_, 0);
    peer_ = nullptr;
  }
  /// Connects to the service and joins a room at random; the actor it got, or 0.
  std::int32_t join() {
    // ENet sends nothing before the connection is up.
    if (!until([&] { return connected; })) return 0;
    send(ff::request::Connect{"1"});
    send(ff::request::JoinRandom{"raw", {}});
    std::int32_t actor = 0;
    until([&] {
      for (const auto& d : got)
        if (auto* joined = std::get_if<ff::delivery::JoinedRoom>(&d)) actor = joined->localActor;
      return actor != 0;
    });
    return actor;
  }

  bool connected = false;
  bool closed = false;
  std::uint32_t closeCode = 0;
  std::vector<ff::RoomDelivery> got;

 private:
  Loopback& net_;
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
};

/// Records what one Multiplayer reports of its connection, in order.
struct ConnectionLog {
  explicit ConnectionLog(ff::Multiplayer& mp) {
    mp.connectedToMaster.addListener([this] { lines.push_back("connected"); });
    mp.disconnected.addListener(
        [this](ff::DisconnectCause c) { lines.push_back(std::string("disconnected ") + ff::disconnectCauseName(c)); });
  }
  std::vector<std::string> lines;
};

}  // namespace fftest
