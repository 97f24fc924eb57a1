#include "combat/map_item_action.h"

#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

namespace ff {

namespace {

/// Fastest spin, degrees per second: faster than this a frame turns it by more than a whole turn.
constexpr double MAX_SPIN = 36000.0;

const eng::ComponentRegistration<MapItemAction> registration("MapItemAction",
                                                             [](eng::TypeBuilder<MapItemAction>& type) {
                                                               type.field("rotSpeed", &MapItemAction::rotSpeed,
                                                                          eng::Range::between(-MAX_SPIN, MAX_SPIN));
                                                             });

}  // namespace

void MapItemAction::update() { transform().rotate(rotSpeed * world().clock().deltaTime()); }

}  // namespace ff
