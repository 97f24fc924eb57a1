/*
 * Schedules its own entity's removal whenever it is enabled, through a delayed call made by name.
 */
#include "combat/explode_destroy.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ExplodeDestroy> registration("ExplodeDestroy",
                                                              [](eng::TypeBuilder<ExplodeDestroy>& type) {
                                                                // onEnable passes this same name to callLater, so
                                                                // the two strings must be changed together.
                                                                type.op("DestroyThis", &ExplodeDestroy::DestroyThis);
                                                              });

}  // namespace

void ExplodeDestroy::onEnable() { callLater("DestroyThis", EXPLODE_DESTROY_DELAY); }

void ExplodeDestroy::DestroyThis() { world().destroy(entity()); }

}  // namespace ff
