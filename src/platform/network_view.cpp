#include "platform/network_view.h"

#include <string>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace ff {

bool NetworkView::IsMine() const {
  const RoomLink* link = world().findSystem<RoomLink>();
  return link && link->inRoom && owner != 0 && owner == link->localActor;
}

void NetworkView::sendRpc(const std::string& method, const RpcArgs& args) {
  const RoomLink* link = world().findSystem<RoomLink>();
  if (!link || !link->inRoom) return;
  // The transport is handed the call first: a handler may destroy this view's entity.
  if (link->sendToOthers) link->sendToOthers(*this, method, args);
  receive(method, args);
}

bool NetworkView::receive(std::string_view method, const RpcArgs& args) {
  bool handled = false;
  for (RpcReceiver* r : entity().getAll<RpcReceiver>())
    if (r->onRpc(method, args)) handled = true;
  if (!handled)
    eng::log::warning("remote call " + std::string(method) + " on view " + std::to_string(viewID) + " (" +
                      entity().path() + "): no handler");
  return handled;
}

}  // namespace ff
