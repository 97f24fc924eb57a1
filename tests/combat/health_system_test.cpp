// Hit damage and death: which touches hurt, the offline wound factors and their rounding, death judged
// on the plain damage, the dead body thrown back, kill coins in both modes, an explosion's blow through
// the same path, spawn protection, the computer fighter's removal and return under its name, and the
// local player's slowed death that ends the match 1.5 s of game time later.

#include <cmath>
#include <string>
#include <vector>

#include <algorithm>
#include <set>

#include "combat/bullet_explosion.h"
#include "combat/spawn_protection.h"
#include "control/ai_controller.h"
#include "damage_fixture.h"
#include "engine/audio/audio_system.h"
#include "engine/render/sprite_renderer.h"
#include "platform/game_constant.h"

namespace fftest {
namespace {

// Drives damage and death by handing a weapon's touch to a limb, then reading back hit points,
// death flags, coins, sent calls and the time scale. A case makes its fighters with hurtable and
// its blades with weapon, and hit delivers the blow; rules that take time show only after step or
// runFor has advanced the world. Tables that change mode, or whose rows would disturb each other's
// match and clock, build a new DamageScene for each row, while the other cases share the fixture's
// own world. In the online cases goOnline runs before the first fighter is made.
class CombatHealthSystem : public DamageTest {};

// Two sums run on one touch. The plain damage decides death: 40 - 10 leaves 30, so the computer
// fighter lives. The wound is what comes off: 10 times 5 is 50, and 40 - 50 leaves -10. A fighter
// can therefore be alive below zero, while a fighter that dies is set to exactly 0 whatever its
// wound would have been.
TEST_F(CombatHealthSystem, OfflineWoundsScaleByTheVictimWhileDeathIsJudgedOnThePlainDamage) {
  struct Case {
    const char* name;
    bool ai;
    std::int32_t health;
    std::int32_t damage;
    std::int32_t left;
    bool dead;
  };
  const Case cases[] = {
      {"player, sword of 10: half", false, 200, 10, 195, false},
      {"player, 3: 1.5 rounds to 2", false, 200, 3, 198, false},
      {"player, 1: 0.5 rounds to 0", false, 200, 1, 200, false},
      {"player, 5: 2.5 rounds to 2", false, 200, 5, 198, false},
      {"player, damage equal to the hit points kills", false, 10, 10, 0, true},
      {"computer, 10 at 40: wounded five times, alive below zero", true, 40, 10, -10, false},
      {"computer, damage equal to the hit points kills", true, 10, 10, 0, true},
      {"computer already below zero dies at its next touch", true, -10, 1, 0, true},
      {"no damage is no wound", true, 50, 0, 50, false},
  };
  // Moves each row's fighter 20 units on, since all rows share one world, and also supplies the
  // number that keeps the names of victims and blades distinct.
  float x = 0.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fighter victim = hurtable(std::string("victim") + std::to_string(int(x)), c.ai, c.health, x);
    TestWeapon& blade = weapon("blade" + std::to_string(int(x)), c.damage, nullptr);
    x += 20.0f;
    hit(blade, *victim.torso);
    EXPECT_EQ(victim.health->health, c.left);
    EXPECT_EQ(victim.creature->isDead, c.dead);
  }
}

// The player's factor of a half is what produces ties, and a tie goes to the even neighbour: 7
// gives 3.5 and then 4, while 5 gives 2.5 and then 2. Negative damage follows the same rule, so -3
// gives -1.5 and then -2. For a computer fighter the largest 32-bit value times 5 does not fit,
// and the result is held at that largest value instead of wrapping round to a negative wound.
TEST_F(CombatHealthSystem, RoundsHalvesToTheEvenNeighbour) {
  const struct {
    std::int32_t damage;
    bool ai;
    std::int32_t wound;
  } cases[] = {{1, false, 0},   {3, false, 2},  {5, false, 2}, {7, false, 4},
               {-3, false, -2}, {10, true, 50}, {0, true, 0},  {2147483647, true, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.damage) + (c.ai ? " to a computer fighter" : " to the player"));
    EXPECT_EQ(ff::HealthSystem::offlineWound(c.damage, c.ai), c.wound);
  }
}

