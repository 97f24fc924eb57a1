// The fighter under real physics, driven through the same input path a player uses: standing, walking,
// turning, jumping, and going limp in the air after a push.

#include <gtest/gtest.h>

#include <cmath>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/assets/scenes.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"

namespace fftest {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

class FighterBehaviour : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(world.scenes().loadSceneNow("FighterSandbox"));
    eng::Entity* player = world.findByName("Player");
    ASSERT_NE(player, nullptr);
    creature = player->get<ff::RagdollCreature>();
    ASSERT_NE(creature, nullptr);
  }

  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / FRAME)); i < n; ++i) world.frame(FRAME);
  }
  void key(char k, bool down) {
    eng::InputEvent e;
    e.kind = down ? eng::InputEvent::Kind::KeyDown : eng::InputEvent::Kind::KeyUp;
    e.key = k;
    world.input().feed(e);
  }
  eng::RigidBody& torso() const { return *creature->centerOfMass->rigidbody; }
  eng::Vec2 position() const { return creature->centerOfMass->transform().position().xy(); }
  float tilt() const { return std::fabs(eng::wrapAngle(creature->centerOfMass->transform().angle())); }

  eng::World world;
  ff::RagdollCreature* creature = nullptr;
};

TEST_F(FighterBehaviour, StandsUprightForTenSecondsWithoutSinking) {
  run(0.5f);  // settle onto the floor
  float startY = position().y;
  float worstTilt = 0.0f;
  for (int i = 0; i < 600; ++i) {
    world.frame(FRAME);
    worstTilt = std::max(worstTilt, tilt());
  }
  EXPECT_LT(worstTilt, 15.0f);
  EXPECT_NEAR(position().y, startY, 0.15f);
  EXPECT_TRUE(creature->isGrounded);
}

TEST_F(FighterBehaviour, WalksRightComesToRestAndTurnsAtOnce) {
  run(0.5f);
  float startX = position().x;
  key('d', true);
  run(3.0f);
  EXPECT_GE(position().x - startX, 10.0f);
  EXPECT_LT(tilt(), 45.0f);  // still on its feet, not sliding on its back

  key('d', false);
  run(2.0f);
  EXPECT_LT(std::fabs(torso().velocity().x), 0.5f);

  // Back the way it came (the arena's wall is ahead), then reversed mid-run.
  key('a', true);
  run(1.0f);
  ASSERT_LT(torso().velocity().x, -2.0f);
  key('a', false);
  key('d', true);
  run(0.1f);  // the direction-switch brake and the drive act within a few steps
  EXPECT_GT(torso().velocity().x, 0.0f);
}

TEST_F(FighterBehaviour, HeldJumpLiftsClearOfTheGroundEveryJumpDelay) {
  run(1.0f);
  float floorY = position().y;
  key(' ', true);
  std::vector<float> takeOffs;
  bool wasHigh = false;
  float peak = floorY;
  for (int i = 0; i < 180; ++i) {  // 3 s with the button held
    world.frame(FRAME);
    float y = position().y;
    peak = std::max(peak, y);
    bool high = y > floorY + 0.3f;
    if (high && !wasHigh) takeOffs.push_back(world.clock().time());
    wasHigh = high;
  }
  ASSERT_GE(takeOffs.size(), 3u);
  for (std::size_t i = 1; i < takeOffs.size(); ++i) EXPECT_GE(takeOffs[i] - takeOffs[i - 1], 0.74f);
  EXPECT_GT(peak - floorY, 0.8f);
}

TEST_F(FighterBehaviour, PushedIntoTheAirGoesLimpThenStandsUpAfterLanding) {
  run(1.0f);
  creature->deactivateMusclesInAir = true;
  // An explosion-style push: every limb thrown up and sideways at once.
  for (auto& limb : creature->ragdollLimbs)
    if (limb) limb->rigidbody->setVelocity({4.0f, 9.0f});
  float pushedAt = world.clock().time();
  float limpAt = -1.0f;
  while (world.clock().time() < pushedAt + 1.0f) {
    world.frame(FRAME);
    if (limpAt < 0.0f && !creature->ragdollLimbs.front()->isMuscleActive) limpAt = world.clock().time();
  }
  ASSERT_GT(limpAt, 0.0f) << "the muscles never switched off in the air";
  EXPECT_NEAR(limpAt - pushedAt, 0.2f, 0.1f);

  run(4.0f);
  EXPECT_TRUE(creature->isGrounded);
  for (auto& limb : creature->ragdollLimbs) EXPECT_TRUE(limb->isMuscleActive) << limb->entity().name();
  EXPECT_LT(tilt(), 15.0f);
}

}  // namespace
}  // namespace fftest
