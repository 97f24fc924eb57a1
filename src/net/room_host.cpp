// The checks between a server's sockets and its rooms: rate, size and codec, then the rooms.

#include "net/room_host.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// A limit from configuration that is not a usable number falls back to the default.
double positiveOr(double v, double fallback) { return std::isfinite(v) && v > 0.0 ? v : fallback; }

}  // namespace

RoomHost::RoomHost(RoomHostLimits limits, Send send)
    : limits_(limits), send_(std::move(send)), rooms_([this](ClientId to, const RoomDelivery& message) {
        std::string error;
        auto bytes = encodeDelivery(message, error);
        if (!bytes) {
          ++counters_.unsendable;
          eng::log::error(std::string("room host: ") + deliveryName(message) + " not sent: " + error);
          return;
        }
        send_(to, *bytes, isUnreliable(message));
      }) {
  const RoomHostLimits defaults;
  limits_.messagesPerSecond = positiveOr(limits_.messagesPerSecond, defaults.messagesPerSecond);
  limits_.burst = std::max(1.0, positiveOr(limits_.burst, defaults.burst));
  limits_.badPacketLimit = std::max(1, limits_.badPacketLimit);
}

RoomHost::ClientId RoomHost::addClient(double now) {
  ClientId id = rooms_.addClient();
  clients_[id] = Client{limits_.burst, now, 0, false};
  return id;
}

void RoomHost::removeClient(ClientId id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  if (!it->second.cutOff) rooms_.removeClient(id);
  clients_.erase(it);
}

void RoomHost::cutOff(ClientId id) {
  auto it = clients_.find(id);
  if (it != clients_.end() && !it->second.cutOff) cut(id, it->second);
}

void RoomHost::cut(ClientId id, Client& client) {
  client.cutOff = true;
  // The others see it leave now, not when its connection finally closes.
  rooms_.removeClient(id);
}

RoomHost::Verdict RoomHost::handlePacket(ClientId id, std::span<const std::uint8_t> bytes, double now) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second.cutOff) return Verdict::Dropped;
  Client& client = it->second;

  // Every packet costs a token, good or bad; a clock that goes back refills nothing.
  if (std::isfinite(now) && now > client.lastRefill) {
    client.tokens = std::min(limits_.burst, client.tokens + (now - client.lastRefill) * limits_.messagesPerSecond);
    client.lastRefill = now;
  }
  if (client.tokens < 1.0) {
    ++counters_.cutForRate;
    eng::log::warning("room host: client " + std::to_string(id) + " cut off: sends above " +
                      std::to_string(static_cast<int>(limits_.messagesPerSecond)) + " messages per second");
    cut(id, client);
    return Verdict::CutOff;
  }
  client.tokens -= 1.0;

  std::string error;
  std::optional<RoomRequest> request;
  if (bytes.size() > MAX_MESSAGE_BYTES)
    error = "packet of " + std::to_string(bytes.size()) + " bytes, above " + std::to_string(MAX_MESSAGE_BYTES);
  else
    request = decodeRequest(bytes, error);
  if (!request) {
    ++counters_.badPackets;
    if (++client.badPackets >= limits_.badPacketLimit) {
      ++counters_.cutForBadPackets;
      eng::log::warning("room host: client " + std::to_string(id) + " cut off after " +
                        std::to_string(client.badPackets) + " bad packets (last: " + error + ")");
      cut(id, client);
      return Verdict::CutOff;
    }
    return Verdict::Dropped;
  }
  rooms_.handle(id, *request);
  return Verdict::Handled;
}

}  // namespace ff
