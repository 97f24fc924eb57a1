// Remote calls and state streams between participant worlds: who runs a call when, what the owner rule
// and the argument check drop (at the service and again at the receivers), and streams at the send rate
// over a lossy channel.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "body/ragdoll_limb_ik.h"
#include "engine/core/log.h"
#include "net/net_probe.h"
#include "platform/multiplayer.h"
#include "support/room.h"

namespace fftest {
namespace {

/// Takes calls of the same name as NetProbe's owner-only RPC_Shared from anyone, so that the service,
/// which knows handlers only by name, lets such a call through and the receivers' own rule decides.
class OpenShared : public eng::Component {
 public:
  void RPC_Shared() {}
};
const eng::ComponentRegistration<OpenShared> openSharedRegistration("TestOpenShared", [](auto& type) {
  type.rpc("RPC_Shared", &OpenShared::RPC_Shared, eng::RpcFrom::Anyone);
});

class NetCalls : public ::testing::Test {
 protected:
  explicit NetCalls(ff::InMemoryRoomService::Config config = {}) : room(3, config) { room.joinAll(); }

  /// One probe with view `id` owned by `owner`, built in place on every participant.
  void probes(std::int32_t id, std::int32_t owner) {
    room.everywhere([&](eng::World& w, int) {
      eng::Entity& e = w.create("Probe");
      auto& v = e.add<ff::NetworkView>();
      v.viewID = id;
      v.owner = owner;
      e.add<NetProbe>();
    });
  }
  NetProbe& probe(int i) { return *room.world(i).findByName("Probe")->get<NetProbe>(); }
  ff::NetworkView& view(int i) { return *room.world(i).findByName("Probe")->get<ff::NetworkView>(); }
  std::vector<std::vector<std::string>> runs() {
    std::vector<std::vector<std::string>> out;
    for (int i = 0; i < room.size(); ++i) out.push_back(probe(i).runs);
    return out;
  }

