// Hit points: offline changes apply at once; online the owner's change travels as "RPC_SetHealth" to
// every participant and runs here at once, while another participant's copy only adjusts locally.

#include "combat/health.h"
#include "../control/control_fixture.h"

namespace fftest {
namespace {

class CombatHealth : public ControlTest {};

TEST_F(CombatHealth, ChangesApplyAtOnceOrTravelFromTheOwner) {
  struct Case {
    const char* name;
    bool online;
    int owner;
    int sentCalls;
  };
  const Case cases[] = {
      {"offline", false, 0, 0},
      {"online, our fighter", true, 1, 1},
      {"online, another participant's copy", true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    if (c.online) scene.goOnline(1);
    eng::Entity& fighter = scene.make("Fighter");
    scene.view(fighter, 6, c.owner);
    auto& health = fighter.add<ff::Health>();
    health.SetHealth(150);
    EXPECT_EQ(health.GetHealth(), 150);
    health.SetBoneHealth(-10);  // no bound is enforced
    EXPECT_EQ(health.health, -10);
    ASSERT_EQ(static_cast<int>(scene.sent.size()), 2 * c.sentCalls);
    if (c.sentCalls) {
      EXPECT_EQ(scene.sent[0].method, "RPC_SetHealth");
      std::int32_t value = 0;
      ASSERT_TRUE(ff::rpcArg(scene.sent[0].args, 0, value));
      EXPECT_EQ(value, 150);
    }
  }
}

TEST_F(CombatHealth, OwnersCallOverwritesTheLocalCopy) {
  goOnline(1);
  eng::Entity& fighter = make("Fighter");
  ff::NetworkView& v = view(fighter, 6, 2);
  auto& health = fighter.add<ff::Health>();
  health.SetHealth(90);
  EXPECT_TRUE(v.receive("RPC_SetHealth", {std::int32_t{120}}));
  EXPECT_EQ(health.health, 120);
}

TEST_F(CombatHealth, DestroyingTheFighterDestroysItsLabels) {
  eng::Entity& fighter = make("Fighter");
  auto& health = fighter.add<ff::Health>();
  eng::Entity& bar = make("Bar");
  eng::Entity& tag = make("Tag");
  health.floatHealthBar.reset(&bar);
  health.floatName.reset(&tag);
  eng::Ref<eng::Entity> barRef(&bar), tagRef(&tag);
  world.destroy(fighter);
  step();
  EXPECT_FALSE(barRef);
  EXPECT_FALSE(tagRef);
}

}  // namespace
}  // namespace fftest
