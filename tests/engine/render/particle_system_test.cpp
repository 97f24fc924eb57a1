// Particle systems: emission, motion and lifetime, determinism from the seed, and collisions with
// colliders reported with their intersection points.

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_state.h"

namespace fftest {
namespace {

using eng::ParticleSystem;
using eng::Vec2;

/// A particle system set up before it is enabled (as data would), not playing on its own.
ParticleSystem& makeSystem(eng::World& world, const std::function<void(ParticleSystem&)>& setUp) {
  // The entity is created inactive so the component does not come alive until every field is set;
  // setUp runs after playOnAwake is cleared, so a test could turn it back on. The world owns the
  // entity, so the returned reference is good only while that world lives.
  eng::Entity& e = world.create("burst");
  e.setActive(false);
  auto& ps = e.add<ParticleSystem>();
  ps.playOnAwake = false;
  setUp(ps);
  e.setActive(true);
  return ps;
}

// Each test gets a fresh world, so no particles or colliders carry over from one to the next.
class Particles : public ::testing::Test {
 protected:
  eng::World world;
};

TEST_F(Particles, ABurstLeavesFromWhereTheSystemIsAtTheNextStep) {
  ParticleSystem& ps = makeSystem(world, [](ParticleSystem& p) {
    p.burstCount = 12;
    // With no spread, all twelve particles take the same line, so one expected position fits them
    // all: from y = 1 at 4 units/s for 0.25 s gives y = 2.
    p.spreadAngle = 0;
    p.startSpeed = 4;
  });
  EXPECT_FALSE(ps.isPlaying());
  ps.play();
  ps.transform().setPosition({5, 1, 0});  // moved after play, as a hit effect is
  ps.transform().setAngle(90);            // right axis points up
  EXPECT_EQ(ps.particleCount(), 0) << "the burst waits for the particle step";
  ps.simulate(0.25f);
  ASSERT_EQ(ps.particleCount(), 12);
  for (const eng::Particle& p : ps.particles()) {
    EXPECT_NEAR(p.position.x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 2.0f, 1e-4f);  // 0.25 s at 4 units/s straight up
  }
  EXPECT_TRUE(ps.isPlaying());
}

TEST_F(Particles, LifetimeGravityAndTheEndOfPlaying) {
  ParticleSystem& ps = makeSystem(world, [](ParticleSystem& p) {
    p.burstCount = 3;
    // No launch speed leaves gravity as the only source of velocity: 2 * -9.81 * 0.2 = -3.924
    // after the first step.
    p.startSpeed = 0;
    p.startLifetime = 0.5f;
    p.duration = 0.1f;
    p.gravityModifier = 2.0f;
  });
  ps.play();
  ps.simulate(0.2f);
  ASSERT_EQ(ps.particleCount(), 3);
  EXPECT_FALSE(ps.isEmitting()) << "the 0.1 s cycle is over";
  EXPECT_TRUE(ps.isPlaying()) << "particles still alive";
  EXPECT_NEAR(ps.particles()[0].velocity.y, 2.0f * -9.81f * 0.2f, 1e-3f);
  // Ages run 0.2, 0.4, 0.6: the particles outlast this step and go in the following one. Playing
  // ends only then, since live particles keep it true after emission is over.
  ps.simulate(0.2f);
  EXPECT_EQ(ps.particleCount(), 3);
  ps.simulate(0.2f);
  EXPECT_EQ(ps.particleCount(), 0) << "0.6 s is past the 0.5 s lifetime";
  EXPECT_FALSE(ps.isPlaying());
}

// Steps of 0.125 s are exact in binary, so eight of them make the one-second cycle without
// rounding, and at 8 per second each step emits one particle.
TEST_F(Particles, RateLoopingRestartAndLimits) {
  ParticleSystem& ps = makeSystem(world, [](ParticleSystem& p) {
    p.burstCount = 2;
    p.rateOverTime = 8;
    p.duration = 1;
    p.looping = true;
    // Far longer than the 3.7 s simulated here, so no count below is lowered by particles dying.
    p.startLifetime = 100;
    p.maxParticles = 25;
  });
  ps.play();
  for (int i = 0; i < 8; ++i) ps.simulate(0.125f);
  EXPECT_EQ(ps.particleCount(), 2 + 8) << "one burst and one second at 8 per second";
  ps.simulate(0.125f);
  EXPECT_EQ(ps.particleCount(), 2 + 8 + 2 + 1) << "the next cycle begins with its burst";
  // Without the cap, 29 steps would give 29 particles from the rate and 8 from four bursts, 37 in
  // all.
  for (int i = 0; i < 20; ++i) ps.simulate(0.125f);
  EXPECT_EQ(ps.particleCount(), 25) << "capped at maxParticles";

  ps.stop();
  // An explicit stop ends playing at once even with particles alive, unlike a cycle that runs out
  // by itself.
  EXPECT_FALSE(ps.isPlaying());
  ps.simulate(0.1f);
  EXPECT_EQ(ps.particleCount(), 25) << "stopping leaves the particles out";
  ps.stop(true);
  EXPECT_EQ(ps.particleCount(), 0);
}

// Relies on the order of particles(): the older burst holds indexes 0 to 4 and the newer one 5 to
// 9. The limit of 10 lies halfway between the two emission points, x = 0 and x = 20.
TEST_F(Particles, PlayingAgainRestartsTheBurstAndKeepsThoseInFlight) {
  ParticleSystem& ps = makeSystem(world, [](ParticleSystem& p) {
    p.burstCount = 5;
    p.startLifetime = 10;
  });
  ps.play();
  ps.simulate(0.1f);
  ps.transform().setPosition({20, 0, 0});
  ps.play();
  ps.simulate(0.1f);
  ASSERT_EQ(ps.particleCount(), 10);
  EXPECT_LT(ps.particles()[0].position.x, 10.0f) << "the first burst stayed near the origin";
  EXPECT_GT(ps.particles()[9].position.x, 10.0f) << "the second left from the new place";
}

TEST_F(Particles, PlayOnAwakeRunsFromTheWorldFrameAndDrawsCircles) {
  eng::Entity& e = world.create("auto");
  e.setActive(false);
  auto& ps = e.add<ParticleSystem>();
  ps.burstCount = 4;
  ps.startSize = 0.5f;
  ps.startColor = {1, 0, 0, 1};
  ps.fadeOut = true;
  ps.startLifetime = 1.0f;
  ps.startSpeed = 0;
  e.setActive(true);
  world.frame(0.25f);
  ASSERT_EQ(ps.particleCount(), 4);
  const auto& cmds = world.render().collect().commands();
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(cmds[0].kind, eng::DrawCommand::Kind::Circle);
  // The radius is half of startSize: 0.5 / 2 = 0.25. Alpha falls linearly, so at age 0.25 of 1 it
  // is 0.75.
  EXPECT_FLOAT_EQ(cmds[0].radius, 0.25f);
  EXPECT_NEAR(cmds[0].color.a, 0.75f, 1e-4f) << "a quarter of its life gone";

  // Spreading puffs and dwindling sparks: the size moves linearly toward its end multiple.
  for (float endScale : {3.0f, 0.2f}) {
    SCOPED_TRACE(endScale);
    // No frame runs between the pictures, so the age stays a quarter of the life. An end scale of
    // 3 gives 0.25 * 1.5 = 0.375, and 0.2 gives 0.25 * 0.8 = 0.2.
    ps.endSizeScale = endScale;
    const auto& grown = world.render().collect().commands();
    EXPECT_FLOAT_EQ(grown[0].radius, 0.25f * (1.0f + (endScale - 1.0f) * 0.25f));
  }
}

// Builds its own world for each call, so the seed is the only thing that differs between runs.
// Returns the positions after 0.5 s in the order the system holds them, which makes that order
// part of the comparison.
std::vector<Vec2> runBurst(std::uint64_t seed) {
  eng::World world(eng::WorldConfig{"", "", seed, true});
  ParticleSystem& ps = makeSystem(world, [](ParticleSystem& p) {
    p.burstCount = 20;
    p.speedRandomness = 0.5f;
    p.lifetimeRandomness = 0.5f;
    p.startLifetime = 5;
  });
  ps.play();
  for (int i = 0; i < 5; ++i) ps.simulate(0.1f);
  std::vector<Vec2> out;
  for (const auto& p : ps.particles()) out.push_back(p.position);
  return out;
}

TEST(ParticleDeterminism, TheSameSeedGivesTheSameParticles) {
  EXPECT_EQ(runBurst(7), runBurst(7));
  // The second check keeps the first from passing merely because the seed is ignored.
  EXPECT_NE(runBurst(7), runBurst(8));
}

/// Records every collision report it hears.
class HitRecorder : public eng::Component, public eng::ParticleCollisionListener {
 public:
  // Holds its own copy of the hits, so they can be examined after the report is over; the entity
  // is kept only as a pointer and must outlive the check.
  struct Seen {
    eng::Entity* other;
    std::vector<eng::ParticleHit> hits;
  };
  std::vector<Seen> seen;
  void onParticleCollision(const eng::ParticleCollision& c) override { seen.push_back({c.other, c.hits}); }
};

class ParticleCollisions : public Particles {
 protected:
  // The box is centred on the given point, so a height of 1 at y = 0 puts the top at 0.5.
  eng::Entity& ground(const char* name, Vec2 at, Vec2 size, int layer = 0) {
    eng::Entity& g = world.create(name);
    g.setLayer(layer);
    g.transform().setPosition({at, 0});
    g.add<eng::BoxCollider>().setSize(size);
    return g;
  }
  ParticleSystem& fallingBurst(bool collide) {
    ParticleSystem& ps = makeSystem(world, [&](ParticleSystem& p) {
      p.burstCount = 8;
      p.spreadAngle = 60;
      p.startSpeed = 2;
      p.startLifetime = 5;
      p.gravityModifier = 1;
      p.collision = collide;
      // One bit per layer: bit 0 admits layer 0, while layer 3 would need 1u << 3.
      p.collisionMask = 1u << 0;
    });
    // The placement comes after activation but before play, which is soon enough because the burst
    // leaves at the next step.
    ps.transform().setPosition({0, 3, 0});
    ps.transform().setAngle(-90);  // aimed down
    return ps;
  }
};

TEST_F(ParticleCollisions, HitsAreReportedPerEntityWithPointsOnTheSurface) {
  eng::Entity& floor = ground("floor", {0, 0}, {20, 1});  // top surface at y = 0.5
  ParticleSystem& ps = fallingBurst(true);
  // The recorder sits on the emitting entity, not on the floor; that is where these reports are
  // heard.
  auto& recorder = ps.entity().add<HitRecorder>();
  ps.play();
  for (int i = 0; i < 100; ++i) ps.simulate(0.02f);

  // Particles that land in the same step come in one report for the floor.
  ASSERT_GE(recorder.seen.size(), 1u);
  // Eight hits in fewer than eight reports mean that at least one report carried several.
  ASSERT_LT(recorder.seen.size(), 8u);
  std::size_t hits = 0;
  for (const HitRecorder::Seen& seen : recorder.seen) {
    EXPECT_EQ(seen.other, &floor);
    for (const eng::ParticleHit& h : seen.hits) {
      EXPECT_NEAR(h.intersection.y, 0.5f, 1e-3f);
      EXPECT_LT(std::abs(h.intersection.x), 1.0f);
      EXPECT_NEAR(h.normal.y, 1.0f, 1e-4f);
      // The velocity reported still points down into the surface, although the normal points up.
      EXPECT_LT(h.velocity.y, 0.0f);
      EXPECT_EQ(&h.collider->entity(), &floor);
      ++hits;
    }
  }
  EXPECT_EQ(hits, 8u);
  EXPECT_EQ(ps.particleCount(), 0) << "lifetimeLoss 1: a hit ends the particle";
}

TEST_F(ParticleCollisions, OffOrMaskedOutMeansNoHits) {
  ground("other layer", {0, 0}, {20, 1}, 3);
  ParticleSystem& ps = fallingBurst(true);
  auto& recorder = ps.entity().add<HitRecorder>();
  ps.play();
  for (int i = 0; i < 100; ++i) ps.simulate(0.02f);
  EXPECT_TRUE(recorder.seen.empty()) << "layer 3 is not in the mask";

  // This floor is on a layer the mask accepts, so the silence that follows can come only from the
  // collision flag.
  ground("floor", {0, 0}, {20, 1}, 0);
  ps.collision = false;
  ps.play();
  for (int i = 0; i < 100; ++i) ps.simulate(0.02f);
  EXPECT_TRUE(recorder.seen.empty()) << "collision is off";
}

TEST_F(ParticleCollisions, BouncingParticlesStayAboveTheSurface) {
  ground("floor", {0, 0}, {20, 1});
  ParticleSystem& ps = fallingBurst(true);
  ps.bounce = 0.5f;
  // Hits cost no life, and 150 steps are 3 s of a 5 s lifetime, so all eight particles must still
  // be there at the end. At speed 2 they drift at most 6 units sideways, within the floor's half
  // width of 10.
  ps.lifetimeLoss = 0;
  auto& recorder = ps.entity().add<HitRecorder>();
  ps.play();
  for (int i = 0; i < 150; ++i) ps.simulate(0.02f);
  EXPECT_GE(recorder.seen.size(), 2u) << "they hit, bounce and hit again";
  ASSERT_EQ(ps.particleCount(), 8);
  for (const eng::Particle& p : ps.particles()) EXPECT_GE(p.position.y, 0.5f);
}

}  // namespace
}  // namespace fftest
