// The arm chain: aim angles, building the chain from the joints, and the angle it gives its limbs for
// an offline AI fighter and for the local human.

#include <string>
#include <vector>

#include "body/ragdoll_limb_ik.h"
#include "body_fixture.h"
#include "combat/sword.h"
#include "control/ai_controller.h"
#include "control/follow_mouse.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/physics/hinge_joint.h"
#include "match/game_play.h"

namespace fftest {
namespace {

using eng::Vec2;
using ff::ChainLengthResolver;
using ff::RagdollLimb;
using ff::RagdollLimbIK;

// Checks how a chain of hinged limbs is found and which single angle is written to all of its
// muscles. The aim angle is tested first as a plain function of a vector. A row of four limbs then
// covers walking the joints, sizing and building the chain, and rebuilding it in a frame. Last, a
// two-limb arm on a complete fighter gets its angle from an enemy, from the local player's sticks
// and held item, or from received state. Results are read back from each limb's muscleRotation,
// after a step or straight after the call.
TEST(BodyAim, AngleIsMeasuredFromStraightDownCounterClockwise) {
  struct Case {
    Vec2 v;
    float expected;
  };
  // Right is positive and left negative, with straight up given as 180. So (3, 3), 45 degrees
  // above the right, is 90 + 45 = 135, and (-2, -2) is -45. Only direction counts, as (0, 1) and
  // (0, 5) agree, and a vector without a direction gives 0, the same as straight down.
  const Case cases[] = {
      {{1.0f, 0.0f}, 90.0f},    {{0.0f, 1.0f}, 180.0f}, {{-1.0f, 0.0f}, -90.0f},
      {{0.0f, -1.0f}, 0.0f},    {{0.0f, 0.0f}, 0.0f},   {{3.0f, 3.0f}, 135.0f},
      {{-2.0f, -2.0f}, -45.0f}, {{0.0f, 5.0f}, 180.0f}, {{1e-20f, 0.0f}, 0.0f},  // too short to have a direction
  };
  for (const auto& c : cases)
    EXPECT_NEAR(RagdollLimbIK::aimAngle(c.v), c.expected, 1e-4f) << "(" << c.v.x << ", " << c.v.y << ")";
}

class BodyChain : public BodyTest {
 protected:
  /// Four limbs in a row, each hinged to its inner neighbour: hand -> lower -> upper -> torso.
  BodyChain() {
    // The joint sits on the outer limb and its connected body is the inner neighbour, so the chain
    // can only be walked inward. The torso gets no joint and therefore ends every walk.
    const char* names[] = {"torso", "upper", "lower", "hand"};
    for (int i = 0; i < 4; ++i) chain.push_back(&limb(names[i], {static_cast<float>(i), 0.0f}));
    for (int i = 3; i > 0; --i)
      chain[i]->entity().add<eng::HingeJoint>().setConnectedBody(chain[i - 1]->rigidbody.get());
  }
  eng::Entity& at(int i) { return chain[i]->entity(); }
  // An empty slot is shown as "-", so padding at the inner end can be compared along with the real
  // limbs.
  std::vector<std::string> names(const RagdollLimbIK& ik) {
    std::vector<std::string> out;
    for (const auto& l : ik.limbs) out.push_back(l ? l->name() : "-");
    return out;
  }
  std::vector<RagdollLimb*> chain;  // inner end first
};

// The step goes from an entity's hinge to the entity of the connected body. Both ends of the
// search, a limb without a joint and a null entity, give null, so a loop over it can stop on that
// alone.
TEST_F(BodyChain, NextLimbFollowsTheJointInward) {
  EXPECT_EQ(RagdollLimbIK::getNextLimb(&at(3)), &at(2));
  EXPECT_EQ(RagdollLimbIK::getNextLimb(&at(1)), &at(0));
  EXPECT_EQ(RagdollLimbIK::getNextLimb(&at(0)), nullptr);
  EXPECT_EQ(RagdollLimbIK::getNextLimb(nullptr), nullptr);
}

TEST_F(BodyChain, ChainIsBuiltFromTheOuterLimbInward) {
  struct Case {
    const char* name;
    ChainLengthResolver resolver;
    int lastLimb;  // -1: none
    int chainLength;
    // The length counts steps between limbs, not limbs, so the list holds one entry more: hand to
    // torso is 3 steps and 4 limbs.
    int builtLength;
    ChainLengthResolver inEffect;
    std::vector<std::string> limbs;
  };
  const Case cases[] = {
      {"automatic, last limb three steps in",
       ChainLengthResolver::Automatic,
       0,
       1,
       3,
       ChainLengthResolver::Automatic,
       {"torso", "upper", "lower", "hand"}},
      {"automatic, last limb two steps in",
       ChainLengthResolver::Automatic,
       1,
       0,
       2,
       ChainLengthResolver::Automatic,
       {"upper", "lower", "hand"}},
      {"manual length, last limb ignored",
       ChainLengthResolver::Manually,
       0,
       1,
       1,
       ChainLengthResolver::Manually,
       {"lower", "hand"}},
      {"automatic without a last limb: manual",
       ChainLengthResolver::Automatic,
       -1,
       2,
       2,
       ChainLengthResolver::Manually,
       {"upper", "lower", "hand"}},
      {"longer than the joints allow: cut to the count",
       ChainLengthResolver::Manually,
       -1,
       9,
       4,
       ChainLengthResolver::Manually,
       {"-", "torso", "upper", "lower", "hand"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& ik = make("ik").add<RagdollLimbIK>();
    // The start is always the hand. The built list is filled from its back, which is why the hand
    // comes last and a chain that is too long has its empty slot at the front.
    ik.firstLimb.reset(&at(3));
    if (c.lastLimb >= 0) ik.lastLimb.reset(&at(c.lastLimb));
    ik.chainLengthResolver = c.resolver;
    ik.chainLength = c.chainLength;
    eng::log::Capture log;
    // The component was created before its fields were set, so the chain is built by an explicit
    // call.
    ik.initialize();
    // Automatic mode overwrites the configured length, as in the first case where 1 becomes 3.
    // Manual mode keeps it unless it exceeds the count: 9 is cut to 4, which still needs five
    // slots for four limbs and leaves one empty.
    EXPECT_EQ(ik.chainLength, c.builtLength);
    // The mode in effect is kept apart from the configured one, because automatic mode without a
    // last limb falls back to manual.
    EXPECT_EQ(ik.currentChainLengthResolver, c.inEffect);
    EXPECT_EQ(ik.isAutomaticChainLengthResolver(), c.inEffect == ChainLengthResolver::Automatic);
    EXPECT_EQ(names(ik), c.limbs);
    EXPECT_EQ(log.contains("the chain is short"), c.limbs.front() == "-");
  }
}

TEST_F(BodyChain, ChainLengthCountsStepsToTheLastLimbOrTheMostPlusOne) {
  auto& ik = make("ik").add<RagdollLimbIK>();
  ik.firstLimb.reset(&at(3));
  // True ignores any last limb and gives the upper limit: three steps from hand to torso, plus
  // one.
  EXPECT_EQ(ik.calculateChainLength(true), 4);
  EXPECT_EQ(ik.calculateChainLength(false), 4);  // no last limb: to the end
  ik.lastLimb.reset(&at(2));
  EXPECT_EQ(ik.calculateChainLength(false), 1);
  // This entity is not on the chain, so the walk runs to its end without meeting it and gives 4,
  // just as if no last limb were set.
  ik.lastLimb.reset(&make("elsewhere"));
  EXPECT_EQ(ik.calculateChainLength(false), 4);
}

TEST_F(BodyChain, LateStepRebuildsWhenTheLengthChangesAndDrivesOnlyWhileSet) {
  eng::Entity& root = make("fighter");
  auto& creature = root.add<ff::RagdollCreature>();
  creature.aiCont = true;  // no enemy: the arm hangs straight down
  auto& ik = root.add<RagdollLimbIK>();
  ik.firstLimb.reset(&at(3));
  ik.chainLength = 1;
  for (RagdollLimb* l : chain) {
    // 33 is a marker that the chain would not produce here, as its own angle is 0 without an
    // enemy. A limb still at 33 was not driven.
    l->muscleRotation = 33.0f;
    l->isMuscleActive = false;
  }
  ik.isActive = true;
  step();  // no ikTarget: nothing happens
  EXPECT_EQ(chain[3]->muscleRotation, 33.0f);

  ik.ikTarget.reset(&make("target"));
  // Differs from the 1.0 that the muscles start with, so the check can tell that the force was
  // written.
  ik.ikMuscleForce = 0.25f;
  step();
  EXPECT_EQ(names(ik), (std::vector<std::string>{"lower", "hand"}));
  for (int i : {2, 3}) {
    EXPECT_EQ(chain[i]->muscleRotation, 0.0f);
    EXPECT_TRUE(chain[i]->isMuscleActive);
    EXPECT_EQ(chain[i]->muscleForce, 0.25f);
  }
  // With a length of 1 only the lower limb and the hand belong to the chain; the upper limb must
  // keep its marker.
  EXPECT_EQ(chain[1]->muscleRotation, 33.0f);

  // The new length alone has to cause the rebuild, as initialize() is not called here. The upper
  // limb then joins the chain for the first time, which makes it the one to check for the two
  // switches below.
  ik.chainLength = 2;
  ik.isUseIKForce = false;
  ik.forceLimbToBeActive = false;
  step();
  EXPECT_EQ(names(ik), (std::vector<std::string>{"upper", "lower", "hand"}));
  // The angle is written even with both switches off; they only keep the muscle's on state and its
  // force from being touched.
  EXPECT_EQ(chain[1]->muscleRotation, 0.0f);
  EXPECT_FALSE(chain[1]->isMuscleActive);
  EXPECT_EQ(chain[1]->muscleForce, 1.0f);

  // The marker is put back first, so an inactive chain that still wrote its angle would show.
  ik.isActive = false;
  chain[3]->muscleRotation = 33.0f;
  step();
  EXPECT_EQ(chain[3]->muscleRotation, 33.0f);
}

/// Two fighters offline: one with the arm chain, one as its possible enemy. The match controller has
/// two sticks and knows the local player's hand.
class BodyArmAim : public BodyTest {
 protected:
  BodyArmAim() {
    eng::Entity& matchEntity = make("match");
    match = &matchEntity.add<ff::GamePlay>();
    moveStick = &make("move", {}, 0.0f, &matchEntity).add<ff::SimpleTouchController>();
    attackStick = &make("attack", {}, 0.0f, &matchEntity).add<ff::SimpleTouchController>();
    attackStick->controllerIndex = 1;
    match->MoveController.reset(moveStick);
    match->AttackController.reset(attackStick);

    root = &make("fighter");
    creature = &root->add<ff::RagdollCreature>();
    // The centre stays at the origin, so an enemy's position is also the vector to aim along.
    centre = &make("centre", {0.0f, 0.0f}, 0.0f, root);
    creature->centerObj.reset(centre);
    RagdollLimb& upper = limb("upper", {0.5f, 0.0f}, root);
    RagdollLimb& lower = limb("lower", {1.5f, 0.0f}, root);
    lower.entity().add<eng::HingeJoint>().setConnectedBody(upper.rigidbody.get());
    arm = {&upper, &lower};
    aim = &make("aim", {}, 0.0f, root).add<ff::FollowMouse>();
    player = &root->add<ff::PlayerController>();
    hand = &make("hand", {}, 0.0f, &lower.entity()).add<ff::Interact>();
    player->interact.reset(hand);
    // The match controller is the way from the chain to the local player, and through it to the
    // hand and the item held there.
    match->localPlayer.reset(player);

    ik = &root->add<RagdollLimbIK>();
    ik->firstLimb.reset(&lower.entity());
    // One step from lower to upper, so automatic mode builds a chain of these two limbs.
    ik->lastLimb.reset(&upper.entity());
    ik->chainLengthResolver = ChainLengthResolver::Automatic;
    ik->ikTarget.reset(&make("target"));
    ik->fMouse.reset(aim);
    ik->isActive = true;
  }
  // The arm is held straight: both limbs get the same angle, which the component also keeps in its
  // own field.
  void expectArm(float angle) {
    for (RagdollLimb* l : arm) EXPECT_NEAR(l->muscleRotation, angle, 1e-3f) << l->entity().name();
    EXPECT_NEAR(ik->angle, angle, 1e-3f);
  }

  ff::GamePlay* match = nullptr;
  ff::SimpleTouchController* moveStick = nullptr;
  ff::SimpleTouchController* attackStick = nullptr;
  eng::Entity* root = nullptr;
  eng::Entity* centre = nullptr;
  ff::RagdollCreature* creature = nullptr;
  std::vector<RagdollLimb*> arm;
  ff::FollowMouse* aim = nullptr;
  ff::PlayerController* player = nullptr;
  ff::Interact* hand = nullptr;
  RagdollLimbIK* ik = nullptr;
};

TEST_F(BodyArmAim, AnOfflineComputerFighterAimsAtItsEnemy) {
  creature->aiCont = true;
  auto& ai = centre->add<ff::AIController>();
  eng::Entity& enemyRoot = make("enemy");
  auto& enemy = enemyRoot.add<ff::RagdollCreature>();
  // Only this child is moved by the cases while the enemy's root stays at the origin. The expected
  // angles therefore hold only if the aim uses the enemy's centerObj and not its root.
  eng::Entity& enemyCentre = make("enemyCentre", {}, 0.0f, &enemyRoot);
  enemy.centerObj.reset(&enemyCentre);

  struct Case {
    const char* name;
    bool hasEnemy;
    Vec2 enemyAt;
    float expected;
  };
  const Case cases[] = {
      {"no enemy: straight down", false, {}, 0.0f},
      {"enemy directly right", true, {6.0f, 0.0f}, 90.0f},
      {"enemy above", true, {0.0f, 4.0f}, 180.0f},
      {"enemy down to the left", true, {-3.0f, -3.0f}, -45.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    enemyCentre.transform().setPosition({c.enemyAt.x, c.enemyAt.y, 0.0f});
    // The controller holds the enemy's root entity; null stands for having no enemy and lets the
    // arm hang at 0.
    ai.enemy.reset(c.hasEnemy ? &enemyRoot : nullptr);
    step();
    expectArm(c.expected);
  }
  ASSERT_EQ(ik->limbs.size(), 2u);
}

TEST_F(BodyArmAim, TheLocalHumanAimsWithTheSticksAndTheHeldItem) {
  eng::Entity& gun = make("Pistol", {}, 0.0f, &hand->entity());
  eng::Entity& sword = make("Sword", {}, 0.0f, &hand->entity());
  sword.add<ff::Sword>();
  // Has no component of its own, so only the name can mark it as a grenade, and the capitals show
  // that case is ignored. The sword is recognised by its component instead.
  eng::Entity& grenade = make("FragGRENADE", {}, 0.0f, &hand->entity());
  eng::Entity& inactiveSword = make("Sword2", {}, 0.0f, &hand->entity());
  inactiveSword.add<ff::Sword>();
  inactiveSword.setActive(false);

  struct Case {
    const char* name;
    Vec2 attack;
    Vec2 move;
    eng::Entity* item;
    int facing;
    float expected;
  };
  // With a gun or an empty hand at rest, the facing gives 90 or -90. The move stick takes over
  // only when its y is above 0.2: (0.5, 0.5) gives 135, while (0.9, 0.2) leaves the facing in
  // charge. A sword follows even a slight push of the attack stick, as (0.1, 0) gives 90 although
  // the fighter faces left.
  const Case cases[] = {
      {"gun, sticks at rest, facing left", {}, {}, &gun, -1, -90.0f},
      {"gun, sticks at rest, facing right", {}, {}, &gun, 1, 90.0f},
      {"empty hand at rest", {}, {}, nullptr, 1, 90.0f},
      {"attack stick pushed down-left", {-0.3f, -0.3f}, {}, &gun, 1, -45.0f},
      {"attack stick inside its dead zone, gun", {0.1f, 0.0f}, {}, &gun, 1, 90.0f},
      {"move stick up-right past 0.2", {}, {0.5f, 0.5f}, &gun, -1, 135.0f},
      {"move stick right, not up enough", {}, {0.9f, 0.2f}, &gun, -1, -90.0f},
      {"sword at rest: straight down", {}, {}, &sword, -1, 0.0f},
      {"sword, attack stick pushed slightly", {0.1f, 0.0f}, {}, &sword, -1, 90.0f},
      {"grenade at rest: straight down", {}, {}, &grenade, 1, 0.0f},
      {"inactive sword counts as no sword", {}, {}, &inactiveSword, -1, -90.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    attackStick->movementVector = c.attack;
    moveStick->movementVector = c.move;
    hand->currentInteractable.reset(c.item);
    aim->direction = c.facing;
    step();
    expectArm(c.expected);
  }
}

TEST_F(BodyArmAim, AReceivedAngleDrivesTheChainAtOnce) {
  ik->initialize();  // made in code: the fields were set after its creation
  std::size_t at = 0;
  // The flag applies the value immediately, with no step before the limbs are checked. The index
  // moves past the one value used, so the next reader of the same state can continue from it.
  ASSERT_TRUE(ik->readStream({-120.0f}, at, true));
  EXPECT_EQ(at, 1u);
  for (RagdollLimb* l : arm) EXPECT_EQ(l->muscleRotation, -120.0f);
  ff::RpcArgs sent;
  ik->writeStream(sent);
  EXPECT_EQ(sent, ff::RpcArgs{-120.0f});

  // A state without its float, or only checked, leaves the chain as it is.
  const ff::RpcArgs bad[] = {{}, {std::int32_t{3}}};
  for (const auto& values : bad) {
    at = 0;
    // Both an empty list and an integer in place of the float must be refused, without converting
    // the integer.
    EXPECT_FALSE(ik->readStream(values, at, true));
  }
  at = 0;
  // Without the flag the value is checked and accepted but not used, so the limbs stay at -120 and
  // not 45.
  EXPECT_TRUE(ik->readStream({45.0f}, at, false));
  for (RagdollLimb* l : arm) EXPECT_EQ(l->muscleRotation, -120.0f);
}

}  // namespace
}  // namespace fftest