// Checks the refusals first, while the victim is still at 100, so that a single comparison covers
// all three touches. The later blow from another fighter's weapon then proves that the same torso
// can be hurt: half of 10 is 5, leaving 95.
TEST_F(CombatHealthSystem, OnlyHarmfulWeaponsOfOthersHurtLivingFightersWithHitPoints) {
  Fighter victim = hurtable("victim", false, 100);
  Fighter other = hurtable("other", false, 100, 20.0f);
  TestWeapon& own = weapon("own", 10, victim.root);
  TestWeapon& harmless = weapon("harmless", 10, other.root, ff::WeaponType::Harmless);
  // A collider with no weapon on it, so its touch has to be built by hand and passed straight to
  // doHitDamage.
  eng::Entity& bare = make("bare", {-3.0f, 3.0f});
  bare.add<eng::BoxCollider>();
  healthSystem().doHitDamage(*victim.torso, touch(bare, *victim.torso));
  hit(own, *victim.torso);
  hit(harmless, *victim.torso);
  EXPECT_EQ(victim.health->health, 100) << "no weapon, the fighter's own weapon and a harmless one do nothing";

  TestWeapon& others = weapon("others", 10, other.root, ff::WeaponType::Bullet);
  hit(others, *victim.torso);
  EXPECT_EQ(victim.health->health, 95);

  // An owner that was destroyed no longer protects its former holder.
  TestWeapon& orphan = weapon("orphan", 10, nullptr);
  hit(orphan, *other.torso);
  EXPECT_EQ(other.health->health, 95);

  // A fighter without hit points, and a limb of no fighter, are not hurt.
  Fighter plain = buildFighter(world, "plain", {.x = 40.0f, .hand = false, .locomotion = false});
  hit(others, *plain.torso);
  EXPECT_FALSE(plain.creature->isDead);
  ff::RagdollLimb& loose = limb("loose", {60.0f, 3.0f}, nullptr);
  // No expectation follows, because there is no fighter to inspect: the call has to return without
  // touching a creature that is not there.
  hit(others, loose);
}

// Both weapons do 2, which is 10 to a computer fighter, so two hits take 100 to 80 and the kind of
// weapon does not change the amount. What differs is the sound, told apart by the first three
// letters of the clip names in the order they were played.
TEST_F(CombatHealthSystem, ASpearBreaksBonesAndEveryOtherWeaponHitsTheBody) {
  Fighter victim = hurtable("victim", true, 100);
  TestWeapon& spear = weapon("spear", 2, nullptr);
  // The tag is what marks a spear here; the two weapons are otherwise made alike, so without it
  // both clips would be the body's.
  spear.entity().setTag("spear");
  TestWeapon& blade = weapon("blade", 2, nullptr);
  hit(spear, *victim.torso);
  hit(blade, *victim.torso);
  EXPECT_EQ(victim.health->health, 80);
  std::vector<std::string> clips;
  for (const auto& record : world.audio().played()) clips.push_back(record.clip.substr(0, 3));
  EXPECT_EQ(clips, (std::vector<std::string>{"Cra", "Hit"}));
}

