#pragma once
// Every key the game keeps in the stored settings. Integer keys read as 0 when absent; the string keys
// other than PLAYER_NAME_KEY are used only for their presence.

namespace ff {

/// Integer: the coin balance.
inline constexpr const char* PLAYER_COIN_KEY = "PlayerCoin";
/// Integer: 0 single player, 1 multi player.
inline constexpr const char* PLAYER_MODE_KEY = "PlayerMode";
/// String: the player's drawn name.
inline constexpr const char* PLAYER_NAME_KEY = "PlayerName";
/// String "DONE" once the store's review flow has run.
inline constexpr const char* LEFT_REVIEW_KEY = "LeftReview";
/// String "connected" once the first social button was pressed.
inline constexpr const char* FACEBOOK_KEY = "FaceBook";
/// String "connected" once the second social button was pressed.
inline constexpr const char* SUBSCRIBE_KEY = "Subscribe";
/// String: the type and items of the last crate opened, as "Death:5,6,7,8"; absent before the first.
inline constexpr const char* LAST_CRATE_KEY = "LastCrate";

}  // namespace ff