  Room room;
};

class NetCallsDelayed : public NetCalls {
 protected:
  NetCallsDelayed() : NetCalls({0.1, 0.0, 1}) {}
};

using Runs = std::vector<std::vector<std::string>>;

TEST_F(NetCallsDelayed, ACallRunsOnTheSenderAtOnceAndOnTheOthersAfterTheDelay) {
  probes(1001, 1);
  view(0).RPC("RPC_Set", std::int32_t{5});
  EXPECT_EQ(runs(), (Runs{{"Set:5"}, {}, {}}));
  room.step(0.06f);
  EXPECT_EQ(runs(), (Runs{{"Set:5"}, {}, {}}));
  room.step(0.08f);
  EXPECT_EQ(runs(), (Runs{{"Set:5"}, {"Set:5"}, {"Set:5"}}));
}

TEST_F(NetCalls, OwnerOnlyCallsComeOnlyFromTheOwnerOpenOnesFromAnyone) {
  probes(1001, 1);
  eng::log::Capture log;
  view(1).RPC("RPC_Set", std::int32_t{1});  // participant 2 does not own the view
  view(2).RPC("RPC_Touch");
  room.step(0.04f);
  EXPECT_EQ(runs(), (Runs{{"Touch"}, {"Touch"}, {"Touch"}}));
  EXPECT_EQ(room.mp(1).dropped().notOwner, 1);
  EXPECT_TRUE(log.contains("does not own the view"));
}

TEST_F(NetCalls, ForgedCallsAreDroppedAtTheServiceAndAgainAtTheReceivers) {
  probes(1001, 1);
  RawParticipant raw(room);
  ASSERT_EQ(raw.actor, 4);
  room.everywhere([](eng::World& w, int) { w.findByName("Probe")->add<OpenShared>(); });
  // The service knows this one is owner-only by its name alone.
  raw.send(ff::request::Call{1001, "RPC_Set", {std::int32_t{9}}});
  // This name is open for one handler, so the service relays it; the probe's owner-only handler is not.
  raw.send(ff::request::Call{1001, "RPC_Shared", {}});
  // No handler anywhere has this name.
  raw.send(ff::request::Call{1001, "RPC_Nothing", {}});
  room.step(0.04f);
  EXPECT_EQ(runs(), (Runs{{}, {}, {}}));
  EXPECT_EQ(room.service.dropped().notOwner, 1);
  EXPECT_EQ(room.service.dropped().malformed, 1);
  for (int i = 0; i < room.size(); ++i) EXPECT_EQ(room.mp(i).dropped().notOwner, 1) << "participant " << i;
}

TEST_F(NetCalls, CallsWhoseArgumentsDifferFromTheDeclaredOnesAreRefusedAtTheServiceAndReachNoOne) {
  probes(1001, 1);
  RawParticipant raw(room);
  eng::log::Capture log;
  const ff::request::Call bad[] = {
      {1001, "RPC_Touch", {true}},                         // one argument too many
      {1001, "RPC_Set", {1.0f}},                           // a float for an int
      {1001, "RPC_Set", {}},                               // one too few
      {1001, "RPC_Set", {std::int32_t{1}, std::int32_t{2}}},  // an extra int
      {1001, "RPC_Nobody", {}},                            // a name nobody declared
  };
  for (const auto& call : bad) raw.send(call);
  room.step(0.04f);
  EXPECT_EQ(runs(), (Runs{{}, {}, {}}));
  EXPECT_EQ(log.lineCount(), 0u) << "no receiver had anything to refuse: " << log.text();
  for (int i = 0; i < room.size(); ++i) EXPECT_EQ(room.mp(i).dropped().malformed, 0) << "participant " << i;
  EXPECT_EQ(room.service.dropped().malformed, static_cast<std::int64_t>(std::size(bad)));
  // The declared arguments still go through.
  raw.send(ff::request::Call{1001, "RPC_Touch", {}});
  room.step(0.04f);
  EXPECT_EQ(runs(), (Runs{{"Touch"}, {"Touch"}, {"Touch"}}));
}

TEST_F(NetCalls, OwnedViewsStreamAtTheSendRateAndCopiesTakeTheValues) {
  probes(1001, 1);
  room.mp(0).sendRate = 10.0f;
  probe(0).level = 0.5f;
  probe(0).count = 3;
  room.step(1.0f);
  EXPECT_GE(probe(0).statesWritten, 9);
  EXPECT_LE(probe(0).statesWritten, 10);
  for (int i : {1, 2}) {
    SCOPED_TRACE("participant " + std::to_string(i));
    EXPECT_EQ(probe(i).statesWritten, 0);
    EXPECT_GE(probe(i).statesRead, probe(0).statesWritten - 1);
    EXPECT_EQ(probe(i).level, 0.5f);
    EXPECT_EQ(probe(i).count, 3);
  }
  EXPECT_EQ(probe(0).statesRead, 0);
}

TEST_F(NetCalls, StatesWithMissingMistypedOrExtraValuesChangeNothing) {
  RawParticipant raw(room);
  probes(4001, raw.actor);
  const ff::RpcArgs bad[] = {{std::string("x"), std::int32_t{1}}, {1.0f}, {1.0f, std::int32_t{2}, 3.0f}, {}};
  for (const auto& values : bad) raw.send(ff::request::Stream{4001, values});
  room.step(0.04f);
  for (int i = 0; i < room.size(); ++i) {
    EXPECT_EQ(probe(i).statesRead, 0);
    EXPECT_EQ(room.mp(i).dropped().malformed, 4) << "participant " << i;
  }
  raw.send(ff::request::Stream{4001, {2.5f, std::int32_t{7}}});
  room.step(0.04f);
  EXPECT_EQ(probe(1).level, 2.5f);
  EXPECT_EQ(probe(1).count, 7);

  // Another participant's view cannot be streamed.
  probe(0).level = 1.0f;  // participant 0 owns nothing of 4001
  raw.send(ff::request::Stream{1001, {9.0f, std::int32_t{9}}});
  room.step(0.04f);
  EXPECT_EQ(room.service.dropped().notOwner, 1);
}

TEST_F(NetCalls, TheArmChainsAngleTravelsInItsViewsStream) {
  room.everywhere([](eng::World& w, int) {
    eng::Entity& arm = w.create("Arm");
    auto& v = arm.add<ff::NetworkView>();
    v.viewID = 2001;
    v.owner = 2;
    arm.add<ff::RagdollLimbIK>();
  });
  auto ik = [&](int i) { return room.world(i).findByName("Arm")->get<ff::RagdollLimbIK>(); };
  ik(1)->angle = 75.0f;
  room.step(0.2f);
  EXPECT_EQ(ik(0)->angle, 75.0f);
  EXPECT_EQ(ik(2)->angle, 75.0f);
}

TEST(NetLoss, StreamStatesAreLostAtTheSetShareWhileCallsAllArrive) {
  Room room(2, {0.05, 0.5, 7});
  room.joinAll();
  room.everywhere([](eng::World& w, int) {
    eng::Entity& e = w.create("Probe");
    auto& v = e.add<ff::NetworkView>();
    v.viewID = 1001;
    v.owner = 1;
    e.add<NetProbe>();
  });
  auto probe = [&](int i) -> NetProbe& { return *room.world(i).findByName("Probe")->get<NetProbe>(); };
  ff::NetworkView& owner = *room.world(0).findByName("Probe")->get<ff::NetworkView>();
  for (int k = 0; k < 20; ++k) {
    owner.RPC("RPC_Set", std::int32_t{k});
    room.frame();
  }
  room.step(2.0f);
  owner.setEnabled(false);  // a view that is switched off sends nothing: let the last states land
  room.step(0.1f);
  int written = probe(0).statesWritten;
  int read = probe(1).statesRead;
  EXPECT_EQ(probe(1).runs.size(), 20u);
  EXPECT_EQ(probe(1).runs.back(), "Set:19");
  EXPECT_GT(written, 40);
  EXPECT_EQ(read + room.service.streamsLost(), written);
  EXPECT_GT(room.service.streamsLost(), written / 4);
  EXPECT_LT(room.service.streamsLost(), 3 * written / 4);
}

}  // namespace
}  // namespace fftest
