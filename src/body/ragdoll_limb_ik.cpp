/*
 * Steers a chain of limbs by one shared angle. The chain is built by walking joints from the outer
 * limb inward and is stored in reverse, and each late step rebuilds it first if its length or
 * resolver has changed. The step then decides an angle from the sticks, the enemy's position or
 * the value already held, and writes it to the limbs as their muscle target. A remote copy gets
 * its angle through the state stream instead, which applies it on arrival and leaves it for later
 * steps to repeat.
 */
#include "body/ragdoll_limb_ik.h"

#include <cmath>
#include <string>

#include "body/body_links.h"
#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {
namespace {

/// Joint steps a chain walk takes at most, so that a joint loop cannot hang it.
constexpr int MAX_CHAIN_STEPS = 1024;

const eng::ComponentRegistration<RagdollLimbIK> registration(
    "RagdollLimbIK", [](eng::TypeBuilder<RagdollLimbIK>& type) {
      type.field("angle", &RagdollLimbIK::angle)
          .field("fMouse", &RagdollLimbIK::fMouse)
          .field("ikTarget", &RagdollLimbIK::ikTarget)
          .field("firstLimb", &RagdollLimbIK::firstLimb)
          .field("lastLimb", &RagdollLimbIK::lastLimb)
          .field("chainLengthResolver", &RagdollLimbIK::chainLengthResolver)
          .field("chainLength", &RagdollLimbIK::chainLength, eng::Range::between(0, MAX_CHAIN_STEPS))
          .field("isActive", &RagdollLimbIK::isActive)
          .field("isUseIKForce", &RagdollLimbIK::isUseIKForce)
          .field("ikMuscleForce", &RagdollLimbIK::ikMuscleForce, eng::Range::atLeast(0.0))
          .field("forceLimbToBeActive", &RagdollLimbIK::forceLimbToBeActive);
    });

}  // namespace

namespace {

/// Stick deflection (of a unit range) past which a stick aims.
constexpr float STICK_AIM_THRESHOLD = 0.2f;
// An unset stick reads as zero, so it stays below both aim thresholds.
eng::Vec2 read(const std::function<eng::Vec2()>& stick) { return stick ? stick() : eng::Vec2{}; }

}  // namespace

float RagdollLimbIK::aimAngle(eng::Vec2 v) {
  const eng::Vec2 down{0.0f, -1.0f};
  float lengths = v.length();  // times |down|
  float unsignedAngle = 0.0f;
  // The length test avoids dividing by zero, and the clamp keeps rounding from pushing the ratio
  // outside the range acos accepts, which would give NaN.
  if (lengths >= 1e-15f)
    unsignedAngle = std::acos(eng::clampf(eng::dot(v, down) / lengths, -1.0f, 1.0f)) * eng::RAD_TO_DEG;
  // acos gives only 0 to 180, so the side comes from x: (1, -1) gives 45 and (-1, -1) gives -45.
  // Straight up has x = 0 and gives 180, not -180.
  return v.x >= 0.0f ? unsignedAngle : -unsignedAngle;
}

eng::Entity* RagdollLimbIK::getNextLimb(eng::Entity* current) {
  if (!current) return nullptr;
  eng::Joint* joint = current->get<eng::Joint>();
  eng::RigidBody* connected = joint ? joint->connectedBody() : nullptr;
  return connected ? &connected->entity() : nullptr;
}

bool RagdollLimbIK::isAutomaticChainLengthResolver() const {
  return currentChainLengthResolver == ChainLengthResolver::Automatic;
}

// The walk counts the step off the end of the chain too. For three joined limbs A, B, C the
// maximum is 3, while with C as lastLimb the count is 2. A lastLimb that is not on the chain is
// never met, so the result is then the same as the maximum.
int RagdollLimbIK::calculateChainLength(bool calculateMaxLength) const {
  int count = 0;
  eng::Entity* current = firstLimb.get();
  eng::Entity* last = lastLimb.get();
  while (current && (calculateMaxLength || current != last) && count < MAX_CHAIN_STEPS) {
    current = getNextLimb(current);
    ++count;
  }
  return count;
}

void RagdollLimbIK::initialize() {
  currentChainLengthResolver = chainLengthResolver;
  int max = calculateChainLength(true);
  // Without an inner end there is nothing to measure to, so the authored chainLength stands,
  // subject to the limits below.
  if (!lastLimb)
    currentChainLengthResolver = ChainLengthResolver::Manually;
  else if (chainLengthResolver == ChainLengthResolver::Automatic)
    chainLength = calculateChainLength(false);
  if (chainLength > max) chainLength = max;
  if (chainLength < 0) {
    eng::log::warning("RagdollLimbIK on \"" + entity().path() + "\": chainLength " + std::to_string(chainLength) +
                      " is negative; using 0");
    // This must precede the cast to size_t below, where a negative length would wrap to a huge
    // slot count.
    chainLength = 0;
  }

  // Slots are filled from the back: with chainLength 2, firstLimb goes to slot 2, its neighbour to
  // slot 1 and the next one to slot 0. Slots past a missing joint stay empty, so readers must
  // accept null entries.
  limbs.assign(static_cast<std::size_t>(chainLength) + 1, {});
  limbs[static_cast<std::size_t>(chainLength)] = firstLimb;
  bool filled = true;
  for (int i = chainLength - 1; i >= 0; --i) {
    eng::Entity* next = getNextLimb(limbs[static_cast<std::size_t>(i) + 1].get());
    if (!next) {
      filled = false;
      break;
    }
    limbs[static_cast<std::size_t>(i)].reset(next);
  }
  chainLimbs_.assign(limbs.size(), {});
  for (std::size_t i = 0; i < limbs.size(); ++i)
    if (eng::Entity* e = limbs[i].get()) chainLimbs_[i].reset(e->get<RagdollLimb>());
  // A chain as long as the joints allow leaves slot 0 empty; say so once, not at every rebuild.
  if (!filled && !warnedShortChain_ && firstLimb) {
    warnedShortChain_ = true;
    eng::log::warning("RagdollLimbIK on \"" + entity().path() + "\": the joints from \"" + firstLimb->path() +
                      "\" give fewer than " + std::to_string(chainLength) + " steps inward; the chain is short");
  }
}

