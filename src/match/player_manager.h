#pragma once
// The player spawner of an online match: one per participant on every participant's machine (a networked
// spawn of the room hook). The copy this participant owns spawns its fighter over the network at one of
// the match's first eight spawn points picked by the spawn rule (away from every living fighter when a
// point is free), points the camera at it and hands it to the match controller as the local player; the
// other participants' copies do nothing.

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Entity;
}

namespace ff {

class NetworkView;

/// Spawn points a fighter is drawn from (the online scene has at least this many).
inline constexpr int ONLINE_SPAWN_POINTS = 8;

class PlayerManager final : public eng::Component {
 public:
  /// The spawner's own network view, taken at creation.
  eng::Ref<NetworkView> PV;
  /// The fighter this spawner created (only on the owning participant).
  eng::Ref<eng::Entity> controller;

  /// Replaces this participant's fighter by a fresh one.
  void Die();
  /// Does nothing.
  void CreateWeapon();

 protected:
  void awake() override;
  void start() override;

 private:
  void CreateController();
};

}  // namespace ff
