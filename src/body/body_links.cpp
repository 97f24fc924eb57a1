/*
 * Reaches the world's BodyLinks through ensureSystem, so callers need no installation step.
 */
#include "body/body_links.h"

#include "engine/core/world.h"

namespace ff {

BodyLinks& bodyLinks(eng::World& world) { return world.ensureSystem<BodyLinks>(); }

}  // namespace ff
