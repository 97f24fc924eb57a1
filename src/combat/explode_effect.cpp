/*
 * Schedules the removal of its own entity once, when it awakes, through a delayed call made by
 * name.
 */
#include "combat/explode_effect.h"

#include "engine/core/entity.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<ExplodeEffect> registration("ExplodeEffect",
                                                             [](eng::TypeBuilder<ExplodeEffect>& type) {
                                                               // awake passes this same name to callLater, so the
                                                               // two strings must be changed together.
                                                               type.op("Dis_Exp", &ExplodeEffect::Dis_Exp);
                                                             });

}  // namespace

void ExplodeEffect::awake() { callLater("Dis_Exp", EXPLODE_EFFECT_LIFETIME); }

void ExplodeEffect::Dis_Exp() { world().destroy(entity()); }

}  // namespace ff
