// The checks between a server's sockets and its rooms: rate, size and codec, then the rooms.

#include "net/room_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

/// A request the rooms hand on to others, stamped with its sender.
bool relayedKind(const RoomRequest& r) {
  return std::holds_alternative<request::LoadLevel>(r) || std::holds_alternative<request::Spawn>(r) ||
         std::holds_alternative<request::Call>(r) || std::holds_alternative<request::Stream>(r);
}

/// A request whose effect every other member of the room gets reliably: it cannot be dropped on the way
/// to a slow one.
bool reachesOthersReliably(const RoomRequest& r) {
  return std::holds_alternative<request::LoadLevel>(r) || std::holds_alternative<request::Spawn>(r) ||
         std::holds_alternative<request::Destroy>(r) || std::holds_alternative<request::Call>(r) ||
         std::holds_alternative<request::SetNickname>(r) || std::holds_alternative<request::SetProperties>(r);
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
      return s->sender == last.sender && s->viewId == last.viewId && s->sentMs == last.sentMs &&
                     sameArgs(s->values, last.values)
                 ? &bytes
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

RoomHost::RoomHost(RoomHostLimits limits, Send send, double streamHoldSeconds, CallTable calls)
    : limits_(limits),
      send_(std::move(send)),
      rooms_(
          [this, memo = std::make_shared<RelayMemo>()](ClientId to, const RoomDelivery& message) {
            const bool call = std::holds_alternative<delivery::Call>(message);
            if (const std::vector<std::uint8_t>* known = memo->find(message)) {
              deliver(to, *known, call, isUnreliable(message));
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
            deliver(to, *bytes, call, isUnreliable(message));
          },
          calls) {
  const RoomHostLimits defaults;
  limits_.messagesPerSecond = positiveOr(limits_.messagesPerSecond, defaults.messagesPerSecond);
  limits_.burst = std::max(1.0, positiveOr(limits_.burst, defaults.burst));
  limits_.badPacketLimit = std::max(1, limits_.badPacketLimit);
  limits_.connectSeconds = positiveOr(limits_.connectSeconds, defaults.connectSeconds);
  limits_.spawnsPerSecond = positiveOr(limits_.spawnsPerSecond, defaults.spawnsPerSecond);
  limits_.spawnBurst = std::max(1.0, positiveOr(limits_.spawnBurst, defaults.spawnBurst));
  limits_.bytesPerSecond = positiveOr(limits_.bytesPerSecond, defaults.bytesPerSecond);
  // The burst takes at least one message of the longest kind.
  limits_.byteBurst = std::max<double>(MAX_MESSAGE_BYTES, positiveOr(limits_.byteBurst, defaults.byteBurst));
  limits_.relayedBytesPerSecond = positiveOr(limits_.relayedBytesPerSecond, defaults.relayedBytesPerSecond);
  limits_.relayedBurst = std::max<double>(MAX_MESSAGE_BYTES, positiveOr(limits_.relayedBurst, defaults.relayedBurst));
  if (limits_.maxPendingBytes == 0) limits_.maxPendingBytes = defaults.maxPendingBytes;
  holdSeconds_ = std::isfinite(streamHoldSeconds) ? std::clamp(streamHoldSeconds, 0.0, MAX_STREAM_HOLD_SECONDS) : 0.0;
  if (holdSeconds_ > 0.0)
    rooms_.holdStreams(
        [this](std::uint32_t room, ClientId from, const delivery::Stream& message) { hold(room, from, message); });
}

RoomHost::ClientId RoomHost::addClient(double now) {
  ClientId id = rooms_.addClient();
  Client& client = clients_[id];
  client.tokens = limits_.burst;
  client.byteTokens = limits_.byteBurst;
  client.relayTokens = limits_.relayedBurst;
  client.lastRefill = now;
  client.spawnTokens = limits_.spawnBurst;
  client.lastSpawnRefill = now;
  connectDue_.emplace_back((std::isfinite(now) ? now : 0.0) + limits_.connectSeconds, id);
  return id;
}

std::vector<RoomHost::ClientId> RoomHost::cutSilent(double now) {
  std::vector<ClientId> silent;
  // Entries of clients that greeted or went since are dropped on the way.
  while (!connectDue_.empty() && connectDue_.front().first <= now) {
    const ClientId id = connectDue_.front().second;
    connectDue_.pop_front();
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second.greeted || it->second.cutOff) continue;
    ++counters_.cutForSilence;
    const ClientId previous = std::exchange(charge_, id);
    cut(id, it->second);
    charge_ = previous;
    silent.push_back(id);
  }
  settle();
  return silent;
}

void RoomHost::removeClient(ClientId id, Departure how) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  if (!it->second.cutOff) {
    const ClientId previous = std::exchange(charge_, id);
    // Marked gone first: nothing more is sent to it, and what its leaving sends is nobody's flood.
    it->second.cutOff = true;
    const std::uint32_t room = rooms_.roomIdOf(id);
    // Its states go before the destroys of its views.
    sendBatch(room);
    rooms_.removeClient(id, how);
    forgetIfGone(room);
    charge_ = previous;
  }
  clients_.erase(id);
  calls_.erase(id);
  std::erase(cutOff_, id);
  settle();
}

