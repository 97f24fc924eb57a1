// Colour splats: weapon hits of others on living fighters burst in the hit limb's colour (bullets add an
// impact burst along the hit), both bursts single instances that each hit moves; landing particles
// stamp splats in the burst's colour, lying flat along the surface they hit and riding on it, that fade
// out and go.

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
#include "hud/color_splat_stain.h"
#include "hud/color_splat_system.h"

namespace fftest {
namespace {

// Traces one limb colour from the fighter's sprite to the bursts, and from a burst to the splats
// its particles leave. SplatScene holds a ColorSplatSystem with test templates, and most tests
// hand it contacts directly through doColorSplat instead of waiting for physics. StainScene adds a
// second, silent burst whose stamper is fed hand-built particle collisions, so the points, normals
// and speeds are known numbers. Two tests leave the work to the simulation: one to prove that the
// system listens to fighters, the other to see shipped particles land.
eng::TemplateRef templateOf(const std::string& path, nlohmann::json root) {
  eng::TemplateRef ref;
  ref.path = path;
  // The template is built in memory from the JSON, and the path serves as its name. The root is
  // moved in, so the caller's temporary is not copied again.
  ref.tpl = std::make_shared<const eng::Template>(path, "template of the test", std::move(root));
  return ref;
}

// playOnAwake is off, so a burst that is emitting was started by a hit and not by being spawned.
// The isEmitting check further down depends on this.
eng::TemplateRef burstTemplate(const std::string& name) {
  return templateOf("Test/" + name,
                    {{"name", name}, {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", false}}}}});
}

// Red, green and blue all differ, so a channel that ends up in the wrong place shows in a
// comparison.
const eng::Color LIMB_COLOUR{0.2f, 0.6f, 1.0f, 1.0f};

// Kept apart from the gtest fixture so that a test can build further scenes of its own, as the
// table of weapon hits does for each row.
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
    // Only the torso gets a sprite, so hits meant to burst have to be aimed at the torso.
    f.torso->entity().add<eng::SpriteRenderer>().color = LIMB_COLOUR;
    return f;
  }
  // Builds the contact and calls the system at once, with no physics step between, so the result
  // can be read on the next line.
  void hitWith(TestWeapon& w, ff::RagdollLimb& limb) { splats->doColorSplat(limb, touch(w.entity(), limb)); }
  // Tells which of the two instances exist, not how many hits there were: after two sword hits it
  // is still 1, since the second hit moves the same burst.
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
  // Read a row as type, own weapon, dead, expected bursts. Own weapon and death are each tried
  // with a bullet too, the type that would otherwise give 2.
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
    // Burst instances outlive the hit that made them. In one shared scene the sword's burst from
    // the first row would still be counted in the rows that expect 0.
    SplatScene scene;
    Fighter victim = scene.target("victim");
    Fighter other = scene.hurtable("other", false, 100, 10.0f);
    // Set directly, so that the row tests the flag alone and no damage or death handling runs
    // first.
    victim.creature->isDead = c.dead;
    // The owner decides whose weapon it is: with ownWeapon set, the victim's root owns it and the
    // hit must give no burst.
    TestWeapon& w = scene.weapon("weapon", 10, c.ownWeapon ? victim.root : other.root, c.type);
    scene.hitWith(w, *victim.torso);
    EXPECT_EQ(scene.bursts(), c.bursts);
  }
}

TEST_F(HudColorSplats, BurstsInTheLimbsColourAtTheContactAlongTheHit) {
  Fighter victim = target("victim");
  TestWeapon& bullet = weapon("bullet", 3, nullptr, ff::WeaponType::Bullet, {-2.0f, 3.0f});
  // The weapon's angle, 30, and the direction of the relative velocity, straight down, are far
  // apart on purpose. Each burst follows a different one of them, and a mix-up would fail the
  // angle checks.
  bullet.entity().transform().setAngle(30.0f);
  eng::Contact contact = touch(bullet.entity(), *victim.torso);
  // The point and velocity that touch() filled in are replaced, so the expected position and
  // direction are exact.
  contact.points = {{0.25f, 3.1f}};
  contact.relativeVelocity = {0.0f, -5.0f};
  splats->doColorSplat(*victim.torso, contact);

  // Both must exist before the loop, which dereferences them.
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
  // The same direction may be reported as -90 or as 270. Adding 360 and taking the remainder turns
  // both into 270: -90 + 360 = 270, and 270 + 360 = 630, which leaves 270.
  EXPECT_NEAR(std::fmod(splats->impactBurst()->transform().angle() + 360.0f, 360.0f), 270.0f, 1e-3f)
      << "along the relative velocity";

  // The next hit moves the one instance.
  eng::ParticleSystem* first = splats->colorBurst();
  contact.points = {{-0.25f, 2.7f}};
  splats->doColorSplat(*victim.torso, contact);
  // The same pointer as before, now at the second contact: the instance was moved and not spawned
  // again.
  EXPECT_EQ(splats->colorBurst(), first);
  EXPECT_FLOAT_EQ(first->transform().position().x, -0.25f);
}

TEST_F(HudColorSplats, LimbsWithoutASpriteOrOfNoFighterMakeNoBurst) {
  Fighter victim = hurtable("victim", true, 100);  // no sprite on its limbs
  ff::RagdollLimb& loose = limb("loose", {20.0f, 3.0f}, nullptr);
  // The loose limb has a sprite but no fighter, the victim's torso a fighter but no sprite. Each
  // hit therefore lacks exactly one condition, and the bullet would give two bursts if that
  // condition were not checked.
  loose.entity().add<eng::SpriteRenderer>();
  TestWeapon& w = weapon("weapon", 10, nullptr, ff::WeaponType::Bullet);
  hitWith(w, *victim.torso);
  hitWith(w, loose);
  EXPECT_EQ(bursts(), 0);
}

TEST_F(HudColorSplats, ListensToEveryFighterFromItsFirstFrame) {
  target("victim");
  // The fighter gets its first frame before the blade exists. The test never calls doColorSplat,
  // so the burst can only come from a contact reported by the fighter.
  step();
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
  particles.playOnAwake = false;
  particles.startColor = LIMB_COLOUR;
  auto& stamper = burstEntity.add<ff::ColorSplatParticles>();
  // This splat is a bare sprite without a ColorSplatStain, which keeps the test to placing,
  // colouring and counting.
  stamper.colorSplatPrefab =
      templateOf("Test/Splat", {{"name", "Splat"}, {"components", {{{"type", "SpriteRenderer"}}}}});
  eng::Entity& parent = make("SplatParent");
  stamper.colorSplatParent.reset(&parent);

  // No surface is named in the collision, so the splats are expected under colorSplatParent.
  eng::ParticleCollision collision;
  collision.system = &particles;
  collision.hits.push_back({nullptr, {1.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, -3.0f}});
  collision.hits.push_back({nullptr, {2.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, -3.0f}});
  stamper.onParticleCollision(collision);
  const auto& children = parent.transform().children();
  ASSERT_EQ(children.size(), 2u);
  eng::Entity& splat = children[1]->entity();
  EXPECT_FLOAT_EQ(splat.transform().position().x, 2.0f);
  // The normal points straight up, which is the unturned position of a splat.
  EXPECT_EQ(splat.transform().angle(), 0.0f);
  EXPECT_EQ(splat.get<eng::SpriteRenderer>()->color.g, LIMB_COLOUR.g);

  // A long match would pile them up: beyond the bound the oldest go.
  for (int i = 0; i < ff::MAX_COLOR_SPLATS; ++i) stamper.onParticleCollision(collision);
  // Two splats come from the first call and two from each pass of the loop, 2 × MAX_COLOR_SPLATS +
  // 2 in all, so the bound is well exceeded.
  EXPECT_EQ(stamper.splatCount(), ff::MAX_COLOR_SPLATS);
  // The stamper's count is checked at once, but the hierarchy only after a step, when the
  // destroyed splats have left it.
  step();
  EXPECT_EQ(static_cast<int>(parent.transform().children().size()), ff::MAX_COLOR_SPLATS);
}

TEST_F(HudColorSplats, TheShippedBurstLeavesSplatsWhereItsParticlesLand) {
  world.physics().setGravity({0.0f, -9.81f});
  // Only the template is exchanged, and before the first hit, since the burst instance is made
  // from it once and then reused.
  splats->colorSplatParticleSystemPrefab.tpl = world.resources().loadTemplate("HUD/ColorSplatBurst");
  ASSERT_TRUE(splats->colorSplatParticleSystemPrefab);
  Fighter victim = target("victim");
  TestWeapon& blade = weapon("blade", 10, nullptr);
  blade.entity().transform().setAngle(-90.0f);  // the burst leaves downwards, toward the floor
  hitWith(blade, *victim.torso);
  for (int i = 0; i < 60; ++i) step();
  auto* stamper = splats->colorBurst()->entity().get<ff::ColorSplatParticles>();
  ASSERT_TRUE(stamper);
  EXPECT_GT(stamper->splatCount(), 0);
  // The search also returns the sprites of the fighter's limbs, so the splats are picked out by
  // name.
  for (eng::SpriteRenderer* sprite : world.findAll<eng::SpriteRenderer>())
    if (sprite->entity().name() == "ColorSplat") {
      EXPECT_EQ(sprite->color.b, LIMB_COLOUR.b);
    }
}

/// A burst that stamps the shipped splat, and what its particles land on.
class StainScene : public SplatScene {
 public:
  StainScene() {
    eng::Entity& burstEntity = make("Burst");
    particles = &burstEntity.add<eng::ParticleSystem>();
    particles->playOnAwake = false;
    particles->startColor = LIMB_COLOUR;
    stamper = &burstEntity.add<ff::ColorSplatParticles>();
    stamper->colorSplatPrefab.tpl = world.resources().loadTemplate("HUD/ColorSplat");
    // The surface has no collider; the drops name it as what they hit, and that is enough to make
    // it the parent of their stains.
    surface = &make("Surface", {1.0f, 0.0f});
  }
  /// One drop landing at `at` on the surface, whose normal there is `normal`, moving at `velocity`.
  ff::ColorSplatStain* land(eng::Vec2 at, eng::Vec2 normal, eng::Vec2 velocity = {}) {
    eng::ParticleCollision collision;
    collision.system = particles;
    collision.other = surface;
    collision.hits.push_back({nullptr, at, normal, velocity});
    stamper->onParticleCollision(collision);
    const auto& children = surface->transform().children();
    // The newest stain is the last child, which lets several drops land on one surface and each
    // call still return its own. The result is null when nothing was stamped.
    return children.empty() ? nullptr : children.back()->entity().get<ff::ColorSplatStain>();
  }
  /// The stain's outline as drawn: its extent along its own x axis and across it.
  static eng::Vec2 drawnExtent(const ff::ColorSplatStain& stain) {
    eng::DrawList list;
    stain.draw(list);
    // Anything but a single draw command gives a zero extent, which then fails the comparisons
    // that use it.
    if (list.commands().size() != 1) return {};
    const eng::Transform& t = stain.transform();
    float along = 0.0f, across = 0.0f;
    for (eng::Vec2 p : list.commands()[0].points) {
      const eng::Vec2 d = p - t.position().xy();
      // Each corner is projected on the stain's own axes, so a turned stain measures the same as
      // an upright one. The farthest corner counts as half the extent: one 0.3 from the centre
      // gives 0.6.
      along = std::max(along, std::abs(eng::dot(d, t.right())));
      across = std::max(across, std::abs(eng::dot(d, t.up())));
    }
    return {along * 2.0f, across * 2.0f};
  }

