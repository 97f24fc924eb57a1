/*
 * Stores and looks up one match controller and one game state per world; Instance finds nothing
 * until the derived class has published itself.
 */
#include "control/match_controls.h"

#include "engine/core/world.h"

namespace ff {

MatchControls* MatchControls::Instance(eng::World& world) { return world.instance<MatchControls>(); }

void MatchControls::publish() { world().setInstance<MatchControls>(this); }

GameState* GameState::Instance(eng::World& world) { return world.instance<GameState>(); }

void GameState::publishState() { world().setInstance<GameState>(this); }

}  // namespace ff
