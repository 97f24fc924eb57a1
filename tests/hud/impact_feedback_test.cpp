// How hits feel: hits on the fighter the camera follows shake it and rumble the gamepads, by how much
// they took; hits on others, and gains, do neither. Blasts near the camera shake it and rumble, muzzle
// flashes do not. Every death holds time near still for a moment and then gives back the time scale it
// found, or leaves the one the player's death set meanwhile, which still ends in the game-over panel.

#include <vector>

#include "../combat/damage_fixture.h"
#include "combat/explode_effect.h"
#include "control/camera_follow.h"
#include "engine/assets/resources.h"
#include "engine/input/input.h"
#include "hud/impact_feedback.h"

namespace fftest {
namespace {

// Plays hits, spawned effects and deaths in a damage scene and reads the outcome in three places:
// the camera's shake, the recorded motor calls and the clock's time scale. FeedbackScene wires a
// camera that follows the player's torso, the feedback component and one gamepad into one world.
// Shake and rumble are checked right after the hit or spawn that causes them, while the pause
// tests run real-time frames to get past the pause.
struct Rumble {
  int device;
  float low;
  float high;
};

class FeedbackScene : public DamageScene {
 public:
  FeedbackScene() {
    camera = &make("Camera", {0.0f, 3.0f}).add<ff::CameraFollow>();
    feedback = &make("ImpactFeedback").add<ff::ImpactFeedback>();
    player = hurtable("player", false, 200);
    camera->followTransform.reset(&player.torso->entity());
    // The callback holds `this`, so each scene fills its own `rumbles` and must stay where it was
    // built. The fourth argument is not recorded.
    world.input().setRumbleMotors([this](int device, float low, float high, float) {
      rumbles.push_back({device, low, high});
      return true;
    });
    eng::InputEvent pad;
    pad.kind = eng::InputEvent::Kind::GamepadAdded;
    // An arbitrary id; the hit test looks for the same 7 in the recorded rumble.
    pad.device = 7;
    world.input().feed(pad);
    healthSystem();
    step();
  }
  /// Real-time frames, as a window runs them, whatever the time scale.
  void realFrames(float seconds, float frame = 1.0f / 60.0f) {
    // The tolerance keeps a sum that rounding left a hair under `seconds` from running one more
    // frame. 6.2 s in frames of 0.05 s is about 124 frames.
    for (float t = 0.0f; t < seconds - 1e-5f; t += frame) world.frame(frame);
  }
  // Returns null when the template cannot be loaded. How hard an effect shakes comes from its
  // template, not from the test.
  eng::Entity* spawnEffect(const char* path, eng::Vec2 at) {
    auto tpl = world.resources().loadTemplate(path);
    return tpl ? world.spawn(*tpl, {at.x, at.y, 0.0f}) : nullptr;
  }

