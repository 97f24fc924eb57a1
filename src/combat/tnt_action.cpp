/*
 * Sorts touches by the entity's tag and by what touched it. onContactEnter serves barrels and
 * onTriggerEnter serves pads, each leaving at once for the other kind. Both find a fighter through
 * livingComputerFighter and push it through bounce, while a projectile leads to blowUp, which ends
 * the barrel.
 */
#include "combat/tnt_action.h"

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/bullet_explosion.h"
#include "engine/audio/audio_source.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace ff {

namespace {

const eng::ComponentRegistration<TnTAction> registration("TnTAction", [](eng::TypeBuilder<TnTAction>& type) {
  type.field("bulletExplosion", &TnTAction::bulletExplosion)
      .field("damageRadius", &TnTAction::damageRadius, eng::Range::atLeast(0.0, 1000.0))
      .field("damage", &TnTAction::damage, eng::Range::atLeast(0.0));
});

constexpr const char* PAD_TAG = "platform";
constexpr const char* BULLET_TAG = "Bullet";

// Only the centre limb is pushed; a fighter without that limb or its body is left alone.
void bounce(RagdollCreature& fighter, eng::Vec2 impulse) {
  RagdollLimb* centre = fighter.centerOfMass.get();
  if (eng::RigidBody* body = centre ? centre->rigidbody.get() : nullptr)
    body->addForce(impulse, eng::ForceMode::Impulse);
}

}  // namespace

// An entity without a RagdollLimb, a human fighter and a dead one all give nullptr, so callers
// need a single test.
RagdollCreature* livingComputerFighter(eng::Entity& limb) {
  RagdollLimb* part = limb.get<RagdollLimb>();
  RagdollCreature* fighter = part ? part->GetRootParent() : nullptr;
  return fighter && fighter->aiCont && !fighter->isDead ? fighter : nullptr;
}

bool TnTAction::isPad() const { return entity().hasTag(PAD_TAG); }

void TnTAction::onContactEnter(const eng::Contact& contact) {
  if (isPad() || !contact.otherEntity) return;
  // Tested before the fighter check, since blowUp ends the barrel and no bounce may follow.
  if (contact.otherEntity->hasTag(BULLET_TAG)) {
    blowUp(*contact.otherEntity);
    return;
  }
  if (RagdollCreature* fighter = livingComputerFighter(*contact.otherEntity)) bounce(*fighter, BARREL_BOUNCE);
}

void TnTAction::onTriggerEnter(eng::Collider& other) {
  if (!isPad()) return;
  if (RagdollCreature* fighter = livingComputerFighter(other.entity())) bounce(*fighter, PAD_BOUNCE);
}

void TnTAction::blowUp(eng::Entity& projectile) {
  world().destroy(projectile);
  if (eng::Transform* blast = transform().child(0)) {
    eng::Entity& shown = blast->entity();
    shown.setActive(true);
    if (auto* sound = shown.get<eng::AudioSource>()) sound->play();
    // Detached because the barrel is destroyed below and the blast has to outlast it.
    blast->setParent(nullptr, true);
  }
  // Switched off first: destroying waits for the end of the frame, and the barrel must touch nothing more.
  if (auto* box = entity().get<eng::BoxCollider>()) {
    box->setEnabled(false);
    world().destroy(*box);
  }
  // Without a template the barrel still goes, but creates no explosion.
  if (bulletExplosion) {
    eng::Entity* made = world().spawn(*bulletExplosion, transform().position());
    if (auto* explosion = made ? made->get<BulletExplosion>() : nullptr) {
      explosion->explosionRadius = damageRadius;
      explosion->damage = damage;
    }
  }
  world().destroy(entity());
}

}  // namespace ff
