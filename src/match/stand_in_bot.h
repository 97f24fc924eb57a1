#pragma once
// The fighter of a player whose connection dropped fights on. The room host gives it a computer brain
// that fights everyone, keeping the weapon in its hand (a switch the others would not see is never
// made); a host that takes the role over from one that left does the same for every dropped player.
// When the player comes back, the host takes the brain off and hands the fighter back with its hit
// points, the weapon in hand and every weapon's rounds; the player's game takes that state and the
// fighter as its own again.

#include <cstdint>

#include "platform/room_transport.h"

namespace eng {
class Entity;
class World;
}  // namespace eng

namespace ff {

/// The fighter (its root) that participant `owner` spawned; null when there is none here.
eng::Entity* fighterOf(eng::World& world, std::int32_t owner);
/// Gives `fighter` a computer brain that fights everyone (nothing when it has one already).
void driveWithBot(eng::Entity& fighter);
/// Takes the brain off again; the fighter is a player's once more.
void stopBot(eng::Entity& fighter);
/// Whether a computer brain drives `fighter` here.
bool drivenByBot(const eng::Entity& fighter);

/// What the host hands back with a fighter: its hit points, the slot of the weapon in hand (-1 for
/// none), then each weapon slot's rounds (-1 for one without).
RpcArgs fighterState(eng::Entity& fighter);
/// Applies a handed-back state to this game's own fighter and tells the room its hit points and weapon
/// as their owner; a dead fighter opens the game-over panel. False (and nothing changed) for a state that
/// does not fit the fighter.
bool takeFighterState(eng::Entity& fighter, const RpcArgs& state);

}  // namespace ff
