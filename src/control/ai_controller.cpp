#include "control/ai_controller.h"

#include <cmath>
#include <limits>

#include "body/body_links.h"
#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/abstract_ragdoll_creature_controller.h"
#include "control/interact.h"
#include "control/match_controls.h"
#include "control/player_controller.h"
#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "platform/i_interactable.h"
#include "platform/layers.h"

namespace ff {

namespace {

// The fighter switches weapons by activating one of these and deactivating the rest: a limb here would
// switch the fighter's own arm off.
bool isWeapon(const eng::Entity& e) { return e.get<IInteractable>() != nullptr; }

const eng::ComponentRegistration<AIController> registration("AIController", [](eng::TypeBuilder<AIController>& type) {
  type.field("AIName", &AIController::AIName)
      .field("attackRange", &AIController::attackRange, eng::Range::atLeast(0.0))
      .field("interact", &AIController::interact)
      .field("weapons", &AIController::weapons, eng::EntityFit{"a weapon (an entity with a usable item)", &isWeapon});
});

/// Where each gun is used: far enough that its own blast spares the shooter, near enough to hit.
AIReach gunReach(WeaponKind kind) {
  switch (kind) {
    case WeaponKind::ShotGun: return {1.5f, 5.0f};  // its pellets burst on impact
    case WeaponKind::Uzi: return {0.0f, 8.0f};
    case WeaponKind::HandGun: return {0.0f, 10.0f};
    case WeaponKind::AssaultRifle: return {1.0f, 12.0f};
    case WeaponKind::Grenade: return {4.5f, 9.0f};
    case WeaponKind::RocketLauncher: return {5.0f, 14.0f};
    case WeaponKind::Sword:
    case WeaponKind::TyreIron: break;
  }
  return {0.0f, 10.0f};
}

/// A melee weapon scores this much worse against a target it cannot reach.
constexpr float OUT_OF_REACH_PENALTY = 100.0f;
/// A target above or below that lies within this many units in x is gone round rather than walked at.
constexpr float STRAIGHT_ABOVE = 3.0f;

bool explosive(const AIWeapon& weapon) {
  return !weapon.melee && (weapon.kind == WeaponKind::Grenade || weapon.kind == WeaponKind::RocketLauncher);
}

eng::Vec2 centreOf(const RagdollCreature& c) {
  const eng::Entity* centre = c.centerObj ? c.centerObj.get() : &c.entity();
  return centre->transform().position().xy();
}

}  // namespace

float AIReach::miss(float distance) const {
  if (distance < min) return min - distance;
  if (distance > max) return distance - max;
  return 0.0f;
}

AIReach reachOf(const AIWeapon& weapon, float meleeRange) {
  return weapon.melee ? AIReach{0.0f, meleeRange} : gunReach(weapon.kind);
}

float wayToAClearLine(eng::World& world, eng::Vec2 from, eng::Vec2 to) {
  const std::uint32_t ground = layerMask(GROUND_LAYER);
  const eng::PhysicsWorld& physics = world.physics();
  const float first = to.x < from.x ? -1.0f : 1.0f;
  for (float aside = AI_GO_ROUND_STEP; aside <= AI_GO_ROUND_REACH; aside += AI_GO_ROUND_STEP)
    for (const float way : {first, -first}) {
      const eng::Vec2 spot{from.x + way * aside, from.y};
      // Past the arena's edges, or behind a wall on the way there, is no way round (a ray that starts
      // inside a wall does not see it, so the edges are checked apart).
      if (std::fabs(spot.x) > AI_EDGE_X || physics.raycast(from, spot, ground)) continue;
      if (!physics.raycast(spot, to, ground)) return way;
    }
  return 0.0f;
}

bool isTeamMate(const RagdollCreature& self, const RagdollCreature* other, AITeamRule rule) {
  if (!other || other == &self) return true;
  switch (rule) {
    case AITeamRule::ComputersTogether: return other->aiCont == self.aiCont;
    case AITeamRule::EveryoneAlone: return false;
  }
  return false;
}

// Weapons ---------------------------------------------------------------------------------------------

void AIController::start() {
  std::vector<int> filled;
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i)
    if (weapons[static_cast<std::size_t>(i)]) filled.push_back(i);
  if (filled.empty()) return;
  hold(filled[static_cast<std::size_t>(world().random().range(0, static_cast<int>(filled.size())))]);
}

void AIController::weaponSelected(int index) {
  for (const auto& weapon : weapons)
    if (weapon) weapon->setActive(false);
  if (index >= 0 && index < static_cast<int>(weapons.size()) && weapons[index]) weapons[index]->setActive(true);
}

void AIController::hold(int index) {
  if (interact) interact->currentInteractable = weapons[static_cast<std::size_t>(index)];
  weaponSelected(index);
  selected_ = index;
}

