#include "platform/network_view.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace ff {

namespace {

const eng::ComponentRegistration<NetworkView> registration("NetworkView", [](eng::TypeBuilder<NetworkView>& type) {
  type.field("viewID", &NetworkView::viewID).field("owner", &NetworkView::owner);
});

}  // namespace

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
  std::vector<std::pair<eng::Component*, const eng::RemoteCallInfo*>> handlers;
  for (eng::Component* c : entity().getAll<eng::Component>()) {
    const eng::RemoteCallInfo* call = c->type() ? c->type()->remoteCall(method) : nullptr;
    if (!call) continue;
    if (call->parameters.size() != args.size() ||
        !std::equal(args.begin(), args.end(), call->parameters.begin(),
                    [](const RpcArg& a, std::string_view p) { return eng::callArgTypeName(a) == p; })) {
      std::string got;
      for (const RpcArg& a : args) got += (got.empty() ? "" : ", ") + std::string(eng::callArgTypeName(a));
      eng::log::warning("remote call " + std::string(method) + " on view " + std::to_string(viewID) + " (" +
                        entity().path() + ") refused: expected " + call->signature() + ", got (" + got + ")");
      return false;
    }
    handlers.emplace_back(c, call);
  }
  if (handlers.empty()) {
    eng::log::warning("remote call " + std::string(method) + " on view " + std::to_string(viewID) + " (" +
                      entity().path() + "): no handler");
    return false;
  }
  // Weak: a handler may destroy another component of the entity.
  std::vector<std::pair<eng::Ref<eng::Component>, const eng::RemoteCallInfo*>> live(handlers.begin(), handlers.end());
  for (auto& [component, call] : live)
    if (eng::Component* c = component.get()) call->call(*c, args);
  return true;
}

}  // namespace ff