// The blow of 10 equals the victim's 10 hit points, the smallest damage that still kills. One
// touch must then do everything at once: muscles and ground detection off, one OnDeath, the push,
// and the coins, all without a step in between.
TEST_F(CombatHealthSystem, TheKillGoesLimpIsThrownBackAndRaisesOneDeath) {
  Fighter killer = hurtable("killer", false, 200, -10.0f);
  Fighter victim = hurtable("victim", true, 10);
  CountingMatch& match = countingMatch();
  std::vector<std::string> deaths;
  healthSystem().OnDeath.addListener([&](eng::Entity& dead) { deaths.push_back(dead.name()); });
  TestWeapon& blade = weapon("blade", 10, killer.root, ff::WeaponType::Meele, {-3.0f, 3.0f});

  hit(blade, *victim.torso);
  EXPECT_TRUE(victim.creature->isDead);
  EXPECT_EQ(victim.health->health, 0);
  EXPECT_FALSE(victim.torso->isMuscleActive);
  EXPECT_FALSE(victim.foot->isActiveGroundDetection);
  EXPECT_EQ(deaths, (std::vector<std::string>{"victim"}));
  // Thrown away from the blade (which stands to its left): an impulse of 30 on a body of mass 1.
  eng::Vec2 v = victim.body().velocity();
  EXPECT_NEAR(v.x, ff::HealthSystem::DEATH_PUSH, 1e-3f);
  EXPECT_NEAR(v.y, 0.0f, 1e-3f);
  EXPECT_EQ(match.coins, ff::GameConstant::KILL_MAN_COIN) << "the player's weapon killed a computer fighter";
  EXPECT_EQ(match.weaponDisables, 0) << "a computer fighter's death leaves the player armed";
  EXPECT_EQ(world.clock().timeScale(), 1.0f);

  // Dead is dead: no further touch counts.
  hit(blade, *victim.torso);
  EXPECT_EQ(deaths.size(), 1u);
  EXPECT_EQ(victim.health->health, 0);
}

