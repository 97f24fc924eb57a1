// The fight's sounds as data: each shipped weapon plays its own clip when it fires or swings, on the
// effects volume and mute; an empty gun clicks no faster than it could fire; a blast sounds as loud as
// it is large; a fighter's death sounds once.

#include <set>
#include <string>
#include <vector>

#include "combat/bullet_explosion.h"
#include "combat/sword.h"
#include "combat_fixture.h"
#include "damage_fixture.h"
#include "engine/audio/audio_system.h"

namespace fftest {
namespace {

class SoundScene : public CombatScene {
 public:
  /// The shipped weapon `name` in a free hand body, active.
  eng::Entity& held(const std::string& name) {
    hand = &make("Hand", {0.0f, 10.0f}).add<eng::RigidBody>();
    hand->setFixedRotation(true);
    auto tpl = world.resources().loadTemplate("Weapons/" + name);
    eng::Entity* w = tpl ? world.spawnUnder(*tpl, hand->entity()) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    w->transform().setLocalAngle(0.0f);
    w->setActive(true);
    return *w;
  }
  /// One use of the weapon through the hand's contract.
  void use(eng::Entity& weapon) {
    if (auto* gun = weapon.get<ff::Sniper>()) gun->interact(hand->entity(), {1.0f, 0.0f});
    if (auto* blade = weapon.get<ff::Sword>()) blade->interact(hand->entity(), {});
  }
  std::vector<std::string> clips() {
    std::vector<std::string> out;
    for (const auto& r : world.audio().played()) out.push_back(r.clip);
    return out;
  }
};

class CombatSound : public ::testing::Test, public SoundScene {};

TEST_F(CombatSound, EachWeaponPlaysItsOwnClipOnTheEffectsVolumeAndMute) {
  const char* weapons[] = {"Sword", "TyreIron", "HandGun", "AssaultRifle",
                           "Uzi",   "Grenade",  "ShotGun", "RocketLauncher"};
  std::set<std::string> distinct;
  for (const char* name : weapons) {
    SCOPED_TRACE(name);
    SoundScene scene;
    eng::AudioSystem& audio = scene.world.audio();
    eng::Entity& weapon = scene.held(name);
    scene.until(3.0f);
    audio.setGroupVolume(eng::SoundGroup::Effects, 0.5f);
    audio.setGroupVolume(eng::SoundGroup::Music, 0.2f);
    scene.use(weapon);
    ASSERT_EQ(audio.played().size(), 1u);
    const eng::PlayRecord& fired = audio.played().back();
    EXPECT_EQ(fired.clip, name) << "the weapon's own clip, named after it";
    EXPECT_EQ(fired.group, eng::SoundGroup::Effects);
    EXPECT_FLOAT_EQ(fired.volume, 0.5f);
    EXPECT_TRUE(fired.oneShot) << "a fast gun's shots ring over one another";
    distinct.insert(fired.clip);

    scene.until(6.0f);
    audio.setMuted(true);
    scene.use(weapon);
    ASSERT_EQ(audio.played().size(), 2u);
    EXPECT_EQ(audio.played().back().volume, 0.0f);
  }
  EXPECT_EQ(distinct.size(), std::size(weapons));
}

TEST_F(CombatSound, AnEmptyGunClicksNoFasterThanItCouldFire) {
  ff::Sniper& g = gun("HandGun");  // fireRate 4: one shot per half second
  g.ammo_num = 0;
  until(3.0f);
  fire(g);
  fire(g);  // the same moment: one click
  EXPECT_EQ(clips(), (std::vector<std::string>{"Empty"}));
  const float first = world.clock().time();
  until(first + 0.45f);
  fire(g);
  EXPECT_EQ(clips().size(), 1u);
  until(first + 0.5f);
  fire(g);
  EXPECT_EQ(clips(), (std::vector<std::string>{"Empty", "Empty"}));
  EXPECT_TRUE(projectiles().empty());

  // A gun faster than the click gap still clicks at most once per gap.
  ff::Sniper& uzi = gun("Uzi");
  uzi.ammo_num = 0;
  const float start = world.clock().time();
  world.audio().clearPlayed();
  while (world.clock().time() < start + 1.0f) {
    fire(uzi);
    step();
  }
  EXPECT_EQ(clips().size(), static_cast<std::size_t>(1.0f / ff::EMPTY_CLICK_GAP) + 1);
}

TEST_F(CombatSound, ABlastSoundsAsLoudAsItIsLarge) {
  struct Case {
    float radius;
    float volume;
  };
  const Case cases[] = {{3.5f, 1.0f}, {ff::LOUD_BLAST_RADIUS, 1.0f}, {0.3f, 0.1f}, {0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    SoundScene scene;
    auto tpl = scene.world.resources().loadTemplate("Projectiles/Explosion");
    ASSERT_NE(tpl, nullptr);
    eng::Entity* made = scene.world.spawn(*tpl, {0.0f, 5.0f, 0.0f});
    made->get<ff::BulletExplosion>()->explosionRadius = c.radius;
    scene.step();
    ASSERT_EQ(scene.clips(), (std::vector<std::string>{"Explosion"}));
    EXPECT_NEAR(scene.world.audio().played().back().volume, c.volume, 1e-6f);
  }
}

class CombatDeathSound : public DamageTest {};

TEST_F(CombatDeathSound, AKillSoundsTheFightersDeathOnce) {
  Fighter killer = hurtable("killer", false, 200, -10.0f);
  Fighter victim = hurtable("victim", true, 10);
  victim.creature->soundDeath = world.audio().loadAudio("Fight/Death");
  ASSERT_NE(victim.creature->soundDeath, nullptr);
  TestWeapon& blade = weapon("blade", 10, killer.root, ff::WeaponType::Meele, {-3.0f, 3.0f});
  hit(blade, *victim.torso);
  ASSERT_TRUE(victim.creature->isDead);
  EXPECT_EQ(world.audio().countPlayed("Death"), 1);
  hit(blade, *victim.torso);
  EXPECT_EQ(world.audio().countPlayed("Death"), 1);
}

}  // namespace
}  // namespace fftest
