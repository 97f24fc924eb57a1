#pragma once
// Coins the match pays for a kill and for a bone break. The layers below the match pay them (the death
// handling, the weapon set), so the values live here; the match's own constants name the same values.

#include <cstdint>

namespace ff {

struct CoinAwards {
  /// Coins for the local player's kill of a computer fighter (offline), or of any fighter by a
  /// projectile (online).
  static constexpr std::int32_t KILL_MAN_COIN = 20;
  /// Coins for a bone-break bonus.
  static constexpr std::int32_t BONE_BREAK_COIN = 5;
};

}  // namespace ff
