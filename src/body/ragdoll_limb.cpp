#include "body/ragdoll_limb.h"

#include <limits>
#include <unordered_set>

#include "body/body_links.h"
#include "body/ragdoll_creature.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "platform/network_view.h"
#include "platform/online_match.h"
#include "platform/smoothing.h"

namespace ff {
namespace {

const eng::ComponentRegistration<RagdollLimb> registration("RagdollLimb", [](eng::TypeBuilder<RagdollLimb>& type) {
  type.field("isMuscleActive", &RagdollLimb::isMuscleActive)
      .field("muscleRotation", &RagdollLimb::muscleRotation)
      .field("muscleForce", &RagdollLimb::muscleForce, eng::Range::atLeast(0.0))
      .field("isActiveGroundDetection", &RagdollLimb::isActiveGroundDetection)
      .field("groundLayer", &RagdollLimb::groundLayer)
      .field("groundCheckOriginOffset", &RagdollLimb::groundCheckOriginOffset)
      .field("groundCheckRadius", &RagdollLimb::groundCheckRadius, eng::Range::atLeast(0.0))
      .field("isGrounded", &RagdollLimb::isGrounded)
      .field("isCenterOfRagdoll", &RagdollLimb::isCenterOfRagdoll)
      .field("useCustomCenterOfMass", &RagdollLimb::useCustomCenterOfMass)
      .field("customCenterOfMass", &RagdollLimb::customCenterOfMass)
      .field("isGizmos", &RagdollLimb::isGizmos)
      .field("isMuscleRotationEditor", &RagdollLimb::isMuscleRotationEditor)
      .op("ResetMuscleRotation", &RagdollLimb::ResetMuscleRotation)
      .op("SyncMuscleRotationWithEntity", &RagdollLimb::SyncMuscleRotationWithEntity);
});

}  // namespace

namespace {

constexpr float STAND_UP_TIME = 0.35f;

/// The dead fighters (root entity serials) whose bone-break bonus this world has paid or sent: a dead
/// body resting on a spear lands on it every frame, but its bonus counts once.
class BoneBonusLedger : public eng::WorldSystem {
 public:
  explicit BoneBonusLedger(eng::World& world) : WorldSystem(world) {}
  /// True the first time for `root`, false ever after.
  bool claim(const eng::Entity& root) { return paid_.insert(root.serial()).second; }

