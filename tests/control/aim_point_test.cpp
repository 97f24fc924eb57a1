// The aim point: where the sticks put it for a human fighter on the touch path (with its dead zone and
// the facing it remembers), where it stays for a computer fighter, and the action path's value.

#include <string>

#include "combat/sword.h"
#include "control/follow_mouse.h"
#include "control_fixture.h"

namespace fftest {
namespace {

using eng::Vec2;

// Builds a fighter, puts an item straight into its hand, deflects the sticks, runs a frame and
// reads where FollowMouse left its own entity. An AimCase is one row of the first table: item,
// sticks and starting facing go in, position and direction are the result. On the touch path an
// aiming stick (x, y) gives 5 * (x - 1), 5 * (y + 0.4), and the rest point is (0.05 * facing, 2).
// On the action path the result is simply 5 times the stick.
struct AimCase {
  const char* name;
  const char* item;  // nullptr: empty hand
  bool melee;
  // A zero stick vector in a row means the stick is not touched, so no drag begins on it.
  Vec2 attack;
  Vec2 move;
  int startDirection;
  // Local to the fighter's root, not a world position.
  Vec2 position;
  int direction;
};

class ControlAimPoint : public ControlTest {
 protected:
  ff::FollowMouse& aimPoint(Fighter& f) { return make("AimPoint", {}, f.root).add<ff::FollowMouse>(); }
  Vec2 local(const ff::FollowMouse& aim) const { return aim.transform().localPosition().xy(); }
};

TEST_F(ControlAimPoint, SticksPlaceTheAimPointOfTheHumanFighter) {
  const AimCase cases[] = {
      {"gun, sticks at rest, facing right", "Handgun", false, {}, {}, 1, {0.05f, 2.0f}, 1},
      {"gun, sticks at rest, facing left", "Handgun", false, {}, {}, -1, {-0.05f, 2.0f}, -1},
      {"gun, attack stick inside the dead zone turns the facing",
       "Handgun",
       false,
       {-0.1f, 0.1f},
       {},
       1,
       {-0.05f, 2.0f},
       -1},
      {"attack stick past the dead zone", "Handgun", false, {0.5f, 0.0f}, {}, 1, {-2.5f, 2.0f}, 1},
      {"move stick pushed up", "Handgun", false, {}, {-0.5f, 0.5f}, 1, {-7.5f, 4.5f}, -1},
      {"move stick slightly up stays at rest", "Handgun", false, {}, {0.5f, 0.1f}, 1, {0.05f, 2.0f}, 1},
      {"melee follows the stick in the dead zone", "Sword", true, {0.1f, 0.1f}, {}, 1, {-4.5f, 2.5f}, 1},
      {"grenade follows the stick in the dead zone", "Grenade", false, {0.1f, 0.1f}, {}, 1, {-4.5f, 2.5f}, 1},
      {"grenade with the stick at rest points down-left", "Grenade", false, {}, {}, 1, {-5.0f, 2.0f}, 1},
      {"empty hand rests", nullptr, false, {0.1f, 0.1f}, {}, 1, {0.05f, 2.0f}, 1},
  };
  // Each row gets its own scene, because the facing and a begun drag would otherwise carry over
  // into the next row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    // match() also creates the two sticks, so it has to run before attackStick or moveStick is
    // dereferenced below.
    scene.match().localPlayer.reset(f.player);
    if (c.item) {
      UseCounter& held = scene.item(c.item, {5.0f, 8.0f});
      if (c.melee) held.entity().add<ff::Sword>();
      f.hand->currentInteractable.reset(&held.entity());
    }
    auto& aim = scene.make("AimPoint", {}, f.root).add<ff::FollowMouse>();
    aim.direction = c.startDirection;
    // deflect() begins a drag even for a zero vector, so a stick meant to be at rest must be
    // skipped. For {0.5, 0} the expected x is 5 * (0.5 - 1) = -2.5.
    if (c.attack != Vec2{}) deflect(*scene.attackStick, c.attack);
    if (c.move != Vec2{}) deflect(*scene.moveStick, c.move);
    scene.step();
    EXPECT_NEAR(aim.transform().localPosition().x, c.position.x, 1e-5f);
    EXPECT_NEAR(aim.transform().localPosition().y, c.position.y, 1e-5f);
    EXPECT_EQ(aim.direction, c.direction);
  }
}

TEST_F(ControlAimPoint, AnInactiveMeleeWeaponDoesNotAimWithTheStick) {
  Fighter f = fighter("Player");
  match().localPlayer.reset(f.player);
  UseCounter& held = item("Sword", {5.0f, 8.0f});
  held.entity().add<ff::Sword>();
  // The same sword and stick give (-4.5, 2.5) when the weapon is active; inactive, the rest point
  // is expected.
  held.entity().setActive(false);
  f.hand->currentInteractable.reset(&held.entity());
  ff::FollowMouse& aim = aimPoint(f);
  deflect(*attackStick, {0.1f, 0.1f});
  step();
  EXPECT_NEAR(local(aim).x, 0.05f, 1e-5f);
  EXPECT_NEAR(local(aim).y, 2.0f, 1e-5f);
}

TEST_F(ControlAimPoint, ComputerFightersAimPointStaysPut) {
  Fighter player = fighter("Player", {.x = -10.0f});
  Fighter bot = fighter("Bot", {.x = 10.0f, .ai = true});
  match().localPlayer.reset(player.player);
  ff::FollowMouse& aim = aimPoint(bot);
  deflect(*attackStick, {1.0f, 1.0f});
  step(3);
  // A bot that followed the stick at (1, 1) would end at (0, 7) by the touch path's rule.
  EXPECT_EQ(aim.transform().localPosition(), (eng::Vec3{5.0f, 2.0f, 0.0f}));
}

TEST_F(ControlAimPoint, ActionPathAimsWithTheSticksWithoutOffsets) {
  struct Case {
    const char* name;
    Vec2 attack;
    Vec2 move;
    bool melee;
    Vec2 position;
  };
  const Case cases[] = {
      {"attack stick past 0.2", {0.3f, 0.0f}, {0.0f, 0.9f}, false, {0.3f, 0.0f}},
      {"move stick up", {0.1f, 0.0f}, {0.4f, 0.3f}, false, {0.4f, 0.3f}},
      {"melee: the attack stick even when small", {0.1f, 0.0f}, {}, true, {0.1f, 0.0f}},
      {"nothing", {0.1f, 0.0f}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ControlScene scene;
    Fighter f = scene.fighter("Player");
    scene.match().localPlayer.reset(f.player);
    UseCounter& held = scene.item(c.melee ? "Sword" : "Handgun", {5.0f, 8.0f});
    if (c.melee) held.entity().add<ff::Sword>();
    f.hand->currentInteractable.reset(&held.entity());
    auto& aim = scene.make("AimPoint", {}, f.root).add<ff::FollowMouse>();
    aim.SetUseNewInputSystem(true);
    deflect(*scene.attackStick, c.attack);
    if (c.move != Vec2{}) deflect(*scene.moveStick, c.move);
    // The context is empty, so the expected value has to come from the sticks, which are therefore
    // deflected before this call.
    aim.OnMouseMove(eng::ActionContext{});
    scene.step();
    EXPECT_NEAR(aim.position.x, c.position.x, 1e-5f);
    EXPECT_NEAR(aim.position.y, c.position.y, 1e-5f);
    EXPECT_NEAR(aim.transform().localPosition().x, 5.0f * c.position.x, 1e-5f);
    EXPECT_NEAR(aim.transform().localPosition().y, 5.0f * c.position.y, 1e-5f);
  }
}

}  // namespace
}  // namespace fftest
