// A synced body: a remote copy's blend toward the received pose at each frame time, the velocities it
// takes, what the owner sends, states that are refused whole, and a copy following its owner across
// the in-memory room service at delay and loss.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "match/rigidbody_sync.h"
#include "platform/network_view.h"
#include "support/room.h"

namespace fftest {
namespace {

/// One body with its view and sync, built in place with view id 1001 (owned by participant 1).
ff::RigidbodySync& buildSynced(eng::World& world, eng::Vec2 at = {}) {
  eng::Entity& e = world.create("Crate");
  e.transform().setPosition({at.x, at.y, 0.0f});
  e.add<eng::RigidBody>().setGravityScale(0.0f);
  e.add<eng::BoxCollider>().setSize({1.0f, 1.0f});
  auto& view = e.add<ff::NetworkView>();
  view.viewID = 1001;
  view.owner = 1;
  return e.add<ff::RigidbodySync>();
}

ff::RpcArgs state(eng::Vec3 p, float degrees, eng::Vec2 v, float w) {
  const eng::Quat q = eng::Quat::fromZ(degrees);
  ff::RpcArgs out;
  for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, w}) out.emplace_back(value);
  return out;
}

class SyncedCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    sync = &buildSynced(world);
    world.frame(0.0f);  // start-up takes the body and the view
    std::size_t at = 0;
    ASSERT_TRUE(sync->readStream(state({2.0f, 4.0f, 0.0f}, 90.0f, {3.0f, -1.0f}, 45.0f), at, true));
    EXPECT_EQ(at, ff::RIGIDBODY_SYNC_VALUES);
  }
  eng::Vec3 position() { return sync->entity().transform().position(); }

  eng::World world;
  ff::RigidbodySync* sync = nullptr;
};

TEST_F(SyncedCopy, CoversItsShareOfTheWayToTheReceivedPoseAndTakesTheVelocities) {
  struct Case {
    float dt;
    float share;  // of the way from the origin to (2, 4) and from 0 to 90 degrees
  };
  for (Case c : {Case{0.1f, 0.5f}, Case{0.2f, 1.0f}, Case{0.5f, 1.0f}, Case{0.0f, 0.0f}, Case{0.02f, 0.1f}}) {
    SCOPED_TRACE("frame time " + std::to_string(c.dt));
    sync->entity().transform().setPosition({0.0f, 0.0f, 0.0f});
    sync->entity().transform().setAngle(0.0f);
    sync->r->setVelocity({0.0f, 0.0f});
    sync->r->setAngularVelocity(0.0f);
    sync->follow(c.dt);
    EXPECT_NEAR(position().x, 2.0f * c.share, 1e-4f);
    EXPECT_NEAR(position().y, 4.0f * c.share, 1e-4f);
    // The blend of rotations is not linear in the angle between its ends; it meets them at 0 and 1.
    const float angle = sync->entity().transform().angle();
    if (c.share == 0.0f || c.share == 1.0f) {
      EXPECT_NEAR(angle, 90.0f * c.share, 1e-3f);
    } else {
      EXPECT_TRUE(angle > 0.0f && angle < 90.0f) << angle;
    }
    EXPECT_EQ(sync->r->velocity().x, 3.0f);
    EXPECT_EQ(sync->r->velocity().y, -1.0f);
    EXPECT_EQ(sync->r->angularVelocity(), 45.0f);
  }
}

TEST_F(SyncedCopy, TurnsTheShortWayRound) {
  sync->entity().transform().setAngle(170.0f);
  std::size_t at = 0;
  ASSERT_TRUE(sync->readStream(state({0.0f, 0.0f, 0.0f}, -170.0f, {}, 0.0f), at, true));
  sync->follow(0.1f);
  const float angle = eng::wrapAngle(sync->entity().transform().angle());
  EXPECT_TRUE(std::fabs(angle) > 170.0f) << "went the long way, to " << angle;
}

