#pragma once
// The physics layers the game's data uses, by name. Scenes and templates write the numbers; code and tests
// that build worlds of their own take them from here.

#include <cstdint>

namespace ff {

/// Floors, platforms and walls: what a limb's ground check looks for.
inline constexpr int GROUND_LAYER = 8;
/// Every limb of every fighter.
inline constexpr int FIGHTER_LAYER = 9;
/// The shock ring a barrel's blast leaves for a moment, which sets off the barrels it touches (they stand
/// on the ground layer). A match scene lets it collide with the ground layer only.
inline constexpr int BLAST_LAYER = 10;

/// The bit of `layer` in a layer mask.
constexpr std::uint32_t layerMask(int layer) { return 1u << layer; }

}  // namespace ff
