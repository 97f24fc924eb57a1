/*
 * Finds an action by name and subscribes one callback to its three phases, naming the component as
 * the subscriptions' owner.
 */
#include "platform/action_hook.h"

#include "engine/core/component.h"
#include "engine/core/entity.h"
#include "engine/core/world.h"
#include "engine/input/action_set.h"
#include "engine/input/input.h"
#include "engine/input/player_actions.h"

namespace ff {

bool hookAction(eng::Component& owner, std::string_view name,
                const std::function<void(const eng::ActionContext&)>& callback) {
  eng::Action* action = nullptr;
  if (auto* player = owner.entity().rootEntity().get<eng::PlayerActions>()) action = player->action(name);
  // Also reached when the root has a PlayerActions without this name, so the shared set is a
  // fallback per action.
  if (!action) action = owner.world().input().action(name);
  if (!action) return false;
  action->onStarted(callback, &owner);
  action->onPerformed(callback, &owner);
  action->onCanceled(callback, &owner);
  return true;
}

}  // namespace ff
