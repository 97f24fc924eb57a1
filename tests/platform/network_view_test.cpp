// Network views in one world: offline nobody owns a view and remote calls are dropped; in a room the owner
// is ours by number, a call runs here at once and goes to the others, and a handler runs only for
// arguments that fit it and a sender its rule admits.

#include "control/control_fixture.h"

namespace fftest {
namespace {

/// Records the remote calls it handles.
class CallLog : public eng::Component {
 public:
  // Each entry holds the method name and its converted arguments, so one comparison checks order,
  // count and values together.
  std::vector<std::string> calls;
  void RPC_Ping(std::int32_t n) { calls.push_back("RPC_Ping:" + std::to_string(n)); }
  void RPC_Aim(eng::Vec2 dir, bool fire) {
    // std::to_string writes a float with six decimals, so an x of 2 with fire set is logged as
    // "RPC_Aim:2.000000:fire".
    calls.push_back("RPC_Aim:" + std::to_string(dir.x) + (fire ? ":fire" : ":hold"));
  }
  void RPC_Poke() { calls.push_back("RPC_Poke"); }
};

// RPC_Ping and RPC_Aim name no sender rule and so get the default, which the sender cases below
// show to be owner-only for RPC_Ping. Only RPC_Poke is open to anyone.
const eng::ComponentRegistration<CallLog> callLogRegistration("TestCallLog", [](auto& type) {
  type.rpc("RPC_Ping", &CallLog::RPC_Ping)
      .rpc("RPC_Aim", &CallLog::RPC_Aim)
      .rpc("RPC_Poke", &CallLog::RPC_Poke, eng::RpcFrom::Anyone);
});

class ControlNetworkView : public ControlTest {};

TEST_F(ControlNetworkView, OwnershipNeedsARoomAndOurNumber) {
  struct Case {
    bool inRoom;
    int owner;
    bool mine;
  };
  // goOnline(1) makes our number 1. Owner 1 is ours in the room but not outside it, and owner 0
  // means nobody, so it is not ours even in a room.
  const Case cases[] = {{false, 0, false}, {false, 1, false}, {true, 1, true}, {true, 2, false}, {true, 0, false}};
  for (const auto& c : cases) {
    // A new scene for each case keeps one case's goOnline from carrying over to the next.
    ControlScene scene;
    if (c.inRoom) scene.goOnline(1);
    ff::NetworkView& v = scene.view(scene.make("Thing"), 4, c.owner);
    EXPECT_EQ(v.IsMine(), c.mine) << "inRoom " << c.inRoom << " owner " << c.owner;
  }
}

TEST_F(ControlNetworkView, OutsideARoomCallsAreDroppedWithoutRunning) {
  eng::Entity& e = make("Thing");
  ff::NetworkView& v = view(e, 4, 0);
  auto& log = e.add<CallLog>();
  v.RPC("RPC_Ping", std::int32_t{1});
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(ControlNetworkView, InARoomACallRunsHereAtOnceAndGoesToTheOthers) {
  goOnline(1);
  eng::Entity& e = make("Thing");
  ff::NetworkView& v = view(e, 4, 1);
  // Two components of the same type on one entity both handle the call; it does not stop at the
  // first match.
  auto& first = e.add<CallLog>();
  auto& second = e.add<CallLog>();
  v.RPC("RPC_Ping", std::int32_t{7});
  EXPECT_EQ(first.calls, (std::vector<std::string>{"RPC_Ping:7"}));
  EXPECT_EQ(second.calls, (std::vector<std::string>{"RPC_Ping:7"}));
  // One message leaves although two handlers ran here: sending is per call, not per handler.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].viewID, 4);
  EXPECT_EQ(sent[0].method, "RPC_Ping");

  eng::log::Capture log;
  // The sender is the owner, 1, so the verdict can only come from the missing handler. check()
  // tells the verdict, and receive() reports the same refusal as false.
  EXPECT_EQ(v.check("RPC_Unknown", {}, 1), ff::CallVerdict::NoHandler);
  EXPECT_FALSE(v.receive("RPC_Unknown", {}));
  EXPECT_TRUE(log.contains("RPC_Unknown"));
}

TEST_F(ControlNetworkView, ACallWhoseArgumentsDoNotFitItsHandlerIsRefusedUnrunWithOneLine) {
  struct Case {
    const char* name;
    const char* method;
    ff::RpcArgs args;
  };
  // Arguments must match in number, type and order, with no conversion: 1.0f is refused for an int
  // although its value would fit, and the swapped pair is refused although both types are present.
  const Case cases[] = {
      {"no arguments", "RPC_Ping", {}},
      {"one too many", "RPC_Ping", {std::int32_t{1}, std::int32_t{2}}},
      {"a float for an int", "RPC_Ping", {1.0f}},
      {"a string for an int", "RPC_Ping", {std::string("1")}},
      {"the two swapped", "RPC_Aim", {true, eng::Vec2{1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    eng::Entity& e = scene.make("Thing");
    // Owner 0 matches the sender 0 passed to check() below, so the owner-only rule admits the call
    // and the arguments are the sole ground for refusal.
    ff::NetworkView& v = scene.view(e, 4, 0);
    auto& log = e.add<CallLog>();
    eng::log::Capture capture;
    EXPECT_EQ(v.check(c.method, c.args, 0), ff::CallVerdict::BadArgs);
    EXPECT_FALSE(v.receive(c.method, c.args));
    EXPECT_TRUE(log.calls.empty());
    // check() and receive() together write a single line, so asking for a verdict first does not
    // double the log.
    EXPECT_EQ(capture.lineCount(), 1u);
    EXPECT_TRUE(capture.contains(std::string("refused: expected ") + c.method));
  }
}

TEST_F(ControlNetworkView, ACallThatFitsRunsWithItsTypedArguments) {
  eng::Entity& e = make("Thing");
  ff::NetworkView& v = view(e, 4, 0);
  auto& log = e.add<CallLog>();
  // Uses receive() without a sender, which the owner-only rule admits on a view with owner 0.
  EXPECT_TRUE(v.receive("RPC_Aim", {eng::Vec2{2, 0}, true}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"RPC_Aim:2.000000:fire"}));
}

TEST_F(ControlNetworkView, OwnerOnlyHandlersRunOnlyForTheOwnerAndOpenOnesForAnyone) {
  struct Case {
    const char* name;
    const char* method;
    ff::RpcArgs args;
    int sender;
    ff::CallVerdict verdict;
  };
  // The view belongs to 2, so sender 2 passes the owner rule while 3 and 0 fail it. The last case
  // shows that an open handler lifts only the sender rule: RPC_Poke takes no arguments, so a stray
  // bool still gives BadArgs.
  const Case cases[] = {
      {"owner-only from the owner", "RPC_Ping", {std::int32_t{1}}, 2, ff::CallVerdict::Ran},
      {"owner-only from another", "RPC_Ping", {std::int32_t{1}}, 3, ff::CallVerdict::NotOwner},
      {"owner-only from nobody", "RPC_Ping", {std::int32_t{1}}, 0, ff::CallVerdict::NotOwner},
      {"open from another", "RPC_Poke", {}, 3, ff::CallVerdict::Ran},
      {"open with bad arguments", "RPC_Poke", {true}, 3, ff::CallVerdict::BadArgs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    eng::Entity& e = scene.make("Thing");
    // No room is entered here; the sender rule compares the sender's number with the view's owner
    // and does not need one.
    ff::NetworkView& v = scene.view(e, 2004, 2);
    auto& log = e.add<CallLog>();
    eng::log::Capture capture;
    EXPECT_EQ(v.check(c.method, c.args, c.sender), c.verdict);
    // receive() returns true only if the handler ran, so its result has to agree with the verdict
    // from check() in each case.
    EXPECT_EQ(v.receive(c.method, c.args, c.sender), c.verdict == ff::CallVerdict::Ran);
    EXPECT_EQ(log.calls.size(), c.verdict == ff::CallVerdict::Ran ? 1u : 0u);
    EXPECT_EQ(capture.lineCount(), c.verdict == ff::CallVerdict::Ran ? 0u : 1u);
  }
}

TEST_F(ControlNetworkView, AnOwnerOnlyCallThroughAnotherParticipantsViewIsRefusedBeforeItLeaves) {
  goOnline(1);
  eng::Entity& e = make("Thing");
  ff::NetworkView& v = view(e, 2004, 2);
  auto& log = e.add<CallLog>();
  eng::log::Capture capture;
  // We are participant 1 and the view belongs to 2, so this call neither runs here nor is sent.
  // RPC_Poke on the same view does both, which shows that the handler's rule decides and not the
  // view alone.
  v.RPC("RPC_Ping", std::int32_t{5});
  v.RPC("RPC_Poke");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"RPC_Poke"}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "RPC_Poke");
  // The refusal is counted on the sending side, under the same notOwner counter that the offline
  // test reads.
  EXPECT_EQ(ff::Multiplayer::of(world).dropped().notOwner, 1);
  EXPECT_TRUE(capture.contains("does not own the view"));
}

}  // namespace
}  // namespace fftest
