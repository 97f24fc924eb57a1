#pragma once
// The token of this game's place in a room, kept in the stored settings, so that a game restarted on the
// same data folder (after a crash, or a kill) can still take its fighter back while the room holds it.
// It is stored with the server it is for and given only to that server: a token is that server's secret.

#include <string>
#include <string_view>

namespace eng {
class World;
}  // namespace eng

namespace ff {

/// The stored setting: "SERVER TOKEN".
inline constexpr const char* REJOIN_TOKEN_KEY = "RejoinToken";
/// Longest server name stored with a token: a host name, a colon and a port.
inline constexpr std::size_t MAX_REJOIN_SERVER_BYTES = 253 + 6;

/// The token stored in `stored` for `server`; empty when it is for another server or is not a value
/// keepRejoinToken writes (a server name of printable characters without spaces, one space, then 1 to 64
/// lower-case hex digits).
std::string storedRejoinToken(std::string_view stored, std::string_view server);

/// Gives the world's Multiplayer the token stored for `server` (the HOST:PORT the game joins, or
/// "local:PORT" for the one it hosts or finds on this machine) and stores every change of it from now
/// on. A stored value that is not one this writes is left out with one log line, which never shows it.
void keepRejoinToken(eng::World& world, const std::string& server);
/// At the end of a run that is still connected: its goodbye will end its place, so the stored token goes.
/// One whose connection was lost keeps it, for a restart to rejoin while the room holds the place.
void forgetRejoinTokenAtExit(eng::World& world);

}  // namespace ff
