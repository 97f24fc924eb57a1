// Hinge chains through the engine against the same bodies in raw Box2D.
//
// 100 chains of ten boxes, each hinged to the one before and the first to a static anchor, start level
// and swing, folding onto themselves (their links collide). The engine side builds them from components
// (entities under one root per chain) and is stepped by PhysicsWorld::fixedStep, then again by whole
// World::frame calls; the raw side is a b2World stepped with the same settings. Prints the time per step
// of each and the ratios (the engine aims at no more than 1.3 times raw Box2D per fixed step).

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/entity.h"
#include "engine/core/large_pages.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace {

constexpr int CHAINS = 100;
constexpr int LINKS = 10;
constexpr int STEPS = 500;
constexpr int ROUNDS = 4;
constexpr float DT = 0.02f;
constexpr float LINK_LENGTH = 0.5f;
constexpr float LINK_THICKNESS = 0.125f;
constexpr float SPACING = 12.0f;  // chains fold onto themselves but never reach their neighbours

float chainX(int chain) { return static_cast<float>(chain) * SPACING; }
float linkX(int chain, int link) { return chainX(chain) + LINK_LENGTH * (static_cast<float>(link) + 0.5f); }
constexpr float HEIGHT = 20.0f;

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Run {
  double seconds = 0.0;
  int contacts = 0;  // at the end, to show both sides did comparable work
};

Run runRaw() {
  b2World world(b2Vec2(0.0f, -9.81f));
  // The engine runs Box2D's continuous collision only while some body asks for it; none does here.
  world.SetContinuousPhysics(false);
  b2PolygonShape shape;
  shape.SetAsBox(LINK_LENGTH * 0.5f, LINK_THICKNESS * 0.5f);
  b2PolygonShape post;
  post.SetAsBox(0.05f, 0.05f);
  for (int c = 0; c < CHAINS; ++c) {
    b2BodyDef anchorDef;
    anchorDef.position.Set(chainX(c), HEIGHT);
    b2Body* previous = world.CreateBody(&anchorDef);
    previous->CreateFixture(&post, 0.0f);
    for (int l = 0; l < LINKS; ++l) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position.Set(linkX(c, l), HEIGHT);
      def.angularDamping = 0.05f;
      b2Body* body = world.CreateBody(&def);
      body->CreateFixture(&shape, 1.0f);
      b2RevoluteJointDef joint;
      joint.Initialize(previous, body, b2Vec2(linkX(c, l) - LINK_LENGTH * 0.5f, HEIGHT));
      world.CreateJoint(&joint);
      previous = body;
    }
  }
  auto start = Clock::now();
  for (int s = 0; s < STEPS; ++s) world.Step(DT, 8, 3);
  return {seconds(Clock::now() - start), world.GetContactCount()};
}

struct EngineScene {
  eng::World world;
  eng::PhysicsWorld* physics = nullptr;

  EngineScene() {
    if (!world.findSystem<eng::PhysicsWorld>()) world.installSystem<eng::PhysicsWorld>();
    physics = &world.physics();
    for (int c = 0; c < CHAINS; ++c) {
      eng::Entity& root = world.create("chain" + std::to_string(c));
      root.transform().setPosition({chainX(c), HEIGHT, 0.0f});
      eng::Entity& anchor = world.create("anchor", &root);
      auto& anchorBody = anchor.add<eng::RigidBody>();
      anchorBody.setBodyType(eng::BodyType::Static);
      anchor.add<eng::BoxCollider>().setSize({0.1f, 0.1f});
      eng::RigidBody* previous = &anchorBody;
      for (int l = 0; l < LINKS; ++l) {
        eng::Entity& link = world.create("link" + std::to_string(l), &root);
        link.transform().setPosition({linkX(c, l), HEIGHT, 0.0f});
        auto& body = link.add<eng::RigidBody>();
        body.setUseAutoMass(true);
        link.add<eng::BoxCollider>().setSize({LINK_LENGTH, LINK_THICKNESS});
        auto& hinge = link.add<eng::HingeJoint>();
        hinge.setAnchor({-LINK_LENGTH * 0.5f, 0.0f});
        hinge.setConnectedBody(previous);
        previous = &body;
      }
    }
  }
};

Run runEngineSteps() {
  EngineScene scene;
  auto start = Clock::now();
  for (int s = 0; s < STEPS; ++s) scene.physics->fixedStep(DT);
  return {seconds(Clock::now() - start), scene.physics->contactCount()};
}

Run runEngineFrames() {
  EngineScene scene;
  auto start = Clock::now();
  for (int s = 0; s < STEPS; ++s) scene.world.frame(DT);
  return {seconds(Clock::now() - start), scene.physics->contactCount()};
}

void keepFaster(Run& best, const Run& run) {
  if (run.seconds < best.seconds) best = run;
}

}  // namespace

int main() {
  eng::preferLargePages();
  eng::log::setConsoleLevel(eng::log::Level::Warning);
  std::printf("%d chains x %d hinged links, %d steps of %.3f s, best of %d rounds\n", CHAINS, LINKS, STEPS, DT, ROUNDS);
  // Rounds interleave the three runs, so that a busy machine slows them alike; the fastest of each counts.
  Run raw{1e30, 0}, steps{1e30, 0}, frames{1e30, 0};
  for (int r = 0; r < ROUNDS; ++r) {
    keepFaster(raw, runRaw());
    keepFaster(steps, runEngineSteps());
    keepFaster(frames, runEngineFrames());
  }
  auto perStep = [](const Run& r) { return r.seconds / STEPS * 1e6; };
  std::printf("raw Box2D            %8.1f us/step                               %5d contacts\n", perStep(raw),
              raw.contacts);
  std::printf("engine fixed steps   %8.1f us/step   ratio %.2f (target <= 1.30)   %5d contacts\n", perStep(steps),
              steps.seconds / raw.seconds, steps.contacts);
  std::printf("engine whole frames  %8.1f us/step   ratio %.2f                    %5d contacts\n", perStep(frames),
              frames.seconds / raw.seconds, frames.contacts);
  return 0;
}
