// The in-process room service: one RoomServer behind a lock, with a delayed, lossy queue per connection
// and every message passing through the room protocol's bytes.

#include "net/in_memory_room_service.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Longest delay the service simulates: beyond it a test is waiting for a connection that timed out.
constexpr double MAX_DELAY_SECONDS = 10.0;

// A non-finite value becomes 0, not the nearest bound: 25 gives 10, but infinity gives 0. NaN has
// to be caught first, because std::clamp would return it and a due time of NaN compares false with
// every clock value, blocking its queue.
double clampDelay(double s) { return std::isfinite(s) ? std::clamp(s, 0.0, MAX_DELAY_SECONDS) : 0.0; }
double clampLoss(double s) { return std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0; }

}  // namespace

// The service holds the owning pointer and each transport a weak one, so a transport can outlive
// the service and notice that it is gone.
struct InMemoryRoomService::Shared {
  struct Pending {
    double due;
    std::vector<std::uint8_t> bytes;
  };
  struct Endpoint {
    std::deque<Pending> queue;
    /// Cut off: its requests go nowhere; what was on its way, and the news of the cut, still arrive.
    bool closed = false;
  };

  // The server's callback captures `this`, so a Shared must stay at the address where it was
  // built.
  explicit Shared(Config c)
      : config(c), random(c.seed), server([this](RoomServer::ClientId to, const RoomDelivery& d) { post(to, d); }, c.calls) {
    config.delay = clampDelay(config.delay);
    config.loss = clampLoss(config.loss);
    server.setRejoinSeconds(config.rejoinSeconds);
  }

  /// Called by the server with the lock held.
  void post(RoomServer::ClientId to, const RoomDelivery& d) {
    auto it = endpoints.find(to);
    if (it == endpoints.end() || it->second.closed) return;
    // The order of the tests matters for repeatable runs: a random number is drawn just for an
    // unreliable delivery while loss is above 0, so reliable traffic does not shift the seeded
    // sequence.
    if (isUnreliable(d) && config.loss > 0.0 && random.value() < config.loss) {
      ++streamsLost;
      return;
    }
    std::string error;
    auto bytes = encodeDelivery(d, error);
    if (!bytes) {
      eng::log::error("room service: delivery not sent: " + error);
      return;
    }
    // The due time is fixed here. With now 5 and delay 2 a message is due at 7; if the delay then
    // drops to 0, the next is due at 5 but still waits behind it, which keeps the order.
    it->second.queue.push_back({now + config.delay, std::move(*bytes)});
  }

  // Guards everything below. It is not recursive, so post(), which runs inside calls to the
  // server, must not take it again.
  mutable std::mutex lock;
  Config config;
  eng::Random random;
  RoomServer server;
  std::map<RoomServer::ClientId, Endpoint> endpoints;
  double now = 0.0;
  std::int64_t streamsLost = 0;
  std::int64_t delivered = 0;
};

namespace {

class InMemoryTransport : public RoomTransport {
 public:
  InMemoryTransport(std::weak_ptr<InMemoryRoomService::Shared> shared, RoomServer::ClientId id)
      : shared_(std::move(shared)), id_(id) {}

  ~InMemoryTransport() override {
    // `shared` is declared before the guard, so the mutex is unlocked before this reference,
    // possibly the last, is let go.
    if (auto shared = shared_.lock()) {
      std::lock_guard guard(shared->lock);
      shared->server.removeClient(id_);
      shared->endpoints.erase(id_);
    }
  }

  bool send(RoomRequest request) override {
    std::string error;
    auto bytes = encodeRequest(request, error);
    if (!bytes) {
      eng::log::warning("multiplayer: " + std::string(requestName(request)) + " not sent: " + error);
      return false;
    }
    auto shared = shared_.lock();
    if (!shared) return false;
    std::lock_guard guard(shared->lock);
    auto endpoint = shared->endpoints.find(id_);
    if (endpoint == shared->endpoints.end() || endpoint->second.closed) return false;
    auto decoded = decodeRequest(*bytes, error);
    if (!decoded) {
      eng::log::error("room service: request refused: " + error);
      return false;
    }
    // Handled within this call, under the lock: what the server posts in answer is queued before
    // send returns. True means the request reached the server, not that it was granted.
    shared->server.handle(id_, *decoded);
    return true;
  }

