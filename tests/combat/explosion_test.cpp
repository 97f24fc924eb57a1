// Explosions: who is pushed and hurt (fighters whose centre limb is in range), the fighter at the very
// centre, damage in a scene without death handling, the effect and the self-removal, the template that
// goes off when created, and the push-only explosion.

#include "combat/explosion.h"
#include "body/ragdoll_creature.h"
#include "combat/bullet_explosion.h"
#include "combat/explode_effect.h"
#include "combat_fixture.h"
#include "engine/input/input.h"

namespace fftest {
namespace {

using eng::Vec2;

class ExplosionScene : public CombatScene {
 public:
  /// An explosion built in code at `at`.
  ff::BulletExplosion& blast(Vec2 at, float radius, std::int32_t damage) {
    auto& e = make("Explosion", at).add<ff::BulletExplosion>();
    e.explosionRadius = radius;
    e.damage = damage;
    return e;
  }
};

class CombatExplosion : public ::testing::Test, public ExplosionScene {};

TEST_F(CombatExplosion, PushesAndHurtsTheFightersWhoseCentreLimbIsInRange) {
  // Torsos (the centre limbs) stand 3 above each fighter's root.
  Fighter left = target("Left", {-1.5f, -3.0f});
  Fighter right = target("Right", {2.0f, -3.0f});
  Fighter feetOnly = target("FeetOnly", {0.0f, 2.0f});  // torso at y = 5, foot at y = 2.6
  for (Fighter* f : {&left, &right, &feetOnly}) f->creature->deactivateMusclesInAir = false;
  ff::BulletExplosion& e = blast({}, 3.0f, 30);
  eng::Ref<ff::BulletExplosion> alive(&e);
  e.explosionForce = 10.0f;
  e.OnExplode();

  struct Expect {
    const char* name;
    Fighter* fighter;
    Vec2 velocity;  // impulse / mass 1
    int health;
    bool limp;
  };
  const Expect expects[] = {
      {"left", &left, {-10.0f, 0.0f}, 170, true},
      {"right", &right, {10.0f, 0.0f}, 170, true},
      {"only its foot in range", &feetOnly, {}, 200, false},
  };
  for (const auto& x : expects) {
    SCOPED_TRACE(x.name);
    EXPECT_NEAR(x.fighter->body().velocity().x, x.velocity.x, 1e-4f);
    EXPECT_NEAR(x.fighter->body().velocity().y, x.velocity.y, 1e-4f);
    EXPECT_EQ(x.fighter->health->health, x.health);
    EXPECT_EQ(x.fighter->creature->deactivateMusclesInAir, x.limp);
  }
  step();
  EXPECT_FALSE(alive);
}

TEST_F(CombatExplosion, TheFighterAtTheCentreIsHurtButNotPushed) {
  Fighter f = target("Centre", {0.0f, -3.0f});
  blast({}, 1.0f, 10).OnExplode();
  EXPECT_EQ(f.body().velocity(), (Vec2{}));
  EXPECT_EQ(f.health->health, 190);
}

TEST_F(CombatExplosion, WithoutDeathHandlingInTheSceneDamageOnlyLowersTheHitPoints) {
  // A scene with death handling kills here (the death handling's tests); a sandbox has none to ask.
  Fighter f = target("Weak", {1.0f, -3.0f}, true, 5);
  blast({}, 2.0f, 30).OnExplode();
  EXPECT_EQ(f.health->health, -25);
  EXPECT_FALSE(f.creature->isDead);
}

TEST_F(CombatExplosion, WithNobodyInRangeItOnlyShowsItsEffectAndGoes) {
  Fighter far = target("Far", {20.0f, 0.0f});
  eng::Ref<eng::Entity> root(&make("Rocket"));
  auto& e = make("Explosion", {}, root.get()).add<ff::BulletExplosion>();
  e.expObj.tpl = world.resources().loadTemplate("Effects/Blast");
  e.OnExplode();
  EXPECT_EQ(far.health->health, 200);
  EXPECT_EQ(count("Blast"), 1);
  step();
  // The explosion takes its whole tree with it; the effect lives on by its own timer.
  EXPECT_FALSE(root);
  EXPECT_EQ(count("Blast"), 1);
  const ff::ExplodeEffect* effect = world.findFirst<ff::ExplodeEffect>();
  ASSERT_NE(effect, nullptr);
  until(effect->lifetime + 0.1f);
  EXPECT_EQ(count("Blast"), 0);
}

TEST_F(CombatExplosion, TheShippedTemplateGoesOffByItselfOnceAndOnlyOnce) {
  struct Case {
    const char* name;
    bool setOffByCreator;
  };
  for (const Case c : {Case{"left to go off by itself", false}, Case{"set off by its creator", true}}) {
    SCOPED_TRACE(c.name);
    ExplosionScene scene;
    Fighter f = scene.target("Near", {1.0f, -3.0f});
    scene.step();  // the fighter's colliders take part in queries from its first step on
    auto* e = scene.spawn("Projectiles/Explosion").get<ff::BulletExplosion>();
    e->explosionRadius = 2.0f;
    e->damage = 15;
    if (c.setOffByCreator) e->OnExplode();
    scene.step(2);
    EXPECT_EQ(f.health->health, 185);
    EXPECT_TRUE(scene.world.findAll<ff::BulletExplosion>().empty());
  }
}

TEST_F(CombatExplosion, ThePushOnlyExplosionFollowsThePointerAndHurtsNobody) {
  Fighter f = target("Near", {1.0f, -3.0f});
  auto& e = make("Pusher").add<ff::Explosion>();
  e.explosionForce = 5.0f;
  eng::InputEvent click;
  click.kind = eng::InputEvent::Kind::PointerDown;
  click.button = 0;
  world.input().feed(click);
  step();
  EXPECT_GT(f.body().velocity().x, 0.0f);
  EXPECT_EQ(f.health->health, 200);
  EXPECT_FALSE(e.isDestroyed());
}

}  // namespace
}  // namespace fftest
