#pragma once
// Places a newly joined local player's fighter at a spawn position picked by the spawn rule (away from
// the other players while a position is free) and gives its limbs the colour of its join index, so that
// no two players who play at once look alike (their name tags say "Player 1", "Player 2", ...). It hears
// every join of the world's player joins (engine/input/player_joins.h).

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
  /// Limb colours: the player of join index i takes entry i (modulo the count).
  std::vector<eng::Color> colors;

  /// A local player joined with `playerInput`: its entity goes to the spawn position the spawn rule
  /// picks, and when it is a ragdoll, the sprites of its limbs take its join index's colour (other
  /// sprites keep theirs). Without spawn positions (or colours) that step is skipped.
  void OnPlayerJoined(eng::PlayerActions& playerInput);

  void onPlayerJoined(eng::PlayerActions& player) override { OnPlayerJoined(player); }
};

}  // namespace ff