  void receive(std::vector<RoomDelivery>& out) override {
    auto shared = shared_.lock();
    if (!shared) {
      if (!toldLost_) out.push_back(delivery::Disconnected{DisconnectCause::ConnectionLost});
      toldLost_ = true;
      return;
    }
    // Due messages are moved out under the lock and decoded after it is released, so decoding does
    // not hold up other worlds.
    std::vector<InMemoryRoomService::Shared::Pending> due;
    {
      std::lock_guard guard(shared->lock);
      auto it = shared->endpoints.find(id_);
      if (it == shared->endpoints.end()) return;
      auto& queue = it->second.queue;
      // A message due exactly now counts, so with no delay an answer can be received without
      // advancing the clock.
      while (!queue.empty() && queue.front().due <= shared->now) {
        due.push_back(std::move(queue.front()));
        queue.pop_front();
      }
      shared->delivered += static_cast<std::int64_t>(due.size());
    }
    for (auto& p : due) {
      std::string error;
      if (auto d = decodeDelivery(p.bytes, error))
        out.push_back(std::move(*d));
      else
        eng::log::error("multiplayer: delivery refused: " + error);
    }
  }

 private:
  std::weak_ptr<InMemoryRoomService::Shared> shared_;
  RoomServer::ClientId id_;
  bool toldLost_ = false;
};

}  // namespace

InMemoryRoomService::InMemoryRoomService() : InMemoryRoomService(Config{}) {}
InMemoryRoomService::InMemoryRoomService(Config config) : shared_(std::make_shared<Shared>(config)) {}
InMemoryRoomService::~InMemoryRoomService() = default;

std::unique_ptr<RoomTransport> InMemoryRoomService::open() {
  std::lock_guard guard(shared_->lock);
  RoomServer::ClientId id = shared_->server.addClient();
  // Creates the empty endpoint; post() discards whatever is addressed to an id without one.
  shared_->endpoints[id];
  return std::make_unique<InMemoryTransport>(shared_, id);
}

void InMemoryRoomService::advance(double seconds) {
  std::lock_guard guard(shared_->lock);
  if (std::isfinite(seconds) && seconds > 0.0) shared_->now += seconds;
  // Ticks even when the clock did not move.
  shared_->server.tick(shared_->now);
}

double InMemoryRoomService::now() const {
  std::lock_guard guard(shared_->lock);
  return shared_->now;
}

void InMemoryRoomService::setDelay(double seconds) {
  std::lock_guard guard(shared_->lock);
  shared_->config.delay = clampDelay(seconds);
}

void InMemoryRoomService::setLoss(double share) {
  std::lock_guard guard(shared_->lock);
  shared_->config.loss = clampLoss(share);
}

void InMemoryRoomService::cutOff(RoomServer::ClientId client, DisconnectCause cause) {
  std::lock_guard guard(shared_->lock);
  auto it = shared_->endpoints.find(client);
  if (it == shared_->endpoints.end() || it->second.closed) return;
  shared_->server.removeClient(client, Departure::Dropped);
  // What was on its way still arrives, then the news of the cut; nothing after.
  shared_->post(client, delivery::Disconnected{cause});
  // Set last, since post() drops messages to a closed endpoint and would lose the news of the cut.
  // The entry itself stays until the transport is destroyed, so its queue can still be drained.
  it->second.closed = true;
}

DroppedMessages InMemoryRoomService::dropped() const {
  std::lock_guard guard(shared_->lock);
  return shared_->server.dropped();
}

std::int64_t InMemoryRoomService::streamsLost() const {
  std::lock_guard guard(shared_->lock);
  return shared_->streamsLost;
}

// Counted as messages leave the queue, before decoding, so one that fails to decode is included.
std::int64_t InMemoryRoomService::delivered() const {
  std::lock_guard guard(shared_->lock);
  return shared_->delivered;
}

}  // namespace ff
