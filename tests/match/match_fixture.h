#pragma once
// Small match worlds: the control scene's fighters and match controller, plus the game state, a weapon
// bar of eight toggles and a weapon set of eight entities on the local fighter.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "../control/control_fixture.h"
#include "engine/core/transform.h"
#include "engine/store/settings.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "match/game_manager.h"
#include "match/game_play.h"
#include "platform/weapon_kind.h"

namespace fftest {

class MatchScene : public ControlScene {
 public:
  /// The game state (Game_Manager), made on first use.
  ff::Game_Manager& state() {
    if (!gameManager) gameManager = &make("GameManager").add<ff::Game_Manager>();
    return *gameManager;
  }

  /// The local fighter with a weapon set of eight inactive entities, made the match's local player.
  Fighter& player(FighterSpec spec = {}) {
    local = fighter("Player", spec);
    for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) {
      eng::Entity& w = make("Weapon" + std::to_string(i), {}, local.grip);
      w.setActive(false);
      weapons[static_cast<std::size_t>(i)] = &w;
      local.player->Weapons.emplace_back(&w);
    }
    match().localPlayer.reset(local.player);
    return local;
  }

  /// The weapon bar: a toggle group whose eight children carry the toggles of slots 0..7.
  eng::ToggleGroup& weaponBar() {
    if (bar) return *bar;
    eng::Entity& barEntity = make("WeaponBar");
    bar = &barEntity.add<eng::ToggleGroup>();
    for (int i = 0; i < ff::WEAPON_KIND_COUNT; ++i) {
      auto& t = make("Toggle" + std::to_string(i), {}, &barEntity).add<eng::Toggle>();
      t.setGroup(bar);
      toggles[static_cast<std::size_t>(i)] = &t;
    }
    match().toggleGroup.reset(bar);
    return *bar;
  }

  /// Which toggles are shown, as a string of 0 and 1 in slot order ("01100000").
  std::string shownToggles() const {
    std::string out;
    for (eng::Toggle* t : toggles) out += t->entity().activeSelf() ? '1' : '0';
    return out;
  }
  /// Which weapons are active, the same way.
  std::string activeWeapons() const {
    std::string out;
    for (eng::Entity* w : weapons) out += w->activeSelf() ? '1' : '0';
    return out;
  }
  /// The slot of the hand's current item, -1 for none or an item outside the set.
  int heldSlot() const {
    eng::Entity* item = local.hand ? local.hand->currentInteractable.get() : nullptr;
    for (std::size_t i = 0; i < weapons.size(); ++i)
      if (weapons[i] == item) return static_cast<int>(i);
    return -1;
  }

  /// Whole frames of one fixed step each, for at least `seconds` of game time.
  void run(float seconds) { step(static_cast<int>(seconds / world.clock().fixedDeltaTime()) + 1); }

  ff::Game_Manager* gameManager = nullptr;
  eng::ToggleGroup* bar = nullptr;
  std::array<eng::Toggle*, ff::WEAPON_KIND_COUNT> toggles{};
  std::array<eng::Entity*, ff::WEAPON_KIND_COUNT> weapons{};
  Fighter local;
};

class MatchTest : public ::testing::Test, public MatchScene {};

/// Settings whose writes fail, as a full or read-only disk makes them.
class FailingSettings : public eng::Settings {
 public:
  explicit FailingSettings(std::int32_t coins) : coins_(coins) {}
  bool has(std::string_view key) const override { return key == "PlayerCoin"; }
  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
    return key == "PlayerCoin" ? coins_ : fallback;
  }
  std::string getString(std::string_view, std::string_view fallback) const override { return std::string(fallback); }
  eng::Result setInt(std::string_view key, std::int32_t) override {
    return eng::Result::failure("the disk is full writing " + std::string(key));
  }
  eng::Result setString(std::string_view key, std::string_view) override {
    return eng::Result::failure("the disk is full writing " + std::string(key));
  }
  eng::Result remove(std::string_view key) override {
    return eng::Result::failure("the disk is full removing " + std::string(key));
  }
  eng::Result transact(const std::function<eng::Result(eng::Settings&)>& change) override { return change(*this); }

 private:
  std::int32_t coins_;
};

}  // namespace fftest
