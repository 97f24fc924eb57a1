#pragma once
// Small worlds for the control tests: fighters built in code (a floating torso as the centre limb, a
// foot that senses a static floor, a hand with its Interact and the PlayerController on the root), the
// match controller with its two sticks, usable items that count their uses, and an online room.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "control/ai_controller.h"
#include "control/interact.h"
#include "control/player_controller.h"
#include "control/ragdoll_creature_controller.h"
#include "control/simple_touch_controller.h"
#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/action.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "match/game_play.h"
#include "match/room_manager.h"
#include "platform/i_interactable.h"
#include "platform/network_view.h"
#include "support/fighters.h"
#include "support/lone_room.h"

namespace fftest {

/// A usable item that counts its uses and keeps the last arguments.
class UseCounter : public eng::Component, public ff::IInteractable {
 public:
  int uses = 0;
  std::string lastParent;
  eng::Vec2 lastDir;
  void interact(eng::Entity& parent, eng::Vec2 dir) override {
    ++uses;
    lastParent = parent.name();
    lastDir = dir;
  }
};

class ControlScene {
 public:
  ControlScene() {
    eng::log::setConsoleLevel(eng::log::Level::Error);
    world.physics().setGravity({0.0f, 0.0f});
    eng::Entity& floor = make("Floor", {0.0f, -0.5f});
    floor.setLayer(GROUND_LAYER);
    floor.add<eng::BoxCollider>().setSize({200.0f, 1.0f});
  }
  ~ControlScene() { eng::log::setConsoleLevel(eng::log::Level::Info); }

  /// Whole frames of one fixed step each.
  void step(int count = 1) {
    for (int i = 0; i < count; ++i) world.frame(world.clock().fixedDeltaTime());
  }

  eng::Entity& make(const std::string& name, eng::Vec2 at = {}, eng::Entity* parent = nullptr) {
    eng::Entity& e = world.create(name, parent);
    e.transform().setPosition({at.x, at.y, 0.0f});
    return e;
  }

  /// A loose limb: a dynamic body with a unit box collider.
  ff::RagdollLimb& limb(const std::string& name, eng::Vec2 at, eng::Entity* parent) {
    return detail::limb(world, name, at, parent);
  }

  /// A code-built fighter (see support/fighters.h).
  Fighter fighter(const std::string& name, FighterSpec spec = {}) { return buildFighter(world, name, spec); }

  /// The match controller with its two sticks (the attack stick has controllerIndex 1).
  ff::GamePlay& match() {
    if (gamePlay) return *gamePlay;
    gamePlay = &make("Match").add<ff::GamePlay>();
    moveStick = &make("MoveStick").add<ff::SimpleTouchController>();
    attackStick = &make("AttackStick").add<ff::SimpleTouchController>();
    attackStick->controllerIndex = 1;
    gamePlay->MoveController.reset(moveStick);
    gamePlay->AttackController.reset(attackStick);
    return *gamePlay;
  }

  /// Drags a stick to the deflection `v` (each component in [-1, 1]).
  static void deflect(ff::SimpleTouchController& stick, eng::Vec2 v) {
    if (!stick.touchPresent) stick.BeginDrag();
    stick.OnValueChanged({(1.0f - v.x) * 0.5f, (1.0f - v.y) * 0.5f});
  }

  /// A loose item (a dynamic body with a box collider) that counts its uses.
  UseCounter& item(const std::string& name, eng::Vec2 at, eng::Entity* parent = nullptr) {
    eng::Entity& e = make(name, at, parent);
    e.add<eng::RigidBody>();
    e.add<eng::BoxCollider>().setSize({0.5f, 0.5f});
    return e.add<UseCounter>();
  }

  /// Puts this world in a room as participant `localActor`, with a room hook; calls sent to the others
  /// are recorded.
  void goOnline(int localActor = 1) {
    make("Room").add<ff::RoomManager>();
    joinLoneRoom(world, localActor, sent);
  }
  ff::NetworkView& view(eng::Entity& e, int id, int owner) {
    auto& v = e.add<ff::NetworkView>();
    v.viewID = id;
    v.owner = owner;
    return v;
  }

  eng::World world;
  ff::GamePlay* gamePlay = nullptr;
  ff::SimpleTouchController* moveStick = nullptr;
  ff::SimpleTouchController* attackStick = nullptr;
  std::vector<SentCall> sent;
};

class ControlTest : public ::testing::Test, public ControlScene {};

}  // namespace fftest
