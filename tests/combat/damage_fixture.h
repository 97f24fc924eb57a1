#pragma once
// Small worlds for the damage tests: code-built fighters with hit points, weapons that report a fixed
// damage, type and owner, contact records of a weapon touching a limb, the match and the game state as
// the death handling sees them, and the computer fighter template a fallen computer fighter comes back
// from.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../control/control_fixture.h"
#include "combat/health.h"
#include "combat/health_system.h"
#include "control/match_controls.h"
#include "engine/assets/template.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_listener.h"
#include "platform/i_weapon.h"

namespace fftest {

/// A weapon reduced to its contract: fixed damage, type and owner.
class TestWeapon : public eng::Component, public ff::IWeapon {
 public:
  std::int32_t damage = 10;
  ff::WeaponType weaponType = ff::WeaponType::Meele;
  eng::Ref<eng::Entity> owner;

  eng::Entity* _GetParent() const override { return owner.get(); }
  void SetParent(eng::Entity* parent) override { owner.reset(parent); }
  ff::WeaponType GetWeaponType() const override { return weaponType; }
  void SetWeaponType(ff::WeaponType type) override { weaponType = type; }
  std::int32_t GetDamage() const override { return damage; }
  void SetDamage(std::int32_t value) override { damage = value; }
};

/// The match as the death handling sees it, counting the coins and weapon losses it is asked for.
class CountingMatch : public ff::MatchControls {
 public:
  std::int32_t coins = 0;
  int weaponDisables = 0;
  void JumpClickedDown() override {}
  void JumpClickedUp() override {}
  void AddCoins(std::int32_t amount) override { coins += amount; }
  void WeaponDisable(eng::Entity* /*player*/) override { ++weaponDisables; }

 protected:
  void awake() override { publish(); }
};

/// The game state as the death handling sees it: whether the player's match has ended.
class MatchState : public ff::GameState {
 protected:
  void awake() override { publishState(); }
};

class DamageScene : public ControlScene {
 public:
  /// A fighter with hit points `health` (and an audio source for its hit sounds).
  Fighter hurtable(const std::string& name, bool ai, std::int32_t health, float x = 0.0f, int viewID = -1,
                   int owner = 0) {
    Fighter f = buildFighter(
        world, name,
        {.x = x, .ai = ai, .hand = false, .locomotion = false, .health = true, .viewID = viewID, .owner = owner});
    f.health->health = health;
    f.root->add<eng::AudioSource>();
    if (f.ai) f.ai->AIName = name + "-name";
    return f;
  }

  /// A weapon entity with a small collider, owned by `owner` (none when null).
  TestWeapon& weapon(const std::string& name, std::int32_t damage, eng::Entity* owner,
                     ff::WeaponType type = ff::WeaponType::Meele, eng::Vec2 at = {-3.0f, 3.0f}) {
    eng::Entity& e = make(name, at);
    e.add<eng::BoxCollider>().setSize({0.2f, 0.2f});
    auto& w = e.add<TestWeapon>();
    w.damage = damage;
    w.weaponType = type;
    w.owner.reset(owner);
    return w;
  }

  /// The record of `by` touching `limb` at the limb's position.
  static eng::Contact touch(eng::Entity& by, ff::RagdollLimb& limb) {
    eng::Contact c;
    c.other = by.get<eng::Collider>();
    c.otherEntity = &by;
    c.own = limb.entity().get<eng::Collider>();
    c.points = {limb.transform().position().xy()};
    c.relativeVelocity = {4.0f, 0.0f};
    return c;
  }

  ff::HealthSystem& healthSystem() {
    if (!system) system = &make("HealthSystem").add<ff::HealthSystem>();
    return *system;
  }
  void hit(TestWeapon& by, ff::RagdollLimb& limb) { healthSystem().doHitDamage(limb, touch(by.entity(), limb)); }

  CountingMatch& countingMatch() {
    if (!counting) counting = &make("Match").add<CountingMatch>();
    return *counting;
  }
  ff::GameState& gameState() {
    if (!state) state = &make("GameState").add<MatchState>();
    return *state;
  }

  /// A computer fighter as a template: a creature whose centre carries the AI brain, with hit points.
  static eng::TemplateRef computerTemplate() {
    nlohmann::json root = {
        {"name", "Computer"},
        {"tag", "ragdoll"},
        {"components",
         {{{"type", "RagdollCreature"}, {"centerObj", "Center"}, {"aiCont", true}}, {{"type", "Health"}}}},
        {"children", {{{"name", "Center"}, {"components", {{{"type", "AIController"}, {"attackRange", 0}}}}}}}};
    eng::TemplateRef ref;
    ref.path = "Test/Computer";
    ref.tpl = std::make_shared<const eng::Template>(ref.path, "computer template of the test", root);
    return ref;
  }

  /// Runs frames of `seconds` real time each until `total` real seconds have passed (fixed steps of
  /// 0.1 s keep long waits cheap).
  void runFor(float total, float frame = 0.25f) {
    world.clock().setFixedDeltaTime(0.1f);
    for (float t = 0.0f; t < total - 1e-4f; t += frame) world.frame(frame);
  }

  ff::HealthSystem* system = nullptr;
  CountingMatch* counting = nullptr;
  ff::GameState* state = nullptr;
};

class DamageTest : public ::testing::Test, public DamageScene {};

}  // namespace fftest
