// When the front end sends its views' states: at the send rate on the frames it is given, and, in a room
// where others stream, drifting by bounded steps to the moment its states meet theirs at the service
// (their arrival here less the round trip). A scripted service stands in for the room: it hands out
// another participant's states at chosen times and records when this one's leave.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/multiplayer.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

/// A view's whole observed state: one float.
class Beat : public eng::Component, public ff::StreamObserved {
 public:
  /// States written here (on the view's owner only).
  int written = 0;
  void writeStream(ff::RpcArgs& out) override {
    ++written;
    out.emplace_back(1.0f);
  }
  bool readStream(const ff::RpcArgs& in, std::size_t& at, bool) override {
    float v = 0.0f;
    if (!ff::rpcArg(in, at, v)) return false;
    ++at;
    return true;
  }
};
const eng::ComponentRegistration<Beat> beatRegistration("TestStreamBeat", [](auto&) {});

constexpr std::int32_t SELF = 1;
constexpr std::int32_t OTHER = 2;
constexpr std::int32_t OWN_VIEW = SELF * ff::VIEW_IDS_PER_ACTOR + 1;
constexpr std::int32_t OTHER_VIEW = OTHER * ff::VIEW_IDS_PER_ACTOR + 1;

/// The room service as this participant sees it: what is due by `now` arrives at the next receive.
class ScriptedRoom : public ff::RoomTransport {
 public:
  bool send(ff::RoomRequest request) override {
    if (std::holds_alternative<ff::request::Stream>(request)) sentAt.push_back(now);
    return true;
  }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    std::vector<std::pair<double, ff::RoomDelivery>> later;
    for (auto& [at, d] : due_) {
      if (at <= now)
        out.push_back(std::move(d));
      else
        later.emplace_back(at, std::move(d));
    }
    due_ = std::move(later);
  }
  double roundTripSeconds() const override { return roundTrip; }

  void deliverAt(double at, ff::RoomDelivery d) { due_.emplace_back(at, std::move(d)); }

  double now = 0.0;
  double roundTrip = 0.0;
  std::vector<double> sentAt;

 private:
  std::vector<std::pair<double, ff::RoomDelivery>> due_;
};

class PlatformStreamPhase : public ::testing::Test {
 protected:
  /// A fresh world in a room (with the other participant when `withOther`), sending at `sendRate`, each
  /// participant owning one streamed view.
  void start(float sendRate, double roundTrip, bool withOther) {
    world = std::make_unique<eng::World>();
    auto transport = std::make_unique<ScriptedRoom>();
    room = transport.get();
    room->roundTrip = roundTrip;
    mp().useTransport(std::move(transport));
    mp().sendRate = sendRate;
    join(withOther);
  }
  ff::Multiplayer& mp() { return ff::Multiplayer::of(*world); }

  void join(bool withOther) {
    std::vector<ff::Participant> in{{SELF, "self", {}, true, true}};
    if (withOther) in.push_back({OTHER, "other", {}, false, false});
    room->deliverAt(0.0, ff::delivery::Connected{});
    room->deliverAt(0.0, ff::delivery::JoinedRoom{{"phase", 8, SELF, ""}, SELF, in});
    mp().poll();
    ASSERT_TRUE(mp().inRoom());
    view(OWN_VIEW, SELF);
    if (withOther) view(OTHER_VIEW, OTHER);
  }
  void view(std::int32_t id, std::int32_t owner) {
    eng::Entity& e = world->create("View" + std::to_string(id));
    auto& v = e.add<ff::NetworkView>();
    v.viewID = id;
    v.owner = owner;
    e.add<Beat>();
  }
  /// The other participant's states reach this one at `phase` of every interval, for `seconds`.
  void otherStreamsArriving(double phase, double seconds) {
    const double interval = 1.0 / mp().sendRate;
    for (double t = phase; t < seconds; t += interval)
      room->deliverAt(t, ff::delivery::Stream{OTHER, OTHER_VIEW, {2.0f}});
  }
  void run(double seconds, double dt) {
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) frame(dt);
  }
  void frame(double dt) {
    room->now += dt;
    world->frame(static_cast<float>(dt));
  }
  /// Where a send time lies from `target` within the send interval, -interval/2..interval/2.
  double fromTarget(double at, double target) { return std::remainder(at - target, 1.0 / mp().sendRate); }

  std::unique_ptr<eng::World> world;
  ScriptedRoom* room = nullptr;
};

struct LineUpCase {
  const char* name;
  double arrivalPhase;  // seconds into each interval at which the other's states arrive here
  double roundTrip;     // what the transport reports
  double target;        // where the sends should settle, seconds into the interval
  double frameDt;
};