void RagdollLimbIK::awake() { initialize(); }

void RagdollLimbIK::lateUpdate() {
  if (!isActive || !ikTarget || !firstLimb) return;
  // Both fields can be changed at run time. A length that differs from the built slots, or a
  // changed resolver, makes the old chain stale.
  if (static_cast<int>(limbs.size()) != chainLength + 1 || currentChainLengthResolver != chainLengthResolver)
    initialize();
  inverseKinematic();
}

RagdollLimb* RagdollLimbIK::limbAt(std::size_t i) {
  if (chainLimbs_.size() != limbs.size()) chainLimbs_.resize(limbs.size());
  // The cached limb is used only while it belongs to the entity now in this slot. This matters
  // because limbs is public and can be altered without initialize.
  if (RagdollLimb* limb = chainLimbs_[i].get(); limb && &limb->entity() == limbs[i].rawUnchecked()) return limb;
  eng::Entity* e = limbs[i].get();
  RagdollLimb* limb = e ? e->get<RagdollLimb>() : nullptr;
  chainLimbs_[i].reset(limb);
  return limb;
}

void RagdollLimbIK::inverseKinematic() {
  // The angle is decided at most once per step, and only if some slot carries a limb; otherwise it
  // keeps its value.
  for (std::size_t i = 0; i < limbs.size(); ++i)
    if (limbAt(i)) {
      decideAngle();
      break;
    }
  applyAngle();
}

void RagdollLimbIK::applyAngle() {
  // One angle for the whole chain, so it turns as one straight piece.
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    RagdollLimb* limb = limbAt(i);
    if (!limb) continue;
    // These settings are written but not restored, so clearing a flag later leaves the limbs with
    // the last values they were given.
    if (forceLimbToBeActive) limb->isMuscleActive = true;
    if (isUseIKForce) limb->muscleForce = ikMuscleForce;
    limb->muscleRotation = angle;
  }
}

RagdollCreature* RagdollLimbIK::creature() const { return entity().rootEntity().get<RagdollCreature>(); }

void RagdollLimbIK::decideAngle() {
  RagdollCreature* fighter = creature();
  if (isOnline(world())) {
    // A remote copy keeps the angle its owner sent last; a dropped player's fighter that a computer
    // brain drives here aims as a computer fighter does.
    NetworkView* view = entity().get<NetworkView>();
    if (!view || !view->IsMine()) return;
    // An owner with no creature at its root still aims by the sticks here, whereas offline the
    // same case keeps the old angle.
    if (!fighter || !fighter->aiCont) {
      angle = humanAimAngle();
      return;
    }
  }
  if (!fighter) return;
  if (!fighter->aiCont) {
    angle = humanAimAngle();
    return;
  }
  eng::Entity* centre = fighter->centerObj.get();
  const BodyLinks& links = bodyLinks(world());
  // Any missing link, from the centre to the lookup or the enemy itself, ends as a null
  // enemyCentre. The subtraction further down therefore needs no check of its own on centre.
  eng::Entity* enemyRoot = centre && links.computerEnemy ? links.computerEnemy(*centre) : nullptr;
  RagdollCreature* enemy = enemyRoot ? enemyRoot->get<RagdollCreature>() : nullptr;
  eng::Entity* enemyCentre = enemy ? enemy->centerObj.get() : nullptr;
  if (!enemyCentre) {
    angle = 0.0f;  // straight down
    return;
  }
  angle = aimAngle(enemyCentre->transform().position().xy() - centre->transform().position().xy());
}

float RagdollLimbIK::humanAimAngle() const {
  const BodyLinks& links = bodyLinks(world());
  eng::Vec2 attack = read(links.attackStick);
  eng::Vec2 move = read(links.moveStick);
  if (attack.length() > STICK_AIM_THRESHOLD) return aimAngle(attack);
  // Only upward movement aims. With attack (0.1, 0) and move (0, 0.5) the result is 180, while
  // move (0.5, 0.1) is ignored because plain walking must not swing the arm.
  if (move.y > STICK_AIM_THRESHOLD) return aimAngle(move);

  // A melee weapon or a grenade in hand follows the attack stick even inside its dead zone.
  if (links.heldItemAimsWithStickAlways && links.heldItemAimsWithStickAlways()) return aimAngle(attack);

  // At rest the arm lies horizontal in the facing direction.
  if (!fMouse) return angle;
  return static_cast<float>(fMouse->direction * 90);
}

void RagdollLimbIK::writeStream(RpcArgs& out) { out.emplace_back(angle); }

bool RagdollLimbIK::readStream(const RpcArgs& in, std::size_t& at, bool apply) {
  float received = 0.0f;
  if (!rpcArg(in, at, received)) return false;
  // The position moves on even when apply is false, so whatever is read next from the same
  // arguments stays aligned. On failure it is left untouched.
  ++at;
  if (apply) {
    angle = received;
    applyAngle();
  }
  return true;
}

}  // namespace ff