// Payment depends on who holds the weapon, not on who dies. Offline the holder must be the player;
// online it must be a fighter that is not computer-driven and whose view belongs to this
// participant. A weapon without an owner pays nobody, even where the killer fighter standing
// nearby is ours.
TEST_F(CombatHealthSystem, KillCoinsArePaidOncePerDeathWhereTheKillersPlayerPlays) {
  struct Case {
    const char* name;
    bool online;
    bool victimAI;
    bool killerAI;
    bool ownerless;
    int killerOwner;  // online: the participant owning the killer's view (we are 1)
    std::int32_t coins;
  };
  const Case cases[] = {
      {"offline, the player kills a computer fighter", false, true, false, false, 0, ff::GameConstant::KILL_MAN_COIN},
      {"offline, a computer fighter kills another", false, true, true, false, 0, 0},
      {"offline, a hazard kills a computer fighter", false, true, false, true, 0, 0},
      {"offline, a computer fighter kills the player", false, false, true, false, 0, 0},
      {"online, our fighter kills another", true, false, false, false, 1, ff::GameConstant::KILL_MAN_COIN},
      {"online, another participant's fighter kills", true, false, false, false, 2, 0},
      {"online, a hazard kills", true, false, false, true, 1, 0},
      {"online, a computer fighter we own kills", true, false, true, false, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DamageScene scene;
    if (c.online) scene.goOnline(1);
    CountingMatch& match = scene.countingMatch();
    Fighter killer = scene.hurtable("killer", c.killerAI, 100, 5.0f, c.online ? 7 : -1, c.killerOwner);
    // With 5 hit points against a damage of 10 the blow is deadly in both modes. Online the victim
    // always belongs to participant 2, so its death has to wait for that owner's word.
    Fighter victim = scene.hurtable("victim", c.victimAI, 5, 0.0f, c.online ? 8 : -1, 2);
    TestWeapon& blade = scene.weapon("blade", 10, c.ownerless ? nullptr : killer.root);
    scene.hit(blade, *victim.torso);
    // Online the victim is another participant's: its owner's hit points decide its death.
    if (c.online) {
      // Stands for the owner's message arriving. The weapon that struck earlier must still be
      // remembered at this point, or the kill could not be credited to its holder.
      victim.health->RPC_SetHealth(0);
      scene.step();
    }
    EXPECT_TRUE(victim.creature->isDead);
    EXPECT_EQ(match.coins, c.coins);
    // Repeats the blow on the body: the total must stay where it was, so coins go with the change
    // from alive to dead and not with touches.
    scene.hit(blade, *victim.torso);
    EXPECT_EQ(match.coins, c.coins) << "a blow on the dead body pays nothing more";
  }
}

// The blast sits on the victim's torso with a radius of 2, so the survivor one unit away is
// reached while the player 40 units off is not. Its 30 comes off as it is: 100 becomes 70, where a
// wound factor of 5 would have taken 150. The victim's 5 hit points run out, and its death must
// bring the same coins, limpness and return as a blade's.
TEST_F(CombatHealthSystem, AnExplosionThatBringsHitPointsToZeroKillsThroughTheDeathPath) {
  CountingMatch& match = countingMatch();
  match.aiPrefab = computerTemplate();
  match.spPoints.emplace_back(&make("Spawn", {100.0f, 0.0f}));
  std::vector<std::string> deaths;
  healthSystem().OnDeath.addListener([&](eng::Entity& dead) { deaths.push_back(dead.name()); });
  Fighter player = hurtable("player", false, 200, -40.0f);
  Fighter victim = hurtable("Bolt-Quill-7", true, 5);
  Fighter survivor = hurtable("survivor", true, 100, 1.0f);
  auto& blast = make("Rocket's blast", victim.torso->transform().position().xy()).add<ff::BulletExplosion>();
  blast.explosionRadius = 2.0f;
  blast.damage = 30;
  blast.owner.reset(player.root);
  blast.OnExplode();

  EXPECT_TRUE(victim.creature->isDead);
  EXPECT_EQ(victim.health->health, 0);
  EXPECT_FALSE(victim.torso->isMuscleActive) << "limp";
  EXPECT_EQ(deaths, (std::vector<std::string>{"Bolt-Quill-7"})) << "one death, counted";
  EXPECT_EQ(match.coins, ff::GameConstant::KILL_MAN_COIN) << "the player's rocket made the kill";
  EXPECT_FALSE(survivor.creature->isDead);
  EXPECT_EQ(survivor.health->health, 70) << "an explosion takes its damage off without the wound factor";
  // A quarter of a second past the 20 s return time. The survivor stays standing throughout, so
  // the earlier return for an empty arena does not come into play.
  runFor(20.25f);
  std::vector<std::string> names;
  for (ff::AIController* brain : world.findAll<ff::AIController>()) names.push_back(brain->AIName);
  EXPECT_NE(std::find(names.begin(), names.end(), "Bolt-Quill-7-name"), names.end()) << "brought back";
}

// Online the newcomer is this participant's own fighter, so a change of its hit points would be
// sent. The empty list of sent calls thus shows that the blow is dropped before the hit points are
// set, not undone afterwards.
TEST_F(CombatHealthSystem, ANewcomerTakesNoDamageWhileItsSpawnProtectionLastsInBothModes) {
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    DamageScene scene;
    if (online) scene.goOnline(1);
    scene.countingMatch();
    Fighter fresh = scene.hurtable("fresh", false, 100, 0.0f, online ? 11 : -1, 1);
    fresh.root->add<ff::SpawnProtection>();
    TestWeapon& blade = scene.weapon("blade", 10, nullptr);
    scene.step();
    scene.hit(blade, *fresh.torso);
    auto& blast = scene.make("Blast", fresh.torso->transform().position().xy()).add<ff::BulletExplosion>();
    // Five times the fighter's hit points, so a blast that got past the protection would kill
    // outright and could not be missed.
    blast.damage = 500;
    blast.OnExplode();
    EXPECT_EQ(fresh.health->health, 100) << "neither a blade nor a blast hurts it";
    EXPECT_FALSE(fresh.creature->isDead);
    EXPECT_TRUE(scene.sent.empty()) << "nothing to send";

    scene.runFor(ff::SPAWN_PROTECTION_SECONDS);
    scene.hit(blade, *fresh.torso);
    // Compares with less-than because the wound differs by mode: 10 is halved to 5 offline and
    // taken whole online.
    EXPECT_LT(fresh.health->health, 100) << "hurt once the protection is over";
  }
}