void RoomHost::cutOff(ClientId id) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second.cutOff) return;
  const ClientId previous = std::exchange(charge_, id);
  cut(id, it->second);
  charge_ = previous;
  settle();
}

std::size_t RoomHost::pendingBytes(ClientId client) const {
  auto it = clients_.find(client);
  return it == clients_.end() ? 0 : it->second.pending;
}

// --- What waits for each client -----------------------------------------------------------------------------

void RoomHost::queued(ClientId to, ClientId charge, std::size_t bytes) {
  auto it = clients_.find(to);
  if (it == clients_.end()) return;
  Client& client = it->second;
  const std::size_t half = limits_.maxPendingBytes / 2;
  if (client.pending <= half && client.pending + bytes > half) client.draining = false;
  client.pending += bytes;
  auto share = std::find_if(client.shares.begin(), client.shares.end(), [&](const auto& s) { return s.first == charge; });
  if (share == client.shares.end())
    client.shares.emplace_back(charge, bytes);
  else
    share->second += bytes;
}

void RoomHost::released(ClientId to, ClientId charge, std::size_t bytes) {
  auto it = clients_.find(to);
  if (it == clients_.end()) return;
  Client& client = it->second;
  client.pending -= std::min(client.pending, bytes);
  // States leave whether or not the receiver takes them; only reliable bytes say it does.
  if (charge != STATES) client.draining = true;
  auto share = std::find_if(client.shares.begin(), client.shares.end(), [&](const auto& s) { return s.first == charge; });
  if (share == client.shares.end()) return;
  share->second -= std::min(share->second, bytes);
  // Senders that are gone leave no entries behind.
  if (share->second == 0) client.shares.erase(share);
}

bool RoomHost::live(ClientId id) const {
  auto it = clients_.find(id);
  return it != clients_.end() && !it->second.cutOff && !it->second.doomed;
}

std::size_t RoomHost::counted(ClientId to, const Client& receiver) const {
  // States are kept below half the limit on their own; what senders who are gone left is theirs, bounded
  // when they were here, and leaves as the receiver takes it.
  std::size_t sum = 0;
  for (const auto& [from, bytes] : receiver.shares)
    if (from == to || (from != STATES && live(from))) sum += bytes;
  return sum;
}

RoomHost::ClientId RoomHost::flooderOf(ClientId to, const Client& receiver, ClientId charge, std::size_t bytes) const {
  ClientId most = 0;
  std::size_t mostBytes = 0;
  bool chargeSeen = false;
  auto consider = [&](ClientId from, std::size_t share) {
    if (from == to || from == STATES || !live(from) || share <= mostBytes) return;
    most = from;
    mostBytes = share;
  };
  for (const auto& [from, share] : receiver.shares) {
    chargeSeen = chargeSeen || from == charge;
    consider(from, share + (from == charge ? bytes : 0));
  }
  if (!chargeSeen) consider(charge, bytes);
  return static_cast<double>(mostBytes) > FLOOD_SHARE * static_cast<double>(limits_.maxPendingBytes) ? most : 0;
}

void RoomHost::doom(ClientId id, Client& client, std::int64_t& counter, const std::string& why) {
  if (client.doomed || client.cutOff) return;
  client.doomed = true;
  ++counter;
  eng::log::warning("room host: client " + std::to_string(id) + " cut off: " + why);
  doomed_.push_back(id);
}

bool RoomHost::admit(ClientId to, Client& receiver, ClientId charge, std::size_t bytes) {
  // What counts is part of all that waits: most sends need no look at whose it is.
  if (receiver.pending + bytes <= limits_.maxPendingBytes) return true;
  // Each round takes one sender's share out of the count, or ends with the receiver cut off.
  while (counted(to, receiver) + bytes > limits_.maxPendingBytes) {
    // A receiver that has taken nothing since its backlog passed half the limit has stopped: what piles
    // up for it is nobody's flood.
    const ClientId flooder = receiver.draining ? flooderOf(to, receiver, charge, bytes) : 0;
    if (flooder == 0) {
      doom(to, receiver, counters_.cutForBacklog,
           "more than " + std::to_string(limits_.maxPendingBytes) + " bytes waiting for it");
      return false;
    }
    doom(flooder, clients_.at(flooder), counters_.cutForFlooding,
         "its messages fill the backlog of client " + std::to_string(to) + " past " +
             std::to_string(limits_.maxPendingBytes) + " bytes");
    if (flooder == charge) return false;
  }
  return true;
}

