#pragma once
// The names fighters go by: a name drawn from the "NameList" text (the player's own, drawn by the menu,
// and every computer fighter's), and the name of a local player who joined on this machine.

#include <string>

namespace eng {
class World;
}

namespace ff {

/// Lines of the "NameList" text: 0..23 are first parts of names, 24..55 second parts.
inline constexpr int NAME_FIRST_PARTS = 24;
inline constexpr int NAME_LINES = 56;
/// Names carry a number drawn from 0 to NAME_NUMBER_LIMIT - 1.
inline constexpr int NAME_NUMBER_LIMIT = 1000;

/// A name drawn from "NameList": a first part, a second part and a number 0..999, joined by "-" (the
/// number without leading zeros). Empty, after a log line, when the list is missing or too short.
std::string drawFighterName(eng::World& world);

/// The name of the local player of join index `playerIndex` (0, 1, ...): "Player 1", "Player 2", ...
std::string localPlayerName(int playerIndex);

}  // namespace ff
