/*
 * Decides whether local input may act through a fighter, ruling out computer control before it
 * considers offline play or network ownership.
 */
#include "control/device_control.h"

#include "body/ragdoll_creature.h"
#include "engine/core/entity.h"
#include "platform/network_view.h"
#include "platform/online_match.h"

namespace ff {

bool controlledByThisDevice(eng::Entity& part) {
  if (const auto* creature = part.rootEntity().get<RagdollCreature>(); creature && creature->aiCont) return false;
  if (!isOnline(part.world())) return true;
  // Online, a part with no view on its way up counts as not ours.
  const auto* view = part.findInAncestors<NetworkView>();
  return view && view->IsMine();
}

}  // namespace ff