// The sprite gets an unusual colour before the protection is added, so that putting back a plain
// white or a full alpha would be noticed. Each alpha seen goes into a set, which shows both how
// many levels the blink has and which is the highest.
TEST_F(CombatHealthSystem, SpawnProtectionBlinksTheLimbsAndGivesThemTheirOwnLookBack) {
  Fighter fresh = hurtable("fresh", false, 100);
  auto& sprite = fresh.torso->entity().add<eng::SpriteRenderer>();
  sprite.color = {0.2f, 0.4f, 0.6f, 0.8f};
  fresh.root->add<ff::SpawnProtection>();
  std::set<float> alphas;
  // Stops 0.05 s early, three frames at 60 a second, so that the samples come from the protected
  // time alone.
  for (float t = 0.0f; t < ff::SPAWN_PROTECTION_SECONDS - 0.05f; t += 1.0f / 60.0f) {
    world.frame(1.0f / 60.0f);
    alphas.insert(sprite.color.a);
  }
  EXPECT_EQ(alphas.size(), 2u) << "a dim and a full half of each blink";
  // The bright half uses the sprite's own alpha of 0.8, not 1, so a translucent limb never looks
  // more solid than it is.
  EXPECT_EQ(*alphas.rbegin(), 0.8f);
  // Carries the world past the 0.05 s left over, after which all four channels must match the
  // starting colour exactly.
  runFor(0.5f, 1.0f / 60.0f);
  EXPECT_EQ(sprite.color, (eng::Color{0.2f, 0.4f, 0.6f, 0.8f}));
}

// Walks one death through its two deadlines, looking a quarter of a second or so to each side:
// 4.75 and 5.25 s for the removal of the body, 19.75 and 20.25 s for the return. The body goes in
// both rows, but the end of the match cancels the return.
TEST_F(CombatHealthSystem, AFallenComputerFighterIsRemovedAndComesBackUnderItsNameUnlessTheMatchEnded) {
  for (bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "the match has ended" : "the match goes on");
    DamageScene scene;
    CountingMatch& match = scene.countingMatch();
    match.aiPrefab = computerTemplate();
    // Ten points at x = 100 to 109, two more than may be used, so that a choice from the whole
    // list could land on 108 or 109 and fail the range check below.
    for (int i = 0; i < 10; ++i)
      match.spPoints.emplace_back(&scene.make("Spawn" + std::to_string(i), {100.0f + i, 0.0f}));
    Fighter victim = scene.hurtable("Bolt-Quill-7", true, 5);
    // Another computer fighter stands meanwhile, so the arena never empties and the fallen one waits.
    scene.hurtable("Standing", true, 100, 50.0f);
    eng::Ref<eng::Entity> body(victim.root);
    TestWeapon& hazard = scene.weapon("hazard", 10, nullptr);
    scene.hit(hazard, *victim.torso);
    // Set after the deadly hit, so the return is already pending when the match ends. The flag has
    // to be honoured when the time comes, not just at the moment of death.
    scene.gameState().ended = ended;

    scene.runFor(4.75f);
    EXPECT_TRUE(body) << "still lying there before 5 s";
    scene.runFor(0.5f);
    EXPECT_FALSE(body) << "removed 5 s after the death";

    auto names = [&] {
      std::vector<std::string> out;
      for (ff::AIController* brain : scene.world.findAll<ff::AIController>())
        if (brain->AIName != "Standing-name") out.push_back(brain->AIName);
      return out;
    };
    scene.runFor(14.5f);
    EXPECT_TRUE(names().empty()) << "nobody back before 20 s";
    scene.runFor(0.5f);
    if (ended) {
      EXPECT_TRUE(names().empty());
      continue;
    }
    ASSERT_EQ(names(), (std::vector<std::string>{"Bolt-Quill-7-name"}));
    // At one of the first eight spawn points.
    eng::Entity* back = scene.world.findAll<ff::AIController>().back()->entity().parentEntity();
    float at = back->transform().position().x;
    EXPECT_TRUE(at >= 100.0f && at <= 107.0f && at == std::floor(at)) << at;
  }
}

