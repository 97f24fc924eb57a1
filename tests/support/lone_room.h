#pragma once
// A world alone in a room: a scripted stand-in for the room service that puts the world in a room as one
// participant and records the remote calls it sends to the others, for tests of a single world's online
// paths (several worlds that really meet use support/room.h).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/world.h"
#include "platform/multiplayer.h"

namespace fftest {

/// A remote call as it left for the others.
struct SentCall {
  int viewID;
  std::string method;
  ff::RpcArgs args;
};

class LoneRoomTransport : public ff::RoomTransport {
 public:
  explicit LoneRoomTransport(std::vector<SentCall>& sent) : sent_(sent) {}
  bool send(ff::RoomRequest request) override {
    if (auto* call = std::get_if<ff::request::Call>(&request))
      sent_.push_back({call->viewId, call->method, call->args});
    return true;
  }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    for (auto& d : pending) out.push_back(std::move(d));
    pending.clear();
  }
  std::vector<ff::RoomDelivery> pending;

 private:
  std::vector<SentCall>& sent_;
};

/// Puts `world` in a room as participant `localActor` (also the host); calls it sends to the others are
/// appended to `sent`.
inline void joinLoneRoom(eng::World& world, std::int32_t localActor, std::vector<SentCall>& sent) {
  auto transport = std::make_unique<LoneRoomTransport>(sent);
  ff::Participant self;
  self.actor = localActor;
  transport->pending.push_back(ff::delivery::Connected{});
  transport->pending.push_back(ff::delivery::JoinedRoom{{"lone", 8, localActor, ""}, localActor, {self}});
  ff::Multiplayer& mp = ff::Multiplayer::of(world);
  mp.useTransport(std::move(transport));
  mp.poll();
}

}  // namespace fftest
