#pragma once
// A networked object's network view: its id, the participant that owns it, what it was spawned with, and
// remote calls by method name through the world's Multiplayer. Outside a room no view is owned by anyone
// and every remote call is dropped without running.
//
// A call to all participants runs on the sender at once (the handlers on the view's entity are called
// before RPC() returns) and reaches the others through the room. Handlers are the remote calls that the
// components on the view's entity register with their type, each with its parameter list and the rule of
// who may send it (by default only the view's owner); a call whose arguments do not fit, or whose sender
// the rule refuses, is dropped unrun.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "platform/room_transport.h"

namespace ff {

/// What became of a call handed to a view.
enum class CallVerdict : std::uint8_t {
  Ran,        ///< every handler of that name ran
  NoHandler,  ///< no component on the entity handles the method
  BadArgs,    ///< the arguments fit no handler's parameters
  NotOwner,   ///< an owner-only handler, and the sender does not own the view
};

class NetworkView final : public eng::Component {
 public:
  /// The view's id, unique in a room; 0 for a view that was never registered with one.
  std::int32_t viewID = 0;
  /// The participant number of the owner; 0 for nobody (every offline view).
  std::int32_t owner = 0;
  /// The data the object was spawned with (the same on every participant); empty for scene objects.
  RpcArgs instantiationData;

  /// True when this participant drives the view: in a room, owning it (or, as the room host, standing in
  /// for its dropped owner: Multiplayer::controllerOf). Offline always false.
  bool IsMine() const;

  /// Sends `method` with `args` to all participants, this one included (run here before returning).
  /// Outside a room the call is dropped without running.
  template <class... A>
  void RPC(const std::string& method, A&&... args) {
    sendRpc(method, RpcArgs{RpcArg(std::forward<A>(args))...});
  }
  void sendRpc(const std::string& method, const RpcArgs& args);

  /// Runs a call from participant `sender` here: the handler of that name of every component on the
  /// view's entity, in component order. Multiplayer calls this for calls that arrive. Returns false when
  /// no component handles the method, the arguments do not fit its parameters or its rule refuses the
  /// sender: then no handler runs and one line is logged.
  bool receive(std::string_view method, const RpcArgs& args, std::int32_t sender);
  /// As above, from the view's owner.
  bool receive(std::string_view method, const RpcArgs& args) { return receive(method, args, owner); }
  /// What receive() would do, without running anything or logging.
  CallVerdict check(std::string_view method, const RpcArgs& args, std::int32_t sender) const;

 protected:
  void awake() override;

 private:
  void logRefusal(std::string_view method, const RpcArgs& args, std::int32_t sender, CallVerdict verdict) const;
};

}  // namespace ff
