// The match controller's jump button with its beam zones, and coin awards.

#include "../control/control_fixture.h"
#include "combat/beam_action.h"
#include "engine/store/settings.h"

namespace fftest {
namespace {

using eng::Vec2;

class MatchGamePlay : public ControlTest {};

/// A beam zone 4 wide and 3 high with its left bottom corner at `origin`.
eng::Entity& beam(ControlScene& scene, const std::string& name, Vec2 origin) {
  eng::Entity& e = scene.make(name, origin);
  auto& b = e.add<ff::BeamAction>();
  b.LB.reset(&scene.make("LB", origin, &e));
  b.RB.reset(&scene.make("RB", origin + Vec2{4.0f, 0.0f}, &e));
  b.LT.reset(&scene.make("LT", origin + Vec2{0.0f, 3.0f}, &e));
  return e;
}

TEST_F(MatchGamePlay, JumpButtonMarksAFighterStandingStrictlyInsideABeam) {
  struct Case {
    const char* name;
    Vec2 centre;
    bool blue;
  };
  const Case cases[] = {
      {"inside the first beam", {2.0f, 1.0f}, true},
      {"inside the second beam", {12.0f, 1.0f}, true},
      {"on the left edge", {0.0f, 1.0f}, false},
      {"on the top edge", {2.0f, 3.0f}, false},
      {"outside", {7.0f, 1.0f}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    ff::GamePlay& gp = scene.match();
    gp.localPlayer.reset(f.player);
    gp.beams.emplace_back(&beam(scene, "Beam1", {0.0f, 0.0f}));
    gp.beams.emplace_back(&beam(scene, "Beam2", {10.0f, 0.0f}));
    f.centre->transform().setPosition({c.centre.x, c.centre.y, 0.0f});
    f.creature->blueEntered = true;  // cleared by every press first
    gp.JumpClickedDown();
    EXPECT_EQ(f.creature->blueEntered, c.blue);
    EXPECT_TRUE(gp.jumpClicked);
    gp.JumpClickedUp();
    EXPECT_FALSE(gp.jumpClicked);
  }
}

TEST_F(MatchGamePlay, CoinAwardsAddUpAndShowThePopup) {
  ASSERT_TRUE(world.settings().setInt("PlayerCoin", 100));
  ff::GamePlay& gp = match();
  eng::Entity& popup = make("ScorePopup");
  popup.setActive(false);
  gp.boneScoreObj.reset(&popup);
  step();  // start-up reads the stored balance
  EXPECT_EQ(gp.Coins, 100);
  gp.AddCoins(5);
  gp.AddCoins(20);
  EXPECT_EQ(gp.Coins, 125);
  EXPECT_EQ(gp.earnedCoins, 25);
  EXPECT_EQ(gp.num, 2);
  EXPECT_TRUE(popup.activeSelf());
  EXPECT_EQ(ff::GamePlay::Instance(world), &gp);
}

}  // namespace
}  // namespace fftest
