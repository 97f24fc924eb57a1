// The locomotion step: jumps and their delay, the drive toward the stick's speed, the direction-switch
// brake, gravity per limb, the smoother walking of ground-sensing limbs, computer steering at the
// arena's edges, and which fighters take this device's input.

#include <cmath>
#include <vector>

#include "control_fixture.h"
#include "engine/render/animator.h"

namespace fftest {
namespace {

using eng::Vec2;

class ControlLocomotion : public ControlTest {};

TEST_F(ControlLocomotion, HeldJumpButtonRepeatsAfterEachDelayFromTheStartOfTheClock) {
  struct Case {
    float jumpDelay;
    float seconds;
    int jumps;
  };
  const Case cases[] = {{0.75f, 2.5f, 3}, {0.3f, 1.0f, 3}, {0.75f, 0.7f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jumpDelay);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    f.move().movement->jumpDelay = c.jumpDelay;
    scene.gamePlay->JumpClickedDown();  // held throughout
    std::vector<float> times;
    float last = 0.0f;
    for (int i = 0; i < static_cast<int>(std::lround(c.seconds / 0.02f)); ++i) {
      scene.step();
      if (f.move().lastJumpTime != last) times.push_back(last = f.move().lastJumpTime);
    }
    ASSERT_EQ(static_cast<int>(times.size()), c.jumps);
    if (times.empty()) continue;
    // The first jump waits until the clock reaches the delay (lastJumpTime starts at 0).
    EXPECT_GE(times[0], c.jumpDelay - 1e-4f);
    EXPECT_LT(times[0], c.jumpDelay + 0.02f + 1e-4f);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], c.jumpDelay - 1e-4f);
      EXPECT_LT(times[i] - times[i - 1], c.jumpDelay + 0.02f + 1e-4f);
    }
  }
}

TEST_F(ControlLocomotion, AJumpLiftsTheCentreLimbWithTheRecordsImpulse) {
  struct Case {
    bool blueEntered;
    float impulse;
  };
  for (const Case c : {Case{false, 240.0f}, Case{true, 350.0f}}) {
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    scene.gamePlay->jumpClicked = true;
    f.creature->blueEntered = c.blueEntered;
    // Heavy enough to stay under the physics engine's speed limit of 2 units per step.
    f.body().setMass(5.0f);
    f.body().setVelocity({0.0f, -3.0f});
    while (f.move().lastJumpTime == 0.0f) scene.step();
    // The vertical speed was zeroed before the impulse.
    EXPECT_NEAR(f.body().velocity().y, c.impulse / f.body().mass(), 1e-3f);
  }
}

