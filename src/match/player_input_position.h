#pragma once
// Places a newly joined local player's fighter at a random spawn position and gives its limbs a random
// colour. It hears every join of the world's player joins (engine/input/player_joins.h).

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/input/player_joins.h"

namespace eng {
class Entity;
class PlayerActions;
}  // namespace eng

namespace ff {

class PlayerInputPosition final : public eng::Component, public eng::PlayerJoinListener {
 public:
  /// Candidate start positions (their world positions are used).
  std::vector<eng::Ref<eng::Entity>> spawnPositions;
  /// Candidate limb colours.
  std::vector<eng::Color> colors;

  /// A local player joined with `playerInput`: its entity goes to a spawn position drawn at random, and
  /// when it is a ragdoll, the sprites of its limbs take a colour drawn at random (other sprites keep
  /// theirs). Without spawn positions (or colours) that step is skipped.
  void OnPlayerJoined(eng::PlayerActions& playerInput);

  void onPlayerJoined(eng::PlayerActions& player) override { OnPlayerJoined(player); }
};

}  // namespace ff