  // Both point at components the world holds; `feedback` must not be used once its entity is
  // destroyed.
  ff::CameraFollow* camera = nullptr;
  ff::ImpactFeedback* feedback = nullptr;
  Fighter player;
  std::vector<Rumble> rumbles;
};

class HudImpactFeedback : public ::testing::Test, public FeedbackScene {};

// Each case builds a scene of its own, so no shake or rumble is left over from the case before;
// the fixture's own scene stays idle here.
TEST_F(HudImpactFeedback, OnlyHitsOnTheOwnFighterShakeAndRumbleByWhatTheyTook) {
  struct Case {
    const char* name;
    bool own;
    int change;
    bool felt;
  };
  const Case cases[] = {
      {"a light hit on the own fighter", true, -2, true},
      {"a hard hit on the own fighter", true, -60, true},
      {"a hit on another fighter", false, -60, false},
      {"the own fighter healed", true, 20, false},
      {"the own fighter set to the value it has", true, 0, false},
  };
  // Carried from the light hit to the hard one, so the -2 case has to stand before the -60 case in
  // the table.
  float lightShake = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedbackScene scene;
    Fighter other = scene.hurtable("other", true, 200, 8.0f);
    scene.step();
    Fighter& hit = c.own ? scene.player : other;
    hit.health->SetHealth(hit.health->health + c.change);
    EXPECT_EQ(scene.camera->shake() > 0.0f, c.felt);
    ASSERT_EQ(scene.rumbles.size(), c.felt ? 1u : 0u);
    if (!c.felt) continue;
    EXPECT_EQ(scene.rumbles[0].device, 7);
    if (c.change == -2) lightShake = scene.camera->shake();
    if (c.change == -60) {
      EXPECT_GT(scene.camera->shake(), lightShake) << "a harder hit shakes more";
    }
  }
}

// Both fighters lose 50 of 200, so the camera's target is what decides which loss is felt.
TEST_F(HudImpactFeedback, TheFollowedFighterIsTheOwnOneWheneverTheCameraTurnsToAnother) {
  Fighter next = hurtable("next", false, 200, 5.0f);
  camera->followTransform.reset(&next.torso->entity());
  step();
  player.health->SetHealth(150);
  EXPECT_EQ(camera->shake(), 0.0f) << "the fighter no longer followed";
  next.health->SetHealth(150);
  EXPECT_GT(camera->shake(), 0.0f);
}

// The flash and the pellet hit appear one unit from where the camera was placed, so distance is
// not what keeps them quiet. The far blast lies 5 units past the limit.
TEST_F(HudImpactFeedback, BlastsNearTheCameraShakeAndRumbleWhileMuzzleFlashesAndFarBlastsDoNot) {
  spawnEffect("Effects/MuzzleFlash", {1.0f, 3.0f});
  spawnEffect("Effects/PelletHit", {1.0f, 3.0f});
  EXPECT_EQ(camera->shake(), 0.0f);
  spawnEffect("Effects/Blast", {ff::CAMERA_SHAKE_FAR_DISTANCE + 5.0f, 3.0f});
  EXPECT_EQ(camera->shake(), 0.0f);
  EXPECT_TRUE(rumbles.empty());

  eng::Entity* blast = spawnEffect("Effects/Blast", {2.0f, 3.0f});
  ASSERT_NE(blast, nullptr);
  // Two units away the blast still gives its full strength; read before another frame runs.
  EXPECT_FLOAT_EQ(camera->shake(), blast->get<ff::ExplodeEffect>()->cameraShake);
  ASSERT_EQ(rumbles.size(), 1u);
  EXPECT_GT(rumbles[0].low, 0.0f);
}

TEST_F(HudImpactFeedback, AKillHoldsTimeNearStillForAMomentAndThenGivesItBack) {
  Fighter computer = hurtable("computer", true, 5, 10.0f);
  TestWeapon& blade = weapon("blade", 10, player.root);
  // 0.8 differs from normal speed, so a pause that merely went back to 1 would be caught.
  world.clock().setTimeScale(0.8f);
  hit(blade, *computer.torso);
  ASSERT_TRUE(computer.creature->isDead);
  EXPECT_TRUE(feedback->pausing());
  EXPECT_EQ(world.clock().timeScale(), ff::HIT_PAUSE_TIME_SCALE);
  realFrames(ff::HIT_PAUSE_SECONDS * 0.5f);
  EXPECT_EQ(world.clock().timeScale(), ff::HIT_PAUSE_TIME_SCALE);
  realFrames(ff::HIT_PAUSE_SECONDS * 0.5f + 0.05f);
  EXPECT_FALSE(feedback->pausing());
  EXPECT_EQ(world.clock().timeScale(), 0.8f) << "the scale it found";
}

TEST_F(HudImpactFeedback, ThePlayersDeathKeepsItsSlowMotionThroughThePauseUntilTheGameOver) {
  struct Case {
    const char* name;
    bool computerDiesFirst;
  };
  for (const Case& c : {Case{"the player dies", false}, Case{"the player dies within another kill's pause", true}}) {
    SCOPED_TRACE(c.name);
    FeedbackScene scene;
    CountingMatch& match = scene.countingMatch();
    scene.gameState();
    eng::Entity& panel = scene.make("GameOverPanel");
    panel.setActive(false);
    match.GameOverPanel.reset(&panel);
    // Written to the field, not through SetHealth, so lowering it is not itself a hit; the blade's
    // 10 then kills.
    scene.player.health->health = 4;
    Fighter computer = scene.hurtable("computer", true, 5, 10.0f);
    TestWeapon& playersBlade = scene.weapon("playersBlade", 10, scene.player.root);
    TestWeapon& computersBlade = scene.weapon("computersBlade", 10, computer.root);
    if (c.computerDiesFirst) {
      scene.hit(playersBlade, *computer.torso);
      // Half the pause is spent, so the player dies while the first kill still holds time.
      scene.realFrames(ff::HIT_PAUSE_SECONDS * 0.5f);
    }
    scene.hit(computersBlade, *scene.player.torso);
    ASSERT_TRUE(scene.player.creature->isDead);
    EXPECT_EQ(scene.world.clock().timeScale(), ff::HIT_PAUSE_TIME_SCALE);
    // A whole pause counted from the player's death, plus a margin, so it is over even if the
    // second death began it anew.
    scene.realFrames(ff::HIT_PAUSE_SECONDS + 0.05f);
    EXPECT_EQ(scene.world.clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);
    // 1.5 s of game time at a quarter speed is 6 s of real time.
    scene.realFrames(6.2f, 0.05f);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(scene.world.clock().timeScale(), 1.0f);
  }
}

TEST_F(HudImpactFeedback, LeavingTheMatchDuringAPauseGivesTheTimeBack) {
  Fighter computer = hurtable("computer", true, 5, 10.0f);
  hit(weapon("blade", 10, player.root), *computer.torso);
  ASSERT_TRUE(feedback->pausing());
  world.destroy(feedback->entity());
  // Lets the destruction take effect before the scale is read.
  step();
  EXPECT_EQ(world.clock().timeScale(), 1.0f);
}

}  // namespace
}  // namespace fftest
