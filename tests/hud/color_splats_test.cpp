// Colour splats: weapon hits of others on living fighters burst in the hit limb's colour (bullets add an
// impact burst along the hit), both bursts single instances that each hit moves; landing particles
// stamp splats in the burst's colour.

#include <cmath>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../combat/damage_fixture.h"
#include "engine/assets/resources.h"
#include "engine/physics/physics_world.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "hud/color_splat_particles.h"
#include "hud/color_splat_system.h"

namespace fftest {
namespace {

// Checks when a hit makes colour bursts, where they appear and in which colour, and how their
// landing particles leave splats. SplatScene adds a ColorSplatSystem with two in-memory burst
// templates to the combat scene, so most tests need no shipped assets. Hits mostly go straight
// into doColorSplat with a built contact; one test lets a real collision reach the system instead.
// The splat stage is tested first with hand-made particle collisions, then from end to end with
// the shipped burst.
eng::TemplateRef templateOf(const std::string& path, nlohmann::json root) {
  eng::TemplateRef ref;
  ref.path = path;
  ref.tpl = std::make_shared<const eng::Template>(path, "template of the test", std::move(root));
  return ref;
}

// The burst does not play on awake, so an emitting burst in a test was started by the splat
// system. The extra braces make "components" an array holding one object.
eng::TemplateRef burstTemplate(const std::string& name) {
  return templateOf("Test/" + name,
                    {{"name", name}, {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}}}});
}

// Green at 0.6 is neither full nor empty, so a burst or splat left white or black fails the green
// checks.
const eng::Color LIMB_COLOUR{0.2f, 0.6f, 1.0f, 1.0f};

// Kept apart from the test fixture so that a test can also build scenes of its own, as the case
// table does.
class SplatScene : public DamageScene {
 public:
  SplatScene() {
    splats = &make("Splats").add<ff::ColorSplatSystem>();
    splats->colorSplatParticleSystemPrefab = burstTemplate("ColourBurst");
    splats->hitParticleSystemPrefab = burstTemplate("ImpactBurst");
  }
  /// A living fighter whose torso is drawn in LIMB_COLOUR.
  Fighter target(const std::string& name, float x = 0.0f) {
    Fighter f = hurtable(name, true, 100, x);
    // The torso alone gets the sprite that supplies the colour, so tests expecting a burst have to
    // hit the torso.
    f.torso->entity().add<eng::SpriteRenderer>().color = LIMB_COLOUR;
    return f;
  }
  // Calls the system directly with a contact of weapon and limb, so no physics step is needed.
  void hitWith(TestWeapon& w, ff::RagdollLimb& limb) { splats->doColorSplat(limb, touch(w.entity(), limb)); }
  // Counts which of the two instances exist, 0 to 2. It does not count hits, as a later hit reuses
  // the same instances.
  int bursts() const { return (splats->colorBurst() ? 1 : 0) + (splats->impactBurst() ? 1 : 0); }

  ff::ColorSplatSystem* splats = nullptr;
};

class HudColorSplats : public ::testing::Test, public SplatScene {};

