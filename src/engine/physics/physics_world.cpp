/*
 * Builds and tears down the Box2D world, holds its settings, and keeps the rules on which
 * colliders may touch. Scene data is read into the same clamping setters that code calls. The
 * contact rules are a table of layer masks, a list of ignored partners in each collider, and
 * cliques: groups whose members all ignore one another and share a Box2D group index. The contact
 * filter tries the group first, then the masks, then the lists, so a clique is a shortcut and the
 * lists stay the full record. Changing a rule must also refilter the colliders concerned, or
 * contacts that already exist would keep the old answer.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <string>

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

#include "engine/core/data_number.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/system_registration.h"
#include "engine/core/world.h"
#include "engine/physics/body_link.h"
#include "engine/physics/collider.h"

namespace eng {

namespace {
const SystemRegistration<PhysicsWorld> registration(SystemRank::PHYSICS);
}  // namespace

PhysicsWorld& World::physics() {
  PhysicsWorld* physics = findSystem<PhysicsWorld>();
  assert(physics && "this world has no PhysicsWorld installed");
  return *physics;
}

namespace {

bool validLayer(int layer) { return layer >= 0 && layer < LAYER_COUNT; }

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : WorldSystem(world) {
  b2world_ = std::make_unique<b2World>(b2Vec2(DEFAULT_GRAVITY.x, DEFAULT_GRAVITY.y));
  staticTree_ = std::make_unique<b2DynamicTree>();
  // Forces are cleared once per fixed step, not once per sub-step.
  b2world_->SetAutoClearForces(false);
  // Needs b2world_, which is handed raw pointers to the callbacks object.
  installCallbacks();
  // Made directly in Box2D without a BodyLink, so bodyCount, which counts links_, leaves it out.
  b2BodyDef ground;
  ground_ = b2world_->CreateBody(&ground);
  resetLayerCollisions();
}

PhysicsWorld::~PhysicsWorld() {
  // Reset here, before members are destroyed, so the callbacks Box2D points to still exist while
  // its world goes, whatever the member order.
  b2world_.reset();
  staticTree_.reset();
}

// Settings -----------------------------------------------------------------------------------------------

Vec2 PhysicsWorld::gravity() const {
  b2Vec2 g = b2world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 gravity) {
  // Must come before the clamp, which would pass a NaN through and turn an infinity into
  // MAX_GRAVITY.
  if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) {
    log::warning("physics: gravity (" + std::to_string(gravity.x) + ", " + std::to_string(gravity.y) +
                 ") is not a number; kept the old one");
    return;
  }
  gravity = {std::clamp(gravity.x, -MAX_GRAVITY, MAX_GRAVITY), std::clamp(gravity.y, -MAX_GRAVITY, MAX_GRAVITY)};
  b2world_->SetGravity(b2Vec2(gravity.x, gravity.y));
  // Box2D leaves sleeping bodies asleep under a new gravity.
  for (BodyLink* link : links_) link->body->SetAwake(true);
}

void PhysicsWorld::setIterations(int velocity, int position) {
  velocityIterations_ = std::clamp(velocity, 1, MAX_SOLVER_ITERATIONS);
  positionIterations_ = std::clamp(position, 1, MAX_SOLVER_ITERATIONS);
}

// Sets a minimum: subStepsNeeded raises the count for a step whose moves need more, up to the same
// MAX_SUB_STEPS.
void PhysicsWorld::setSubSteps(int count) { subSteps_ = std::clamp(count, 1, MAX_SUB_STEPS); }

int PhysicsWorld::bodyCount() const { return static_cast<int>(links_.size()); }

// Counts Box2D's contacts, one per pair of fixtures whose enlarged boxes overlap, so pairs that do
// not quite touch are included.
int PhysicsWorld::contactCount() const { return b2world_->GetContactCount(); }

// Layers -------------------------------------------------------------------------------------------------

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  assert(validLayer(a) && validLayer(b));
  // With asserts compiled out, this check still keeps a bad layer from shifting out of range or
  // indexing past the table.
  if (!validLayer(a) || !validLayer(b)) {
    log::warning("setLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                 " must be 0..31; ignored");
    return;
  }
  // Both rows are written because shouldCollide reads only the first fixture's row, and Box2D may
  // pass the pair in either order. For layers 2 and 5, row 2 changes bit 5 and row 5 changes bit
  // 2.
  std::uint32_t bitA = 1u << a, bitB = 1u << b;
  std::uint32_t before = layerMasks_[static_cast<std::size_t>(a)];
  if (collide) {
    layerMasks_[static_cast<std::size_t>(a)] |= bitB;
    layerMasks_[static_cast<std::size_t>(b)] |= bitA;
  } else {
    layerMasks_[static_cast<std::size_t>(a)] &= ~bitB;
    layerMasks_[static_cast<std::size_t>(b)] &= ~bitA;
  }
  // The table is symmetric, so an unchanged row a means row b is unchanged too, and the
  // refiltering can be skipped.
  if (before == layerMasks_[static_cast<std::size_t>(a)]) return;
  for (Collider* c : attached_)
    if (c->filterLayer_ == a || c->filterLayer_ == b) refilter(*c);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (!validLayer(a) || !validLayer(b)) return false;
  return (layerMasks_[static_cast<std::size_t>(a)] & (1u << b)) != 0;
}

std::uint32_t PhysicsWorld::collisionMask(int layer) const {
  return validLayer(layer) ? layerMasks_[static_cast<std::size_t>(layer)] : 0u;
}

void PhysicsWorld::resetLayerCollisions() {
  bool changed = false;
  for (auto& mask : layerMasks_) {
    changed = changed || mask != ALL_LAYERS;
    mask = ALL_LAYERS;
  }
  if (changed)
    for (Collider* c : attached_) refilter(*c);
}

// Applies only the keys present, each on its own: a bad entry is warned about and skipped while
// the rest still take effect. The "kept the default" messages hold when applySceneSettings has
// reset everything first.
void PhysicsWorld::loadLayerSettings(const nlohmann::json& settings) {
  if (!settings.is_object()) {
    log::warning("physics settings: expected an object; defaults kept");
    return;
  }
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "gravity") {
      std::optional<float> x, y;
      if (v.is_array() && v.size() == 2) {
        x = dataFloat(v[0], -MAX_GRAVITY, MAX_GRAVITY);
        y = dataFloat(v[1], -MAX_GRAVITY, MAX_GRAVITY);
      }
      if (x && y)
        setGravity({*x, *y});
      else
        log::warning("physics settings /gravity: expected a list of two numbers from " + describeNumber(-MAX_GRAVITY) +
                     " to " + describeNumber(MAX_GRAVITY) + "; kept the default");
    } else if (key == "velocityIterations" || key == "positionIterations" || key == "subSteps") {
      int most = key == "subSteps" ? MAX_SUB_STEPS : MAX_SOLVER_ITERATIONS;
      auto n = dataInteger(v, 1, most);
      if (!n) {
        log::warning("physics settings /" + key + ": expected an integer from 1 to " + std::to_string(most) +
                     "; kept the default");
        continue;
      }
      // The setter takes both counts, so the one not named by this key is passed back unchanged.
      if (key == "velocityIterations") setIterations(static_cast<int>(*n), positionIterations_);
      if (key == "positionIterations") setIterations(velocityIterations_, static_cast<int>(*n));
      if (key == "subSteps") setSubSteps(static_cast<int>(*n));
    } else if (key == "ignore") {
      if (!v.is_array()) {
        log::warning("physics settings /ignore: expected a list of [layer, layer] pairs");
        continue;
      }
      for (std::size_t i = 0; i < v.size(); ++i) {
        const nlohmann::json& pair = v[i];
        std::optional<std::int64_t> a, b;
        if (pair.is_array() && pair.size() == 2) {
          a = dataInteger(pair[0], 0, LAYER_COUNT - 1);
          b = dataInteger(pair[1], 0, LAYER_COUNT - 1);
        }
        if (!a || !b) {
          log::warning("physics settings /ignore/" + std::to_string(i) +
                       ": expected a pair of layer indices 0..31; skipped");
          continue;
        }
        // Pairs can only switch collisions off here. [3, 3] stops layer 3 colliding with itself,
        // and a repeated pair changes nothing.
        setLayerCollision(static_cast<int>(*a), static_cast<int>(*b), false);
      }
    } else {
      log::warning("physics settings: unknown key \"" + key + "\" ignored");
    }
  }
}

// Resets everything before reading, so no setting carries over from the previous scene and one
// without a "physics" entry runs on the defaults.
void PhysicsWorld::applySceneSettings(const nlohmann::json& settings) {
  setGravity(DEFAULT_GRAVITY);
  setIterations(8, 3);
  setSubSteps(1);
  resetLayerCollisions();
  if (settings.is_object() && settings.contains("physics")) loadLayerSettings(settings["physics"]);
}

// Pairs ----------------------------------------------------------------------------------------------------

PhysicsWorld::PairKey PhysicsWorld::pairOf(const Collider& a, const Collider& b) {
  // Ordered by serial so that contactBegan and contactEnded find the same entry whichever way
  // round the pair arrives: serials 9 and 4 give {4, 9}.
  std::uint64_t sa = a.serial(), sb = b.serial();
  return sa < sb ? PairKey{sa, sb} : PairKey{sb, sa};
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (ignore) {
    // Keeps each partner listed once however often the call is repeated.
    if (isIgnoring(a, b)) return;
    a.ignoredPartners_.push_back(b.serial());
    if (&a != &b) b.ignoredPartners_.push_back(a.serial());
  } else {
    if (!isIgnoring(a, b)) return;
    std::erase(a.ignoredPartners_, b.serial());
    std::erase(b.ignoredPartners_, a.serial());
  }
  if (&a == &b) return;
  // The partner lists must be up to date by now, since joinClique reads them through ignoresAllOf.
  // On un-ignoring, one collider leaving is enough to separate the two; its other ignored pairs
  // still hold through the lists.
  if (ignore)
    joinClique(a, b);
  else if (a.clique_ != 0 && a.clique_ == b.clique_)
    leaveClique(b);
  // The filter runs only when Box2D makes a contact: existing contacts are flagged to be filtered again,
  // and the proxies touched so that un-ignored pairs are found again. Sleeping bodies would not notice.
  for (b2Fixture* f : a.fixtures_) f->Refilter();
  for (Collider* c : {&a, &b})
    if (c->link_) c->link_->body->SetAwake(true);
}

// Keeps the rule that every member of a clique ignores every other. Ignoring A-B starts a clique;
// B-C then leaves C out, as C does not ignore A; A-C finally lets C in. Colliders already in two
// different cliques are not merged, and their pair rests on the lists.
void PhysicsWorld::joinClique(Collider& a, Collider& b) {
  if (a.clique_ != 0 && a.clique_ == b.clique_) return;
  if (a.clique_ != 0 && b.clique_ == 0 && ignoresAllOf(b, a.clique_)) {
    setClique(b, a.clique_);
  } else if (b.clique_ != 0 && a.clique_ == 0 && ignoresAllOf(a, b.clique_)) {
    setClique(a, b.clique_);
  } else if (a.clique_ == 0 && b.clique_ == 0) {
    int clique = 0;
    if (!freeCliques_.empty()) {
      clique = freeCliques_.back();
      freeCliques_.pop_back();
    } else if (cliques_.size() < static_cast<std::size_t>(INT16_MAX)) {
      cliques_.emplace_back();
      // Numbers are the list index plus one, because group 0 means no clique. The size limit above
      // keeps them within Box2D's 16-bit group index.
      clique = static_cast<int>(cliques_.size());
    }
    if (clique == 0) return;  // out of group numbers: the pair lists alone do the work
    setClique(a, clique);
    setClique(b, clique);
  }
}

// The clique must not be 0, which would index before the first list.
bool PhysicsWorld::ignoresAllOf(const Collider& c, int clique) const {
  for (const Collider* member : cliques_[static_cast<std::size_t>(clique - 1)])
    if (!isIgnoring(c, *member)) return false;
  return true;
}

// Moves the collider between member lists and copies the number to its fixtures; 0 just removes
// it. Box2D's default filter makes a shared positive group always collide, but shouldCollide
// replaces it and reads the same group as never. Emptied numbers are not recycled here;
// leaveClique does that.
void PhysicsWorld::setClique(Collider& c, int clique) {
  if (c.clique_ != 0) std::erase(cliques_[static_cast<std::size_t>(c.clique_ - 1)], &c);
  c.clique_ = clique;
  if (clique != 0) cliques_[static_cast<std::size_t>(clique - 1)].push_back(&c);
  for (b2Fixture* f : c.fixtures_) {
    // Edits a copy of the current filter so its category and mask bits survive. SetFilterData also
    // flags the fixture's existing contacts for filtering again.
    b2Filter filter = f->GetFilterData();
    filter.groupIndex = static_cast<int16>(clique);
    f->SetFilterData(filter);
  }
}

void PhysicsWorld::leaveClique(Collider& c) {
  // Saved first, because setClique clears c.clique_ and the number is still needed to find the
  // remaining members.
  int clique = c.clique_;
  if (clique == 0) return;
  setClique(c, 0);
  std::vector<Collider*>& members = cliques_[static_cast<std::size_t>(clique - 1)];
  // A clique of one tells nothing: its number goes back for reuse.
  if (members.size() == 1) setClique(*members.front(), 0);
  // Also reached when the last member was just removed above: if B leaves {A, B}, A is dropped too
  // and the number becomes free.
  if (members.empty()) freeCliques_.push_back(clique);
}

bool PhysicsWorld::isIgnoring(const Collider& a, const Collider& b) const {
  // Each collider lists its own partners (a ragdoll limb has about a dozen), so the contact filter scans
  // the shorter list instead of hashing into one table of every pair in the world.
  const Collider& shorter = a.ignoredPartners_.size() <= b.ignoredPartners_.size() ? a : b;
  // Either list can answer because ignoreCollision records the pair on both sides; the serial
  // sought is that of the collider whose list is not scanned.
  std::uint64_t other = &shorter == &a ? b.serial() : a.serial();
  return std::find(shorter.ignoredPartners_.begin(), shorter.ignoredPartners_.end(), other) !=
         shorter.ignoredPartners_.end();
}

}  // namespace eng
