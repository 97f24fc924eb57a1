/*
 * Offers a player's action set to the input system while the component is enabled. The set is
 * built on first use; assign() ties it to a device, and onDestroy() tells the creating PlayerJoins
 * to free the slot.
 */
#include "engine/input/player_actions.h"

#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/player_joins.h"

namespace eng {

namespace {

const ComponentRegistration<PlayerActions> registration("PlayerActions", [](TypeBuilder<PlayerActions>& type) {
  type.field("actions", &PlayerActions::actions);
});

}  // namespace

ActionSet& PlayerActions::set() {
  if (!built_) {
    built_ = true;
    if (actions) set_.add(*actions.def);
  }
  return set_;
}

void PlayerActions::assign(int index, int device, PlayerJoins* joins, const ActionSetDef* fallback) {
  index_ = index;
  joins_.reset(joins);
  ActionSet& s = set();
  // The test for empty maps keeps a second assign() from adding the fallback again.
  if (!actions && fallback && s.maps().empty()) s.add(*fallback);
  s.setDevice(device);
}

void PlayerActions::onEnable() {
  if (Input* input = world().findSystem<Input>()) input->addActionSet(set());
}

void PlayerActions::onDisable() {
  if (Input* input = world().findSystem<Input>()) input->removeActionSet(set_);
}

void PlayerActions::onDestroy() {
  if (PlayerJoins* j = joins_.get()) j->forget(*this);
}

}  // namespace eng