void RoomHost::transmit(ClientId to, std::span<const std::uint8_t> bytes, bool unreliable, ClientId charge) {
  auto it = clients_.find(to);
  // The rooms deliver only to clients the host numbered and has not forgotten.
  if (it == clients_.end()) return;
  Client& receiver = it->second;
  if (receiver.cutOff || receiver.doomed) return;
  if (unreliable) {
    // A state may be lost on the way: one behind on what it must get reliably gets none until it has
    // caught up, rather than being cut off for them.
    if (receiver.pending + bytes.size() > limits_.maxPendingBytes / 2) {
      ++counters_.statesShed;
      return;
    }
    send_(to, bytes, true, STATES);
    return;
  }
  // A flooder doomed meanwhile is leaving: the rest of its messages go nowhere.
  if (!doomed_.empty() && charge != to)
    if (auto sender = clients_.find(charge); sender != clients_.end() && sender->second.doomed) return;
  if (admit(to, receiver, charge, bytes.size())) send_(to, bytes, false, charge);
}

void RoomHost::settle() {
  // A cut sends its room a leave, which may doom another in turn; each is cut once.
  while (!doomed_.empty()) {
    for (ClientId id : std::exchange(doomed_, {})) {
      auto it = clients_.find(id);
      if (it == clients_.end() || it->second.cutOff) continue;
      const ClientId previous = std::exchange(charge_, id);
      cut(id, it->second);
      charge_ = previous;
      cutOff_.push_back(id);
    }
  }
}

void RoomHost::cut(ClientId id, Client& client) {
  client.cutOff = true;
  client.doomed = false;
  const std::uint32_t room = rooms_.roomIdOf(id);
  sendBatch(room);
  // The others see it leave now, not when its connection finally closes.
  rooms_.removeClient(id);
  forgetIfGone(room);
  // Its connection is closing: what was held for it goes nowhere.
  calls_.erase(id);
}

// --- Streams held to leave with their room's others ------------------------------------------------------

void RoomHost::hold(std::uint32_t room, ClientId from, const delivery::Stream& message) {
  std::string error;
  auto bytes = encodeDelivery(message, error);
  if (!bytes) {
    ++counters_.unsendable;
    eng::log::error("room host: Stream not sent: " + error);
    return;
  }
  Batch& batch = batches_[room];
  if (batch.held.empty()) {
    batch.due = now_ + holdSeconds_;
    due_.emplace_back(batch.due, room);
  }
  batch.bytes += bytes->size();
  batch.held.push_back({from, std::move(*bytes)});
  ++counters_.streamsHeld;

  bool known = false, complete = true;
  for (Streamer& s : batch.streamers) {
    if (s.client == from) {
      known = true;
      s.sent = true;
      s.lastAt = now_;
    } else if (!s.sent && now_ - s.lastAt <= STREAMER_MEMORY_SECONDS) {
      complete = false;
    }
  }
  // Streamers are members (those who left are pruned at each batch), so this stays within a room's size.
  if (!known) batch.streamers.push_back({from, now_, true});

  if (batch.bytes >= MAX_HELD_STREAM_BYTES) {
    ++counters_.batchesFull;
    sendBatch(room);
  } else if (complete && !batch.complete) {
    // Left at the end of the round, so that the rest of what its last sender sent with it joins in.
    batch.complete = true;
    complete_.push_back(room);
  }
}

