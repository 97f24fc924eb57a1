// The computer fighter's attack check (which collider becomes the enemy), its weapon pick and the choices
// that keep it fighting: the weapon for the distance, jumps, moving on when nothing hits, the team rule.

#include <set>
#include <string>
#include <vector>

#include "combat/sniper.h"
#include "engine/assets/resources.h"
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

TEST_F(ControlAI, WeaponPickIsAnyFilledSlotAndPutsItInTheHand) {
  std::set<int> picked;
  for (std::uint64_t seed = 1; seed <= 80; ++seed) {
    ControlScene scene;
    scene.world.random().seed(seed);
    eng::Entity& root = scene.make("Bot");
    eng::Entity& handEntity = scene.make("Hand", {}, &root);
    auto& hand = handEntity.add<ff::Interact>();
    auto& ai = scene.make("Center", {}, &root).add<ff::AIController>();
    ai.interact.reset(&hand);
    ai.weapons.resize(9);  // the last slot stays empty and is never picked
    std::vector<eng::Entity*> weapons;
    for (int i = 0; i < 8; ++i) {
      weapons.push_back(&scene.make("Weapon" + std::to_string(i), {}, &root));
      ai.weapons[static_cast<std::size_t>(i)].reset(weapons.back());
    }
    scene.step();
    int active = -1;
    for (int i = 0; i < 8; ++i)
      if (weapons[static_cast<std::size_t>(i)]->activeSelf()) {
        EXPECT_EQ(active, -1) << "only one weapon is active";
        active = i;
      }
    ASSERT_GE(active, 0);
    EXPECT_EQ(ai.selected(), active);
    EXPECT_EQ(hand.currentInteractable.get(), weapons[static_cast<std::size_t>(active)]);
    picked.insert(active);
  }
  EXPECT_EQ(picked.size(), 8u);  // the whole set comes up, grenades, shotguns and rockets included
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

/// A computer fighter at x = 0 with a weapon set of real guns and blades, and a human target.
class ArmedBot : public ControlScene {
 public:
  struct Slot {
    ff::WeaponKind kind;
    int rounds;  // ignored for a blade
  };
  ArmedBot(std::vector<Slot> slots, eng::Vec2 targetAt, std::uint64_t seed = 1) {
    world.random().seed(seed);
    match();
    human = fighter("Human", {.x = targetAt.x, .y = targetAt.y, .health = true});
    gamePlay->localPlayer.reset(human.player);
    bot = fighter("Bot", {.ai = true, .attackRange = 1.6f, .health = true});
    for (const Slot& slot : slots) {
      // The shipped weapon of that kind, as the fighter template holds it.
      auto shipped = world.resources().loadTemplate(std::string("Weapons/") + kindName(slot.kind));
      eng::Entity* weapon = world.spawnUnder(*shipped, *bot.grip);
      if (auto* gun = weapon->get<ff::Sniper>()) gun->ammo_num = slot.rounds;
      bot.ai->weapons.emplace_back(weapon);
    }
  }
  static const char* kindName(ff::WeaponKind kind) {
    for (const auto& [name, value] : eng::EnumNames<ff::WeaponKind>::values)
      if (value == kind) return name;
    return "";
  }
  /// The kind of the weapon in the bot's hand.
  ff::WeaponKind held() const {
    const eng::Entity* item = bot.hand->currentInteractable.get();
    if (!item) return ff::WeaponKind::Sword;
    const auto* gun = item->get<ff::Sniper>();
    return gun ? gun->weaponKind : ff::WeaponKind::Sword;
  }
  Fighter human, bot;
};

using Kind = ff::WeaponKind;

TEST_F(ControlAI, AComputerFighterPutsAwayAWeaponThatCannotServe) {
  struct Case {
    const char* name;
    std::vector<ArmedBot::Slot> slots;
    eng::Vec2 target;        // the human's centre; the bot's is at the origin
    std::set<Kind> allowed;  // what it holds after a few steps, whichever slot it started with
  };
  const Case cases[] = {
      {"an empty gun for one with rounds", {{Kind::HandGun, 0}, {Kind::AssaultRifle, 5}}, {4, 0}, {Kind::AssaultRifle}},
      {"an empty gun for a blade", {{Kind::Uzi, 0}, {Kind::Sword, 0}}, {4, 0}, {Kind::Sword}},
      {"nothing better: it keeps what it has", {{Kind::Uzi, 0}, {Kind::HandGun, 0}}, {4, 0}, {Kind::Uzi, Kind::HandGun}},
      {"a blade for a gun against a target above", {{Kind::Sword, 0}, {Kind::HandGun, 5}}, {0.5f, 4}, {Kind::HandGun}},
      {"a rocket too close to fire safely", {{Kind::RocketLauncher, 3}, {Kind::ShotGun, 3}}, {2, 0}, {Kind::ShotGun}},
      {"a rocket at a safe distance", {{Kind::RocketLauncher, 3}, {Kind::HandGun, 0}}, {9, 0}, {Kind::RocketLauncher}},
  };
  for (const auto& c : cases)
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {  // the first pick differs between seeds
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      ArmedBot scene(c.slots, c.target, seed);
      scene.step(3);
      EXPECT_TRUE(c.allowed.count(scene.held())) << static_cast<int>(scene.held());
      int active = 0;
      for (const auto& w : scene.bot.ai->weapons) active += w->activeSelf() ? 1 : 0;
      EXPECT_EQ(active, 1);
    }
}

TEST_F(ControlAI, ThrowsAGrenadeUpAndTowardTheTargetAndFiresGunsFromAfar) {
  // A grenade leaves along the hand's aim; the low arc that lands on the target.
  ArmedBot scene({{Kind::Grenade, 3}}, {-7, 0});
  scene.world.physics().setGravity({0.0f, -9.81f});
  scene.bot.ai->attackRange = 1.6f;
  scene.step();
  EXPECT_TRUE(scene.bot.ai->EnemyInAttackRange());
  scene.step();
  EXPECT_LT(scene.bot.hand->dir.x, 0.0f);
  EXPECT_GT(scene.bot.hand->dir.y, 0.0f);
  EXPECT_NEAR(scene.bot.hand->dir.length(), 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(scene.bot.ai->reach().max, 9.0f);
}

TEST_F(ControlAI, ATargetOutOfMeleeReachOverheadIsJumpedTo) {
  ArmedBot scene({{Kind::Sword, 0}}, {0.5f, 4});
  scene.step(50);
  EXPECT_GT(scene.bot.move().lastJumpTime, 0.0f);
  EXPECT_EQ(scene.held(), Kind::Sword);
}

TEST_F(ControlAI, AFighterThatNeitherHitsNorIsHitMovesAndTriesAnotherWeapon) {
  struct Case {
    const char* name;
    bool hitEverySecond;
    bool moved;
  };
  const Case cases[] = {{"no hit for seconds", false, true}, {"hit now and then", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // In reach of its blade it stands and swings; nothing it swings hurts.
    ArmedBot scene({{Kind::Sword, 0}, {Kind::TyreIron, 0}}, {1.0f, 0});
    scene.step(5);
    ASSERT_EQ(scene.bot.move().horizontalMove, (eng::Vec2{}));
    const int first = scene.bot.ai->selected();
    bool moved = false, jumped = false, switched = false;
    for (int i = 0; i < 200; ++i) {  // 4 s
      if (c.hitEverySecond && i % 50 == 0) scene.human.health->health -= 1;
      scene.step();
      moved = moved || scene.bot.move().horizontalMove.x != 0.0f;
      jumped = jumped || scene.bot.move().lastJumpTime > 0.0f;
      switched = switched || scene.bot.ai->selected() != first;
    }
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(jumped, c.moved);
    EXPECT_EQ(switched, c.moved);
  }
}

TEST_F(ControlAI, ATeamMateInTheLineOfFireOrBesideAnExplosivesTargetIsNotShot) {
  struct Case {
    const char* name;
    Kind kind;
    eng::Vec2 mate;  // centre of a second computer fighter; the human stands at (8, 0)
    bool fires;
  };
  const Case cases[] = {
      {"clear line", Kind::HandGun, {-6, 0}, true},
      {"a mate between", Kind::HandGun, {4, 0}, false},
      {"a mate behind the target, out of the line", Kind::HandGun, {8, 6}, true},
      {"a rocket with a mate near the target", Kind::RocketLauncher, {8, 3}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedBot scene({{c.kind, 20}}, {8, 0});
    scene.fighter("Mate", {.x = c.mate.x, .ai = true, .y = c.mate.y, .locomotion = false});
    auto* gun = scene.bot.ai->weapons[0]->get<ff::Sniper>();
    scene.step(40);  // past the first shot's delay
    EXPECT_EQ(gun->ammo_num < 20, c.fires);
    EXPECT_EQ(scene.bot.move().lastJumpTime > 0.0f, !c.fires);  // blocked, it jumps for a clear line
  }
}

TEST_F(ControlAI, AGunIsNotFiredIntoALedgeBetweenTheFighterAndItsTarget) {
  for (const bool ledge : {false, true}) {
    SCOPED_TRACE(ledge ? "a ledge between" : "a clear line");
    ArmedBot scene({{Kind::HandGun, 20}}, {6, 0});
    if (ledge) {
      eng::Entity& wall = scene.make("Ledge", {3.0f, 0.0f});
      wall.setLayer(GROUND_LAYER);
      wall.add<eng::BoxCollider>().setSize({0.4f, 3.0f});
    }
    auto* gun = scene.bot.ai->weapons[0]->get<ff::Sniper>();
    scene.step(40);
    EXPECT_EQ(gun->ammo_num < 20, !ledge);
    EXPECT_EQ(scene.bot.move().horizontalMove.x != 0.0f, ledge);  // it goes round
  }
}

/// A ground box from x `left` to `right`, `y` its middle, 0.4 thick.
void ground(ControlScene& scene, float left, float right, float y) {
  eng::Entity& box = scene.make("Ground", {(left + right) * 0.5f, y});
  box.setLayer(GROUND_LAYER);
  box.add<eng::BoxCollider>().setSize({right - left, 0.4f});
}

TEST_F(ControlAI, TheWayRoundALedgeLeadsToTheNearestClearLineInsideTheArena) {
  struct Case {
    const char* name;
    eng::Vec2 from, to;
    float left, right;  // the ledge between them, at y = -2
    float way;
  };
  const Case cases[] = {
      {"the ledge ends nearer on the right", {0, 0}, {1, -4}, -6, 2, 1},
      {"the ledge ends nearer on the left", {0, 0}, {-1, -4}, -2, 6, -1},
      {"nothing between: the way toward the target", {0, 0}, {-1, -4}, 5, 9, -1},
      {"the near end lies past the arena's edge", {20, 0}, {20, -4}, 16, 23, -1},
      {"no clear line within reach", {0, 0}, {0, -4}, -20, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    ground(scene, c.left, c.right, -2.0f);
    scene.step();
    EXPECT_EQ(ff::wayToAClearLine(scene.world, c.from, c.to), c.way);
  }
}

TEST_F(ControlAI, AFighterOnALedgeAboveItsTargetWalksOffAtTheNearerEndWhateverTheSeed) {
  for (const float nearerEnd : {-1.0f, 1.0f})
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE("end " + std::to_string(nearerEnd) + ", seed " + std::to_string(seed));
      ArmedBot scene({{Kind::HandGun, 20}}, {nearerEnd, -4}, seed);
      ground(scene, nearerEnd > 0 ? -6.0f : -2.0f, nearerEnd > 0 ? 2.0f : 6.0f, -2.0f);
      auto* gun = scene.bot.ai->weapons[0]->get<ff::Sniper>();
      scene.step(40);
      EXPECT_EQ(gun->ammo_num, 20) << "no shot into the ledge";
      EXPECT_EQ(scene.bot.move().horizontalMove.x * nearerEnd, ff::AI_WALK);
    }
}

TEST_F(ControlAI, TeamRules) {
  ControlScene scene;
  Fighter bot = scene.fighter("Bot", {.ai = true});
  Fighter mate = scene.fighter("Mate", {.ai = true});
  Fighter human = scene.fighter("Human");
  using Rule = ff::AITeamRule;
  struct Case {
    const char* name;
    const ff::RagdollCreature* other;
    Rule rule;
    bool mateExpected;
  };
  const Case cases[] = {
      {"itself", bot.creature, Rule::ComputersTogether, true},
      {"itself, everyone alone", bot.creature, Rule::EveryoneAlone, true},
      {"no fighter", nullptr, Rule::EveryoneAlone, true},
      {"another computer fighter", mate.creature, Rule::ComputersTogether, true},
      {"another computer fighter, everyone alone", mate.creature, Rule::EveryoneAlone, false},
      {"a human", human.creature, Rule::ComputersTogether, false},
      {"a human, everyone alone", human.creature, Rule::EveryoneAlone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ff::isTeamMate(*bot.creature, c.other, c.rule), c.mateExpected);
  }
  // Under the offline rule a team mate in reach is no enemy; fighting everyone, it is.
  mate.root->transform().setPosition({1.0f, 0.0f, 0.0f});
  scene.world.destroy(*human.root);
  bot.ai->attackRange = 6.0f;
  scene.step();
  EXPECT_FALSE(bot.ai->EnemyInAttackRange());
  bot.ai->teamRule = Rule::EveryoneAlone;
  EXPECT_TRUE(bot.ai->EnemyInAttackRange());
  EXPECT_EQ(bot.ai->enemy.get(), mate.root);
}

}  // namespace
}  // namespace fftest