 private:
  std::unordered_set<std::uint64_t> paid_;
};
/// Squared distance (world units squared) below which a centre of mass counts as already in place.
constexpr float CENTRE_OF_MASS_TOLERANCE = 1e-10f;

}  // namespace

void RagdollLimb::awake() {
  rigidbody.reset(entity().get<eng::RigidBody>());
  if (!rigidbody) eng::log::warning("RagdollLimb on \"" + entity().path() + "\": no rigid body; the limb does nothing");
  currentInertia = rigidbody ? rigidbody->inertia() : 0.0f;
  collider.reset(entity().get<eng::Collider>());
}

eng::RigidBody* RagdollLimb::body() const {
  if (eng::RigidBody* found = rigidbody.get()) return found;
  return entity().get<eng::RigidBody>();
}

void RagdollLimb::ResetMuscleRotation() { muscleRotation = 0.0f; }

void RagdollLimb::SyncMuscleRotationWithEntity() { muscleRotation = transform().localRotation().zDegrees(); }

RagdollCreature* RagdollLimb::GetRootParent() const {
  for (eng::Entity* e = entity().parentEntity(); e; e = e->parentEntity())
    if (auto* creature = e->get<RagdollCreature>()) return creature;
  return nullptr;
}

// Each frame ----------------------------------------------------------------------------------------

void RagdollLimb::update() {
  // An edge that no fixed step has seen yet (a frame without one) waits for the next fixed step, so
  // the stand-up damping starts whatever the frame rate.
  const bool unseen = muscleActivated && !activationSeen_;
  muscleActivated = isMuscleActive && (!currentIsMuscleActive || unseen);
  activationSeen_ = false;
  currentIsMuscleActive = isMuscleActive;
  isGrounded = senseGround();
  enforceCentreOfMass();
}

bool RagdollLimb::senseGround() {
  // The flags first: most limbs do not sense, and they need not look their collider up.
  if (!isActiveGroundDetection || groundLayer == 0) return false;
  eng::Collider* own = collider.get();
  if (!own) return false;
  eng::Vec2 centre = own->bounds().center() + eng::rotate(groundCheckOriginOffset, transform().angle());
  eng::PhysicsWorld& physics = world().physics();
  // The fighter's own parts (a held weapon, say) are set to ignore the limb: they are no ground.
  eng::Collider* hit = physics.firstOverlap(centre, groundCheckRadius, groundLayer, [&](const eng::Collider& c) {
    return &c != own && !physics.isIgnoring(*own, c);
  });
  if (!hit) return false;
  testBoneBreakBonus(*hit);
  return true;
}

void RagdollLimb::testBoneBreakBonus(eng::Collider& hit) {
  if (!hit.entity().hasTag("spear")) return;
  eng::Entity& root = entity().rootEntity();
  const BodyLinks& links = bodyLinks(world());
  eng::Entity* enemy = links.lastAttacker ? links.lastAttacker(root) : nullptr;
  if (!enemy) return;
  std::optional<std::int32_t> hitPoints = links.hitPoints ? links.hitPoints(root) : std::nullopt;
  if (!hitPoints || *hitPoints > 0) return;

  // A dead body resting on a spear lands on it every frame; its bonus counts once.
  BoneBonusLedger& ledger = world().ensureSystem<BoneBonusLedger>();
  if (isOnline(world())) {
    // Every participant that sees the landing sends the call once; its handler decides who is paid.
    auto* view = root.get<NetworkView>();
    auto* enemyView = enemy->get<NetworkView>();
    if (!view || !enemyView) {
      eng::log::warning("RagdollLimb on \"" + entity().path() + "\": bone-break bonus needs network views on \"" +
                        root.path() + "\" and \"" + enemy->path() + "\"");
      return;
    }
    if (ledger.claim(root)) view->RPC("RPC_GetBoneBonus", enemyView->viewID);
    return;
  }

  // Offline only a human's kill of a computer fighter pays.
  auto* enemyCreature = enemy->get<RagdollCreature>();
  auto* ownCreature = root.get<RagdollCreature>();
  if (!enemyCreature || !ownCreature || enemyCreature->aiCont || !ownCreature->aiCont) return;
  if (ledger.claim(root) && links.payLocalBoneBonus) links.payLocalBoneBonus();
}

void RagdollLimb::enforceCentreOfMass() {
  if (!useCustomCenterOfMass) return;
  eng::RigidBody* rb = rigidbody.get();
  if (!rb) return;
  // Only a real difference is written, so an unchanged body is not disturbed each frame.
  if ((rb->centreOfMass() - customCenterOfMass).lengthSquared() >= CENTRE_OF_MASS_TOLERANCE)
    rb->setCentreOfMass(customCenterOfMass);
}

// Each fixed step ------------------------------------------------------------------------------------

void RagdollLimb::fixedUpdate() {
  if (muscleActivated) {
    activationSeen_ = true;
    ++standUpsStarted_;
    startRoutine(SmoothStandUp());
  }
  eng::RigidBody* rb = rigidbody.get();
  if (!rb) return;
  if (isMuscleActive) rb->moveRotation(muscleRotation);
  // Below the minimum the inertia is an absolute floor, not a share of the body's own.
  float inertia = muscleForce >= MINIMUM_MUSCLE_FORCE ? muscleForce * currentInertia : MINIMUM_MUSCLE_FORCE;
  if (inertia > 0.0f) rb->setInertia(inertia);
}

eng::Routine RagdollLimb::SmoothStandUp() {
  if (!isMuscleActive) co_await eng::nextFrame();
  float smoothingVelocity = 0.0f;
  float elapsed = 0.0f;
  const float waitTime = STAND_UP_TIME;
  do {
    eng::RigidBody* rb = rigidbody.get();
    if (!rb) co_return;
    const eng::Clock& clock = world().clock();
    eng::Vec2 v = rb->velocity();
    float vy = smoothToward(v.y, 0.0f, smoothingVelocity, clock.fixedDeltaTime(),
                            std::numeric_limits<float>::infinity(), clock.deltaTime());
    rb->setVelocity({v.x, vy});
    elapsed += clock.deltaTime();
    co_await eng::nextFrame();
  } while (elapsed < waitTime);
}

// Contacts -------------------------------------------------------------------------------------------

void RagdollLimb::onContactEnter(const eng::Contact& contact) { OnRagdollLimbCollisionEnter2D.invoke(*this, contact); }

void RagdollLimb::onContactExit(const eng::Contact& contact) { OnRagdollLimbCollisionExit2D.invoke(*this, contact); }

void RagdollLimb::onTriggerEnter(eng::Collider& other) { OnRagdollLimbTriggerEnter2D.invoke(*this, other); }

void RagdollLimb::onTriggerExit(eng::Collider& other) { OnRagdollLimbTriggerExit2D.invoke(*this, other); }

}  // namespace ff
