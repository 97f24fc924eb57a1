/*
 * Turns input or a computer fighter's decision into velocities, gravity scales and impulses on the
 * limbs' bodies. fixedStep does the physics in a set order: gravity, brake, steering and decision,
 * drive, jump; frameStep only picks the walk animation. The steps hand their results on through
 * horizontalMove, beforeMove, atEdge_ and jumpWanted_, so their order matters. Tuning comes from a
 * movement record that several fighters may share.
 */
#include "control/abstract_ragdoll_creature_controller.h"

#include <cmath>
#include <limits>
#include <string>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_creature_movement.h"
#include "body/ragdoll_limb.h"
#include "control/ai_controller.h"
#include "control/device_control.h"
#include "control/input_system_switcher.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/physics/rigid_body.h"
#include "platform/network_view.h"
#include "platform/online_match.h"
#include "platform/smoothing.h"

namespace ff {

namespace {

constexpr float HUMAN_GROUND_SPEED = 10.0f;
constexpr float HUMAN_AIR_SPEED = 5.0f;
constexpr float AI_SPEED = 1.0f;
// Both bounds are above zero, so the test for a positive jump input in jump() passes for every
// value drawn between them.
constexpr float JUMP_INPUT_MIN = 40.0f;
constexpr float JUMP_INPUT_MAX = 60.0f;
// Compared with a squared length: inputs shorter than 0.00001 count as zero and leave beforeMove
// alone.
constexpr float NON_ZERO_SQUARED = 1e-10f;

eng::RigidBody* limbBody(const eng::Ref<RagdollLimb>& limb) { return limb ? limb->rigidbody.get() : nullptr; }

/// The creature of a fighter's root entity.
RagdollCreature* creatureOfRoot(eng::Entity& anyPart) { return anyPart.rootEntity().get<RagdollCreature>(); }

}  // namespace

AbstractRagdollCreatureController::AbstractRagdollCreatureController(RagdollCreature& creature,
                                                                     std::shared_ptr<RagdollCreatureMovement> m)
    : ragdollCreature(&creature), movement(std::move(m)) {
  if (!movement) movement = std::make_shared<RagdollCreatureMovement>();
  // This writes into the record passed in, so the flag changes for every fighter that shares it.
  movement->useNewInputSystem = InputSystemSwitcher::UseNewInputSystem(creature.world());
  if (creature.aiCont) {
    beforeMove = {};
    horizontalMove = {AI_WALK, 0.0f};
  }
}

// Needs a live creature: the reference is followed without a test, so the steps check
// ragdollCreature before they come here.
eng::World& AbstractRagdollCreatureController::world() const { return ragdollCreature->world(); }

bool AbstractRagdollCreatureController::UseNewInputSystem() const { return movement->useNewInputSystem; }

void AbstractRagdollCreatureController::SetUseNewInputSystem(bool useNewInputSystem) {
  movement->useNewInputSystem = useNewInputSystem;
}

void AbstractRagdollCreatureController::OnMove(const eng::ActionContext& context) { moveVector = context.vector; }

void AbstractRagdollCreatureController::RPC_UpdateAnimations(eng::Vec2 move) {
  if (ragdollCreature) ragdollCreature->PlayWalkAnimation(move);
}

bool AbstractRagdollCreatureController::takesLocalInput() const {
  RagdollCreature* c = ragdollCreature.get();
  if (!c) return false;
  return c->aiCont || controlledByThisDevice(c->entity());
}

// Inputs ------------------------------------------------------------------------------------------------

float AbstractRagdollCreatureController::GetJumpMovementInput() {
  if (movement->useNewInputSystem) return moveVector.y;
  return world().random().range(JUMP_INPUT_MIN, JUMP_INPUT_MAX);
}

// Ownership is tested first, so that a remote copy gets zero on either input path. On the touch
// path a missing match or stick also counts as zero input.
eng::Vec2 AbstractRagdollCreatureController::GetMovementInput() {
  RagdollCreature* c = ragdollCreature.get();
  if (!c || !takesLocalInput()) return {};
  if (movement->useNewInputSystem) return moveVector;
  if (c->aiCont) return horizontalMove;
  MatchControls* match = MatchControls::Instance(world());
  SimpleTouchController* stick = match ? match->MoveController.get() : nullptr;
  return stick ? stick->movementVector : eng::Vec2{};
}

eng::Vec2 AbstractRagdollCreatureController::GetHorizontalMovementInput() { return {GetMovementInput().x, 0.0f}; }

eng::Vec2 AbstractRagdollCreatureController::GetVertivalMovementInput() { return {0.0f, GetMovementInput().y}; }

// Steps -------------------------------------------------------------------------------------------------

void AbstractRagdollCreatureController::frameStep() {
  RagdollCreature* c = ragdollCreature.get();
  if (!c || c->isDead) return;
  c->PlayWalkAnimation(takesLocalInput() ? GetMovementInput() : remoteWalk(*c));
}

// Between the two thresholds the last answer stands: a speed of 0.7 starts the walk, a drop to
// 0.45 keeps it, 0.2 ends it, and a rise back to 0.45 still shows standing.
eng::Vec2 AbstractRagdollCreatureController::remoteWalk(const RagdollCreature& c) {
  const eng::RigidBody* body = limbBody(c.centerOfMass);
  const float vx = body ? body->velocity().x : 0.0f;
  const float speed = std::fabs(vx);
  if (speed >= REMOTE_WALK_START_SPEED)
    remoteWalk_ = vx > 0.0f ? 1.0f : -1.0f;
  else if (speed < REMOTE_WALK_STOP_SPEED)
    remoteWalk_ = 0.0f;
  return {remoteWalk_, 0.0f};
}

void AbstractRagdollCreatureController::fixedStep() {
  RagdollCreature* cp = ragdollCreature.get();
  if (!cp) return;
  RagdollCreature& c = *cp;
  RagdollCreatureMovement& m = *movement;

  if (c.isDead) {
    // The last step alive may have left a ground, jump or fall scale on the limbs; a dead
    // fighter's body falls with plain gravity.
    for (const auto& limb : c.ragdollLimbs)
      if (eng::RigidBody* b = limbBody(limb)) b->setGravityScale(1.0f);
    return;
  }
  // A computer fighter keeps the value of its previous step here; steer() replaces it further
  // down.
  if (!c.aiCont) horizontalMove = GetHorizontalMovementInput();

  // Written anew in each step because a human and a computer fighter can share the record; a speed
  // set from elsewhere does not last.
  m.movementSpeed = c.aiCont ? static_cast<int>(AI_SPEED) : static_cast<int>(HUMAN_GROUND_SPEED);
  m.jumpMovementSpeed = c.aiCont ? static_cast<int>(AI_SPEED) : static_cast<int>(HUMAN_AIR_SPEED);
  const float speedFactor = static_cast<float>(c.isGrounded ? m.movementSpeed : m.jumpMovementSpeed);

  eng::RigidBody* body = limbBody(c.centerOfMass);
  if (!body) return;
  const float dt = world().clock().fixedDeltaTime();

  if (m.isSmootherWalking && c.isGrounded) {
    for (const auto& limb : c.ragdollLimbs) {
      eng::RigidBody* b = limbBody(limb);
      // Only limbs with a working muscle and active ground detection have their vertical speed
      // drawn toward zero.
      if (!b || !limb->isMuscleActive || !limb->isActiveGroundDetection) continue;
      float smoothing = 0.0f;
      eng::Vec2 v = b->velocity();
      b->setVelocity({v.x, smoothToward(v.y, 0.0f, smoothing, dt, std::numeric_limits<float>::infinity(), dt)});
    }
  }

  // Each limb is judged by its own vertical speed, so in the air one can have the fall scale while
  // another has the jump scale. At exactly zero it keeps the scale it had.
  for (const auto& limb : c.ragdollLimbs) {
    eng::RigidBody* b = limbBody(limb);
    if (!b) continue;
    float vy = b->velocity().y;
    if (c.isGrounded)
      b->setGravityScale(m.groundGravityScale);
    else if (vy < 0.0f)
      b->setGravityScale(m.fallGravityScale);
    else if (vy > 0.0f)
      b->setGravityScale(m.jumpGravityScale);
  }

  const eng::Vec2 bodyVelocity = body->velocity();
  // For a computer fighter this compares against the input left by the previous step, since
  // steering comes later.
  const bool turnsAgainstMotion =
      (bodyVelocity.x > 0.0f && horizontalMove.x < 0.0f) || (bodyVelocity.x < 0.0f && horizontalMove.x > 0.0f);
  if (turnsAgainstMotion && m.isRemoveXVelocityBeforeDirectionSwitch) {
    // All limbs stop in x and take the centre limb's vertical speed, so that none drags the body
    // on in the old direction.
    for (const auto& limb : c.ragdollLimbs)
      if (eng::RigidBody* b = limbBody(limb)) b->setVelocity({0.0f, bodyVelocity.y});
  }

  if (c.aiCont) {
    // Without a target to steer by, the rest of the step is skipped.
    if (!steer(c)) return;
  }
  // Must come before attackOrWalk(), which reads the facing from beforeMove and may then set
  // horizontalMove to zero.
  if (horizontalMove.lengthSquared() >= NON_ZERO_SQUARED) beforeMove = horizontalMove;
  if (c.aiCont) attackOrWalk(c, body->velocity().x);

  // The share of the speed gap closed in this step, capped at 1 so the drive cannot overshoot.
  // With t = 0.2 and a target of 10, a standing fighter gets 2, then 3.6.
  const float t = eng::clampf(dt * static_cast<float>(m.movementLerpFactor), 0.0f, 1.0f);
  const eng::Vec2 v = body->velocity();
  body->setVelocity({v.x + (horizontalMove.x * speedFactor - v.x) * t, v.y});

  jump(c, m);
}

// The edges come before the target: at x = 23 the input is -2 even if the enemy stands farther
// right. A target at the same x counts as being to the left.
bool AbstractRagdollCreatureController::steer(RagdollCreature& c) {
  eng::Entity* centre = c.centerObj.get();
  if (!centre) return false;
  const float x = centre->transform().position().x;
  atEdge_ = x > AI_EDGE_X || x < -AI_EDGE_X;
  if (x > AI_EDGE_X) {
    horizontalMove = {-AI_WALK, 0.0f};
    return true;
  }
  if (x < -AI_EDGE_X) {
    horizontalMove = {AI_WALK, 0.0f};
    return true;
  }
  RagdollCreature* target = nullptr;
  if (AIController* ai = centre->get<AIController>())
    target = ai->target();
  else if (MatchControls* match = MatchControls::Instance(world()); match && match->localPlayer)
    target = creatureOfRoot(match->localPlayer->entity());
  eng::Entity* targetCentre = target ? target->centerObj.get() : nullptr;
  if (!targetCentre) return false;
  horizontalMove = {targetCentre->transform().position().x > x ? AI_WALK : -AI_WALK, 0.0f};
  return true;
}

void AbstractRagdollCreatureController::attackOrWalk(RagdollCreature& c, float speed) {
  AIController* ai = c.centerObj ? c.centerObj->get<AIController>() : nullptr;
  if (!ai) {
    horizontalMove = beforeMove;
    return;
  }
  // Decide first, shoot after: decide() may switch the weapon or aim a throw. It gets the facing
  // as -1 or 1, and 1 when beforeMove is zero.
  const AIIntent intent = ai->decide(beforeMove.x < 0.0f ? -1.0f : 1.0f, speed);
  if (intent.attack) {
    PlayerController* player = c.entity().get<PlayerController>();
    if (player && player->interact) player->interact->OnShot();
  }
  // Past an edge it walks back in, whatever way it meant to walk.
  if (intent.walk == 0.0f)
    horizontalMove = {};
  else
    horizontalMove = atEdge_ ? beforeMove : eng::Vec2{intent.walk * AI_WALK, 0.0f};
  jumpWanted_ = intent.jump;
}

void AbstractRagdollCreatureController::jump(RagdollCreature& c, RagdollCreatureMovement& m) {
  if (c.aiCont) {
    if (jumpWanted_) leap(c, m);
    // Cleared even when leap() refuses, so a wish made in the air does not turn into a jump on
    // landing.
    jumpWanted_ = false;
    return;
  }
  // Online, the button moves only the fighter whose view is ours; without this test one press
  // would make every human copy on this device jump.
  if (isOnline(world())) {
    NetworkView* view = c.entity().get<NetworkView>();
    if (!view || !view->IsMine()) return;
  }
  MatchControls* match = MatchControls::Instance(world());
  if (!match || !match->jumpClicked) return;
  c.deactivateMusclesInAir = false;
  if (GetJumpMovementInput() > 0.0f) leap(c, m);
}

// Relies on fixedStep() having found the centre limb's body. A refused leap leaves lastJumpTime as
// it was, so it does not prolong the delay.
void AbstractRagdollCreatureController::leap(RagdollCreature& c, RagdollCreatureMovement& m) {
  const float now = world().clock().time();
  if (!c.isGrounded || now < lastJumpTime + m.jumpDelay) return;
  eng::RigidBody* body = limbBody(c.centerOfMass);
  if (m.isRemoveYVelocityBeforeJumping) {
    // With the vertical speed gone from all limbs, the impulse lifts a sinking fighter as high as
    // a resting one. The centre's x speed goes to every limb, so the run carries on into the jump.
    const float vx = body->velocity().x;
    for (const auto& limb : c.ragdollLimbs)
      if (eng::RigidBody* b = limbBody(limb)) b->setVelocity({vx, 0.0f});
  }
  const int force = c.blueEntered ? m.blueForce : m.highForce;
  body->addForce({0.0f, static_cast<float>(force)}, eng::ForceMode::Impulse);
  c.playSound(c.soundJump);
  lastJumpTime = now;
}

// Limb handlers: nothing is connected to them; they only say that they were reached.

void AbstractRagdollCreatureController::OnRagdollLimbCollisionEnter2D(RagdollLimb& sender, const eng::Contact&) {
  eng::log::info("OnRagdollLimbCollisionEnter2D: " + sender.entity().path());
}
void AbstractRagdollCreatureController::OnRagdollLimbCollisionExit2D(RagdollLimb& sender, const eng::Contact&) {
  eng::log::info("OnRagdollLimbCollisionExit2D: " + sender.entity().path());
}
void AbstractRagdollCreatureController::OnRagdollLimbTriggerEnter2D(RagdollLimb& sender, eng::Collider&) {
  eng::log::info("OnRagdollLimbTriggerEnter2D: " + sender.entity().path());
}
void AbstractRagdollCreatureController::OnRagdollLimbTriggerExit2D(RagdollLimb& sender, eng::Collider&) {
  eng::log::info("OnRagdollLimbTriggerExit2D: " + sender.entity().path());
}

}  // namespace ff
