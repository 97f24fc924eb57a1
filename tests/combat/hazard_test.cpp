// The level's active pieces: a barrel blown up by a projectile (and the barrels its blast sets off in
// turn), pads and barrels that bounce only living computer fighters, beams that lift computer fighters
// leaving them and turn them back at the end of the level, and hazards that always hurt.

#include <string>

#include "combat/beam_action.h"
#include "combat/bullet_explosion.h"
#include "combat/explode_destroy.h"
#include "combat/map_item_action.h"
#include "combat/map_item_damage.h"
#include "combat/tnt_action.h"
#include "combat_fixture.h"
#include "platform/layers.h"

namespace fftest {
namespace {

using eng::Vec2;

class HazardScene : public CombatScene {
 public:
  HazardScene() {
    // As a match scene sets it: a blast's shock ring meets only the ground layer.
    for (int layer = 0; layer < eng::LAYER_COUNT; ++layer)
      if (layer != ff::GROUND_LAYER) world.physics().setLayerCollision(ff::BLAST_LAYER, layer, false);
  }
  /// A contact of `piece` with the collider on `other`, as the physics delivers it.
  template <class T>
  static void touch(T& piece, eng::Entity& other) {
    eng::Contact contact;
    contact.other = other.get<eng::Collider>();
    contact.otherEntity = &other;
    piece.onContactEnter(contact);
  }
  /// A projectile from the shipped bullet template at `at`, flying at `velocity`.
  eng::Entity& bullet(Vec2 at, Vec2 velocity) {
    eng::Entity& b = spawn("Projectiles/Bullet", at);
    b.get<eng::RigidBody>()->setVelocity(velocity);
    return b;
  }
};

class CombatHazard : public ::testing::Test, public HazardScene {};

TEST_F(CombatHazard, AProjectileBlowsUpABarrelThatHurtsWhoStandsNear) {
  Fighter near = target("Near", {2.0f, 0.0f});  // torso at (2, 3)
  eng::Ref<eng::Entity> barrel(&spawn("Hazards/Barrel", {0.0f, 3.0f}));
  eng::Ref<eng::Entity> shot(&bullet({-6.0f, 3.0f}, {30.0f, 0.0f}));
  step();
  until(0.4f);
  EXPECT_FALSE(shot);
  EXPECT_FALSE(barrel);
  // The blast child outlives the barrel, shown, for one second.
  eng::Ref<eng::Entity> blast;
  for (eng::Entity* root : world.roots())
    if (root->name() == "Blast" && root->get<ff::ExplodeDestroy>() && !root->isDestroying()) blast.reset(root);
  ASSERT_TRUE(blast);
  EXPECT_EQ(blast->transform().parent(), nullptr);
  EXPECT_EQ(near.health->health, 200 - 15);
  EXPECT_GT(near.body().velocity().x, 0.0f);
  until(1.5f);
  EXPECT_FALSE(blast);
}

TEST_F(CombatHazard, ABarrelsBlastSetsOffTheBarrelsNextToIt) {
  std::vector<eng::Ref<eng::Entity>> chain;
  for (float x : {0.0f, 2.0f, 4.0f}) chain.emplace_back(&spawn("Hazards/Barrel", {x, 3.0f}));
  eng::Ref<eng::Entity> apart(&spawn("Hazards/Barrel", {12.0f, 3.0f}));
  bullet({-6.0f, 3.0f}, {30.0f, 0.0f});
  until(0.6f);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(chain[i]);
  }
  EXPECT_TRUE(apart);
}

TEST_F(CombatHazard, PadsPassProjectilesAndBarrelsAndPadsBounceOnlyLivingComputerFighters) {
  struct Case {
    const char* name;
    bool ai;
    bool dead;
    bool bounced;
  };
  const Case cases[] = {
      {"computer fighter", true, false, true},
      {"dead computer fighter", true, true, false},
      {"human fighter", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HazardScene scene;
    Fighter f = scene.target("F", {10.0f, 0.0f}, c.ai);
    f.creature->isDead = c.dead;
    auto& barrel = *scene.spawn("Hazards/Barrel", {0.0f, 3.0f}).get<ff::TnTAction>();
    auto& pad = *scene.spawn("Hazards/Pad", {-5.0f, 0.0f}).get<ff::TnTAction>();

    touch(barrel, f.torso->entity());
    EXPECT_NEAR(f.body().velocity().y, c.bounced ? ff::BARREL_BOUNCE.y : 0.0f, 1e-4f);
    f.body().setVelocity({});
    pad.onTriggerEnter(*f.torso->collider);
    EXPECT_NEAR(f.body().velocity().y, c.bounced ? ff::PAD_BOUNCE.y : 0.0f, 1e-4f);
    f.body().setVelocity({});
    // A pad ignores contacts, projectiles included, and never blows up.
    eng::Entity& b = scene.bullet({-5.0f, 5.0f}, {});
    touch(pad, b);
    touch(pad, f.torso->entity());
    scene.step();
    EXPECT_EQ(scene.count("Pad"), 1);
    EXPECT_EQ(scene.count("Bullet"), 1);
    EXPECT_EQ(f.body().velocity().y, 0.0f);
  }
}

TEST_F(CombatHazard, BeamsLiftComputerFightersThatLeaveAndTheEndTurnsThemBack) {
  struct Case {
    const char* name;
    const char* beam;
    bool ai;
    float lift;
    Vec2 walk;
  };
  const Case cases[] = {
      {"computer fighter leaving a beam", "Hazards/Beam", true, 50.0f, {ff::AI_WALK, 0.0f}},
      {"computer fighter leaving the end", "Hazards/BeamEnd", true, 50.0f, ff::END_OF_LEVEL_WALK},
      {"human fighter leaving the end", "Hazards/BeamEnd", false, 0.0f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HazardScene scene;
    Fighter f = buildFighter(scene.world, "F", {.ai = c.ai, .hand = false});
    scene.step();
    auto& beam = *scene.spawn(c.beam, {20.0f, 0.0f}).get<ff::BeamAction>();
    f.move().horizontalMove = c.ai ? Vec2{ff::AI_WALK, 0.0f} : Vec2{};
    f.body().setVelocity({});
    beam.onTriggerExit(*f.foot->collider);
    EXPECT_NEAR(f.body().velocity().y, c.lift, 1e-4f);
    EXPECT_EQ(f.move().horizontalMove, c.walk);
  }
}

TEST_F(CombatHazard, ABeamKnowsItsZoneByItsCornersAndLiftsOnTheRealTriggerExit) {
  auto& beam = *spawn("Hazards/Beam", {0.0f, 0.0f}).get<ff::BeamAction>();
  EXPECT_TRUE(beam.contains({0.0f, 1.0f}));
  EXPECT_FALSE(beam.contains({2.0f, 1.0f}));  // on the edge
  EXPECT_FALSE(beam.contains({0.0f, 3.5f}));
  ASSERT_TRUE(beam.RT);
  EXPECT_EQ(beam.RT->transform().position().xy(), (Vec2{2.0f, 3.0f}));

  // A computer fighter's centre limb inside the zone is carried out of it.
  Fighter f = buildFighter(world, "F", {.ai = true, .hand = false, .locomotion = false});
  f.foot->entity().transform().setPosition({30.0f, 10.0f, 0.0f});
  f.torso->entity().transform().setPosition({0.0f, 1.5f, 0.0f});
  step(2);
  f.torso->rigidbody->setVelocity({});
  f.torso->entity().transform().setPosition({0.0f, 8.0f, 0.0f});
  step();
  // Lifted (the limb's stand-up smoothing of its vertical speed has already taken some of it off).
  EXPECT_GT(f.torso->rigidbody->velocity().y, 10.0f);
}

TEST_F(CombatHazard, HazardsAlwaysHurtAndSpinnersTurnAtTheirRate) {
  auto& spear = spawn("Hazards/Spear");
  EXPECT_EQ(spear.tag(), "spear");
  EXPECT_EQ(spear.layer(), ff::GROUND_LAYER);  // a dead limb's ground check finds it
  ff::IWeapon* weapon = spear.get<ff::IWeapon>();
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetWeaponType(), ff::WeaponType::Meele);
  EXPECT_EQ(weapon->_GetParent(), nullptr);
  EXPECT_GT(weapon->GetDamage(), 0);

  struct Case {
    float rotSpeed;
    float after1s;
  };
  for (const Case c : {Case{30.0f, 30.0f}, Case{0.0f, 0.0f}, Case{-45.0f, -45.0f}}) {
    SCOPED_TRACE(c.rotSpeed);
    HazardScene scene;
    auto& spinner = scene.make("Spinner").add<ff::MapItemAction>();
    spinner.rotSpeed = c.rotSpeed;
    scene.step(50);
    EXPECT_NEAR(spinner.transform().localAngle(), c.after1s, 1e-3f);
  }
}

}  // namespace
}  // namespace fftest
