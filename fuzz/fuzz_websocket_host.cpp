// Fuzz target: WebSocket messages from four clients of one room host, in parts as a socket hands them
// over, with what the rooms send each client waiting in its outbox until the input drains it. Each record
// is one byte (its low two bits name the client; the next two what happens: a part of a message, a pause
// of up to a quarter second, a reconnect, or the client's outbox written out; then three flags for a
// part: it continues a message, more parts follow, the message is text), a 16-bit length and that many
// bytes of the part (for a pause the length is the pause, and for the others no bytes follow). The first
// byte's top bit has the host hold streams to send them together. Records of the room host's target are
// whole binary messages here. Whatever arrives, nothing may crash; every frame written must be what a
// client can read, a call only as the declared table has it and a pack of states with one state a view;
// what the host counts as waiting for a client must be what its outbox holds, which is nothing once
// written out.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/websocket_session.h"

namespace {

constexpr int CLIENTS = 4;
/// Small, so that a few records of calls reach the host's shedding and its cuts for what waits.
constexpr std::size_t PENDING_BYTES = 16 * 1024;

struct Client {
  ff::RoomHost::ClientId id = 0;
  std::unique_ptr<ff::WebSocketOutbox> outbox;
  ff::WebSocketInbox inbox;
};

void checkFrame(std::span<const std::uint8_t> frame) {
  std::string error;
  std::vector<ff::RoomDelivery> out;
  if (!ff::decodeDeliveries(frame, out, error)) std::abort();
  std::set<std::int32_t> views;
  for (const ff::RoomDelivery& d : out) {
    if (const auto* call = std::get_if<ff::delivery::Call>(&d)) {
      const ff::RemoteCallRule* rule = ff::findCall(ff::GAME_CALL_TABLE, call->method);
      if (!rule || !rule->accepts(call->args)) std::abort();
    }
    if (const auto* state = std::get_if<ff::delivery::Stream>(&d);
        state && frame[0] == 0 && !views.insert(state->viewId).second)
      std::abort();
  }
}

void drain(const ff::RoomHost& host, Client& c) {
  std::vector<std::uint8_t> frame;
  while (c.outbox->take(frame)) checkFrame(frame);
  if (!c.outbox->empty() || host.pendingBytes(c.id) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ff::RoomHostLimits limits;
  limits.messagesPerSecond = 200.0;
  limits.burst = 64.0;
  limits.badPacketLimit = 8;
  limits.connectSeconds = 0.5;
  limits.maxPendingBytes = PENDING_BYTES;
  const bool holding = size > 0 && (data[0] & 0x80) != 0;
  Client clients[CLIENTS];
  ff::RoomHost host(
      limits,
      [&](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable, ff::RoomHost::ClientId charge) {
        for (Client& c : clients)
          if (c.id == to) c.outbox->put(bytes, unreliable, charge);
      },
      holding ? ff::STREAM_HOLD_SECONDS : 0.0);
  double now = 0.0;
  auto connect = [&](Client& c) {
    c.id = host.addClient(now);
    c.outbox = std::make_unique<ff::WebSocketOutbox>(&host, c.id);
    c.inbox = {};
  };
  auto reconnect = [&](Client& c) {
    host.removeClient(c.id);
    connect(c);
  };
  // As the listener does: a client the host cut off is closed, and another takes its place.
  auto closeCut = [&] {
    for (ff::RoomHost::ClientId cut : host.takeCutOff())
      for (Client& s : clients)
        if (s.id == cut) reconnect(s);
  };
  for (Client& c : clients) connect(c);

  std::span<const std::uint8_t> in(data, size);
  while (in.size() >= 3) {
    Client& c = clients[in[0] & 3];
    const int op = (in[0] >> 2) & 3;
    const bool first = (in[0] & 0x10) == 0, last = (in[0] & 0x20) == 0, binary = (in[0] & 0x40) == 0;
    std::size_t length = in[1] | (static_cast<std::size_t>(in[2]) << 8);
    in = in.subspan(3);
    if (op == 1) {
      now += static_cast<double>(length) / 262144.0;
      continue;
    }
    if (op == 2) {
      reconnect(c);
    } else if (op == 3) {
      drain(host, c);
    } else {
      if (length > in.size()) length = in.size();
      if (c.inbox.receive(host, c.id, in.first(length), first, last, binary, now) == ff::RoomHost::Verdict::CutOff)
        reconnect(c);
      in = in.subspan(length);
    }
    closeCut();
    for (ff::RoomHost::ClientId silent : host.cutSilent(now))
      for (Client& s : clients)
        if (s.id == silent) reconnect(s);
    host.flushStreams(now);
    closeCut();
    for (Client& s : clients)
      if (host.pendingBytes(s.id) != s.outbox->bytes()) std::abort();
  }
  host.flushStreams(now + 1.0);
  closeCut();
  for (Client& c : clients) drain(host, c);
  if (host.counters().unsendable != 0) std::abort();
  for (Client& c : clients) host.removeClient(c.id);
  if (host.rooms().roomCount() != 0 || host.clientCount() != 0) std::abort();
  // The outboxes go before the host they report to.
  for (Client& c : clients) c.outbox.reset();
  return 0;
}
