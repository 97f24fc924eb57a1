#include "control/match_controls.h"

#include "engine/core/world.h"

namespace ff {

MatchControls* MatchControls::Instance(eng::World& world) { return world.instance<MatchControls>(); }

void MatchControls::publish() { world().setInstance<MatchControls>(this); }

}  // namespace ff
