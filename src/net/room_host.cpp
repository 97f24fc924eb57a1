// The checks between a server's sockets and its rooms: rate, size and codec, then the rooms.

#include "net/room_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// A limit from configuration that is not a usable number falls back to the default.
double positiveOr(double v, double fallback) { return std::isfinite(v) && v > 0.0 ? v : fallback; }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/// Equal down to the bits, so that two equal argument lists encode to the same bytes (-0 is not 0).
bool sameArgs(const RpcArgs& a, const RpcArgs& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index() != b[i].index()) return false;
    if (const auto* f = std::get_if<float>(&a[i])) {
      if (!sameBits(*f, std::get<float>(b[i]))) return false;
    } else if (const auto* v = std::get_if<eng::Vec2>(&a[i])) {
      const eng::Vec2& w = std::get<eng::Vec2>(b[i]);
      if (!sameBits(v->x, w.x) || !sameBits(v->y, w.y)) return false;
    } else if (const auto* t = std::get_if<std::string>(&a[i])) {
      if (*t != std::get<std::string>(b[i])) return false;
    } else if (const auto* n = std::get_if<std::int32_t>(&a[i])) {
      if (*n != std::get<std::int32_t>(b[i])) return false;
    } else if (std::get<bool>(a[i]) != std::get<bool>(b[i])) {
      return false;
    }
  }
  return true;
}

/// The last relayed stream or call encoded: a room's relay hands the same message to every member in
/// turn, and encoding it once instead of once a member is most of what the codec costs the server.
struct RelayMemo {
  std::optional<RoomDelivery> message;
  std::vector<std::uint8_t> bytes;

  /// The bytes of `m` if it is the message encoded last (streams and calls only).
  const std::vector<std::uint8_t>* find(const RoomDelivery& m) const {
    if (!message || message->index() != m.index()) return nullptr;
    if (const auto* s = std::get_if<delivery::Stream>(&m)) {
      const auto& last = std::get<delivery::Stream>(*message);
      return s->sender == last.sender && s->viewId == last.viewId && sameArgs(s->values, last.values) ? &bytes
                                                                                                      : nullptr;
    }
    if (const auto* c = std::get_if<delivery::Call>(&m)) {
      const auto& last = std::get<delivery::Call>(*message);
      return c->sender == last.sender && c->viewId == last.viewId && c->method == last.method &&
                     sameArgs(c->args, last.args)
                 ? &bytes
                 : nullptr;
    }
    return nullptr;
  }
  void keep(const RoomDelivery& m, const std::vector<std::uint8_t>& encoded) {
    if (!std::holds_alternative<delivery::Stream>(m) && !std::holds_alternative<delivery::Call>(m)) return;
    message = m;
    bytes = encoded;
  }
};

}  // namespace

RoomHost::RoomHost(RoomHostLimits limits, Send send)
    : limits_(limits),
      send_(std::move(send)),
      rooms_([this, memo = std::make_shared<RelayMemo>()](ClientId to, const RoomDelivery& message) {
        if (const std::vector<std::uint8_t>* known = memo->find(message)) {
          send_(to, *known, isUnreliable(message));
          return;
        }
        std::string error;
        auto bytes = encodeDelivery(message, error);
        if (!bytes) {
          ++counters_.unsendable;
          eng::log::error(std::string("room host: ") + deliveryName(message) + " not sent: " + error);
          return;
        }
        memo->keep(message, *bytes);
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
