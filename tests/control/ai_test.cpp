// The computer fighter's attack check (which collider becomes the enemy) and its weapon pick.

#include <set>
#include <string>
#include <vector>

#include "control_fixture.h"

namespace fftest {
namespace {

class ControlAI : public ControlTest {};

TEST_F(ControlAI, AttackCheckTakesTheFirstColliderThatIsAnotherTeamsLimb) {
  struct Case {
    const char* name;
    std::vector<FighterSpec> others;  // made in this order, after the bot at x = 0
    bool plainBox;                    // a box without a fighter beside the bot
    bool looseWeaponOfHuman;          // a collider under a human root that is not a limb, in range
    int enemyIndex;                   // index into `others`, -1 for none
  };
  const Case cases[] = {
      {"a human in range", {{.x = 3.0f}}, false, false, 0},
      {"nobody but itself", {}, false, false, -1},
      {"a computer team mate", {{.x = 3.0f, .ai = true}}, false, false, -1},
      {"a box without a fighter", {}, true, false, -1},
      {"a human's part that is not a limb", {{.x = 40.0f}}, false, true, -1},
      {"two humans: the first collider the query returns", {{.x = 4.0f}, {.x = 2.0f}}, false, false, 0},
      {"a human out of range", {{.x = 12.0f}}, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter bot = scene.fighter("Bot", {.x = 0.0f, .ai = true, .attackRange = 6.0f});
    // A part deeper inside the bot (not a direct child of its root) is excluded as a team mate's.
    scene.limb("Forearm", {0.5f, 2.0f}, &bot.handLimb->entity());
    std::vector<Fighter> others;
    for (std::size_t i = 0; i < c.others.size(); ++i)
      others.push_back(scene.fighter("Other" + std::to_string(i), c.others[i]));
    if (c.plainBox) scene.make("Crate", {1.0f, 1.0f}).add<eng::BoxCollider>();
    if (c.looseWeaponOfHuman) scene.make("Blade", {2.0f, 2.0f}, others[0].root).add<eng::BoxCollider>();
    scene.step();
    bot.ai->enemy.reset(bot.root);  // cleared at the start of every check

    const bool found = bot.ai->EnemyInAttackRange();
    EXPECT_EQ(found, c.enemyIndex >= 0);
    EXPECT_EQ(bot.ai->enemy.get(), c.enemyIndex >= 0 ? others[c.enemyIndex].root : nullptr);
  }
}

TEST_F(ControlAI, TheDefaultRangeOf30ReachesAnyLimbOfAHumanWithin30Units) {
  EXPECT_EQ(ff::AIController{}.attackRange, 30.0f);
  struct Case {
    const char* name;
    float limbX;  // the human's only limb, a unit box, centred this far from the bot's centre
    bool inRange;
  };
  const Case cases[] = {
      {"near", 5.0f, true},
      {"its edge just inside", 30.4f, true},
      {"its edge just outside", 30.6f, false},
      {"on the other side", -29.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter bot = scene.fighter("Bot", {.ai = true, .attackRange = 30.0f, .y = 10.0f, .hand = false});
    eng::Entity& human = scene.make("Human");
    scene.make("Center", {c.limbX, 10.0f}, &human);
    human.add<ff::RagdollCreature>();
    scene.limb("Limb", {c.limbX, 10.0f}, &human).rigidbody->setKinematic(true);
    scene.step();
    EXPECT_EQ(bot.ai->EnemyInAttackRange(), c.inRange);
    EXPECT_EQ(bot.ai->enemy.get(), c.inRange ? &human : nullptr);
  }
}

TEST_F(ControlAI, WeaponPickIsOneOfTheFirstFiveSlotsAndPutsItInTheHand) {
  std::set<int> picked;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    ControlScene scene;
    scene.world.random().seed(seed);
    eng::Entity& root = scene.make("Bot");
    eng::Entity& handEntity = scene.make("Hand", {}, &root);
    auto& hand = handEntity.add<ff::Interact>();
    auto& ai = scene.make("Center", {}, &root).add<ff::AIController>();
    ai.interact.reset(&hand);
    std::vector<eng::Entity*> weapons;
    for (int i = 0; i < 6; ++i) {
      weapons.push_back(&scene.make("Weapon" + std::to_string(i), {}, &root));
      ai.weapons[static_cast<std::size_t>(i)].reset(weapons.back());
    }
    scene.step();
    int active = -1;
    for (int i = 0; i < 6; ++i)
      if (weapons[static_cast<std::size_t>(i)]->activeSelf()) {
        EXPECT_EQ(active, -1) << "only one weapon is active";
        active = i;
      }
    ASSERT_GE(active, 0);
    EXPECT_LT(active, 5);
    EXPECT_EQ(hand.currentInteractable.get(), weapons[static_cast<std::size_t>(active)]);
    picked.insert(active);
  }
  EXPECT_EQ(picked.size(), 5u);  // every allowed slot comes up
}

TEST_F(ControlAI, WeaponSelectedShowsOnlyTheChosenSlot) {
  auto& ai = make("Center").add<ff::AIController>();
  ai.weapons.clear();
  std::vector<eng::Entity*> weapons;
  for (int i = 0; i < 3; ++i) {
    weapons.push_back(&make("W" + std::to_string(i)));
    ai.weapons.emplace_back(weapons.back());
  }
  ai.weapons.emplace_back();  // an empty slot is passed over
  ai.weaponSelected(2);
  EXPECT_FALSE(weapons[0]->activeSelf());
  EXPECT_FALSE(weapons[1]->activeSelf());
  EXPECT_TRUE(weapons[2]->activeSelf());
  ai.weaponSelected(3);
  EXPECT_FALSE(weapons[2]->activeSelf());
}

}  // namespace
}  // namespace fftest
