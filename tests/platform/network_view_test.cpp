// Network views without the room service: offline nobody owns a view and remote calls are dropped; in a
// room the owner is ours by number, and a call runs here at once and goes to the others.

#include "control/control_fixture.h"

namespace fftest {
namespace {

/// Records the remote calls it handles.
class CallLog : public eng::Component {
 public:
  std::vector<std::string> calls;
  void RPC_Ping(std::int32_t n) { calls.push_back("RPC_Ping:" + std::to_string(n)); }
  void RPC_Aim(eng::Vec2 dir, bool fire) {
    calls.push_back("RPC_Aim:" + std::to_string(dir.x) + (fire ? ":fire" : ":hold"));
  }
};

const eng::ComponentRegistration<CallLog> callLogRegistration("TestCallLog", [](auto& type) {
  type.rpc("RPC_Ping", &CallLog::RPC_Ping).rpc("RPC_Aim", &CallLog::RPC_Aim);
});

class ControlNetworkView : public ControlTest {};

TEST_F(ControlNetworkView, OwnershipNeedsARoomAndOurNumber) {
  struct Case {
    bool inRoom;
    int owner;
    bool mine;
  };
  const Case cases[] = {{false, 0, false}, {false, 1, false}, {true, 1, true}, {true, 2, false}, {true, 0, false}};
  for (const auto& c : cases) {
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
  auto& first = e.add<CallLog>();
  auto& second = e.add<CallLog>();
  v.RPC("RPC_Ping", std::int32_t{7});
  EXPECT_EQ(first.calls, (std::vector<std::string>{"RPC_Ping:7"}));
  EXPECT_EQ(second.calls, (std::vector<std::string>{"RPC_Ping:7"}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].viewID, 4);
  EXPECT_EQ(sent[0].method, "RPC_Ping");

  eng::log::Capture log;
  EXPECT_FALSE(v.receive("RPC_Unknown", {}));
  EXPECT_TRUE(log.contains("RPC_Unknown"));
}

TEST_F(ControlNetworkView, ACallWhoseArgumentsDoNotFitItsHandlerIsRefusedUnrunWithOneLine) {
  struct Case {
    const char* name;
    const char* method;
    ff::RpcArgs args;
  };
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
    ff::NetworkView& v = scene.view(e, 4, 0);
    auto& log = e.add<CallLog>();
    eng::log::Capture capture;
    EXPECT_FALSE(v.receive(c.method, c.args));
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(capture.lineCount(), 1u);
    EXPECT_TRUE(capture.contains(std::string("refused: expected ") + c.method));
  }
}

TEST_F(ControlNetworkView, ACallThatFitsRunsWithItsTypedArguments) {
  eng::Entity& e = make("Thing");
  ff::NetworkView& v = view(e, 4, 0);
  auto& log = e.add<CallLog>();
  EXPECT_TRUE(v.receive("RPC_Aim", {eng::Vec2{2, 0}, true}));
  EXPECT_EQ(log.calls, (std::vector<std::string>{"RPC_Aim:2.000000:fire"}));
}

}  // namespace
}  // namespace fftest
