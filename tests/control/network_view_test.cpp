// Network views without the room service: offline nobody owns a view and remote calls are dropped; in a
// room the owner is ours by number, and a call runs here at once and goes to the others.

#include "control_fixture.h"

namespace fftest {
namespace {

/// Records the remote calls it handles.
class CallLog : public eng::Component, public ff::RpcReceiver {
 public:
  std::vector<std::string> calls;
  bool onRpc(std::string_view method, const ff::RpcArgs& args) override {
    if (method != "RPC_Ping") return false;
    std::int32_t n = 0;
    ff::rpcArg(args, 0, n);
    calls.push_back(std::string(method) + ":" + std::to_string(n));
    return true;
  }
};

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

}  // namespace
}  // namespace fftest
