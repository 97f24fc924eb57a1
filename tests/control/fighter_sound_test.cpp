// A fighter's own sounds: a jump, a landing after a real stretch in the air (not a step, not a corpse),
// and the pick-up when a weapon comes into the hand.

#include <string>
#include <vector>

#include "control_fixture.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"

namespace fftest {
namespace {

// Gives a fighter its clips and reads back the names the audio system has played, so a test can
// compare one exact, ordered list. The played list is never cleared here: what a test expects
// builds up over its steps. The jump is driven through the game's button, the landing by moving
// the foot by hand, and the pick-up through the player's weapon selection.
class FighterSoundScene : public ControlScene {
 public:
  /// A human fighter with the shipped fighter's sounds on an audio source at its root.
  Fighter voiced(FighterSpec spec = {}) {
    Fighter f = fighter("Player", spec);
    f.root->add<eng::AudioSource>();
    eng::AudioSystem& audio = world.audio();
    f.creature->soundJump = audio.loadAudio("Fight/Jump");
    f.creature->soundLand = audio.loadAudio("Fight/Land");
    if (f.hand) f.hand->soundPickUp = audio.loadAudio("Fight/PickUp");
    EXPECT_NE(f.creature->soundJump, nullptr);
    EXPECT_NE(f.creature->soundLand, nullptr);
    return f;
  }
  std::vector<std::string> clips() {
    std::vector<std::string> out;
    for (const auto& r : world.audio().played()) out.push_back(r.clip);
    return out;
  }
};

class ControlFighterSound : public ::testing::Test, public FighterSoundScene {};

TEST_F(ControlFighterSound, AJumpSoundsOnceAsItLeaves) {
  Fighter f = voiced();
  match().localPlayer.reset(f.player);
  // The button stays down, so the wait must end on the first jump: lastJumpTime is 0 until then,
  // and more steps would let the jump repeat.
  gamePlay->jumpClicked = true;
  while (f.move().lastJumpTime == 0.0f) step();
  EXPECT_EQ(clips(), (std::vector<std::string>{"Jump"}));
}

TEST_F(ControlFighterSound, ALandingSoundsOnlyAfterAStretchInTheAirAndNotForTheDead) {
  struct Case {
    const char* name;
    float airSeconds;
    bool dead;
    bool lands;
  };
  const Case cases[] = {
      {"half a second in the air", 0.5f, false, true},
      {"a step off the ground", 0.1f, false, false},
      {"a dead fighter falling", 0.5f, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each case, since a "Land" played in the first one would otherwise still be
    // in the list of the next.
    FighterSoundScene scene;
    Fighter f = scene.voiced({.locomotion = false});
    eng::RigidBody& foot = *f.foot->rigidbody;
    eng::Transform& place = f.foot->transform();
    const eng::Vec3 ground = place.position();
    scene.step(5);
    ASSERT_TRUE(f.creature->isGrounded);
    f.creature->isDead = c.dead;
    place.setPosition({ground.x, 20.0f, 0.0f});
    const float left = scene.world.clock().time();
    while (scene.world.clock().time() < left + c.airSeconds) {
      // Cancelling the velocity before each step keeps the foot hovering, so the time in the air
      // is set by the clock and not by the fall.
      foot.setVelocity({});
      scene.step();
    }
    EXPECT_FALSE(f.creature->isGrounded);
    place.setPosition(ground);
    scene.step(3);
    ASSERT_TRUE(f.creature->isGrounded);
    EXPECT_EQ(scene.clips(), c.lands ? std::vector<std::string>{"Land"} : std::vector<std::string>{});
  }
}

TEST_F(ControlFighterSound, AWeaponComingIntoTheHandSoundsOnce) {
  Fighter f = voiced();
  for (int i = 0; i < 2; ++i) f.player->Weapons.emplace_back(&item("W" + std::to_string(i), {}, f.grip).entity());
  f.player->SelectWeapon(true, 0);
  EXPECT_EQ(clips(), (std::vector<std::string>{"PickUp"}));
  f.player->SelectWeapon(false, 0);
  // Deselecting left weapon 0 as the hand's current item, so selecting it again is no pick-up;
  // weapon 1 below is a change and sounds.
  f.player->SelectWeapon(true, 0);  // already in hand
  EXPECT_EQ(clips().size(), 1u);
  f.player->SelectWeapon(true, 1);
  EXPECT_EQ(clips(), (std::vector<std::string>{"PickUp", "PickUp"}));
}

}  // namespace
}  // namespace fftest