TEST_F(HudColorSplats, OnlyWeaponHitsOfOthersOnLivingFightersBurst) {
  struct Case {
    const char* name;
    ff::WeaponType type;
    bool ownWeapon;
    bool dead;
    int bursts;
  };
  const Case cases[] = {
      {"another fighter's sword: the colour burst", ff::WeaponType::Meele, false, false, 1},
      {"another fighter's bullet: the colour and the impact burst", ff::WeaponType::Bullet, false, false, 2},
      {"the fighter's own sword", ff::WeaponType::Meele, true, false, 0},
      {"the fighter's own bullet", ff::WeaponType::Bullet, true, false, 0},
      {"a harmless weapon", ff::WeaponType::Harmless, false, false, 0},
      {"a dead fighter", ff::WeaponType::Bullet, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scene for each case: burst instances outlive the hit that made them and would be
    // counted again in the next case.
    SplatScene scene;
    Fighter victim = scene.target("victim");
    Fighter other = scene.hurtable("other", false, 100, 10.0f);
    victim.creature->isDead = c.dead;
    // Ownership is decided by the root handed over here: the victim's own root makes it the
    // fighter's own weapon.
    TestWeapon& w = scene.weapon("weapon", 10, c.ownWeapon ? victim.root : other.root, c.type);
    scene.hitWith(w, *victim.torso);
    EXPECT_EQ(scene.bursts(), c.bursts);
  }
}

TEST_F(HudColorSplats, BurstsInTheLimbsColourAtTheContactAlongTheHit) {
  Fighter victim = target("victim");
  TestWeapon& bullet = weapon("bullet", 3, nullptr, ff::WeaponType::Bullet, {-2.0f, 3.0f});
  bullet.entity().transform().setAngle(30.0f);
  eng::Contact contact = touch(bullet.entity(), *victim.torso);
  // The contact is overwritten with a point away from the bullet's own position at (-2, 3), so the
  // position checks show that the burst goes to the contact and not to the weapon.
  contact.points = {{0.25f, 3.1f}};
  contact.relativeVelocity = {0.0f, -5.0f};
  splats->doColorSplat(*victim.torso, contact);

  ASSERT_TRUE(splats->colorBurst());
  ASSERT_TRUE(splats->impactBurst());
  for (eng::ParticleSystem* burst : {splats->colorBurst(), splats->impactBurst()}) {
    EXPECT_EQ(burst->startColor.b, LIMB_COLOUR.b);
    EXPECT_EQ(burst->startColor.g, LIMB_COLOUR.g);
    EXPECT_FLOAT_EQ(burst->transform().position().x, 0.25f);
    EXPECT_FLOAT_EQ(burst->transform().position().y, 3.1f);
    EXPECT_TRUE(burst->isEmitting());
  }
  EXPECT_FLOAT_EQ(splats->colorBurst()->transform().angle(), 30.0f) << "turned as the bullet";
  // The angle may come back as -90 or 270 for a velocity straight down; adding 360 and taking the
  // remainder turns both into 270.
  EXPECT_NEAR(std::fmod(splats->impactBurst()->transform().angle() + 360.0f, 360.0f), 270.0f, 1e-3f)
      << "along the relative velocity";

  // The next hit moves the one instance.
  eng::ParticleSystem* first = splats->colorBurst();
  // The same contact at a new point: the pointer must stay the same while the position changes.
  contact.points = {{-0.25f, 2.7f}};
  splats->doColorSplat(*victim.torso, contact);
  EXPECT_EQ(splats->colorBurst(), first);
  EXPECT_FLOAT_EQ(first->transform().position().x, -0.25f);
}

TEST_F(HudColorSplats, LimbsWithoutASpriteOrOfNoFighterMakeNoBurst) {
  Fighter victim = hurtable("victim", true, 100);  // no sprite on its limbs
  // The opposite lack to the victim's: this limb has a sprite but belongs to no fighter. A bullet
  // is used because it would otherwise make both bursts.
  ff::RagdollLimb& loose = limb("loose", {20.0f, 3.0f}, nullptr);
  loose.entity().add<eng::SpriteRenderer>();
  TestWeapon& w = weapon("weapon", 10, nullptr, ff::WeaponType::Bullet);
  hitWith(w, *victim.torso);
  hitWith(w, loose);
  EXPECT_EQ(bursts(), 0);
}

TEST_F(HudColorSplats, ListensToEveryFighterFromItsFirstFrame) {
  target("victim");
  // The fighter's first frame has to pass before the blade exists, since this is when the system
  // starts to listen to it. No test code calls doColorSplat here.
  step();
  // Placed on the torso, so the next steps produce a real contact.
  eng::Entity& blade = make("blade", {0.0f, 3.0f});
  blade.add<eng::RigidBody>();
  blade.add<eng::BoxCollider>().setSize({0.4f, 0.4f});
  blade.add<TestWeapon>();
  step(2);
  EXPECT_TRUE(splats->colorBurst());
}

TEST_F(HudColorSplats, LandingParticlesStampSplatsInTheBurstsColourUpToTheirBound) {
  eng::Entity& burstEntity = make("Burst");
  auto& particles = burstEntity.add<eng::ParticleSystem>();
  // The system emits nothing itself; the collisions below are the only source of splats.
  particles.playOnAwake = false;
  particles.startColor = LIMB_COLOUR;
  auto& stamper = burstEntity.add<ff::ColorSplatParticles>();
  stamper.colorSplatPrefab =
      templateOf("Test/Splat", {{"name", "Splat"}, {"components", {{{"type", "SpriteRenderer"}}}}});
  eng::Entity& parent = make("SplatParent");
  stamper.colorSplatParent.reset(&parent);

  eng::ParticleCollision collision;
  collision.system = &particles;
  collision.hits.push_back({nullptr, {1.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, -3.0f}});
  collision.hits.push_back({nullptr, {2.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, -3.0f}});
  stamper.onParticleCollision(collision);
  const auto& children = parent.transform().children();
  ASSERT_EQ(children.size(), 2u);
  // Splats are added in the order of the hits, so the second child belongs to the hit at x = 2.
  eng::Entity& splat = children[1]->entity();
  EXPECT_FLOAT_EQ(splat.transform().position().x, 2.0f);
  EXPECT_EQ(splat.transform().angle(), 0.0f);
  EXPECT_EQ(splat.get<eng::SpriteRenderer>()->color.g, LIMB_COLOUR.g);

  // A long match would pile them up: beyond the bound the oldest go.
  for (int i = 0; i < ff::MAX_COLOR_SPLATS; ++i) stamper.onParticleCollision(collision);
  // Each call adds two, so 2 + 2 * MAX_COLOR_SPLATS were stamped in all and the count has stopped
  // at the bound.
  EXPECT_EQ(stamper.splatCount(), ff::MAX_COLOR_SPLATS);
  // The stamper's count is right at once, but the removed entities leave the parent only when a
  // step has run.
  step();
  EXPECT_EQ(static_cast<int>(parent.transform().children().size()), ff::MAX_COLOR_SPLATS);
}

TEST_F(HudColorSplats, TheShippedBurstLeavesSplatsWhereItsParticlesLand) {
  world.physics().setGravity({0.0f, -9.81f});
  // Only the template is swapped for the shipped one; this has to happen before the first hit,
  // which creates the instance.
  splats->colorSplatParticleSystemPrefab.tpl = world.resources().loadTemplate("HUD/ColorSplatBurst");
  ASSERT_TRUE(splats->colorSplatParticleSystemPrefab);
  Fighter victim = target("victim");
  TestWeapon& blade = weapon("blade", 10, nullptr);
  // The colour burst takes the weapon's angle, so turning the blade turns the burst.
  blade.entity().transform().setAngle(-90.0f);  // the burst leaves downwards, toward the floor
  hitWith(blade, *victim.torso);
  for (int i = 0; i < 60; ++i) step();
  auto* stamper = splats->colorBurst()->entity().get<ff::ColorSplatParticles>();
  ASSERT_TRUE(stamper);
  EXPECT_GT(stamper->splatCount(), 0);
  // The torso has a sprite too, so splats are picked out by the name their template gives them.
  for (eng::SpriteRenderer* sprite : world.findAll<eng::SpriteRenderer>())
    if (sprite->entity().name() == "ColorSplat") {
      EXPECT_EQ(sprite->color.b, LIMB_COLOUR.b);
    }
}

}  // namespace
}  // namespace fftest
