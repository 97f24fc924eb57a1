#pragma once
// Which room server the game joins: the one named on the command line (kept as a stored setting, so
// later runs go there too) or the one stored earlier. With one configured, the world's multiplayer goes
// through the network client to it; the connection itself waits for the multiplayer mode to connect.

#include <optional>
#include <string>

#include "net/enet_room_transport.h"

namespace eng {
class World;
}  // namespace eng

namespace ff {

/// The stored setting holding the room server's HOST:PORT (or ws://HOST:PORT, wss://HOST:PORT).
inline constexpr const char* SERVER_ADDRESS_KEY = "ServerAddress";

/// Takes `commandLine` (HOST:PORT, or ws://HOST:PORT for a server's WebSocket port; empty when not given)
/// and stores it as the setting, or else the stored setting, and when that is a good address has the world's
/// Multiplayer use the network client to it. A value that is not HOST:PORT (a stored one edited by hand) is
/// left out with one log line and not stored. Returns the address used; with none the Multiplayer is left as it was.
/// `client` configures the ENet client (an added delay and loss; a WebSocket has none).
std::optional<ServerAddress> useConfiguredServer(eng::World& world, const std::string& commandLine,
                                                 const EnetRoomTransportConfig& client = {});

}  // namespace ff
