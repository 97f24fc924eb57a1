#pragma once
// The player-property keys under which a fighter's crate items are published to an online room. Each
// key's value is one item code. The numbered keys are a prefix and the item's 1-based position.

#include <string>

namespace ff {

struct MultiplayerConstant {
  static constexpr const char* PLAYER_WEAPONS_FREE = "pwf";
  static constexpr const char* PLAYER_WEAPONS_EPIC_1 = "pwe_1";
  static constexpr const char* PLAYER_WEAPONS_EPIC_2 = "pwe_2";
  static constexpr const char* PLAYER_WEAPONS_DESTRUCTION_1 = "pwd_1";
  static constexpr const char* PLAYER_WEAPONS_DESTRUCTION_2 = "pwd_2";
  static constexpr const char* PLAYER_WEAPONS_DESTRUCTION_3 = "pwd_3";
  static constexpr const char* PLAYER_WEAPONS_DEATH_1 = "pwdth_1";
  static constexpr const char* PLAYER_WEAPONS_DEATH_2 = "pwdth_2";
  static constexpr const char* PLAYER_WEAPONS_DEATH_3 = "pwdth_3";
  static constexpr const char* PLAYER_WEAPONS_DEATH_4 = "pwdth_4";

  /// Prefixes of the numbered keys.
  static constexpr const char* EPIC_PREFIX = "pwe_";
  static constexpr const char* DESTRUCTION_PREFIX = "pwd_";
  static constexpr const char* DEATH_PREFIX = "pwdth_";

  /// `prefix` followed by the 1-based `position` in decimal.
  static std::string numberedKey(const char* prefix, int position) { return prefix + std::to_string(position); }
};

}  // namespace ff
