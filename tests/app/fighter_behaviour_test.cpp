// The fighter under real physics, driven through the same input path a player uses: standing, walking,
// turning, jumping, going limp in the air after a push, and getting up again from lying limp.

#include <gtest/gtest.h>

#include <cmath>

#include "body/ragdoll_creature.h"
#include "body/ragdoll_limb.h"
#include "engine/assets/scenes.h"
#include "body/ragdoll_switcher.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"

namespace fftest {
namespace {

constexpr float FRAME = 1.0f / 60.0f;

/// The fighter sandbox scene with its player, run in frames of `frame` seconds.
class SandboxScene {
 public:
  void load() {
    ASSERT_TRUE(world.scenes().loadSceneNow("FighterSandbox"));
    eng::Entity* player = world.findByName("Player");
    ASSERT_NE(player, nullptr);
    creature = player->get<ff::RagdollCreature>();
    ASSERT_NE(creature, nullptr);
  }

  void run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / frame)); i < n; ++i) world.frame(frame);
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
  float frame = FRAME;
};

class FighterBehaviour : public ::testing::Test, public SandboxScene {
 protected:
  void SetUp() override { load(); }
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

TEST(FighterOnAPlatform, NeverHangsOnItsCornerHoldingTowardIt) {
  // Jumps toward the sandbox platform (x -10.5..-5.5, top at y 1.2) that used to leave the fighter
  // sitting on the corner with its legs over the edge, or pressed against the side with its feet in the
  // air: not grounded, unable to jump, for as long as it held toward the platform.
  struct Case {
    const char* name;
    float startX;
    char toward;
    float jumpAfter;  // seconds of walking before the jump
  };
  const Case cases[] = {
      {"sitting on the right corner", 0.0f, 'a', 0.1f},
      {"pressed against the right side", -3.0f, 'a', 0.25f},
      {"sitting on the left corner", -15.0f, 'd', 0.0f},
      {"pressed against the left side", -17.0f, 'd', 0.2f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SandboxScene scene;
    scene.load();
    scene.world.findByName("Player")->transform().setPosition({c.startX, -0.35f, 0.0f});
    scene.run(1.0f);
    scene.key(c.toward, true);
    scene.run(c.jumpAfter);
    scene.key(' ', true);
    scene.run(0.3f);
    scene.key(' ', false);
    // Still holding toward the platform: it stands on it, or is back on the floor, soon.
    float offGround = 0.0f, longestOffGround = 0.0f;
    for (float end = scene.world.clock().time() + 4.0f; scene.world.clock().time() < end;) {
      scene.world.frame(scene.frame);
      offGround = scene.creature->isGrounded ? 0.0f : offGround + scene.frame;
      longestOffGround = std::max(longestOffGround, offGround);
    }
    EXPECT_LT(longestOffGround, 1.5f);
  }
}

/// Frame rates of a window: the muscles come back on in a frame that may run no fixed step.
struct FrameRate {
  const char* name;
  float frame;
};

class FighterAtFrameRate : public ::testing::TestWithParam<FrameRate>, public SandboxScene {
 protected:
  void SetUp() override {
    frame = GetParam().frame;
    load();
  }
};

TEST_P(FighterAtFrameRate, SwitchedBackFromLyingLimpItStandsUpWithoutLeavingTheGround) {
  run(1.0f);
  const float standing = position().y;
  // As after a jump, the muscles stay off on the ground until switched back.
  creature->deactivateMusclesInAir = false;
  auto& switcher = *world.findByName("GamePlay")->get<ff::RagdollSwitcher>();
  switcher.switchRagdollState();
  for (auto& limb : creature->ragdollLimbs) limb->rigidbody->setVelocity({6.0f, 2.0f});  // knocked flat
  run(2.0f);
  ASSERT_LT(position().y, standing - 0.8f) << "not lying";

  switcher.switchRagdollState();
  float peak = position().y;
  for (float end = world.clock().time() + 1.5f; world.clock().time() < end;) {
    world.frame(frame);
    peak = std::max(peak, position().y);
  }
  EXPECT_LT(peak, standing + 0.5f);  // a jump lifts it about 1; the launch was about 8
  EXPECT_TRUE(creature->isGrounded);
  EXPECT_LT(tilt(), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(Window, FighterAtFrameRate,
                         ::testing::Values(FrameRate{"60Hz", 1.0f / 60.0f}, FrameRate{"144Hz", 1.0f / 144.0f},
                                           FrameRate{"240Hz", 1.0f / 240.0f}),
                         [](const ::testing::TestParamInfo<FrameRate>& rate) { return rate.param.name; });

}  // namespace
}  // namespace fftest