// The second death, 1 s after the first, empties the arena, and the short delay counts from there,
// not from the first death. The fighter that comes back early fills the arena again, so the other
// falls back to its own full delay.
TEST_F(CombatHealthSystem, WithNoComputerFighterStandingTheFallenComeBackEarlyOneAtATime) {
  CountingMatch& match = countingMatch();
  match.aiPrefab = computerTemplate();
  for (int i = 0; i < 8; ++i)
    match.spPoints.emplace_back(&make("Spawn" + std::to_string(i), {100.0f + 10.0f * i, 0.0f}));
  Fighter first = hurtable("First", true, 5, -20.0f);
  Fighter second = hurtable("Second", true, 5, 20.0f);
  TestWeapon& hazard = weapon("hazard", 10, nullptr);
  hit(hazard, *first.torso);
  runFor(1.0f);
  hit(hazard, *second.torso);
  // Counts living computer fighters. The test on isDead matters because a fallen body stays in the
  // world for 5 s and would otherwise be taken for a return.
  auto back = [&] {
    int standing = 0;
    for (ff::RagdollCreature* creature : world.findAll<ff::RagdollCreature>())
      if (creature->aiCont && !creature->isDead) ++standing;
    return standing;
  };
  runFor(ff::HealthSystem::EMPTY_ARENA_RETURN_DELAY - 0.25f);
  EXPECT_EQ(back(), 0) << "the arena has not stood empty long enough";
  runFor(0.5f);
  EXPECT_EQ(back(), 1) << "one of the fallen comes back, not both";
  // Brings the time since the first death to a quarter of a second under RESPAWN_DELAY: the steps
  // before it add up to 1 + EMPTY_ARENA_RETURN_DELAY + 0.25, and this one supplies the rest.
  runFor(ff::HealthSystem::RESPAWN_DELAY - 1.0f - ff::HealthSystem::EMPTY_ARENA_RETURN_DELAY - 0.5f);
  EXPECT_EQ(back(), 1) << "the other waits while one stands";
  // Ends 1.25 s past the first fighter's full delay, and so 0.25 s past the second's, which was
  // struck down 1 s later. The count is right whichever of the two came back early.
  runFor(1.5f);
  EXPECT_EQ(back(), 2) << "and comes back at its own 20 s";
}

