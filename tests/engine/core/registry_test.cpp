// The program's registry, built from every file's registration: derived types take their base's
// entries, remote calls keep their typed signatures, and a call that does not fit is refused unrun.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/registry.h"

namespace {

class BaseThing : public eng::Component {
 public:
  float speed = 0.0f;
  int pings = 0;
  void RPC_Ping(std::int32_t times) { pings += times; }
};

class DerivedThing : public BaseThing {
 public:
  std::string label;
  void RPC_Label(const std::string& text, bool loud) { label = loud ? text + "!" : text; }
};

// Registered in the opposite order of their dependency: the derived type asks for its base first.
const eng::ComponentRegistration<DerivedThing> derivedRegistration("TestDerivedThing", [](auto& type) {
  type.template inherits<BaseThing>().field("label", &DerivedThing::label).rpc("RPC_Label", &DerivedThing::RPC_Label);
});
const eng::ComponentRegistration<BaseThing> baseRegistration("TestBaseThing", [](auto& type) {
  type.field("speed", &BaseThing::speed).rpc("RPC_Ping", &BaseThing::RPC_Ping);
});

TEST(ProgramRegistry, ADerivedTypeTakesItsBasesFieldsAndRemoteCalls) {
  const eng::ComponentType* type = eng::ComponentRegistry::program().find("TestDerivedThing");
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->field("speed"));
  EXPECT_TRUE(type->field("label"));
  ASSERT_TRUE(type->remoteCall("RPC_Ping"));
  EXPECT_EQ(type->remoteCall("RPC_Ping")->signature(), "RPC_Ping(int)");
  EXPECT_EQ(type->remoteCall("RPC_Label")->signature(), "RPC_Label(string, bool)");
  EXPECT_EQ(eng::ComponentRegistry::program().find(std::type_index(typeid(DerivedThing))), type);
}

TEST(ProgramRegistry, ARemoteCallRunsOnlyWithArgumentsOfItsExactTypes) {
  const eng::ComponentType* type = eng::ComponentRegistry::program().find("TestDerivedThing");
  ASSERT_TRUE(type);
  auto made = type->create();
  auto& thing = static_cast<DerivedThing&>(*made);
  const eng::RemoteCallInfo& label = *type->remoteCall("RPC_Label");
  EXPECT_FALSE(label.call(thing, {std::string("hi")}));
  EXPECT_FALSE(label.call(thing, {true, std::string("hi")}));
  EXPECT_FALSE(label.call(thing, {std::string("hi"), std::int32_t{1}}));
  EXPECT_EQ(thing.label, "");
  EXPECT_TRUE(label.call(thing, {std::string("hi"), true}));
  EXPECT_EQ(thing.label, "hi!");
}

}  // namespace
