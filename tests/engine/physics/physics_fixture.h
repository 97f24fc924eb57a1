#pragma once
// A world with physics and a few ways to put bodies in it, shared by the physics tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/circle_collider.h"
#include "engine/physics/contact_listener.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace fftest {

inline constexpr float STEP = 0.02f;

/// One line per event heard, in the order heard, shared by every listener of a test.
struct HeardEvent {
  std::string listener;  // the listener's entity
  std::string kind;      // "enter", "exit", "trigger-enter", "trigger-exit"
  std::string own;       // entity of the own collider (contacts only)
  std::string other;     // entity of the other collider
  eng::Vec2 relativeVelocity;
  std::vector<eng::Vec2> points;
  eng::Vec2 normal;
  bool otherHasBody = false;
};

class ContactLog : public eng::Component, public eng::ContactListener {
 public:
  std::vector<HeardEvent>* out = nullptr;

  void onContactEnter(const eng::Contact& c) override { record("enter", c); }
  void onContactExit(const eng::Contact& c) override { record("exit", c); }
  void onTriggerEnter(eng::Collider& other) override { recordTrigger("trigger-enter", other); }
  void onTriggerExit(eng::Collider& other) override { recordTrigger("trigger-exit", other); }

 private:
  void record(const char* kind, const eng::Contact& c) {
    if (!out) return;
    out->push_back({entity().name(), kind, c.own->entity().name(), c.otherEntity->name(), c.relativeVelocity, c.points,
                    c.normal, c.otherBody != nullptr});
  }
  void recordTrigger(const char* kind, eng::Collider& other) {
    if (out) out->push_back({entity().name(), kind, "", other.entity().name(), {}, {}, {}, false});
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() { physics = &world.physics(); }

  /// Runs whole frames of one fixed step each.
  void step(int count = 1) {
    for (int i = 0; i < count; ++i) world.frame(STEP);
  }

  eng::Entity& make(const std::string& name, eng::Vec2 at, float angle = 0.0f, eng::Entity* parent = nullptr) {
    eng::Entity& e = world.create(name, parent);
    e.transform().setPosition({at.x, at.y, 0.0f});
    e.transform().setAngle(angle);
    return e;
  }
  /// A dynamic (or other) body with a box collider.
  eng::RigidBody& box(const std::string& name, eng::Vec2 at, eng::Vec2 size = {1.0f, 1.0f},
                      eng::BodyType type = eng::BodyType::Dynamic, float angle = 0.0f) {
    eng::Entity& e = make(name, at, angle);
    auto& rb = e.add<eng::RigidBody>();
    rb.setBodyType(type);
    e.add<eng::BoxCollider>().setSize(size);
    return rb;
  }
  eng::RigidBody& ball(const std::string& name, eng::Vec2 at, float radius = 0.5f) {
    eng::Entity& e = make(name, at);
    auto& rb = e.add<eng::RigidBody>();
    e.add<eng::CircleCollider>().setRadius(radius);
    return rb;
  }
  /// A static collider without a rigid body: its top face at y = top.
  eng::BoxCollider& ground(float top = 0.0f, float thickness = 1.0f, const std::string& name = "ground") {
    eng::Entity& e = make(name, {0.0f, top - thickness * 0.5f});
    auto& c = e.add<eng::BoxCollider>();
    c.setSize({40.0f, thickness});
    return c;
  }
  ContactLog& listen(eng::Entity& e) {
    auto& log = e.add<ContactLog>();
    log.out = &heard;
    return log;
  }
  std::vector<HeardEvent> heardBy(const std::string& listener) const {
    std::vector<HeardEvent> out;
    for (const auto& h : heard)
      if (h.listener == listener) out.push_back(h);
    return out;
  }
  std::vector<std::string> kindsHeardBy(const std::string& listener) const {
    std::vector<std::string> out;
    for (const auto& h : heard)
      if (h.listener == listener) out.push_back(h.kind);
    return out;
  }

  std::vector<HeardEvent> heard;  // outlives the world, whose teardown may still report
  eng::World world;
  eng::PhysicsWorld* physics = nullptr;
};

}  // namespace fftest
