// Fuzz target: raw packets from four clients of one room host, as its sockets hand them over, with the
// host's clock moved and clients reconnecting in between. Each record is one byte (its low two bits name
// the client, the next two what happens: a packet, a pause of up to a quarter second, or a reconnect),
// a 16-bit length and that many bytes of packet (for a pause, the length is the pause and no bytes follow). The first
// byte's top bit has the host hold streams (and calls) to send them together, what it holds flushed after each
// record as a server's ticks do. What the host sends waits in a link per client, reported to the host,
// until a pause lets it through, so that backlogs run over their small limit. Whatever arrives, the host must not crash, must say only what its clients can
// read, must relay no call but as the declared table has it (its name, its arguments), must hold no stream
// past the hold time nor a call past its own, and must leave no room behind once everyone has gone.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/room_codec.h"
#include "net/room_host.h"

namespace {

constexpr int CLIENTS = 4;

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
  // Within reach of a few pauses, so that connections cut for silence meet everything else.
  limits.connectSeconds = 0.5;
  // A few packets' worth, so that what waits cuts clients off within a short input.
  limits.maxPendingBytes = 4096;
  const bool holding = size > 0 && (data[0] & 0x80) != 0;
  const double hold = holding ? ff::STREAM_HOLD_SECONDS : 0.0;
  // The longest anything may wait.
  const double longest = holding ? std::max(ff::STREAM_HOLD_SECONDS, ff::CALL_HOLD_SECONDS) : 0.0;
  ff::RoomHost* self = nullptr;
  // What waits for each client: charges and sizes, let through at each pause.
  std::map<ff::RoomHost::ClientId, std::vector<std::pair<ff::RoomHost::ClientId, std::size_t>>> waiting;
  ff::RoomHost host(
      limits,
      [&](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId charge) {
        self->queued(to, charge, bytes.size());
        waiting[to].emplace_back(charge, bytes.size());
        std::string error;
        std::vector<ff::RoomDelivery> out;
        if (!ff::decodeDeliveries(bytes, out, error)) std::abort();
        // A call reaches others only as declared: its name in the table, its arguments the declared ones.
        for (const ff::RoomDelivery& d : out)
          if (const auto* call = std::get_if<ff::delivery::Call>(&d)) {
            const ff::RemoteCallRule* rule = ff::findCall(ff::GAME_CALL_TABLE, call->method);
            if (!rule || !rule->accepts(call->args)) std::abort();
          }
      },
      hold);
  self = &host;
  double now = 0.0;
  ff::RoomHost::ClientId ids[CLIENTS];
  for (auto& id : ids) id = host.addClient(now);
  auto letThrough = [&] {
    for (auto& [to, packets] : waiting)
      for (const auto& [charge, n] : packets) host.released(to, charge, n);
    waiting.clear();
  };
  // The transport closes what the host cut off for its backlog; their places are taken again.
  auto reconnectCut = [&] {
    for (ff::RoomHost::ClientId cut : host.takeCutOff())
      for (auto& id : ids)
        if (id == cut) {
          host.removeClient(id);
          id = host.addClient(now);
        }
  };

  std::span<const std::uint8_t> in(data, size);
  while (in.size() >= 3) {
    const int client = in[0] & 3;
    const int op = (in[0] >> 2) & 3;
    std::size_t length = in[1] | (static_cast<std::size_t>(in[2]) << 8);
    in = in.subspan(3);
    if (op == 1) {
      // The length field is the pause, in 1/262144 s; no packet bytes follow.
      now += static_cast<double>(length) / 262144.0;
      letThrough();
      // With nothing on its way, the host's count of what waits is empty too.
      for (auto id : ids)
        if (host.pendingBytes(id) != 0) std::abort();
      continue;
    }
    if (length > in.size()) length = in.size();
    switch (op) {
      case 2:
        // A reconnect after a goodbye or after a lost connection (its place is then held for a rejoin).
        host.removeClient(ids[client], length % 2 ? ff::Departure::Dropped : ff::Departure::Left);
        ids[client] = host.addClient(now);
        break;
      default:
        host.handlePacket(ids[client], in.first(length), now);
        break;
    }
    in = in.subspan(length);
    // The transport closes the silent ones; their places are taken again.
    for (ff::RoomHost::ClientId silent : host.cutSilent(now))
      for (auto& id : ids)
        if (id == silent) {
          host.removeClient(id);
          id = host.addClient(now);
        }
    host.flushStreams(now);
    reconnectCut();
    // Nothing held (infinity), or due within the longest hold.
    if (const double due = host.nextStreamFlush(); std::isfinite(due) && due > now + longest) std::abort();
  }
  host.flushStreams(now + longest);
  if (!std::isinf(host.nextStreamFlush())) std::abort();
  if (host.counters().unsendable != 0) std::abort();
  if (host.rooms().roomCount() > CLIENTS) std::abort();
  for (auto id : ids) host.removeClient(id);
  if (host.rooms().roomCount() != 0 || host.clientCount() != 0) std::abort();
  letThrough();
  return 0;
}
