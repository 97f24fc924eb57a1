#pragma once
// A fighter's (or any networked object's) network view: its id, the participant that owns it, and remote
// calls by method name. The room service comes later; until this world joins a room, no view is owned
// by anyone and every remote call is dropped without running, as the multiplayer service does outside a
// room.
//
// A call to all participants runs on the sender at once (the handlers on the view's entity are called
// before rpc() returns) and is handed to the room's transport for the others. Handlers are the remote
// calls that the components on the view's entity register with their type, each with its parameter
// list; a call whose arguments do not fit is refused unrun.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/core/world_system.h"

namespace ff {

class NetworkView;

/// One argument of a remote call, of one of the types the network messages carry.
using RpcArg = eng::CallArg;
using RpcArgs = eng::CallArgs;

/// Reads argument `index` of a call as T; false (and `out` untouched) when it is missing or of another type.
template <class T>
bool rpcArg(const RpcArgs& args, std::size_t index, T& out) {
  if (index >= args.size()) return false;
  const T* v = std::get_if<T>(&args[index]);
  if (!v) return false;
  out = *v;
  return true;
}

/// The world's link to a room of the multiplayer service: whether this participant is in one, its
/// participant number there, and the transport for calls to the others. Reached with
/// world.ensureSystem<RoomLink>(); the room service fills it in, offline it stays out of any room.
class RoomLink : public eng::WorldSystem {
 public:
  explicit RoomLink(eng::World& world) : WorldSystem(world) {}

  /// This participant is in a room now.
  bool inRoom = false;
  /// This participant's number in the room (1, 2, ...); 0 outside a room.
  int localActor = 0;
  /// Carries a call to every other participant; unset, calls reach nobody else.
  std::function<void(const NetworkView& view, const std::string& method, const RpcArgs& args)> sendToOthers;
};

class NetworkView : public eng::Component {
 public:
  /// The view's id, unique in a room; 0 for a view that was never registered with one.
  std::int32_t viewID = 0;
  /// The participant number of the owner; 0 for nobody (every offline view).
  std::int32_t owner = 0;

  /// True when this participant owns the view: in a room, with the owner's number equal to ours.
  /// Offline always false.
  bool IsMine() const;

  /// Sends `method` with `args` to all participants, this one included (run here before returning).
  /// Outside a room the call is dropped without running.
  template <class... A>
  void RPC(const std::string& method, A&&... args) {
    sendRpc(method, RpcArgs{RpcArg(std::forward<A>(args))...});
  }
  void sendRpc(const std::string& method, const RpcArgs& args);

  /// Runs a call on this participant: the handler of that name of every component on the view's entity,
  /// in component order. The room service calls this for calls that arrive. Returns false (after logging
  /// one line) when no component handles the method or the arguments do not fit its parameters; then no
  /// handler runs.
  bool receive(std::string_view method, const RpcArgs& args);
};

}  // namespace ff
