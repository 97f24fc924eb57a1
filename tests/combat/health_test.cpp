// Hit points: offline changes apply at once; online the owner's change travels as "RPC_SetHealth" to
// every participant and runs here at once, while another participant's copy only adjusts locally. Each
// change that moves the value plays one clip of its folder; the floating labels are made under the match
// canvas, the bar follows the hit points, and both labels go with the fighter.

#include <string>
#include <vector>

#include "damage_fixture.h"
#include "engine/audio/audio_system.h"
#include "engine/input/player_actions.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "hud/ui_floating_health_bar.h"
#include "hud/ui_floating_name.h"

namespace fftest {

namespace {

class CombatHealth : public DamageTest {
 protected:
  /// The clip names played so far, by their first three letters ("Hit", "Cra").
  std::vector<std::string> clipsPlayed() {
    std::vector<std::string> out;
    for (const auto& record : world.audio().played()) out.push_back(record.clip.substr(0, 3));
    return out;
  }
  void matchCanvas() { make("UI").add<eng::Canvas>(); }
  static float fillOf(const ff::Health& health) {
    auto* bar = health.floatHealthBar ? health.floatHealthBar->get<ff::UIFloatingHealthBar>() : nullptr;
    eng::Image* fill = bar ? bar->fillImage() : nullptr;
    return fill ? fill->fillAmount : -1.0f;
  }
};

TEST_F(CombatHealth, ChangesApplyAtOnceOrTravelFromTheOwnerAndPlayTheirFoldersClip) {
  struct Case {
    const char* name;
    bool online;
    int owner;
    int sentCalls;
  };
  const Case cases[] = {
      {"offline", false, 0, 0},
      {"online, our fighter", true, 1, 1},
      {"online, another participant's copy", true, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DamageScene scene;
    if (c.online) scene.goOnline(1);
    Fighter f = scene.hurtable("Fighter", false, 200, 0.0f, 6, c.owner);
    ff::Health& health = *f.health;
    health.SetHealth(150);
    EXPECT_EQ(health.GetHealth(), 150);
    health.SetBoneHealth(-10);  // no bound is enforced
    EXPECT_EQ(health.health, -10);
    ASSERT_EQ(static_cast<int>(scene.sent.size()), 2 * c.sentCalls);
    if (c.sentCalls) {
      EXPECT_EQ(scene.sent[0].method, "RPC_SetHealth");
      std::int32_t value = 0;
      ASSERT_TRUE(ff::rpcArg(scene.sent[0].args, 0, value));
      EXPECT_EQ(value, 150);
    }
    // One clip per change on every path; the handler of the owner's own call adds none.
    std::vector<std::string> clips;
    for (const auto& record : scene.world.audio().played()) clips.push_back(record.clip.substr(0, 3));
    EXPECT_EQ(clips, (std::vector<std::string>{"Hit", "Cra"}));
  }
}

TEST_F(CombatHealth, AValueThatDoesNotMoveIsNoHitAndPlaysNothing) {
  struct Case {
    const char* name;
    bool online;
    int owner;
  };
  const Case cases[] = {{"offline", false, 0}, {"online, our fighter", true, 1}, {"online, another's copy", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DamageScene scene;
    if (c.online) scene.goOnline(1);
    Fighter f = scene.hurtable("Fighter", false, 200, 0.0f, 6, c.owner);
    int changes = 0;
    f.health->changed.addListener([&](std::int32_t, bool) { ++changes; });
    f.health->SetHealth(200);
    f.health->SetBoneHealth(200);
    EXPECT_EQ(scene.world.audio().playCount(), 0u);
    f.health->SetHealth(150);
    f.health->SetHealth(150);
    f.health->SetBoneHealth(150);
    EXPECT_EQ(scene.world.audio().playCount(), 1u) << "only the change from 200 to 150 is a hit";
    EXPECT_EQ(f.health->health, 150);
    EXPECT_EQ(changes, 5) << "the value is still set and announced each time";
  }
}

TEST_F(CombatHealth, OwnersCallOverwritesTheLocalCopyWithoutASound) {
  goOnline(1);
  Fighter f = hurtable("Fighter", false, 200, 0.0f, 6, 2);
  f.health->SetHealth(90);
  EXPECT_TRUE(f.view->receive("RPC_SetHealth", {std::int32_t{120}}));
  EXPECT_EQ(f.health->health, 120);
  EXPECT_EQ(clipsPlayed().size(), 1u);
}

TEST_F(CombatHealth, TheBarShowsTheShareOfFullHitPointsHeldToEmpty) {
  matchCanvas();
  Fighter f = hurtable("Fighter", false, 200);
  step();
  ASSERT_TRUE(f.health->floatHealthBar);
  ASSERT_TRUE(f.health->floatName);
  const struct {
    std::int32_t health;
    float fill;
  } cases[] = {{150, 0.75f}, {50, 0.25f}, {0, 0.0f}, {-10, 0.0f}, {200, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.health);
    f.health->SetHealth(c.health);
    EXPECT_FLOAT_EQ(fillOf(*f.health), c.fill);
  }
}

TEST_F(CombatHealth, LabelsAreMadeUnderTheMatchCanvasFollowingTheFightersCentre) {
  // Hit points set before the labels exist show on the new bar.
  matchCanvas();
  Fighter f = hurtable("Fighter", false, 100);
  step();
  eng::Entity* ui = world.findByName("UI");
  for (eng::Entity* label : {f.health->floatHealthBar.get(), f.health->floatName.get()}) {
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parentEntity(), ui);
    EXPECT_EQ(label->transform().localScale().x, 1.0f);
  }
  EXPECT_EQ(f.health->floatHealthBar->get<ff::UIFloatingHealthBar>()->myPlayer.get(), f.centre);
  EXPECT_EQ(f.health->floatName->get<ff::UIFloatingName>()->myPlayer.get(), f.centre);
  EXPECT_FLOAT_EQ(fillOf(*f.health), 0.5f);

  // A scene without the match canvas (a sandbox) has no labels.
  DamageScene sandbox;
  Fighter plain = sandbox.hurtable("Fighter", false, 100);
  sandbox.step();
  EXPECT_FALSE(plain.health->floatHealthBar);
  EXPECT_FALSE(plain.health->floatName);
}

TEST_F(CombatHealth, TheFighterGoesWithItsLabelsAndACallAfterTheBarIsGoneOnlySetsHitPoints) {
  matchCanvas();
  Fighter f = hurtable("Fighter", false, 200, 0.0f, 6, 0);
  step();
  eng::Ref<eng::Entity> bar(f.health->floatHealthBar.get()), tag(f.health->floatName.get());
  world.destroy(*bar);
  step();
  EXPECT_TRUE(f.view->receive("RPC_SetHealth", {std::int32_t{30}}));
  EXPECT_EQ(f.health->health, 30);

  eng::Ref<eng::Entity> fighter(f.root);
  EXPECT_TRUE(f.view->receive("RPC_DestroySelf", {}));
  step();
  EXPECT_FALSE(fighter);
  EXPECT_FALSE(tag);
}

TEST_F(CombatHealth, OnlineACopyOfAnotherParticipantsPlayerReadsNoInputHere) {
  goOnline(1);
  struct Case {
    const char* name;
    int owner;
    bool ai;
    bool inputOn;
  };
  const Case cases[] = {
      {"our player", 1, false, true},
      {"another participant's player", 2, false, false},
      {"a computer fighter owned elsewhere", 2, true, true},
  };
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fighter f = hurtable(c.name, c.ai, 100, x, 7 + static_cast<int>(x), c.owner);
    x += 10.0f;
    auto& input = f.root->add<eng::PlayerActions>();
    step();
    EXPECT_EQ(input.enabled(), c.inputOn);
  }
}

}  // namespace
}  // namespace fftest