void RoomHost::sendBatch(std::uint32_t room) {
  if (room == 0) return;
  auto it = batches_.find(room);
  if (it == batches_.end()) return;
  Batch& batch = it->second;
  batch.complete = false;
  if (batch.held.empty()) return;
  ++counters_.streamBatches;
  // Sent to the members as they are now: one who left meanwhile gets nothing of the room it left.
  if (const std::vector<ClientId>* members = rooms_.membersOf(room)) {
    std::vector<std::uint8_t>& pack = pack_;
    for (ClientId member : *members) {
      // Queued together, so they leave in one datagram: the calls, then the states in packs.
      sendCalls(member);
      pack.clear();
      for (const HeldStream& h : batch.held) {
        if (member == h.from || addToStatePack(pack, h.bytes)) continue;
        if (!pack.empty()) {
          transmit(member, pack, true, STATES);
          pack.clear();
          if (addToStatePack(pack, h.bytes)) continue;
        }
        // Too big for any pack: it goes as it is.
        transmit(member, h.bytes, true, STATES);
      }
      if (!pack.empty()) transmit(member, pack, true, STATES);
    }
    std::erase_if(batch.streamers, [&](const Streamer& s) { return rooms_.roomIdOf(s.client) != room; });
  }
  for (Streamer& s : batch.streamers) s.sent = false;
  batch.held.clear();
  batch.bytes = 0;
}

// --- Calls held to leave with their room's streams -------------------------------------------------------

void RoomHost::deliver(ClientId to, const std::vector<std::uint8_t>& bytes, bool call, bool unreliable) {
  const ClientId charge = unreliable ? STATES : chargeFor(to);
  if (call && holdSeconds_ > 0.0) return holdCall(to, bytes, charge);
  // Whatever else reaches `to` keeps its place after the calls made before it.
  sendCalls(to);
  transmit(to, bytes, unreliable, charge);
}

void RoomHost::holdCall(ClientId to, const std::vector<std::uint8_t>& bytes, ClientId charge) {
  HeldCalls& held = calls_[to];
  if (held.calls.empty()) {
    held.due = now_ + CALL_HOLD_SECONDS;
    callsDue_.emplace_back(held.due, to);
  }
  held.bytes += bytes.size();
  held.calls.emplace_back(charge, bytes);
  ++counters_.callsHeld;
  if (held.bytes >= MAX_HELD_CALL_BYTES) sendCalls(to);
}

void RoomHost::sendCalls(ClientId to) {
  auto it = calls_.find(to);
  if (it == calls_.end() || it->second.calls.empty()) return;
  HeldCalls& held = it->second;
  // A send that runs over a limit only dooms a client (cut off once the rooms are done), so nothing
  // changes what is held meanwhile.
  for (const auto& [charge, bytes] : held.calls) transmit(to, bytes, false, charge);
  held.calls.clear();
  held.bytes = 0;
}

void RoomHost::forgetIfGone(std::uint32_t room) {
  if (room != 0 && !rooms_.membersOf(room)) batches_.erase(room);
}

void RoomHost::flushStreams(double now) {
  rooms_.tick(now);
  sendDue(now);
  settle();
}

void RoomHost::sendDue(double now) {
  std::vector<std::uint32_t> complete;
  complete.swap(complete_);
  for (std::uint32_t room : complete) {
    auto it = batches_.find(room);
    if (it == batches_.end() || !it->second.complete) continue;
    sendBatch(room);
  }
  // Entries of batches that have left since are dropped on the way, so the first one left is live.
  while (!due_.empty()) {
    const auto [at, room] = due_.front();
    auto it = batches_.find(room);
    const bool live = it != batches_.end() && !it->second.held.empty() && it->second.due == at;
    if (live && at > now) break;
    due_.pop_front();
    if (!live) continue;
    ++counters_.batchesAtHoldTime;
    sendBatch(room);
    forgetIfGone(room);
  }
  while (!callsDue_.empty()) {
    const auto [at, client] = callsDue_.front();
    auto it = calls_.find(client);
    const bool live = it != calls_.end() && !it->second.calls.empty() && it->second.due == at;
    if (live && at > now) break;
    callsDue_.pop_front();
    if (!live) continue;
    counters_.callsAtHoldTime += static_cast<std::int64_t>(it->second.calls.size());
    sendCalls(client);
  }
}

double RoomHost::nextStreamFlush() const {
  if (!complete_.empty()) return -std::numeric_limits<double>::infinity();
  double next = std::numeric_limits<double>::infinity();
  if (!due_.empty()) next = due_.front().first;
  if (!callsDue_.empty()) next = std::min(next, callsDue_.front().first);
  return next;
}

bool RoomHost::takeSpawn(Client& client, double now) {
  // A clock that goes back refills nothing.
  if (std::isfinite(now) && now > client.lastSpawnRefill) {
    client.spawnTokens =
        std::min(limits_.spawnBurst, client.spawnTokens + (now - client.lastSpawnRefill) * limits_.spawnsPerSecond);
    client.lastSpawnRefill = now;
  }
  if (client.spawnTokens < 1.0) return false;
  client.spawnTokens -= 1.0;
  return true;
}

