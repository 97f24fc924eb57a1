#pragma once
// One local player's own actions: a copy of an action map set that reads only that player's device.
// PlayerJoins gives it an index and a device when the player joins; placed directly in a scene it is
// player 0 and reads every device. Switching it off (disable, deactivate) stops its callbacks.

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/input/action_set.h"

namespace eng {

class PlayerJoins;

class PlayerActions final : public Component {
 public:
  /// The action maps this player reads. Left empty, the player gets those of the PlayerJoins that
  /// created it.
  ActionSetRef actions;

  /// 0, 1, 2, ... in joining order, the lowest free index first.
  int playerIndex() const { return index_; }
  /// The device this player reads: a gamepad id, KEYBOARD_MOUSE, or ANY_DEVICE when not joined.
  int device() const { return set_.device(); }
  /// The PlayerJoins that created this player, or nullptr.
  PlayerJoins* joins() const { return joins_.get(); }

  /// The player's actions. Built on first use; components that listen should subscribe in start()
  /// (by then a joining player has its maps and device).
  ActionSet& set();
  Action* action(std::string_view name) { return set().find(name); }

  /// Called by PlayerJoins: the player's index, device and creator; `fallback` supplies the maps when
  /// this component names none.
  void assign(int index, int device, PlayerJoins* joins, const ActionSetDef* fallback);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  ActionSet set_;
  bool built_ = false;
  int index_ = 0;
  Ref<PlayerJoins> joins_;
};

}  // namespace eng
