#pragma once
// Removes a dead local player PLAYER_REMOVAL_DELAY after its death: it lets go of what its hands hold,
// then its entity and its input component go, so that its device may join again. It hears the deaths
// of the scene's death handling (HealthSystem::OnDeath), named in data.

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class Entity;
class PlayerActions;
}  // namespace eng

namespace ff {

class HealthSystem;

/// Seconds of game time a dead local player stays in the scene.
inline constexpr float PLAYER_REMOVAL_DELAY = 2.0f;

class PlayerInputRespawn final : public eng::Component {
 public:
  /// The death handling whose deaths are heard.
  eng::Ref<HealthSystem> healthSystem;

  /// `dead` died: the first joined local player (of every player joins of the world, in order) whose
  /// entity it is is removed PLAYER_REMOVAL_DELAY later. A fighter that is no joined player's starts
  /// nothing.
  void OnPlayerInputDeath(eng::Entity& dead);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  eng::Routine removeLater(eng::Ref<eng::PlayerActions> player);

  eng::Ref<HealthSystem> heard_;
  int listener_ = 0;
};

}  // namespace ff
