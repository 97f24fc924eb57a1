#pragma once
// Small worlds for the weapon tests (gravity off, a floor far below): the shipped weapon, projectile and
// hazard templates spawned on their own, a free "hand" body to hold a gun, and fighters built in code
// with hit points.

#include <string>
#include <vector>

#include "../control/control_fixture.h"
#include "combat/sniper.h"
#include "combat/sniper_bullet.h"
#include "engine/assets/resources.h"
#include "engine/assets/template.h"

namespace fftest {

class CombatScene : public ControlScene {
 public:
  /// A copy of the shipped template `path` at `at` (fails the test when it does not load).
  eng::Entity& spawn(const std::string& path, eng::Vec2 at = {}) {
    auto tpl = world.resources().loadTemplate(path);
    eng::Entity* e = tpl ? world.spawn(*tpl, {at.x, at.y, 0.0f}) : nullptr;
    EXPECT_NE(e, nullptr) << path;
    return *e;
  }

  /// The shipped gun `name` held by a free hand body at `at`, pointing right (its muzzle's right axis is +x).
  ff::Sniper& gun(const std::string& name, eng::Vec2 at = {0.0f, 10.0f}) {
    hand = &make("Hand", at).add<eng::RigidBody>();
    hand->setFixedRotation(true);
    auto tpl = world.resources().loadTemplate("Weapons/" + name);
    eng::Entity* g = world.spawnUnder(*tpl, hand->entity());
    g->transform().setLocalAngle(0.0f);
    g->setActive(true);
    return *g->get<ff::Sniper>();
  }
  /// Fires `gun` from the hand along `aim` once the clock allows its first shot.
  void fire(ff::Sniper& gun, eng::Vec2 aim = {}) { gun.interact(hand->entity(), aim); }

  /// Runs frames until the clock has reached `t`.
  void until(float t) {
    while (world.clock().time() < t) step();
  }

  /// A code-built fighter with hit points at `at` (torso, the centre limb, 3 above it).
  Fighter target(const std::string& name, eng::Vec2 at, bool ai = false, int health = 200) {
    Fighter f =
        buildFighter(world, name, {.x = at.x, .ai = ai, .y = at.y, .hand = false, .locomotion = false, .health = true});
    f.health->health = health;
    return f;
  }

  std::vector<ff::SniperBullet*> projectiles() const { return world.findAll<ff::SniperBullet>(); }
  int count(const std::string& name) const {
    int n = 0;
    for (eng::Entity* r : world.roots())
      if (r->name() == name && !r->isDestroying()) ++n;
    return n;
  }

  eng::RigidBody* hand = nullptr;
};

class CombatTest : public ::testing::Test, public CombatScene {};

}  // namespace fftest