AIWeapon AIController::weaponAt(int index) const {
  // An empty hand reaches as far as a melee weapon.
  if (index < 0 || index >= static_cast<int>(weapons.size()) || !weapons[static_cast<std::size_t>(index)])
    return {.melee = true};
  const eng::Entity& item = *weapons[static_cast<std::size_t>(index)];
  const AIWeapons* facts = world().findSystem<AIWeapons>();
  if (facts && facts->describe)
    if (std::optional<AIWeapon> known = facts->describe(item)) return *known;
  return {.melee = true};
}

AIReach AIController::reach() const { return reachOf(weaponAt(selected_), attackRange); }

int AIController::bestFor(float distance, bool meleeCannotReach, int avoid) {
  int best = -1;
  float bestScore = std::numeric_limits<float>::max();
  int ties = 0;
  for (int i = 0; i < static_cast<int>(weapons.size()); ++i) {
    const AIWeapon weapon = weaponAt(i);
    if (!weapons[static_cast<std::size_t>(i)] || !weapon.ready()) continue;
    float score = reachOf(weapon, attackRange).miss(distance);
    if (weapon.melee && meleeCannotReach) score += OUT_OF_REACH_PENALTY;
    if (i == avoid) score += 2.0f * OUT_OF_REACH_PENALTY;
    if (score < bestScore) {
      best = i;
      bestScore = score;
      ties = 1;
    } else if (score == bestScore && world().random().range(0, ++ties) == 0) {
      best = i;  // each of the equally good ones is as likely
    }
  }
  return best;
}

// Targets ---------------------------------------------------------------------------------------------

RagdollCreature* AIController::self() const { return entity().rootEntity().get<RagdollCreature>(); }

RagdollCreature* AIController::target() {
  if (enemy)
    if (RagdollCreature* found = enemy->rootEntity().get<RagdollCreature>(); found && !found->isDead) return found;
  MatchControls* match = MatchControls::Instance(world());
  return match && match->localPlayer ? match->localPlayer->entity().rootEntity().get<RagdollCreature>() : nullptr;
}

bool AIController::foeNear(float radius) const {
  const RagdollCreature* me = self();
  const eng::Vec2 at = transform().position().xy();
  const float within = radius + AI_FIGHTER_EXTENT;
  for (const RagdollCreature* other : world().findAll<RagdollCreature>()) {
    if (other->isDead || (me && isTeamMate(*me, other, teamRule))) continue;
    if ((centreOf(*other) - at).lengthSquared() <= within * within) return true;
  }
  return false;
}

bool AIController::EnemyInAttackRange() {
  enemy.reset();
  const float radius = reach().max;
  // A wide query is costly; with no foe near enough it cannot find one.
  if (!foeNear(radius)) return false;
  const eng::Vec2 centre = transform().position().xy();
  for (eng::Collider* hit : world().physics().overlapCircle(centre, radius, eng::ALL_LAYERS)) {
    eng::Entity& obj = hit->entity();
    if (IsMe(obj) || IsTeam(obj) || !obj.get<RagdollLimb>()) continue;
    enemy.reset(&obj.rootEntity());
    return true;
  }
  return false;
}

// Without a parent only this very entity counts as itself. A deeper part of the fighter passes as
// foreign here, but IsTeam still rejects it when its root is computer controlled.
bool AIController::IsMe(eng::Entity& obj) const {
  const eng::Transform* parent = transform().parent();
  if (!parent) return &obj == &entity();
  return obj.transform().parent() == parent;
}

bool AIController::IsTeam(eng::Entity& obj) const {
  const RagdollCreature* creature = obj.rootEntity().get<RagdollCreature>();
  const RagdollCreature* me = self();
  if (!creature || creature->isDead) return true;  // the dead are not fought
  return me ? isTeamMate(*me, creature, teamRule) : creature->aiCont;
}

bool AIController::mateInTheWay(eng::Vec2 to, const AIWeapon& weapon) const {
  const RagdollCreature* me = self();
  if (!me) return false;
  const eng::Vec2 at = transform().position().xy();
  const float length = to.length();
  if (length <= 0.0f) return false;
  const eng::Vec2 along = to * (1.0f / length);
  const float blast = explosive(weapon) ? AI_BLAST_CLEARANCE : 0.0f;
  for (const RagdollCreature* other : world().findAll<RagdollCreature>()) {
    if (other == me || other->isDead || !isTeamMate(*me, other, teamRule)) continue;
    const eng::Vec2 rel = centreOf(*other) - at;
    const float ahead = rel.x * along.x + rel.y * along.y;
    const float aside = std::fabs(rel.x * along.y - rel.y * along.x);
    if (ahead > 0.0f && ahead < length + AI_LINE_CLEARANCE && aside < AI_LINE_CLEARANCE) return true;
    if (blast > 0.0f && (rel - to).length() < blast) return true;
  }
  return false;
}

bool AIController::groundInTheWay(eng::Vec2 to) const {
  const AIWeapon held = weaponAt(selected_);
  if (held.melee || held.kind == WeaponKind::Grenade) return false;  // a blade is close, a grenade lobbed
  const eng::Vec2 at = transform().position().xy();
  return world().physics().raycast(at, at + to, layerMask(GROUND_LAYER)).has_value();
}

// The decision ----------------------------------------------------------------------------------------