// No weapon is involved, yet the fall must give the same results as a deadly blow: one OnDeath,
// hit points at 0, and slowed time if the faller is the player. The rows sit 1 unit to either side
// of FALL_OUT_DEPTH.
TEST_F(CombatHealthSystem, AFighterThatFallsOutOfTheArenaDiesThroughTheDeathPath) {
  struct Case {
    const char* name;
    bool ai;
    float depth;  // where its centre is moved
    bool dies;
  };
  const Case cases[] = {
      {"a computer fighter below the arena", true, ff::HealthSystem::FALL_OUT_DEPTH - 1.0f, true},
      {"the player below the arena", false, ff::HealthSystem::FALL_OUT_DEPTH - 1.0f, true},
      {"a fighter just above the depth", true, ff::HealthSystem::FALL_OUT_DEPTH + 1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DamageScene scene;
    scene.countingMatch();
    Fighter faller = scene.hurtable("Faller", c.ai, 80);
    // The depth is read at the fighter's centre, so the torso is made the centre, and the root is
    // later placed 3 lower than the depth wanted.
    faller.creature->centerOfMass.reset(faller.torso);
    std::vector<std::string> deaths;
    scene.healthSystem().OnDeath.addListener([&](eng::Entity& dead) { deaths.push_back(dead.name()); });
    // Shows that the fighter does not die where it was built, so a death after the move comes from
    // the depth.
    scene.runFor(0.5f);
    ASSERT_TRUE(deaths.empty());
    faller.root->transform().setPosition({0.0f, c.depth - 3.0f, 0.0f});  // the torso stands 3 above the root
    scene.runFor(0.5f);
    EXPECT_EQ(faller.creature->isDead, c.dies);
    EXPECT_EQ(deaths.size(), c.dies ? 1u : 0u);
    EXPECT_EQ(faller.health->health, c.dies ? 0 : 80);
    // The player's fall ends the match as any death does.
    EXPECT_EQ(scene.world.clock().timeScale() < 1.0f, c.dies && !c.ai);
  }
}

// The wait counts game time while runFor is given real time. At a quarter speed 5.75 s of real
// time is 1.4375 s of game time, still short of 1.5, and another 0.5 s makes it 1.5625. The panel,
// the ended flag and the normal speed must all arrive within that last half second.
TEST_F(CombatHealthSystem, ThePlayersDeathSlowsTimeAndEndsTheMatchOneAndAHalfGameSecondsLater) {
  CountingMatch& match = countingMatch();
  ff::GameState& game = gameState();
  eng::Entity& panel = make("GameOverPanel");
  panel.setActive(false);
  match.GameOverPanel.reset(&panel);
  Fighter player = hurtable("player", false, 4);
  // The end of the match clears fighters by this tag, so both need it for the removal checked at
  // the end.
  player.root->setTag("ragdoll");
  Fighter computer = hurtable("computer", true, 100, 20.0f);
  computer.root->setTag("ragdoll");
  eng::Ref<eng::Entity> playerRef(player.root), computerRef(computer.root);
  TestWeapon& blade = weapon("blade", 10, computer.root);

  hit(blade, *player.torso);
  EXPECT_TRUE(player.creature->isDead);
  EXPECT_EQ(match.weaponDisables, 1);
  EXPECT_EQ(world.clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);

  // 1.5 s of game time at a quarter speed is 6 s of real time.
  runFor(5.75f);
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_FALSE(game.ended);
  EXPECT_EQ(world.clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);
  runFor(0.5f);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_TRUE(game.ended);
  EXPECT_EQ(world.clock().timeScale(), 1.0f);
  step();
  EXPECT_FALSE(playerRef);
  EXPECT_FALSE(computerRef) << "every \"ragdoll\" goes";
}

// The slowed clock belongs to the world and outlives the damage handling that slowed it. When that
// entity is destroyed with the wait unfinished, here after 1 s of real time or 0.25 s of game
// time, its removal must put the speed back, because nothing else is left to do it.
TEST_F(CombatHealthSystem, LeavingTheMatchWhileThePlayerIsDyingGivesTheTimeScaleBack) {
  countingMatch();
  Fighter player = hurtable("player", false, 4);
  Fighter computer = hurtable("computer", true, 100, 20.0f);
  TestWeapon& blade = weapon("blade", 10, computer.root);
  hit(blade, *player.torso);
  ASSERT_EQ(world.clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);
  // The back button (or any scene load) takes the damage handling with the match before the panel opens.
  runFor(1.0f);
  world.destroy(healthSystem().entity());
  step();
  EXPECT_EQ(world.clock().timeScale(), 1.0f) << "the menu and the next match must not run at a quarter speed";
}

// Death is worked out when a touch is handled, not when the hit points are set, so -10 alone kills
// nobody. The next touch takes the plain damage of 1 from -10, finds the result at or below zero,
// and the fighter dies.
TEST_F(CombatHealthSystem, HitPointsLeftAtZeroOrBelowLeaveTheFighterAliveUntilItsNextTouch) {
  Fighter player = hurtable("player", false, 30);
  player.health->SetHealth(-10);  // as an offline wound by a factor can leave them
  step();
  EXPECT_FALSE(player.creature->isDead);
  TestWeapon& pin = weapon("pin", 1, nullptr);
  hit(pin, *player.torso);
  EXPECT_TRUE(player.creature->isDead);
}

// Ownership decides who may declare a death. Our own fighter, view 11, dies on the blow itself,
// and that ends our match. The other, view 12, is a local copy: our blow can empty its bar, but
// its owner's call has to confirm the death, and neither our clock nor our weapons are affected.
TEST_F(CombatHealthSystem, OnlineTheOwnerEndsItsMatchWhileACopyOfAnotherParticipantsFighterOnlyDies) {
  goOnline(1);
  CountingMatch& match = countingMatch();
  ff::GameState& game = gameState();
  eng::Entity& panel = make("GameOverPanel");
  panel.setActive(false);
  match.GameOverPanel.reset(&panel);
  Fighter mine = hurtable("mine", false, 100, 0.0f, 11, 1);
  Fighter theirs = hurtable("theirs", false, 5, 20.0f, 12, 2);
  TestWeapon& blade = weapon("blade", 10, nullptr);

  // Online there are no wound factors.
  hit(blade, *mine.torso);
  // The full 10 comes off; the offline half would have left 95.
  EXPECT_EQ(mine.health->health, 90);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "RPC_SetHealth");

  // Another participant's fighter: the local copy shows empty and lives until its owner's hit points
  // say it died; nothing is sent and this match goes on.
  sent.clear();
  hit(blade, *theirs.torso);
  EXPECT_FALSE(theirs.creature->isDead);
  EXPECT_EQ(theirs.health->health, 0);
  theirs.health->RPC_SetHealth(0);
  step();
  EXPECT_TRUE(theirs.creature->isDead);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(match.weaponDisables, 0);
  EXPECT_EQ(world.clock().timeScale(), 1.0f);

  // This participant's own fighter: its death ends the match and removes it everywhere.
  mine.health->health = 10;
  // Hit points were put to 10 directly on the field, which sends nothing, so the calls collected
  // from here on come from this blow and the end of the match.
  hit(blade, *mine.torso);
  EXPECT_EQ(match.weaponDisables, 1);
  EXPECT_EQ(world.clock().timeScale(), ff::HealthSystem::DEATH_TIME_SCALE);
  eng::Ref<eng::Entity> mineRef(mine.root);
  runFor(6.25f);
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_TRUE(game.ended);
  std::vector<std::string> methods;
  for (const auto& call : sent) methods.push_back(std::to_string(call.viewID) + ":" + call.method);
  // The whole traffic of the death, in order: one call for the hit points, then one to remove the
  // fighter when the match ends. Nothing is sent for view 12, which is not ours to change.
  EXPECT_EQ(methods, (std::vector<std::string>{"11:RPC_SetHealth", "11:RPC_DestroySelf"}));
  step();
  EXPECT_FALSE(mineRef);
}

// The damage handling starts and takes a step while there is no fighter, so the late one must be
// picked up as it appears. This case goes through real colliders instead of hit, which proves that
// the limb's contact reaches the damage code.
TEST_F(CombatHealthSystem, ListensToFightersMadeDuringTheMatchFromTheirFirstFrame) {
  healthSystem();
  step();
  Fighter late = hurtable("late", true, 100);
  step();  // the fighter is listened to from here on
  // A real blade touching the fighter's limb.
  eng::Entity& blade = make("blade", {0.0f, 3.0f});
  blade.add<eng::RigidBody>();
  blade.add<eng::BoxCollider>().setSize({0.4f, 0.4f});
  blade.add<TestWeapon>().damage = 1;
  step(3);
  // A damage of 1 is a wound of 5 to a computer fighter, so 95 also shows that the blade resting
  // on the limb counted as one touch over these steps, not one for each.
  EXPECT_EQ(late.health->health, 95);
}

}  // namespace
}  // namespace fftest
