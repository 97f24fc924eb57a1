// The declared remote calls against the handlers the program registers: every registered handler is
// declared, with its parameters and who may send it (the game's in the game's table, the tests' probes
// in theirs), and every declared call has a handler, so that the server, which knows only the table,
// relays exactly what the handlers take.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.h"
#include "platform/remote_calls.h"
#include "support/test_calls.h"

namespace fftest {
namespace {

/// What the registered handlers of one name take, over every type that has one.
struct Handlers {
  std::vector<std::string> types;
  std::vector<std::vector<std::string_view>> parameterLists;
  bool anyone = false;
};

std::map<std::string, Handlers> registeredHandlers() {
  std::map<std::string, Handlers> out;
  const eng::ComponentRegistry& registry = eng::ComponentRegistry::program();
  for (const std::string& name : registry.names())
    if (const eng::ComponentType* type = registry.find(name))
      for (const eng::RemoteCallInfo& call : type->remoteCalls) {
        Handlers& h = out[call.name];
        h.types.push_back(name);
        h.parameterLists.push_back(call.parameters);
        h.anyone = h.anyone || call.from == eng::RpcFrom::Anyone;
      }
  return out;
}

std::vector<std::string_view> declaredParameters(const ff::RemoteCallRule& rule) {
  std::vector<std::string_view> out;
  for (ff::CallParam p : rule.parameters()) out.push_back(ff::callParamName(p));
  return out;
}

TEST(RemoteCallTable, EveryRegisteredHandlerIsDeclaredWithItsParametersAndWhoMaySendIt) {
  const auto handlers = registeredHandlers();
  ASSERT_TRUE(handlers.count("RPC_SetHealth")) << "the game's handlers are registered";
  for (const auto& [name, h] : handlers) {
    SCOPED_TRACE(name + " of " + h.types.front());
    const ff::RemoteCallRule* rule = ff::findCall(ff::GAME_CALL_TABLE, name);
    if (!rule) rule = ff::findCall(PROBE_CALLS, name);
    if (!rule) {
      ADD_FAILURE() << "registered but not declared in GAME_CALLS (platform/remote_calls.h): the server refuses it";
      continue;
    }
    for (const auto& parameters : h.parameterLists)
      EXPECT_EQ(parameters, declaredParameters(*rule)) << "the declared parameters differ from the handler's";
    EXPECT_EQ(rule->from == eng::RpcFrom::Anyone, h.anyone) << "declared for other senders than the handler takes";
  }
}

TEST(RemoteCallTable, EveryDeclaredCallHasAHandlerAndANameOfItsOwn) {
  const auto handlers = registeredHandlers();
  for (ff::CallTable table : {ff::GAME_CALL_TABLE, ff::CallTable(PROBE_CALLS)})
    for (const ff::RemoteCallRule& rule : table) {
      SCOPED_TRACE(std::string(rule.name));
      EXPECT_TRUE(handlers.count(std::string(rule.name))) << "declared, but no component registers a handler";
      EXPECT_EQ(std::count_if(TEST_CALLS.begin(), TEST_CALLS.end(), [&](const auto& r) { return r.name == rule.name; }),
                1)
          << "declared twice";
    }
}

TEST(RemoteCallTable, ACallIsAcceptedOnlyWithExactlyTheDeclaredArguments) {
  const ff::RemoteCallRule& select = *ff::findCall(ff::GAME_CALL_TABLE, "RPC_SelectWeapon");
  struct Case {
    const char* name;
    eng::CallArgs args;
    bool accepted;
  };
  const Case cases[] = {
      {"as declared", {true, std::int32_t{3}}, true},
      {"none", {}, false},
      {"one short", {true}, false},
      {"one more", {true, std::int32_t{3}, std::int32_t{4}}, false},
      {"swapped", {std::int32_t{3}, true}, false},
      {"a float for the int", {true, 3.0f}, false},
      {"a string for the bool", {std::string("true"), std::int32_t{3}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(select.accepts(c.args), c.accepted) << c.name;
  EXPECT_EQ(ff::findCall(ff::GAME_CALL_TABLE, "RPC_Set"), nullptr) << "the tests' probes are not the game's";
}

}  // namespace
}  // namespace fftest