void AIController::watchHits(RagdollCreature* foe, float now) {
  const auto& hitPoints = bodyLinks(world()).hitPoints;
  if (!hitPoints) return;
  RagdollCreature* me = self();
  const std::optional<std::int32_t> own = me ? hitPoints(me->entity()) : std::nullopt;
  eng::Entity* watched = foe ? &foe->entity() : nullptr;
  const std::optional<std::int32_t> theirs = watched ? hitPoints(*watched) : std::nullopt;
  if (own != ownHitPoints_ || watched != watchedTarget_ || theirs != targetHitPoints_) lastHit_ = now;
  ownHitPoints_ = own;
  targetHitPoints_ = theirs;
  watchedTarget_ = watched;
}

float AIController::goRoundWay(eng::Vec2 to) {
  const eng::Vec2 at = transform().position().xy();
  if (const float way = wayToAClearLine(world(), at, at + to); way != 0.0f) return way;
  return world().random().range(0, 2) == 0 ? -1.0f : 1.0f;
}

void AIController::aimThrow(eng::Vec2 to, float speed) {
  if (!interact) return;
  const float g = std::fabs(world().physics().gravity().y);
  const float dx = std::fabs(to.x);
  const float v2 = speed * speed;
  // The low arc that lands on the target; out of reach, the farthest one (45 degrees).
  float angle = 0.7853982f;
  const float root = v2 * v2 - g * (g * dx * dx + 2.0f * to.y * v2);
  if (g > 0.0f && dx > 0.0f && root >= 0.0f) angle = std::atan((v2 - std::sqrt(root)) / (g * dx));
  interact->dir = {std::cos(angle) * (to.x < 0.0f ? -1.0f : 1.0f), std::sin(angle)};
}

void AIController::keepAWeaponThatServes(float distance, bool meleeCannotReach) {
  // Empty, unable to reach the target, or close enough to blow up its holder.
  const AIWeapon held = weaponAt(selected_);
  const bool unsuitable = !held.ready() || (held.melee && meleeCannotReach) || distance < reach().min;
  if (!unsuitable) return;
  if (const int better = bestFor(distance, meleeCannotReach, -1); better >= 0 && better != selected_) hold(better);
}

bool AIController::moveOnWhenIdle(eng::Vec2 to, float toward, float now) {
  if (now - lastHit_ < AI_IDLE_SECONDS) return false;
  lastHit_ = now;
  const bool meleeCannotReach = std::fabs(to.y) > AI_MELEE_REACH_UP;
  if (const int other = bestFor(to.length(), meleeCannotReach, selected_); other >= 0) hold(other);
  // A target straight above or below is gone round; any other is walked at.
  const bool goRound = meleeCannotReach && std::fabs(to.x) < STRAIGHT_ABOVE;
  moveWay_ = goRound ? goRoundWay(to) : toward;
  moveUntil_ = now + AI_MOVE_SECONDS;
  return true;
}

AIIntent AIController::decide(float toward, float speed) {
  AIIntent intent;
  const float now = world().clock().time();
  RagdollCreature* foe = target();
  watchHits(foe, now);
  const eng::Vec2 to = foe ? centreOf(*foe) - transform().position().xy() : eng::Vec2{};
  const float distance = to.length();
  const bool meleeCannotReach = std::fabs(to.y) > AI_MELEE_REACH_UP;

  keepAWeaponThatServes(distance, meleeCannotReach);
  intent.jump = moveOnWhenIdle(to, toward, now);

  const bool inRange = EnemyInAttackRange();
  // A team mate in the line of fire, or beside an explosive's target, is not shot: the fighter jumps for
  // a clear line instead.
  const bool blocked = inRange && mateInTheWay(to, weaponAt(selected_));
  intent.attack = inRange && !blocked;
  intent.jump = intent.jump || blocked;
  // Shots into a ledge between it and the target hit nobody: it goes round.
  if (intent.attack && groundInTheWay(to)) {
    intent.attack = false;
    if (now >= moveUntil_) {
      moveWay_ = goRoundWay(to);
      moveUntil_ = now + AI_MOVE_SECONDS;
    }
  }
  if (now < moveUntil_)
    intent.walk = moveWay_;
  else
    intent.walk = inRange ? 0.0f : toward;

  // Pushing without moving (a step, a wall, a body in the way), or a target overhead: jump.
  const float dt = world().clock().fixedDeltaTime();
  stuck_ = intent.walk != 0.0f && std::fabs(speed) < AI_STUCK_SPEED ? stuck_ + dt : 0.0f;
  if (stuck_ >= AI_STUCK_SECONDS) {
    intent.jump = true;
    stuck_ = 0.0f;
  }
  if (!inRange && to.y > AI_MELEE_REACH_UP && std::fabs(to.x) < STRAIGHT_ABOVE) intent.jump = true;

  const AIWeapon inHand = weaponAt(selected_);
  if (intent.attack && !inHand.melee && inHand.kind == WeaponKind::Grenade) aimThrow(to, inHand.speed);
  return intent;
}

}  // namespace ff
