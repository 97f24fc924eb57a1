#include "combat/health_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/fighter_spawn.h"
#include "combat/health.h"
#include "combat/spawn_protection.h"
#include "control/ai_controller.h"
#include "control/match_controls.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/contact_listener.h"
#include "engine/physics/rigid_body.h"
#include "platform/game_constant.h"
#include "platform/i_weapon.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

namespace {

const eng::ComponentRegistration<HealthSystem> registration("HealthSystem", [](eng::TypeBuilder<HealthSystem>&) {});

/// Below this distance (world units) the push has no direction and is left out.
constexpr float PUSH_MIN_DISTANCE = 1e-5f;

std::int32_t clampToInt(double v) {
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

/// `health` - `amount` without wrapping past the int range.
std::int32_t subtract(std::int32_t health, std::int32_t amount) {
  return clampToInt(static_cast<double>(health) - static_cast<double>(amount));
}

NetworkView* ownedView(eng::Entity& e) {
  NetworkView* view = e.get<NetworkView>();
  return view && view->IsMine() ? view : nullptr;
}

/// A copy of a fighter another participant owns: its owner decides its death.
bool ownedElsewhere(const eng::Entity& fighter) {
  const NetworkView* view = fighter.get<NetworkView>();
  return view && view->owner != 0 && !view->IsMine();
}

}  // namespace

std::int32_t HealthSystem::offlineWound(std::int32_t damage, bool computerFighter) {
  const float product = static_cast<float>(damage) * (computerFighter ? AI_DAMAGE_FACTOR : HUMAN_DAMAGE_FACTOR);
  // The program never leaves the default rounding mode: to nearest, ties to even.
  return clampToInt(std::nearbyint(product));
}

HealthSystem* HealthSystem::Instance(eng::World& world) { return world.instance<HealthSystem>(); }

void HealthSystem::awake() { world().setInstance<HealthSystem>(this); }

void HealthSystem::update() {
  for (RagdollCreature* creature : world().findAll<RagdollCreature>()) {
    const bool known = std::any_of(listened.begin(), listened.end(),
                                   [creature](const eng::Ref<RagdollCreature>& r) { return r.get() == creature; });
    if (known) continue;
    creature->OnRagdollLimbCollisionEnter2D.addListener(
        [this](RagdollLimb& limb, const eng::Contact& contact) { doHitDamage(limb, contact); }, lifeToken());
    listened.emplace_back(creature);
  }
  // Gone fighters read as empty and can never match again; dropping them keeps the scan short.
  std::erase_if(listened, [](const eng::Ref<RagdollCreature>& r) { return !r; });
  for (std::size_t i = 0; i < listened.size(); ++i) {
    RagdollCreature* creature = listened[i].get();
    if (!creature) continue;
    dieIfFallenOut(*creature);
    if (const Health* health = creature->entity().get<Health>()) ownerSaid(*creature, health->ownersValue());
  }
}

void HealthSystem::dieIfFallenOut(RagdollCreature& creature) {
  RagdollLimb* centre = creature.centerOfMass.get();
  Health* health = creature.entity().get<Health>();
  if (creature.isDead || !centre || !health || centre->transform().position().y >= FALL_OUT_DEPTH) return;
  // A copy falls out where its owner's fighter did, and the owner says so.
  if (ownedElsewhere(creature.entity())) return;
  Blow blow;
  blow.damage = blow.wound = health->health;
  blow.from = centre->transform().position().xy();
  die(creature, *health, blow, *centre);
}

void HealthSystem::doHitDamage(RagdollLimb& limb, const eng::Contact& contact) {
  RagdollCreature* creature = limb.GetRootParent();
  ragdollCreature.reset(creature);
  if (!creature || creature->isDead || !contact.otherEntity) return;
  const IWeapon* weapon = contact.otherEntity->get<IWeapon>();
  if (!weapon || weapon->GetWeaponType() == WeaponType::Harmless) return;
  // A weapon never hurts the fighter that owns it; an ownerless one hurts everybody.
  const eng::Entity* owner = weapon->_GetParent();
  if (owner && owner == &limb.entity().rootEntity()) return;
  Blow blow;
  blow.damage = weapon->GetDamage();
  // Death is judged on the plain damage; offline the wound differs, so a computer fighter can live on at
  // zero or below until its next damaging touch.
  blow.wound = isOnline(world()) ? blow.damage : offlineWound(blow.damage, creature->aiCont);
  blow.owner = owner;
  blow.from = contact.otherEntity->transform().position().xy();
  blow.breaksBones = contact.otherEntity->hasTag("spear");
  takeBlow(limb, blow);
}

void HealthSystem::takeBlow(RagdollLimb& limb, const Blow& blow) {
  RagdollCreature* creature = limb.GetRootParent();
  if (!creature || creature->isDead) return;
  Health* health = creature->entity().get<Health>();
  if (!health || spawnProtected(creature->entity())) return;
  const bool kills = subtract(health->health, blow.damage) <= 0;
  const bool provisional = ownedElsewhere(creature->entity());
  if (provisional) rememberBlow(*creature, limb, blow);
  // A deadly blow on a copy counts when the owner's hit points confirm it (ownerSaid).
  if (MatchControls* match = MatchControls::Instance(world()); match && !(kills && provisional))
    match->RecordHit(blow.owner, kills);
  if (kills && !provisional) {
    die(*creature, *health, blow, limb);
    return;
  }
  const std::int32_t next = kills ? 0 : subtract(health->health, blow.wound);
  if (blow.breaksBones)
    health->SetBoneHealth(next);
  else
    health->SetHealth(next);
}

bool HealthSystem::killPaysHere(const RagdollCreature& victim, const eng::Entity* owner) const {
  if (!owner || owner == &victim.entity()) return false;
  const RagdollCreature* killer = owner->get<RagdollCreature>();
  if (!killer || killer->aiCont) return false;
  // Offline the one human fighter is this device's player, and only computer fighters pay.
  if (!isOnline(world())) return victim.aiCont;
  const NetworkView* view = owner->get<NetworkView>();
  return view && view->IsMine();
}

void HealthSystem::die(RagdollCreature& creature, Health& health, const Blow& blow, RagdollLimb& limb) {
  eng::Entity& fighter = creature.entity();
  health.SetHealth(0);
  creature.playSound(creature.soundDeath);
  MatchControls* match = MatchControls::Instance(world());
  const bool online = isOnline(world());
  if (match && killPaysHere(creature, blow.owner)) match->AddCoins(GameConstant::KILL_MAN_COIN);

  if (!online && creature.aiCont) {
    eng::Entity* centre = creature.centerObj.get();
    const AIController* brain = centre ? centre->get<AIController>() : nullptr;
    startRoutine(Respawn(brain ? brain->AIName : std::string()));
    startRoutine(DestroyObjCoroutine(eng::Ref<RagdollCreature>(&creature)));
  }

  // Only this device's own fighter ends this device's match; another participant's copy is left to its owner.
  // (Online a computer brain drives only a dropped player's fighter, on the room host: not the host's own.)
  const bool local = online ? ownedView(fighter) != nullptr && !creature.aiCont : !creature.aiCont;
  if (local) {
    if (match) match->WeaponDisable(&fighter);
    world().clock().setTimeScale(DEATH_TIME_SCALE);
    slowed_ = true;
    startRoutine(ShowGameOver(eng::Ref<RagdollCreature>(&creature)));
  }

  creature.DeactivateAllMuscles();
  creature.isDead = true;
  OnDeath.invoke(fighter);
  pushBack(creature, limb, blow.from);
}

void HealthSystem::rememberBlow(RagdollCreature& victim, RagdollLimb& limb, const Blow& blow) {
  auto it =
      std::find_if(lastBlows_.begin(), lastBlows_.end(), [&](const LastBlow& b) { return b.victim.get() == &victim; });
  if (it == lastBlows_.end()) {
    std::erase_if(lastBlows_, [](const LastBlow& b) { return !b.victim; });
    it = lastBlows_.insert(lastBlows_.end(), LastBlow{eng::Ref<RagdollCreature>(&victim), {}, {}, {}, 0.0f});
  }
  it->owner.reset(const_cast<eng::Entity*>(blow.owner));
  it->limb.reset(&limb);
  it->from = blow.from;
  it->at = world().clock().unscaledTime();
}

void HealthSystem::ownerSaid(RagdollCreature& creature, std::int32_t value) {
  if (value > 0 || creature.isDead || !ownedElsewhere(creature.entity())) return;
  Health* health = creature.entity().get<Health>();
  RagdollLimb* limb = creature.centerOfMass.get();
  if (!health || !limb) return;
  Blow blow;
  blow.from = limb->transform().position().xy();
  const auto last = std::find_if(lastBlows_.begin(), lastBlows_.end(),
                                 [&](const LastBlow& b) { return b.victim.get() == &creature; });
  if (last != lastBlows_.end() && world().clock().unscaledTime() - last->at <= KILL_CREDIT_SECONDS) {
    blow.owner = last->owner.get();
    blow.from = last->from;
    if (RagdollLimb* touched = last->limb.get()) limb = touched;
  }
  if (MatchControls* match = MatchControls::Instance(world())) match->RecordHit(blow.owner, true);
  die(creature, *health, blow, *limb);
}

void HealthSystem::pushBack(RagdollCreature& creature, RagdollLimb& limb, eng::Vec2 from) {
  // The limb list is copied: the push may wake listeners that change the fighter.
  const std::vector<eng::Ref<RagdollLimb>> limbs = creature.ragdollLimbs;
  for (const eng::Ref<RagdollLimb>& each : limbs) {
    RagdollLimb* part = each.get();
    if (!part) continue;
    part->isActiveGroundDetection = false;
    if (!part->isCenterOfRagdoll) continue;
    // The touched limb is thrown, once per centre limb, away from what touched it.
    eng::RigidBody* body = limb.body();
    if (!body) continue;
    eng::Vec2 away = body->position() - from;
    const float distance = away.length();
    eng::Vec2 direction = distance > PUSH_MIN_DISTANCE ? away * (1.0f / distance) : eng::Vec2{};
    body->addForce(direction * DEATH_PUSH, eng::ForceMode::Impulse);
  }
}

bool HealthSystem::computerFighterStanding() {
  for (const RagdollCreature* creature : world().findAll<RagdollCreature>())
    if (creature->aiCont && !creature->isDead) return true;
  return false;
}

eng::Routine HealthSystem::Respawn(std::string name) {
  const float due = world().clock().time() + RESPAWN_DELAY;
  float emptySince = world().clock().time();
  while (world().clock().time() < due) {
    co_await eng::nextFrame();
    const float now = world().clock().time();
    // The first of the fallen to see the arena empty long enough comes back; the others then see it
    // held again and wait on.
    if (computerFighterStanding())
      emptySince = now;
    else if (now - emptySince >= EMPTY_ARENA_RETURN_DELAY)
      break;
  }
  const GameState* state = GameState::Instance(world());
  if (state && state->ended) co_return;
  MatchControls* match = MatchControls::Instance(world());
  if (!match || !match->aiPrefab) co_return;
  spawnFighter(world(), match->spPoints, true, templateMaker(world(), match->aiPrefab), name, RESPAWN_POINTS,
               SpawnChoice::NearTheFight);
}

eng::Routine HealthSystem::DestroyObjCoroutine(eng::Ref<RagdollCreature> creature) {
  co_await eng::seconds(REMOVAL_DELAY);
  if (RagdollCreature* c = creature.get()) world().destroy(c->entity());
}

eng::Routine HealthSystem::ShowGameOver(eng::Ref<RagdollCreature> creature) {
  co_await eng::seconds(GAME_OVER_DELAY);
  RagdollCreature* c = creature.get();
  if (!c) {
    // The fighter went early; the slowed time must not outlive it.
    restoreTime();
    co_return;
  }
  if (isOnline(world())) {
    NetworkView* view = ownedView(c->entity());
    if (!view) {
      restoreTime();
      co_return;
    }
    endMatch();
    // Removes this fighter on every participant, this one included.
    view->RPC("RPC_DestroySelf");
  } else {
    if (c->aiCont) co_return;
    endMatch();
  }
  for (eng::Entity* e : world().findAllByTag("ragdoll")) world().destroy(*e);
}

void HealthSystem::restoreTime() {
  if (!slowed_) return;
  slowed_ = false;
  world().clock().setTimeScale(1.0f);
}

void HealthSystem::onDestroy() { restoreTime(); }

void HealthSystem::endMatch() {
  slowed_ = false;
  world().clock().setTimeScale(1.0f);
  if (GameState* state = GameState::Instance(world())) state->ended = true;
  MatchControls* match = MatchControls::Instance(world());
  if (eng::Entity* panel = match ? match->GameOverPanel.get() : nullptr) panel->setActive(true);
}

}  // namespace ff
