/*
 * Turns the separate limbs of a ragdoll into one fighter. Initialize walks the entity tree, fills
 * ragdollLimbs, hooks a relay to the four events of each limb and settles which limb is the
 * centre; awake runs it once, and update runs it again when that centre is gone. Update then
 * merges the limbs' ground flags into isGrounded, which the fixed step reads to switch the muscles
 * on or off. The limbs do the physical work themselves: this code only sets their isMuscleActive
 * flags and target angles.
 */
#include "body/ragdoll_creature.h"

#include <nlohmann/json.hpp>

#include "body/ragdoll_limb.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/animator.h"

namespace ff {

namespace {

// ragdollLimbs and the relays are not registered, because Initialize rebuilds them from the entity
// tree.
const eng::ComponentRegistration<RagdollCreature> registration(
    "RagdollCreature", [](eng::TypeBuilder<RagdollCreature>& type) {
      type.field("centerObj", &RagdollCreature::centerObj)
          .field("movement", &RagdollCreature::movement)
          .field("aiCont", &RagdollCreature::aiCont)
          .field("blueEntered", &RagdollCreature::blueEntered)
          .field("isGrounded", &RagdollCreature::isGrounded)
          .field("deactivateMusclesInAir", &RagdollCreature::deactivateMusclesInAir)
          .field("deactivateMusclesInAirDelay", &RagdollCreature::deactivateMusclesInAirDelay, eng::Range::atLeast(0.0))
          .field("lastGroundedTime", &RagdollCreature::lastGroundedTime)
          .field("isDead", &RagdollCreature::isDead)
          .field("centerOfMass", &RagdollCreature::centerOfMass)
          .field("useAnimation", &RagdollCreature::useAnimation)
          .field("animator", &RagdollCreature::animator)
          .field("isGizmos", &RagdollCreature::isGizmos)
          .field("isDrawVelocity", &RagdollCreature::isDrawVelocity)
          .field("isNormalizedVelocity", &RagdollCreature::isNormalizedVelocity)
          .field("isDrawCenterOfMass", &RagdollCreature::isDrawCenterOfMass)
          .field("velocityLenghtFactor", &RagdollCreature::velocityLenghtFactor, eng::Range::atLeast(0.0))
          .field("soundJump", &RagdollCreature::soundJump)
          .field("soundLand", &RagdollCreature::soundLand)
          .field("soundDeath", &RagdollCreature::soundDeath)
          .op("DeactivateAllMuscles", &RagdollCreature::DeactivateAllMuscles)
          .op("ActivateAllMuscles", &RagdollCreature::ActivateAllMuscles)
          .op("ResetAllMuscleRotations", &RagdollCreature::ResetAllMuscleRotations)
          .op("SyncAllMuscleRotationsWithEntity", &RagdollCreature::SyncAllMuscleRotationsWithEntity)
          .op("PlayWalkAnimation", &RagdollCreature::PlayWalkAnimation);
    });

}  // namespace

void RagdollCreature::DeactivateAllMuscles() { SetMuscleActive(false); }

void RagdollCreature::ActivateAllMuscles() { SetMuscleActive(true); }

// Writing true again to an active limb changes nothing: RagdollLimb::update looks for the switch
// from false to true, and only that starts the stand-up damping.
void RagdollCreature::SetMuscleActive(bool isMuscleActive) {
  for (auto& limb : ragdollLimbs)
    if (limb) limb->isMuscleActive = isMuscleActive;
}

void RagdollCreature::ResetAllMuscleRotations() {
  for (auto& limb : ragdollLimbs)
    if (limb) limb->ResetMuscleRotation();
}

void RagdollCreature::SyncAllMuscleRotationsWithEntity() {
  for (auto& limb : ragdollLimbs)
    if (limb) limb->SyncMuscleRotationWithEntity();
}

void RagdollCreature::PlayWalkAnimation(eng::Vec2 moveVector) {
  eng::Animator* anim = animator.get();
  if (!anim || !useAnimation) return;
  // Both flags are written on every call, so turning round clears the old direction, and x = 0
  // clears both, which lets LimbWalkCycle settle the legs.
  anim->setBool("WalkR", moveVector.x > 0.0f);
  anim->setBool("WalkL", moveVector.x < 0.0f);
}

void RagdollCreature::awake() { Initialize(); }

void RagdollCreature::update() {
  // The centre limb can be destroyed (a severed part): pick a new one from the limbs that remain.
  if (!ragdollLimbs.empty() && !centerOfMass) Initialize();
  bool grounded = false;
  for (auto& limb : ragdollLimbs)
    if (limb && limb->isGrounded) {
      grounded = true;
      break;
    }
  const float now = world().clock().time();
  // isGrounded still holds the previous frame's value here, so it must be written last. A body
  // that leaves the ground at 2.0 s and touches down at 2.2 s stays silent; at 2.4 s the landing
  // sounds.
  if (grounded && !isGrounded && !isDead && now - leftGroundTime_ >= LANDING_MIN_AIR_TIME) playSound(soundLand);
  if (!grounded && isGrounded) leftGroundTime_ = now;
  isGrounded = grounded;
}

void RagdollCreature::playSound(const std::shared_ptr<eng::AudioClip>& clip) {
  if (!clip) return;
  if (auto* source = entity().get<eng::AudioSource>()) source->playOneShot(clip);
}

// While deactivateMusclesInAir is set, each grounded step switches all muscles back on, so code
// that wants a limp body on the ground must clear that flag first. With a delay of 0.2 and the
// last grounded step at 5.0 s, the muscles go off from 5.2 s.
void RagdollCreature::fixedUpdate() {
  if (!deactivateMusclesInAir) return;
  float now = world().clock().time();
  if (isGrounded) {
    ActivateAllMuscles();
    lastGroundedTime = now;
  } else if (now >= lastGroundedTime + deactivateMusclesInAirDelay) {
    DeactivateAllMuscles();
  }
}

// The relays capture a raw pointer to this creature, so they must not stay on a limb that outlives
// it.
void RagdollCreature::onDestroy() { resetEvents(); }

std::vector<eng::Ref<RagdollLimb>> RagdollCreature::GetAllRagdollLimbs() const {
  // Limbs on active objects count whether or not the limb component itself is enabled.
  std::vector<eng::Ref<RagdollLimb>> limbs;
  entity().walk(eng::Inactive::Skip, [&](const eng::Entity& e) {
    for (RagdollLimb* limb : e.getAll<RagdollLimb>()) limbs.emplace_back(limb);
    return true;
  });
  return limbs;
}

void RagdollCreature::resetEvents() {
  // Only the creature's own relays go: listeners that others added to a limb (a hand's grab) stay theirs.
  for (const Relays& relays : relays_) {
    RagdollLimb* limb = relays.limb.get();
    if (!limb) continue;
    limb->OnRagdollLimbCollisionEnter2D.removeListener(relays.collisionEnter);
    limb->OnRagdollLimbCollisionExit2D.removeListener(relays.collisionExit);
    limb->OnRagdollLimbTriggerEnter2D.removeListener(relays.triggerEnter);
    limb->OnRagdollLimbTriggerExit2D.removeListener(relays.triggerExit);
  }
  relays_.clear();
}

void RagdollCreature::Initialize() {
  ragdollLimbs = GetAllRagdollLimbs();
  // Must come before the loop adds listeners, or a second Initialize would relay each event twice.
  // It works from relays_, not from the new limb list, so limbs that have left the list are
  // unhooked too.
  resetEvents();
  RagdollLimb* heaviest = nullptr;
  float heaviestMass = 0.0f;
  for (auto& ref : ragdollLimbs) {
    RagdollLimb* limb = ref.get();
    if (!limb) continue;
    Relays relays{ref};
    relays.collisionEnter = limb->OnRagdollLimbCollisionEnter2D.addListener(
        [this](RagdollLimb& l, const eng::Contact& c) { OnRagdollLimbCollisionEnter2D.invoke(l, c); });
    relays.collisionExit = limb->OnRagdollLimbCollisionExit2D.addListener(
        [this](RagdollLimb& l, const eng::Contact& c) { OnRagdollLimbCollisionExit2D.invoke(l, c); });
    relays.triggerEnter = limb->OnRagdollLimbTriggerEnter2D.addListener(
        [this](RagdollLimb& l, eng::Collider& other) { OnRagdollLimbTriggerEnter2D.invoke(l, other); });
    relays.triggerExit = limb->OnRagdollLimbTriggerExit2D.addListener(
        [this](RagdollLimb& l, eng::Collider& other) { OnRagdollLimbTriggerExit2D.invoke(l, other); });
    relays_.push_back(relays);

    // A flagged limb replaces any earlier centre whatever its mass; if several are flagged, the
    // last in hierarchy order wins.
    if (limb->isCenterOfRagdoll) centerOfMass.reset(limb);
    eng::RigidBody* body = limb->body();
    float mass = body ? body->mass() : 0.0f;
    // The strict comparison keeps the first of equal masses: with 2, 5 and 5 the second limb
    // stays. A limb without a body counts as 0 but can still be chosen when nothing heavier
    // exists.
    if (!heaviest || mass > heaviestMass) {
      heaviest = limb;
      heaviestMass = mass;
    }
  }
  // Mass decides only when neither a flag nor an earlier reference gives a centre.
  if (!centerOfMass) centerOfMass.reset(heaviest);
}

void RagdollCreature::report(nlohmann::json& entry) const {
  nlohmann::json fighter;
  const RagdollLimb* centre = centerOfMass.get();
  const eng::Transform& t = centre ? centre->transform() : transform();
  eng::Vec3 p = t.position();
  fighter["position"] = {p.x, p.y};
  // Signed, so that "upright" reads near 0 from either side.
  fighter["angle"] = eng::wrapAngle(t.angle());
  eng::Vec2 v;
  if (const eng::RigidBody* body = centre ? centre->body() : nullptr) v = body->velocity();
  fighter["velocity"] = {v.x, v.y};
  fighter["isGrounded"] = isGrounded;
  fighter["isDead"] = isDead;
  int limbCount = 0, active = 0;
  for (auto& limb : ragdollLimbs)
    if (limb) {
      ++limbCount;
      if (limb->isMuscleActive) ++active;
    }
  // Zero is tested first, so a creature with no limbs reports "none" rather than "all". With 10
  // limbs and 4 active the value is the number 4, so readers must accept both text and a number.
  if (active == 0)
    fighter["musclesActive"] = "none";
  else if (active == limbCount)
    fighter["musclesActive"] = "all";
  else
    fighter["musclesActive"] = active;
  fighter["limbCount"] = limbCount;
  fighter["aiCont"] = aiCont;
  entry["fighter"] = std::move(fighter);
}

}  // namespace ff