  eng::ParticleSystem* particles = nullptr;
  ff::ColorSplatParticles* stamper = nullptr;
  eng::Entity* surface = nullptr;
};

class HudColorStains : public ::testing::Test, public StainScene {};

TEST_F(HudColorStains, StainsLieFlatAlongTheSurfaceTheyHitAndRideOnIt) {
  // Makes the slope's normal one unit long (0.5 + 0.5 = 1), as the dot product below reaches 1
  // only for unit vectors that point the same way.
  const float r = std::sqrt(0.5f);
  struct Case {
    const char* name;
    eng::Vec2 normal;
  };
  const Case cases[] = {{"a floor", {0.0f, 1.0f}},
                        {"a wall facing right", {1.0f, 0.0f}},
                        {"a ceiling", {0.0f, -1.0f}},
                        {"a slope", {-r, r}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ff::ColorSplatStain* stain = land({1.0f, 0.5f}, c.normal);
    ASSERT_NE(stain, nullptr);
    const eng::Transform& t = stain->transform();
    EXPECT_NEAR(eng::dot(t.up(), c.normal), 1.0f, 1e-4f) << "its y axis is the surface's normal";
    EXPECT_NEAR(eng::dot(t.right(), c.normal), 0.0f, 1e-4f) << "its x axis lies along the surface";
    EXPECT_NEAR((t.position().xy() - eng::Vec2{1.0f, 0.5f}).length(), 0.0f, 1e-4f);
    EXPECT_EQ(stain->color.b, LIMB_COLOUR.b);
    const eng::Vec2 extent = drawnExtent(*stain);
    EXPECT_GT(extent.x, extent.y * 1.5f) << "flat, not a bead";
  }
  // A drop that lands sliding smears further along the surface.
  const float still = drawnExtent(*land({3.0f, 0.5f}, {0.0f, 1.0f}, {0.0f, -4.0f})).x;
  // Both drops land at the same point and fall at 4; only the 6 along the surface differs, so the
  // longer smear comes from the sliding.
  const float sliding = drawnExtent(*land({3.0f, 0.5f}, {0.0f, 1.0f}, {6.0f, -4.0f})).x;
  EXPECT_GT(sliding, still * 1.5f);

  // By the end of a ledge a sliding drop's smear stops at the edge instead of reaching into the air.
  eng::Entity& ledge = make("Ledge", {10.0f, 0.0f});
  auto& box = ledge.add<eng::BoxCollider>();
  box.setSize({2.0f, 1.0f});
  // The new collider gets a step to enter the physics world before a drop refers to it.
  step();
  eng::ParticleCollision byTheEdge;
  byTheEdge.system = particles;
  byTheEdge.other = &ledge;
  // The ledge is 2 wide around x = 10, so its right edge is at 11 and its top at 0.5. The drop
  // lands 0.05 before the edge and slides toward it at 8.
  byTheEdge.hits.push_back({&box, {10.95f, 0.5f}, {0.0f, 1.0f}, {8.0f, -4.0f}});
  stamper->onParticleCollision(byTheEdge);
  ASSERT_EQ(ledge.transform().children().size(), 1u);
  const auto* edgeStain = ledge.transform().children()[0]->entity().get<ff::ColorSplatStain>();
  // Centre plus half the width is the stain's right end. A stain 0.4 wide, for example, may have
  // its centre no further right than 10.8.
  EXPECT_LE(edgeStain->transform().position().x + edgeStain->size.x * 0.5f, 11.0f + 1e-4f);

  // What they landed on carries them and takes them along when it goes.
  ff::ColorSplatStain* riding = land({1.0f, 0.5f}, {0.0f, 1.0f});
  eng::Ref<eng::Entity> ridingRef(&riding->entity());
  // The surface moves from (1, 0) to (4, 2). The stain was 0.5 above it and keeps that offset,
  // which puts it at (4, 2.5).
  surface->transform().setPosition({4.0f, 2.0f, 0.0f});
  EXPECT_NEAR(riding->transform().position().x, 4.0f, 1e-4f);
  EXPECT_NEAR(riding->transform().position().y, 2.5f, 1e-4f);
  const int before = stamper->splatCount();
  world.destroy(*surface);
  step();
  EXPECT_FALSE(ridingRef);
  EXPECT_GT(before, 0);
}

TEST_F(HudColorStains, StainsFadeOverTheirLastSecondsAndThenGo) {
  ff::ColorSplatStain* stain = land({1.0f, 0.5f}, {0.0f, 1.0f});
  ASSERT_NE(stain, nullptr);
  eng::Ref<eng::Entity> ref(&stain->entity());
  ASSERT_GT(stain->fadeTime, 0.0f);
  ASSERT_GT(stain->lifetime, stain->fadeTime);
  // Read with no frame since the landing, so it is the stain's own time of birth.
  const double born = world.clock().preciseTime();
  // Returns 0 when nothing is drawn. It reads the stain through its raw pointer, so it must not be
  // called once the stain may have gone.
  const auto drawnAlpha = [&] {
    eng::DrawList list;
    stain->draw(list);
    return list.commands().empty() ? 0.0f : list.commands()[0].color.a;
  };
  struct Moment {
    float beforeTheEnd;
    float opacity;
  };
  // Opacity stays at 1 until fadeTime before the end and then falls in a straight line to 0: with
  // half of fadeTime left it is 0.5.
  const Moment moments[] = {{stain->lifetime, 1.0f},
                            {stain->fadeTime, 1.0f},
                            {stain->fadeTime * 0.5f, 0.5f},
                            {stain->fadeTime * 0.25f, 0.25f},
                            {0.0f, 0.0f}};
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.beforeTheEnd);
    // opacity() takes the time as an argument, so the whole curve is checked without running the
    // clock.
    EXPECT_NEAR(stain->opacity(born + stain->lifetime - m.beforeTheEnd), m.opacity, 1e-4f);
  }
  EXPECT_FLOAT_EQ(drawnAlpha(), LIMB_COLOUR.a);

  world.clock().setFixedDeltaTime(0.1f);
  while (world.clock().preciseTime() < born + stain->lifetime - stain->fadeTime * 0.5f) world.frame(0.1f);
  // The loop stops at the first frame past the middle of the fade, up to 0.1 s late, hence the
  // wide tolerance.
  EXPECT_NEAR(drawnAlpha(), 0.5f * LIMB_COLOUR.a, 0.05f);
  EXPECT_EQ(stamper->splatCount(), 1);
  // The stain goes in this loop: its end is read before.
  const double gone = born + stain->lifetime + 0.2;
  while (world.clock().preciseTime() < gone) world.frame(0.1f);
  EXPECT_FALSE(ref) << "faded and gone";
  // A faded stain must leave the stamper's count as well, or it would go on using up a place under
  // the bound.
  EXPECT_EQ(stamper->splatCount(), 0);
}

}  // namespace
}  // namespace fftest