// The others arrive at various phases, the round trip is unknown, known or absurd, frames are fine or the
// game's 60 Hz: the sends move by bounded steps, keep the send rate, and settle on the frame nearest the
// moment their states meet the others' at the service.
TEST_F(PlatformStreamPhase, SendsMoveByBoundedStepsToMeetTheOthersAtTheSendRate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const LineUpCase cases[] = {
      {"unknown round trip, moving earlier", 0.030, 0.0, 0.030, 0.001},
      {"known round trip, moving later", 0.005, 0.035, 0.020, 0.001},
      {"round trip of more than an interval", 0.000, 0.120, 0.030, 0.001},
      {"absurd round trip ignored", 0.030, 1e9, 0.030, 0.001},
      {"unreadable round trip ignored", 0.030, nan, 0.030, 0.001},
      {"60 Hz frames", 0.030, 0.010, 0.020, 1.0 / 60.0},
      {"60 Hz frames, unknown round trip", 0.025, 0.0, 0.025, 1.0 / 60.0},
  };
  for (const LineUpCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(20.0f, c.roundTrip, true);
    if (HasFatalFailure()) return;
    // Ten seconds and half an interval, so a send near the end is not on the edge of the count.
    const double seconds = 10.025, interval = 0.05;
    otherStreamsArriving(c.arrivalPhase, seconds + 1.0);
    run(seconds, c.frameDt);

    const std::vector<double>& sent = room->sentAt;
    ASSERT_GE(sent.size(), 2u);
    // The rate stays the send rate: the count, and no gap shortened by more than the step (and a frame).
    EXPECT_NEAR(static_cast<double>(sent.size()), 200.0, 1.0);
    for (std::size_t i = 1; i < sent.size(); ++i) {
      const double gap = sent[i] - sent[i - 1];
      ASSERT_GE(gap, 0.95 * interval - c.frameDt - 1e-9) << "send " << i;
      ASSERT_LE(gap, 1.05 * interval + c.frameDt + 1e-9) << "send " << i;
    }
    // Settled for the last few seconds, within a frame of the target (an arrival is only seen at the
    // frame after it, and a send leaves on a frame).
    for (std::size_t i = sent.size() * 3 / 5; i < sent.size(); ++i)
      ASSERT_LE(std::abs(fromTarget(sent[i], c.target)), c.frameDt + 1e-6) << "send " << i << " at " << sent[i];
    // And they started elsewhere, so this is the lining up, not where the sends happened to be.
    EXPECT_GT(std::abs(fromTarget(sent.front(), c.target)), c.frameDt + 1e-6) << "first send at " << sent.front();
  }
}

struct UnchangedCase {
  const char* name;
  bool otherInRoom;
  double roundTrip;
  bool ownEchoed;  // this participant's own states come back (a service must not, but none counts)
};

// Nothing streams to this participant: its sends fall on the frames they always did, a long frame giving
// one catch-up send and no burst.
TEST_F(PlatformStreamPhase, WithNoOthersStreamingTheSendsAreOnTheSameFramesAsEver) {
  const UnchangedCase cases[] = {
      {"alone in the room", false, 0.0, false},
      {"the other silent", true, 0.0, false},
      {"round trip known", true, 0.040, false},
      {"own states echoed", false, 0.0, true},
  };
  for (const UnchangedCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(16.0f, c.roundTrip, c.otherInRoom);  // an interval of 1/16 s: four frames of 1/64 s, exact in binary
    if (HasFatalFailure()) return;
    if (c.ownEchoed)
      for (double t = 0.01; t < 1.0; t += 0.0625) room->deliverAt(t, ff::delivery::Stream{SELF, OWN_VIEW, {1.0f}});
    std::vector<int> sendFrames;
    for (int i = 1; i <= 22; ++i) {
      const std::size_t before = room->sentAt.size();
      frame(i == 9 ? 0.25 : 1.0 / 64.0);
      if (room->sentAt.size() > before) sendFrames.push_back(i);
    }
    EXPECT_EQ(sendFrames, (std::vector<int>{4, 8, 9, 10, 13, 17, 21}));
  }
}

// Two worlds of the in-memory room service, both streaming, out of step at first, on frames of the same
// clock: each aims at the other, and neither's rate moves (members that aim at each other must not chase
// each other round the interval).
TEST(PlatformStreamPhaseRoom, TwoMembersAimingAtEachOtherKeepTheirRate) {
  Room room(2);
  room.joinAll();
  room.frameTime = 1.0f / 60.0f;
  for (int i = 0; i < 2; ++i) room.mp(i).sendRate = 20.0f;
  room.everywhere([&](eng::World& w, int) {
    for (std::int32_t owner : {room.actor(0), room.actor(1)}) {
      eng::Entity& e = w.create("View");
      auto& v = e.add<ff::NetworkView>();
      v.viewID = owner * ff::VIEW_IDS_PER_ACTOR + 1;
      v.owner = owner;
      e.add<Beat>();
    }
  });
  room.world(1).frame(room.frameTime);  // a frame ahead of the other
  room.world(1).frame(room.frameTime);
  // States a world's own view wrote (copies of the other's write none).
  auto writes = [&](int i) {
    int n = 0;
    for (const Beat* b : room.world(i).findAll<Beat>()) n += b->written;
    return n;
  };
  std::vector<int> sends[2];
  for (int f = 0; f < 1200; ++f) {
    const int before[2] = {writes(0), writes(1)};
    room.frame();
    for (int i = 0; i < 2; ++i)
      if (writes(i) > before[i]) sends[i].push_back(f);
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("member " + std::to_string(i));
    EXPECT_NEAR(static_cast<double>(sends[i].size()), 400.0, 1.0);  // 20 s at 20 a second
    for (std::size_t k = 1; k < sends[i].size(); ++k) ASSERT_GE(sends[i][k] - sends[i][k - 1], 2) << "send " << k;
  }
}

}  // namespace
}  // namespace fftest
