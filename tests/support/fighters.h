#pragma once
// The one way tests and benchmarks make fighters: a small fighter built in code, whose parts a test can
// reach and arrange, or the shipped fighter template spawned as the game spawns it. Both stand on the
// game's own ground layer.

#include <cstdint>
#include <string>
#include <vector>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "combat/health.h"
#include "control/ai_controller.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "control/ragdoll_creature_controller.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "platform/layers.h"
#include "platform/network_view.h"

namespace fftest {

inline constexpr int GROUND_LAYER = ff::GROUND_LAYER;
inline constexpr std::uint32_t GROUND_MASK = ff::layerMask(ff::GROUND_LAYER);

/// What a code-built fighter carries. The default is a human fighter with a hand and locomotion whose foot
/// stands on a floor at y = 0.
struct FighterSpec {
  /// Where the root stands.
  float x = 0.0f;
  bool ai = false;
  /// The foot stands just above the floor; otherwise it is far up in the air.
  bool grounded = true;
  /// Attack range of a computer fighter's brain (0: never in range).
  float attackRange = 0.0f;
  float y = 0.0f;
  /// Height of the sensing foot above the root, when set (> 0); else as `grounded` says.
  float footHeight = 0.0f;
  bool hand = true;
  bool locomotion = true;
  bool health = false;
  /// A network view with this id (and `owner`); none when negative.
  int viewID = -1;
  int owner = 0;
};

/// The parts of a code-built fighter.
struct Fighter {
  eng::Entity* root = nullptr;
  eng::Entity* centre = nullptr;
  ff::RagdollCreature* creature = nullptr;
  ff::RagdollCreatureController* controller = nullptr;
  ff::RagdollLimb* torso = nullptr;
  ff::RagdollLimb* foot = nullptr;
  ff::RagdollLimb* handLimb = nullptr;
  ff::Interact* hand = nullptr;
  eng::Entity* grip = nullptr;
  ff::PlayerController* player = nullptr;
  ff::AIController* ai = nullptr;
  ff::Health* health = nullptr;
  ff::NetworkView* view = nullptr;

  ff::AbstractRagdollCreatureController& move() const { return *controller->controller; }
  eng::RigidBody& body() const { return *torso->rigidbody; }
};

namespace detail {
inline eng::Entity& place(eng::World& world, const std::string& name, eng::Vec2 at, eng::Entity* parent) {
  eng::Entity& e = world.create(name, parent);
  e.transform().setPosition({at.x, at.y, 0.0f});
  return e;
}
inline ff::RagdollLimb& limb(eng::World& world, const std::string& name, eng::Vec2 at, eng::Entity* parent) {
  eng::Entity& e = place(world, name, at, parent);
  e.setLayer(ff::FIGHTER_LAYER);
  e.add<eng::RigidBody>();
  e.add<eng::BoxCollider>().setSize({1.0f, 1.0f});
  return e.add<ff::RagdollLimb>();
}
}  // namespace detail

/// A fighter whose limbs are not jointed: the torso floats 3 above `at` (the centre limb), the foot
/// senses the ground layer, the hand sits beside the torso with its Interact and a grip point.
inline Fighter buildFighter(eng::World& world, const std::string& name, const FighterSpec& spec = {}) {
  Fighter f;
  eng::Vec2 at{spec.x, spec.y};
  float footHeight = spec.footHeight > 0.0f ? spec.footHeight : (spec.grounded ? 0.6f : 20.0f);
  f.root = &detail::place(world, name, at, nullptr);
  f.centre = &detail::place(world, "Center", at, f.root);
  f.torso = &detail::limb(world, "Torso", {at.x, at.y + 3.0f}, f.root);
  f.torso->isCenterOfRagdoll = true;
  f.foot = &detail::limb(world, "Foot", {at.x, at.y + footHeight}, f.root);
  f.foot->isActiveGroundDetection = true;
  f.foot->groundLayer = GROUND_MASK;
  if (spec.hand) {
    f.handLimb = &detail::limb(world, "Hand", {at.x + 1.5f, at.y + 3.0f}, f.root);
    f.grip = &detail::place(world, "Grip", {at.x + 1.5f, at.y + 3.5f}, &f.handLimb->entity());
    f.hand = &f.handLimb->entity().add<ff::Interact>();
    f.hand->root.reset(f.root);
    f.hand->parent.reset(f.handLimb->rigidbody.get());
    f.hand->position.reset(f.grip);
  }
  f.player = &f.root->add<ff::PlayerController>();
  f.player->interact.reset(f.hand);
  if (spec.ai) {
    f.ai = &f.centre->add<ff::AIController>();
    f.ai->interact.reset(f.hand);
    f.ai->attackRange = spec.attackRange;
    f.ai->weapons.clear();
  }
  if (spec.health) f.health = &f.root->add<ff::Health>();
  if (spec.viewID >= 0) {
    f.view = &f.root->add<ff::NetworkView>();
    f.view->viewID = spec.viewID;
    f.view->owner = spec.owner;
  }
  f.creature = &f.root->add<ff::RagdollCreature>();
  f.creature->centerObj.reset(f.centre);
  f.creature->aiCont = spec.ai;
  if (spec.locomotion) f.controller = &f.root->add<ff::RagdollCreatureController>();
  return f;
}

/// A static block on the ground layer centred at `at`.
inline eng::BoxCollider& addGround(eng::World& world, const std::string& name, eng::Vec2 at, eng::Vec2 size) {
  eng::Entity& e = detail::place(world, name, at, nullptr);
  e.setLayer(GROUND_LAYER);
  auto& c = e.add<eng::BoxCollider>();
  c.setSize(size);
  return c;
}

/// The shipped fighter ("Fighters/Fighter"), spawned with its root at `at` as the game spawns it, or
/// nullptr when the template does not load (logged).
inline ff::RagdollCreature* spawnShippedFighter(eng::World& world, eng::Vec2 at) {
  auto tpl = world.resources().loadTemplate("Fighters/Fighter");
  eng::Entity* root = tpl ? world.spawn(*tpl, {at.x, at.y, 0.0f}) : nullptr;
  return root ? root->get<ff::RagdollCreature>() : nullptr;
}

}  // namespace fftest
