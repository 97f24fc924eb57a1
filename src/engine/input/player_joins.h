#pragma once
// Local players joining by device: when a device without a player presses one of the join controls,
// a player slot is made for it (a copy of `playerTemplate`, or what the spawner callback returns), its
// PlayerActions is given the lowest free player index and that device, and join listeners are told.
// When a joined gamepad is removed, its player leaves: leave listeners are told and, with
// `destroyOnLeave`, the player's entity is destroyed. Destroying a player's PlayerActions also makes
// it leave (without a second destroy).
//
// Listeners: C++ callbacks (onJoined / onLeft), then every active PlayerJoinListener component of the
// world in creation order.

#include <functional>
#include <vector>

#include "engine/assets/template.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/input/action_binding.h"
#include "engine/input/action_set.h"

namespace eng {

class PlayerActions;

/// Implemented by components that want to hear about joins and leaves.
class PlayerJoinListener {
 public:
  virtual ~PlayerJoinListener() = default;
  virtual void onPlayerJoined(PlayerActions& /*player*/) {}
  virtual void onPlayerLeft(PlayerActions& /*player*/) {}
};

class PlayerJoins final : public Component {
 public:
  /// Copied for every joining player at this entity's position; null means the spawner or a bare entity.
  TemplateRef playerTemplate;
  /// Maps for joined players whose PlayerActions names none.
  ActionSetRef actions;
  /// Button controls that join a device without a player.
  std::vector<Control> joinControls = defaultJoinControls();
  /// At most this many players at once; 0 for no limit.
  int maxPlayers = 0;
  /// While false, nobody joins (leaving still works).
  bool joining = true;
  bool destroyOnLeave = true;

  /// Makes the entity of a joining player instead of the template (index, device) -> root entity.
  using Spawner = std::function<Entity*(int index, int device)>;
  void setSpawner(Spawner spawner) { spawner_ = std::move(spawner); }

  /// Joins `device` now (as if it had pressed a join control), ignoring `joining` and the limit.
  /// Returns its player (the existing one when the device has joined already), or nullptr when no
  /// entity could be made.
  PlayerActions* join(int device);
  /// Makes the player leave now.
  void leave(PlayerActions& player);

  /// Joined players in joining order.
  std::vector<PlayerActions*> players() const;
  PlayerActions* playerFor(int device) const;
  int playerCount() const { return static_cast<int>(slots_.size()); }

  /// Listener ids can be passed to removeListener. With an `owner`, the listener goes with it.
  int onJoined(std::function<void(PlayerActions&)> fn, const Component* owner = nullptr);
  int onLeft(std::function<void(PlayerActions&)> fn, const Component* owner = nullptr);
  void removeListener(int id);

  static std::vector<Control> defaultJoinControls();

 protected:
  void update() override;

 private:
  friend class PlayerActions;
  struct Slot {
    Ref<PlayerActions> player;
    Ref<Entity> root;
    int device;
  };
  void forget(PlayerActions& player);
  void notify(PlayerActions& player, bool joined);
  int freeIndex() const;

  std::vector<Slot> slots_;
  ListenerIds listenerIds_;
  Event<PlayerActions&> joined_{listenerIds_}, left_{listenerIds_};
  Spawner spawner_;
};

}  // namespace eng
