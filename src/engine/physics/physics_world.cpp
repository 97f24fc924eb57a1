#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include <box2d/box2d.h>
#include <nlohmann/json.hpp>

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
  installCallbacks();
  b2BodyDef ground;
  ground_ = b2world_->CreateBody(&ground);
  resetLayerCollisions();
}

PhysicsWorld::~PhysicsWorld() {
  b2world_.reset();
  staticTree_.reset();
}

// Settings -----------------------------------------------------------------------------------------------

Vec2 PhysicsWorld::gravity() const {
  b2Vec2 g = b2world_->GetGravity();
  return {g.x, g.y};
}

void PhysicsWorld::setGravity(Vec2 gravity) {
  b2world_->SetGravity(b2Vec2(gravity.x, gravity.y));
  // Box2D leaves sleeping bodies asleep under a new gravity.
  for (BodyLink* link : links_) link->body->SetAwake(true);
}

void PhysicsWorld::setIterations(int velocity, int position) {
  velocityIterations_ = std::max(1, velocity);
  positionIterations_ = std::max(1, position);
}

void PhysicsWorld::setSubSteps(int count) { subSteps_ = std::clamp(count, 1, MAX_SUB_STEPS); }

int PhysicsWorld::bodyCount() const { return static_cast<int>(links_.size()); }

int PhysicsWorld::contactCount() const { return b2world_->GetContactCount(); }

// Layers -------------------------------------------------------------------------------------------------

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  assert(validLayer(a) && validLayer(b));
  if (!validLayer(a) || !validLayer(b)) {
    log::warning("setLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                 " must be 0..31; ignored");
    return;
  }
  std::uint32_t bitA = 1u << a, bitB = 1u << b;
  std::uint32_t before = layerMasks_[static_cast<std::size_t>(a)];
  if (collide) {
    layerMasks_[static_cast<std::size_t>(a)] |= bitB;
    layerMasks_[static_cast<std::size_t>(b)] |= bitA;
  } else {
    layerMasks_[static_cast<std::size_t>(a)] &= ~bitB;
    layerMasks_[static_cast<std::size_t>(b)] &= ~bitA;
  }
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

void PhysicsWorld::loadLayerSettings(const nlohmann::json& settings) {
  if (!settings.is_object()) {
    log::warning("physics settings: expected an object; defaults kept");
    return;
  }
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    const std::string& key = it.key();
    const nlohmann::json& v = it.value();
    if (key == "gravity") {
      if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number())
        setGravity({v[0].get<float>(), v[1].get<float>()});
      else
        log::warning("physics settings /gravity: expected a list of two numbers; kept the default");
    } else if (key == "velocityIterations" || key == "positionIterations" || key == "subSteps") {
      if (!v.is_number_integer() || v.get<int>() < 1) {
        log::warning("physics settings /" + key + ": expected a positive integer; kept the default");
        continue;
      }
      int n = v.get<int>();
      if (key == "velocityIterations") setIterations(n, positionIterations_);
      if (key == "positionIterations") setIterations(velocityIterations_, n);
      if (key == "subSteps") setSubSteps(n);
    } else if (key == "ignore") {
      if (!v.is_array()) {
        log::warning("physics settings /ignore: expected a list of [layer, layer] pairs");
        continue;
      }
      for (std::size_t i = 0; i < v.size(); ++i) {
        const nlohmann::json& pair = v[i];
        bool ok = pair.is_array() && pair.size() == 2 && pair[0].is_number_integer() && pair[1].is_number_integer() &&
                  validLayer(pair[0].get<int>()) && validLayer(pair[1].get<int>());
        if (!ok) {
          log::warning("physics settings /ignore/" + std::to_string(i) +
                       ": expected a pair of layer indices 0..31; skipped");
          continue;
        }
        setLayerCollision(pair[0].get<int>(), pair[1].get<int>(), false);
      }
    } else {
      log::warning("physics settings: unknown key \"" + key + "\" ignored");
    }
  }
}

void PhysicsWorld::applySceneSettings(const nlohmann::json& settings) {
  setGravity(DEFAULT_GRAVITY);
  setIterations(8, 3);
  setSubSteps(1);
  resetLayerCollisions();
  if (settings.is_object() && settings.contains("physics")) loadLayerSettings(settings["physics"]);
}

// Pairs ----------------------------------------------------------------------------------------------------

PhysicsWorld::PairKey PhysicsWorld::pairOf(const Collider& a, const Collider& b) {
  std::uint64_t sa = a.serial(), sb = b.serial();
  return sa < sb ? PairKey{sa, sb} : PairKey{sb, sa};
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  if (ignore) {
    if (isIgnoring(a, b)) return;
    a.ignoredPartners_.push_back(b.serial());
    if (&a != &b) b.ignoredPartners_.push_back(a.serial());
  } else {
    if (!isIgnoring(a, b)) return;
    std::erase(a.ignoredPartners_, b.serial());
    std::erase(b.ignoredPartners_, a.serial());
  }
  if (&a == &b) return;
  // The filter runs only when Box2D makes a contact: existing contacts are flagged to be filtered again,
  // and the proxies touched so that un-ignored pairs are found again. Sleeping bodies would not notice.
  for (b2Fixture* f : a.fixtures_) f->Refilter();
  for (Collider* c : {&a, &b})
    if (c->link_) c->link_->body->SetAwake(true);
}

bool PhysicsWorld::isIgnoring(const Collider& a, const Collider& b) const {
  // Each collider lists its own partners (a ragdoll limb has about a dozen), so the contact filter scans
  // the shorter list instead of hashing into one table of every pair in the world.
  const Collider& shorter = a.ignoredPartners_.size() <= b.ignoredPartners_.size() ? a : b;
  std::uint64_t other = &shorter == &a ? b.serial() : a.serial();
  return std::find(shorter.ignoredPartners_.begin(), shorter.ignoredPartners_.end(), other) !=
         shorter.ignoredPartners_.end();
}

}  // namespace eng
