// The bone-break popup: each activation counts "+0" up to its target, plays a bone-break clip and hides
// the popup after target × 0.2 s; activating it again while it shows starts nothing new.

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "hud/bone_bonus.h"

namespace fftest {
namespace {

class HudBoneBonus : public ::testing::Test {
 protected:
  /// A hidden popup with its label; `target` is its count to reach.
  ff::BoneBonus& popup(float target) {
    eng::Entity& e = world.create("BoneBonus");
    e.add<eng::AudioSource>();
    eng::Entity& label = world.create("Count", &e);
    text = &label.add<eng::Text>();
    label.add<eng::AudioSource>().clip = world.audio().loadAudio("Music/BodyHits/Hit2");
    auto& bonus = e.add<ff::BoneBonus>();
    bonus.boneTxt.reset(text);
    bonus.targetNum = target;
    e.setActive(false);
    world.audio().clearPlayed();
    return bonus;
  }
  void frames(float seconds) {
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.02f) world.frame(0.02f);
  }

  eng::World world;
  eng::Text* text = nullptr;
};

TEST_F(HudBoneBonus, CountsToItsTargetAndHidesAfterAFifthOfASecondPerUnit) {
  ff::BoneBonus& bonus = popup(3.0f);
  bonus.entity().setActive(true);
  // The label's counting sound and one bone-break clip.
  ASSERT_EQ(world.audio().played().size(), 2u);
  EXPECT_EQ(world.audio().played()[1].clip.substr(0, 5), "Crack");
  frames(0.5f);
  EXPECT_EQ(text->text, "+3");
  EXPECT_TRUE(bonus.entity().activeSelf());
  frames(0.12f);
  EXPECT_FALSE(bonus.entity().activeSelf()) << "hidden at 0.6 s";
}

TEST_F(HudBoneBonus, AnotherActivationWhileShowingChangesNothingAndTheNextShowingStartsAtZero) {
  ff::BoneBonus& bonus = popup(5.0f);
  bonus.entity().setActive(true);
  frames(0.5f);
  bonus.entity().setActive(true);
  EXPECT_EQ(world.audio().played().size(), 2u);
  frames(0.52f);
  EXPECT_FALSE(bonus.entity().activeSelf()) << "the first showing still ends at 1.0 s";

  bonus.entity().setActive(true);
  world.frame(0.01f);
  EXPECT_EQ(text->text, "+0");
}

}  // namespace
}  // namespace fftest