TEST_F(ControlLocomotion, JumpButtonClearsAirLimpnessButJumpsOnlyFromTheGround) {
  struct Case {
    const char* name;
    bool grounded;
    bool held;
    bool ai;
    bool cleared;
    bool jumped;
  };
  const Case cases[] = {
      {"air, held", false, true, false, true, false},
      {"ground, held", true, true, false, true, true},
      {"ground, released", true, false, false, false, false},
      {"computer fighter, held", true, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter player = scene.fighter("Player", {.x = -10.0f, .grounded = c.grounded});
    Fighter f = c.ai ? scene.fighter("Bot", {.x = 10.0f, .ai = true, .grounded = c.grounded}) : player;
    scene.match().localPlayer.reset(player.player);
    scene.gamePlay->jumpClicked = c.held;
    scene.step(40);  // 0.8 s: past the first jump delay
    EXPECT_EQ(!f.creature->deactivateMusclesInAir, c.cleared);
    EXPECT_EQ(f.move().lastJumpTime > 0.0f, c.jumped);
  }
}

TEST_F(ControlLocomotion, DriveClosesHalfTheGapEachStep) {
  struct Case {
    const char* name;
    bool ai;
    bool grounded;
    float stickX;
    float startVx;
    float expectedVx;
  };
  const Case cases[] = {
      {"ground, full right", false, true, 1.0f, 0.0f, 5.0f},
      {"air, full right", false, false, 1.0f, 0.0f, 2.5f},
      {"ground, no dead zone", false, true, 0.01f, 0.0f, 0.05f},
      {"ground, stick at rest brakes", false, true, 0.0f, 4.0f, 2.0f},
      {"computer fighter walks at 2", true, true, 0.0f, 0.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter player = scene.fighter("Player", {.x = -10.0f});
    Fighter f = c.ai ? scene.fighter("Bot", {.x = 0.0f, .ai = true, .grounded = c.grounded})
                     : scene.fighter("Subject", {.x = 10.0f, .grounded = c.grounded});
    if (!c.ai) scene.world.destroy(*player.root);
    scene.match().localPlayer.reset(c.ai ? player.player : f.player);
    scene.step();  // grounded is known from the first frame on
    deflect(*scene.moveStick, {c.stickX, 0.0f});
    f.body().setVelocity({c.startVx, 0.0f});
    if (c.ai) {
      // Walking toward the player on its left would turn the bot; put the player on its right.
      player.centre->transform().setPosition({5.0f, 0.0f, 0.0f});
    }
    scene.step();
    EXPECT_NEAR(f.body().velocity().x, c.expectedVx, 1e-4f);
    EXPECT_EQ(f.move().movement->movementSpeed, c.ai ? 1 : 10);
    EXPECT_EQ(f.move().movement->jumpMovementSpeed, c.ai ? 1 : 5);
  }
}

TEST_F(ControlLocomotion, StickReversalZeroesEveryLimbsHorizontalSpeedBeforeTheDrive) {
  struct Case {
    const char* name;
    float startVx;
    float stickX;
    bool brake;
    float centreVx;
    float otherVx;
    float otherVy;
  };
  // The torso moves at (startVx, 1); the hand at (startVx, 4).
  const Case cases[] = {
      {"reversal brakes all limbs", 3.0f, -1.0f, true, -5.0f, 0.0f, 1.0f},
      {"reversal without the brake", 3.0f, -1.0f, false, -3.5f, 3.0f, 4.0f},
      {"same direction", 3.0f, 1.0f, true, 6.5f, 3.0f, 4.0f},
      {"zero input never counts", -3.0f, 0.0f, true, -1.5f, -3.0f, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    f.move().movement->isRemoveXVelocityBeforeDirectionSwitch = c.brake;
    scene.step(20);  // past the limbs' stand-up damping of their vertical speed
    deflect(*scene.moveStick, {c.stickX, 0.0f});
    f.body().setVelocity({c.startVx, 1.0f});
    f.handLimb->rigidbody->setVelocity({c.startVx, 4.0f});
    scene.step();
    EXPECT_NEAR(f.body().velocity().x, c.centreVx, 1e-4f);
    EXPECT_NEAR(f.handLimb->rigidbody->velocity().x, c.otherVx, 1e-4f);
    EXPECT_NEAR(f.handLimb->rigidbody->velocity().y, c.otherVy, 1e-4f);
  }
}

TEST_F(ControlLocomotion, GravityScalesFollowGroundAndVerticalMotionAndDeathResetsThem) {
  Fighter f = fighter("Player");
  match().localPlayer.reset(f.player);
  auto& m = *f.move().movement;
  m.groundGravityScale = 0.5f;
  m.fallGravityScale = 3.0f;
  m.jumpGravityScale = 2.5f;
  step(20);  // past the limbs' stand-up damping of their vertical speed
  EXPECT_FLOAT_EQ(f.body().gravityScale(), 0.5f);

  // Lift the foot off the floor: now in the air, each limb by its own vertical speed.
  f.foot->entity().transform().setPosition({0.0f, 30.0f, 0.0f});
  step();
  f.foot->rigidbody->setVelocity({});
  f.foot->rigidbody->setGravityScale(0.7f);
  f.body().setVelocity({0.0f, -1.0f});
  f.handLimb->rigidbody->setVelocity({0.0f, 1.0f});
  step();
  EXPECT_FLOAT_EQ(f.body().gravityScale(), 3.0f);
  EXPECT_FLOAT_EQ(f.handLimb->rigidbody->gravityScale(), 2.5f);
  EXPECT_FLOAT_EQ(f.foot->rigidbody->gravityScale(), 0.7f);  // exactly still: left alone

  f.creature->isDead = true;
  step();
  for (auto* l : {f.torso, f.foot, f.handLimb}) EXPECT_FLOAT_EQ(l->rigidbody->gravityScale(), 1.0f);
}

TEST_F(ControlLocomotion, SmootherWalkingDampsTheRiseOfActiveGroundSensingLimbsOnTheGround) {
  // One critically damped step toward 0 with the step time as smooth time: 4 * 3 / 6.8.
  constexpr float DAMPED = 4.0f * 3.0f / 6.8f;
  struct Case {
    const char* name;
    bool smoother;
    bool grounded;
    bool footMuscle;
    float footVy;
  };
  const Case cases[] = {
      {"on the ground", true, true, true, DAMPED},
      {"switched off in the record", false, true, true, 4.0f},
      {"in the air", true, false, true, 4.0f},
      {"limp foot", true, true, false, 4.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player", {.grounded = c.grounded});
    scene.match().localPlayer.reset(f.player);
    f.creature->deactivateMusclesInAir = false;
    f.move().movement->isSmootherWalking = c.smoother;
    scene.step(20);  // past the limbs' own stand-up damping
    ASSERT_EQ(f.creature->isGrounded, c.grounded);
    f.foot->isMuscleActive = c.footMuscle;
    f.foot->rigidbody->setVelocity({1.0f, 4.0f});
    f.handLimb->rigidbody->setVelocity({1.0f, 4.0f});  // senses no ground: never damped
    scene.step();
    EXPECT_NEAR(f.foot->rigidbody->velocity().y, c.footVy, 1e-4f);
    EXPECT_FLOAT_EQ(f.foot->rigidbody->velocity().x, 1.0f);
    EXPECT_FLOAT_EQ(f.handLimb->rigidbody->velocity().y, 4.0f);
  }
}

TEST_F(ControlLocomotion, ComputerFighterTurnsAtTheEdgesAndOtherwiseFollowsItsTarget) {
  struct Case {
    float botX;
    float targetX;
    float walk;
  };
  const Case cases[] = {
      {22.5f, 30.0f, -2.0f},  // beyond the right edge: left, whatever the target
      {22.0f, 30.0f, 2.0f},   // on the edge: follows the target
      {22.0f, 10.0f, -2.0f},   {-22.5f, -30.0f, 2.0f},
      {-22.0f, -30.0f, -2.0f}, {5.0f, 5.0f, -2.0f},  // equal x walks left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.botX);
    ControlScene scene;
    Fighter player = scene.fighter("Player", {.x = -60.0f});
    Fighter bot = scene.fighter("Bot", {.x = 60.0f, .ai = true});
    scene.match().localPlayer.reset(player.player);
    player.centre->transform().setPosition({c.targetX, 0.0f, 0.0f});
    bot.centre->transform().setPosition({c.botX, 0.0f, 0.0f});
    scene.step();
    EXPECT_EQ(bot.move().horizontalMove, (Vec2{c.walk, 0.0f}));
    EXPECT_EQ(bot.move().beforeMove, (Vec2{c.walk, 0.0f}));
  }
}

TEST_F(ControlLocomotion, ComputerFighterPrefersItsRememberedEnemyAndStopsWithoutAnyTarget) {
  Fighter player = fighter("Player", {.x = -60.0f});
  Fighter enemy = fighter("Enemy", {.x = -30.0f});
  Fighter bot = fighter("Bot", {.x = 60.0f, .ai = true});
  bot.centre->transform().setPosition({0.0f, 0.0f, 0.0f});
  player.centre->transform().setPosition({10.0f, 0.0f, 0.0f});
  enemy.centre->transform().setPosition({-10.0f, 0.0f, 0.0f});

  // No match controller, no enemy: the step ends before the drive, keeping the first walk right.
  EXPECT_EQ(bot.move().horizontalMove, (Vec2{2.0f, 0.0f}));
  bot.body().setVelocity({0.7f, 0.0f});
  step();
  EXPECT_NEAR(bot.body().velocity().x, 0.7f, 1e-5f);

  match().localPlayer.reset(player.player);
  step();
  EXPECT_EQ(bot.move().horizontalMove, (Vec2{2.0f, 0.0f}));

  // The attack check clears the enemy every step, so only the steering that follows it sees it.
  bot.ai->enemy.reset(enemy.root);
  step();
  EXPECT_EQ(bot.move().beforeMove, (Vec2{-2.0f, 0.0f}));
}

TEST_F(ControlLocomotion, ComputerFighterInRangeStandsAndUsesItsWeaponEveryStep) {
  Fighter player = fighter("Player", {.x = -4.0f});
  Fighter bot = fighter("Bot", {.x = 4.0f, .ai = true, .attackRange = 30.0f});
  match().localPlayer.reset(player.player);
  UseCounter& gun = item("Gun", {4.0f, 8.0f});
  bot.hand->currentInteractable.reset(&gun.entity());
  step();
  const int before = gun.uses;
  step(5);
  EXPECT_EQ(gun.uses - before, 5);
  EXPECT_EQ(bot.move().horizontalMove, (Vec2{}));
  EXPECT_EQ(bot.ai->enemy.get(), player.root);
  EXPECT_EQ(gun.lastParent, "Hand");
}

TEST_F(ControlLocomotion, OnlyTheFighterThisDeviceControlsReadsTheSticks) {
  struct Case {
    const char* name;
    bool online;
    int owner;  // of the fighter's view; this device is participant 1
    float expectedMove;
  };
  const Case cases[] = {
      {"offline human", false, 0, 1.0f},
      {"online, our own fighter", true, 1, 1.0f},
      {"online, another participant's copy", true, 2, 0.0f},
      {"online, a view owned by nobody", true, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    if (c.online) scene.goOnline(1);
    Fighter f = scene.fighter("Fighter");
    scene.view(*f.root, 7, c.owner);
    scene.match().localPlayer.reset(f.player);
    scene.step();
    deflect(*scene.moveStick, {1.0f, 0.0f});
    scene.gamePlay->jumpClicked = true;
    scene.step();
    EXPECT_EQ(f.move().horizontalMove, (Vec2{c.expectedMove, 0.0f}));
    EXPECT_NEAR(f.body().velocity().x, 5.0f * c.expectedMove, 1e-4f);
    // The jump button, too, belongs to the fighter this device controls.
    EXPECT_EQ(!f.creature->deactivateMusclesInAir, c.expectedMove != 0.0f);
  }
}

// No call carries a remote copy's input, so its legs follow its synced velocity: they start walking
// above one speed and stop below a lower one, and the fighter this device steers still walks by its stick.
TEST_F(ControlLocomotion, ARemoteCopysLegsFollowItsSyncedVelocityAndOursItsStick) {
  struct Frame {
    float velocity;
    bool right, left;
  };
  // Set before each frame; the drive's step halves it before the legs look (nobody holds the stick).
  const Frame copy[] = {
      {0.0f, false, false},  {2.0f, true, false},  {0.9f, true, false},  // between the two: walks on
      {0.4f, false, false},  {0.9f, false, false},                       // between the two: stands on
      {-2.0f, false, true},  {0.0f, false, false},
  };
  for (int owner : {2, 1}) {
    SCOPED_TRACE(owner == 2 ? "another participant's copy" : "our own fighter");
    ControlScene scene;
    scene.goOnline(1);
    Fighter f = scene.fighter("Fighter");
    scene.view(*f.root, 7, owner);
    f.creature->animator.reset(&f.root->add<eng::Animator>());
    f.creature->useAnimation = true;
    scene.match();
    for (const Frame& at : copy) {
      f.body().setVelocity({at.velocity, 0.0f});
      scene.step();
      const bool walks = owner == 2;  // ours stands: its stick is at rest whatever its speed
      EXPECT_EQ(f.creature->animator->getBool("WalkR"), walks && at.right) << "at " << at.velocity;
      EXPECT_EQ(f.creature->animator->getBool("WalkL"), walks && at.left) << "at " << at.velocity;
    }
  }
}

TEST_F(ControlLocomotion, ActionPathReadsTheMoveActionAndItsYForTheJump) {
  Fighter f = fighter("Player");
  match().localPlayer.reset(f.player);
  f.controller->SetUseNewInputSystem(true);
  eng::ActionContext context;
  context.vector = {-0.5f, 0.0f};
  f.controller->OnMove(context);
  deflect(*moveStick, {1.0f, 0.0f});  // not read on this path
  gamePlay->jumpClicked = true;
  step(40);
  EXPECT_EQ(f.move().horizontalMove, (Vec2{-0.5f, 0.0f}));
  EXPECT_EQ(f.move().lastJumpTime, 0.0f);  // move y is 0: no jump
  context.vector = {0.0f, 1.0f};
  f.controller->OnMove(context);
  step();
  EXPECT_GT(f.move().lastJumpTime, 0.0f);
}

}  // namespace
}  // namespace fftest