TEST_F(SyncedCopy, RefusesAStateThatIsNotOneWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    ff::RpcArgs values;
  };
  ff::RpcArgs zeroRotation = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  zeroRotation[6] = 0.0f;
  ff::RpcArgs shortOne = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  shortOne.pop_back();
  ff::RpcArgs wrongType = state({1.0f, 1.0f, 0.0f}, 0.0f, {}, 0.0f);
  wrongType[0] = std::int32_t{1};
  const Case cases[] = {
      {"a position that is not a number", state({nan, 0.0f, 0.0f}, 0.0f, {}, 0.0f)},
      {"a position far out", state({0.0f, 1e9f, 0.0f}, 0.0f, {}, 0.0f)},
      {"an endless speed", state({0.0f, 0.0f, 0.0f}, 0.0f, {inf, 0.0f}, 0.0f)},
      {"a spin that is not a number", state({0.0f, 0.0f, 0.0f}, 0.0f, {}, nan)},
      {"a rotation of no length", zeroRotation},
      {"nine values", shortOne},
      {"a whole number among the floats", wrongType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t at = 0;
    EXPECT_FALSE(sync->readStream(c.values, at, false));
    EXPECT_EQ(sync->latestPos.x, 2.0f) << "the last good state stands";
  }
}

TEST(SyncedBody, TheOwnerWritesTenFloatsPositionRotationVelocityAndSpin) {
  eng::World world;
  ff::RigidbodySync& sync = buildSynced(world, {1.5f, -2.0f});
  sync.entity().transform().setAngle(60.0f);
  world.frame(0.0f);
  sync.r->setVelocity({0.25f, 4.0f});
  sync.r->setAngularVelocity(-30.0f);
  ff::RpcArgs out;
  sync.writeStream(out);
  ASSERT_EQ(out.size(), ff::RIGIDBODY_SYNC_VALUES);
  const eng::Quat q = eng::Quat::fromZ(60.0f);
  const float expected[] = {1.5f, -2.0f, 0.0f, q.x, q.y, q.z, q.w, 0.25f, 4.0f, -30.0f};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float* value = std::get_if<float>(&out[i]);
    ASSERT_NE(value, nullptr) << i;
    EXPECT_NEAR(*value, expected[i], 1e-4f) << i;
  }
  // What one side writes the other reads.
  ff::RigidbodySync& copy = buildSynced(world);
  std::size_t at = 0;
  EXPECT_TRUE(copy.readStream(out, at, true));
  EXPECT_NEAR(copy.latestRot.zDegrees(), 60.0f, 1e-3f);
}

TEST(SyncedBody, ACopyWithoutAStateKeepsItsOwnMotion) {
  eng::World world;
  ff::RigidbodySync& copy = buildSynced(world, {1.0f, 1.0f});
  world.frame(0.0f);
  copy.r->setVelocity({2.0f, 0.0f});
  for (int f = 0; f < 10; ++f) world.frame(0.02f);
  EXPECT_NEAR(copy.entity().transform().position().x, 1.4f, 0.05f) << "moved on under its own physics";
  EXPECT_NEAR(copy.r->velocity().x, 2.0f, 1e-3f);
}

// Over the service at 100 ms and 5% loss, the copy ends where the owner's body is and never jumps far
// in one frame.
TEST(SyncedBody, ACopyFollowsItsOwnerAtDelayAndLoss) {
  Room room(2, {.delay = 0.1, .loss = 0.05, .seed = 7});
  room.joinAll();
  room.everywhere([](eng::World& w, int) { buildSynced(w, {0.0f, 2.0f}); });
  room.step(0.1f);
  ff::RigidbodySync* owner = room.world(0).findFirst<ff::RigidbodySync>();
  ff::RigidbodySync* copy = room.world(1).findFirst<ff::RigidbodySync>();
  ASSERT_TRUE(owner && copy);
  float largestStep = 0.0f;
  eng::Vec2 last = copy->entity().transform().position().xy();
  for (int f = 0; f < 150; ++f) {
    // The owner moves along a curve; its own copy is left alone.
    owner->r->setVelocity({3.0f, std::sin(static_cast<float>(f) * 0.05f) * 2.0f});
    room.frame();
    const eng::Vec2 now = copy->entity().transform().position().xy();
    largestStep = std::max(largestStep, (now - last).length());
    last = now;
  }
  EXPECT_TRUE(copy->valuesReceived);
  // Up to 3.6 units a second over 20 ms frames is 0.072 a frame; the pull toward a late pose adds little.
  EXPECT_LT(largestStep, 0.1f);
  owner->r->setVelocity({0.0f, 0.0f});
  room.step(2.0f);
  const eng::Vec2 ownerAt = owner->entity().transform().position().xy();
  EXPECT_LT((copy->entity().transform().position().xy() - ownerAt).length(), 0.1f);
  EXPECT_NEAR(ownerAt.x, 9.0f, 0.5f) << "the owner's body moved under what it was given alone";
}

}  // namespace
}  // namespace fftest
