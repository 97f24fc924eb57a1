#pragma once
// Two or three participant worlds in one room of an in-memory room service, stepped in turn, for tests
// of owner, non-owner and sender paths:
//
//   fftest::Room room(3);
//   room.joinAll();                       // participant i is actor i + 1; participant 0 hosts
//   room.everywhere([](eng::World& w, int) { fftest::buildFighter(w, "F", {.viewID = 1001, .owner = 1}); });
//   room.step(0.1f);                      // every world runs its frames, the service's clock follows
//
// View ids of objects built in place on every world follow the service's ranges: participant actor a
// owns ids a × 1000 + 1 and up (ff::VIEW_IDS_PER_ACTOR), and the service checks ownership against them.
// The game's online branches also ask for a room hook (ff::isOnline): add one to each world with
// room.everywhere([](eng::World& w, int) { w.create("Room").add<ff::RoomManager>(); }).
// A RawParticipant joins the same service without a world, to send what a hostile client would.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/in_memory_room_service.h"
#include "platform/multiplayer.h"
#include "support/test_calls.h"

namespace fftest {

class Room {
 public:
  /// `participants` worlds, each with its own transport to one service; `world` configures them (each
  /// gets seed world.seed + its index).
  explicit Room(int participants, ff::InMemoryRoomService::Config config = {}, eng::WorldConfig world = {})
      : service(withProbeCalls(config)) {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    for (int i = 0; i < participants; ++i) {
      eng::WorldConfig c = world;
      c.seed = world.seed + static_cast<std::uint64_t>(i);
      worlds_.push_back(std::make_unique<eng::World>(c));
      mp(i).useTransport(service.open());
    }
  }
  ~Room() {
    worlds_.clear();
    eng::log::setConsoleLevel(eng::log::Level::Info);
  }

  int size() const { return static_cast<int>(worlds_.size()); }
  eng::World& world(int i) { return *worlds_.at(static_cast<std::size_t>(i)); }
  ff::Multiplayer& mp(int i) { return ff::Multiplayer::of(world(i)); }
  /// Participant i's number in the room once joined (i + 1 after joinAll).
  std::int32_t actor(int i) { return mp(i).localActor(); }

  /// Connects everyone with game version "1"; participant 0 creates the room (with `options`), then the
  /// others join it at random one after another, so participant i is actor i + 1. Fails the test when
  /// that does not happen within a few simulated seconds.
  void joinAll(ff::RoomOptions options = {8, true, true, true}) {
    for (int i = 0; i < size(); ++i) mp(i).connect("1");
    ASSERT_TRUE(stepUntil([&] {
      for (int i = 0; i < size(); ++i)
        if (!mp(i).isConnected()) return false;
      return true;
    })) << "not everyone connected";
    mp(0).createRoom(options);
    ASSERT_TRUE(stepUntil([&] { return mp(0).inRoom(); })) << "the room was not created";
    for (int i = 1; i < size(); ++i) {
      mp(i).joinRandomRoom();
      ASSERT_TRUE(stepUntil([&] { return mp(i).inRoom(); })) << "participant " << i << " did not join";
    }
    ASSERT_TRUE(stepUntil([&] {
      for (int i = 0; i < size(); ++i)
        if (mp(i).playerCount() != size()) return false;
      return true;
    })) << "not everyone sees everyone";
  }

  /// Runs `build` on every world (for objects built in place on each participant).
  void everywhere(const std::function<void(eng::World&, int)>& build) {
    for (int i = 0; i < size(); ++i) build(world(i), i);
  }

  /// The service's clock moves on by `frameTime`, then every world runs one frame of it in turn (and
  /// so receives what is due by the frame's end).
  void frame() {
    service.advance(frameTime);
    for (auto& w : worlds_) w->frame(frameTime);
  }
  /// Frames for `seconds` of simulated time (at least one).
  void step(float seconds) {
    int frames = std::max(1, static_cast<int>(std::lround(seconds / frameTime)));
    for (int f = 0; f < frames; ++f) frame();
  }
  /// Frames until `done` holds (checked before each frame); false if it still does not after `seconds`.
  bool stepUntil(const std::function<bool()>& done, float seconds = 5.0f) {
    for (float t = 0.0f; t <= seconds; t += frameTime) {
      if (done()) return true;
      frame();
    }
    return done();
  }

  /// Real seconds per frame of every world (the fixed step by default).
  float frameTime = 0.02f;
  ff::InMemoryRoomService service;

  /// The service relays the probes' calls as well as the game's.
  static ff::InMemoryRoomService::Config withProbeCalls(ff::InMemoryRoomService::Config config) {
    config.calls = TEST_CALL_TABLE;
    return config;
  }

 private:
  std::vector<std::unique_ptr<eng::World>> worlds_;
};

/// A participant that speaks the room protocol directly, to send what the game never would. It joins a
/// room at random (or, with `host`, creates one) and keeps what the service delivers to it.
class RawParticipant {
 public:
  explicit RawParticipant(Room& room, bool host = false) : room_(room), transport_(room.service.open()) {
    transport_->send(ff::request::Connect{"1"});
    if (host)
      transport_->send(ff::request::CreateRoom{{8, true, true, true}, "raw", {}});
    else
      transport_->send(ff::request::JoinRandom{"raw", {}});
    room_.stepUntil([&] {
      const std::size_t seen = early_.size();
      transport_->receive(early_);
      for (std::size_t i = seen; i < early_.size(); ++i)
        if (auto* joined = std::get_if<ff::delivery::JoinedRoom>(&early_[i])) actor = joined->localActor;
      return actor != 0;
    });
  }
  void send(ff::RoomRequest request) { transport_->send(std::move(request)); }
  /// What has arrived since the last call (the first call: since it was opened).
  std::vector<ff::RoomDelivery> receive() {
    std::vector<ff::RoomDelivery> got = std::move(early_);
    early_.clear();
    transport_->receive(got);
    return got;
  }
  std::int32_t actor = 0;

 private:
  Room& room_;
  std::unique_ptr<ff::RoomTransport> transport_;
  std::vector<ff::RoomDelivery> early_;
};

}  // namespace fftest