RoomHost::Verdict RoomHost::cutOverBudget(ClientId id, Client& client, std::int64_t& counter, const std::string& what) {
  ++counters_.cutForRate;
  ++counter;
  eng::log::warning("room host: client " + std::to_string(id) + " cut off: " + what);
  cut(id, client);
  return Verdict::CutOff;
}

RoomHost::Verdict RoomHost::badPacket(ClientId id, Client& client, const std::string& error) {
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

RoomHost::Verdict RoomHost::refusePacket(ClientId id, const std::string& why) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second.cutOff) return Verdict::Dropped;
  return badPacket(id, it->second, why);
}

RoomHost::Verdict RoomHost::handlePacket(ClientId id, std::span<const std::uint8_t> bytes, double now) {
  const ClientId previous = std::exchange(charge_, id);
  Verdict verdict = handleOne(id, bytes, now);
  charge_ = previous;
  settle();
  // Its messages may have buried another's backlog, or its own answers its own.
  if (auto it = clients_.find(id); verdict == Verdict::Handled && it != clients_.end() && it->second.cutOff)
    verdict = Verdict::CutOff;
  return verdict;
}

RoomHost::Verdict RoomHost::handleOne(ClientId id, std::span<const std::uint8_t> bytes, double now) {
  auto it = clients_.find(id);
  if (it == clients_.end() || it->second.cutOff) return Verdict::Dropped;
  Client& client = it->second;

  // Every packet costs a token, good or bad; a clock that goes back refills nothing.
  if (std::isfinite(now) && now > client.lastRefill) {
    client.tokens = std::min(limits_.burst, client.tokens + (now - client.lastRefill) * limits_.messagesPerSecond);
    client.byteTokens =
        std::min(limits_.byteBurst, client.byteTokens + (now - client.lastRefill) * limits_.bytesPerSecond);
    client.relayTokens =
        std::min(limits_.relayedBurst, client.relayTokens + (now - client.lastRefill) * limits_.relayedBytesPerSecond);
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
  // Bytes too: many short messages and a few long ones cost the others' links alike. A packet too long
  // to be a message is refused below, and counted as such, whatever budget is left.
  const auto size = static_cast<double>(bytes.size());
  if (client.byteTokens < size && bytes.size() <= MAX_MESSAGE_BYTES)
    return cutOverBudget(
        id, client, counters_.cutForBytes,
        "sends above " + std::to_string(static_cast<int>(limits_.bytesPerSecond)) + " bytes per second");
  client.byteTokens = std::max(0.0, client.byteTokens - size);

  std::string error;
  std::optional<RoomRequest> request;
  if (bytes.size() > MAX_MESSAGE_BYTES) {
    ++counters_.oversized;
    error = "packet of " + std::to_string(bytes.size()) + " bytes, above " + std::to_string(MAX_MESSAGE_BYTES);
  } else {
    request = decodeRequest(bytes, error);
  }
  if (request && bytes.size() > MAX_RELAYED_REQUEST_BYTES && relayedKind(*request)) {
    // It could not reach the others: refused here rather than kept (a spawn) and failing for each.
    ++counters_.oversized;
    error = std::string(requestName(*request)) + " of " + std::to_string(bytes.size()) + " bytes, above the " +
            std::to_string(MAX_RELAYED_REQUEST_BYTES) + " relayed";
    request.reset();
  }
  if (!request) return badPacket(id, client, error);
  if (std::holds_alternative<request::Connect>(*request)) client.greeted = true;
  if (std::holds_alternative<request::Spawn>(*request) && !takeSpawn(client, now)) {
    ++counters_.spawnsOverBudget;
    return Verdict::Dropped;
  }
  if (reachesOthersReliably(*request)) {
    if (client.relayTokens < size)
      return cutOverBudget(id, client, counters_.cutForRelayed,
                           "sends the others above " + std::to_string(static_cast<int>(limits_.relayedBytesPerSecond)) +
                               " bytes per second of reliable messages");
    client.relayTokens -= size;
  }
  // Held streams are due by the server's clock; one that stands still or goes back holds none longer.
  if (std::isfinite(now)) now_ = std::max(now_, now);
  const bool relayed =
      std::holds_alternative<request::Stream>(*request) || std::holds_alternative<request::Call>(*request);
  if (relayed) {
    rooms_.handle(id, *request);
    return Verdict::Handled;
  }
  // Anything else may end views or the client's place in its room: the room's held states go first.
  const std::uint32_t room = rooms_.roomIdOf(id);
  sendBatch(room);
  rooms_.handle(id, *request);
  if (rooms_.roomIdOf(id) != room) forgetIfGone(room);
  return Verdict::Handled;
}

}  // namespace ff
