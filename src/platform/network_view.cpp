// Network views: ownership from the world's room, remote calls sent through Multiplayer and run on the
// components of the view's entity once their arguments and sender pass.

#include "platform/network_view.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/entity.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "platform/multiplayer.h"

namespace ff {

namespace {

// Puts each remote call for an entity through one gate: receive() asks check() for a verdict, and
// handlers run only when that verdict is Ran. Outgoing calls go through the world's Multiplayer,
// where a view registers itself as it wakes. Who drives a view is worked out anew on each question
// from `owner` and the room's current controller, so a host standing in for a dropped owner passes
// the same tests. Handlers are likewise looked up by name each time, not cached.
const eng::ComponentRegistration<NetworkView> registration("NetworkView", [](eng::TypeBuilder<NetworkView>& type) {
  type.field("viewID", &NetworkView::viewID, eng::Range::atLeast(0))
      .field("owner", &NetworkView::owner, eng::Range::between(0, MAX_ACTOR));
});

// Types must match exactly, with no conversion: an int sent to a handler taking one float is
// refused. The size test comes first because std::equal is given no end for the parameters and
// would read past them.
bool argumentsFit(const eng::RemoteCallInfo& call, const RpcArgs& args) {
  return call.parameters.size() == args.size() &&
         std::equal(args.begin(), args.end(), call.parameters.begin(),
                    [](const RpcArg& a, std::string_view p) { return eng::callArgTypeName(a) == p; });
}

/// The handlers of `method` on the entity's components, in component order.
std::vector<std::pair<eng::Component*, const eng::RemoteCallInfo*>> handlersOf(const eng::Entity& entity,
                                                                               std::string_view method) {
  std::vector<std::pair<eng::Component*, const eng::RemoteCallInfo*>> handlers;
  for (eng::Component* c : entity.getAll<eng::Component>())
    if (const eng::RemoteCallInfo* call = c->type() ? c->type()->remoteCall(method) : nullptr)
      handlers.emplace_back(c, call);
  return handlers;
}

}  // namespace

void NetworkView::awake() { Multiplayer::of(world()).addView(*this); }

// If participant 2 drops while 1 is host, controllerOf(2) gives 1, so a view with owner 2 is mine
// on 1. Uses findSystem, so asking never installs a Multiplayer.
bool NetworkView::IsMine() const {
  const Multiplayer* mp = world().findSystem<Multiplayer>();
  return mp && mp->inRoom() && owner != 0 && mp->controllerOf(owner) == mp->localActor();
}

void NetworkView::sendRpc(const std::string& method, const RpcArgs& args) {
  Multiplayer::of(world()).sendRpc(*this, method, args);
}

// One handler that misfits or refuses the sender refuses the call for all of them, so a call never
// runs on only part of the entity.
CallVerdict NetworkView::check(std::string_view method, const RpcArgs& args, std::int32_t sender) const {
  auto handlers = handlersOf(entity(), method);
  if (handlers.empty()) return CallVerdict::NoHandler;
  for (const auto& [component, call] : handlers)
    if (!argumentsFit(*call, args)) return CallVerdict::BadArgs;
  const Multiplayer* mp = world().findSystem<Multiplayer>();
  // In a world without a Multiplayer the recorded owner itself counts as the driver.
  const std::int32_t driver = mp ? mp->controllerOf(owner) : owner;
  for (const auto& [component, call] : handlers)
    if (call->from == eng::RpcFrom::Owner && sender != driver) return CallVerdict::NotOwner;
  return CallVerdict::Ran;
}

bool NetworkView::receive(std::string_view method, const RpcArgs& args, std::int32_t sender) {
  CallVerdict verdict = check(method, args, sender);
  if (verdict != CallVerdict::Ran) {
    logRefusal(method, args, sender, verdict);
    return false;
  }
  // Weak: a handler may destroy another component of the entity.
  auto handlers = handlersOf(entity(), method);
  std::vector<std::pair<eng::Ref<eng::Component>, const eng::RemoteCallInfo*>> live(handlers.begin(), handlers.end());
  for (auto& [component, call] : live)
    if (eng::Component* c = component.get()) call->call(*c, args);
  // Also true when some handlers were skipped because an earlier one destroyed their component.
  return true;
}

void NetworkView::logRefusal(std::string_view method, const RpcArgs& args, std::int32_t sender,
                             CallVerdict verdict) const {
  std::string what =
      "remote call " + std::string(method) + " on view " + std::to_string(viewID) + " (" + entity().path() + ")";
  switch (verdict) {
    case CallVerdict::NoHandler:
      eng::log::warning(what + ": no handler");
      return;
    case CallVerdict::BadArgs: {
      std::string got;
      for (const RpcArg& a : args) got += (got.empty() ? "" : ", ") + std::string(eng::callArgTypeName(a));
      // Stops at the first misfitting handler, which keeps a refusal to one log line.
      for (const auto& [component, call] : handlersOf(entity(), method))
        if (!argumentsFit(*call, args)) {
          eng::log::warning(what + " refused: expected " + call->signature() + ", got (" + got + ")");
          return;
        }
      return;
    }
    case CallVerdict::NotOwner:
      eng::log::warning(what + " refused: participant " + std::to_string(sender) + " does not own the view (owner " +
                        std::to_string(owner) + ")");
      return;
    case CallVerdict::Ran:
      return;
  }
}

}  // namespace ff
