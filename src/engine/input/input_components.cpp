/*
 * Ties the data names of the two player components to their members; their own source files list
 * the same names in static registrations, so an added or renamed field has to change in both
 * places.
 */
#include "engine/input/input_components.h"

#include "engine/core/registry.h"
#include "engine/input/player_actions.h"
#include "engine/input/player_joins.h"

namespace eng {

void registerInputComponents(ComponentRegistry& registry) {
  registry.add<PlayerActions>("PlayerActions").field("actions", &PlayerActions::actions);
  registry.add<PlayerJoins>("PlayerJoins")
      .field("playerTemplate", &PlayerJoins::playerTemplate)
      .field("actions", &PlayerJoins::actions)
      .field("joinControls", &PlayerJoins::joinControls)
      .field("maxPlayers", &PlayerJoins::maxPlayers)
      .field("joining", &PlayerJoins::joining)
      .field("destroyOnLeave", &PlayerJoins::destroyOnLeave);
}

}  // namespace eng
