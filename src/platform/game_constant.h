#pragma once
// The coin constants of the game, in the lowest game layer because combat pays the kill coins and the
// match the rest.

#include <cstdint>

namespace ff {

struct GameConstant {
  /// Kept for the rating rules; no operation reads it.
  static constexpr std::int32_t RATE_COIN_LIMIT = 300;
  /// Coins for a kill by the player (offline: an AI fighter killed by the player's weapon; online: a
  /// projectile of a fighter owned here hitting a fighter already at 0 hit points or less).
  static constexpr std::int32_t KILL_MAN_COIN = 20;
  /// Coins for a bone-break bonus.
  static constexpr std::int32_t BONE_BREAK_COIN = 5;
};

}  // namespace ff
