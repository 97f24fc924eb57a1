// The room server from the command line or the stored setting, wired to the world's Multiplayer.

#include "app/room_server_setting.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "net/websocket_room_transport.h"
#include "platform/multiplayer.h"

namespace ff {

std::optional<ServerAddress> useConfiguredServer(eng::World& world, const std::string& commandLine,
                                                 const EnetRoomTransportConfig& client) {
  eng::Settings& settings = world.settings();
  const bool given = !commandLine.empty();
  const std::string text = given ? commandLine : settings.getString(SERVER_ADDRESS_KEY);
  if (text.empty()) return std::nullopt;
  ServerAddress address;
  WebSocketAddress webSocket;
  const bool overWebSocket = text.starts_with("ws://") || text.starts_with("wss://");
  if (eng::Result parsed = overWebSocket ? parseWebSocketAddress(text, webSocket) : parseServerAddress(text, address);
      !parsed) {
    eng::log::warning((given ? std::string("--server: ") : std::string("stored setting ") + SERVER_ADDRESS_KEY + ": ") +
                      parsed.error + "; playing without a room server");
    return std::nullopt;
  }
  // A failed write is logged by the store; this run still goes to the server it was given.
  if (given && settings.getString(SERVER_ADDRESS_KEY) != text) (void)settings.setString(SERVER_ADDRESS_KEY, text).ok;
  if (overWebSocket) {
    eng::log::info("multiplayer: room server " + text + " (WebSocket)");
    Multiplayer::of(world).useTransport(std::make_unique<WebSocketRoomTransport>(webSocket, openWebSocket));
    return ServerAddress{webSocket.host, webSocket.port};
  }
#ifdef __EMSCRIPTEN__
  // A browser has no UDP: it reaches a room server only through the server's WebSocket port.
  (void)client;
  eng::log::warning("multiplayer: a browser joins a room server at ws://HOST:PORT (its WebSocket port), not " + text +
                    "; playing without a room server");
  return std::nullopt;
#else
  eng::log::info("multiplayer: room server " + address.host + ":" + std::to_string(address.port));
  Multiplayer::of(world).useTransport(std::make_unique<EnetRoomTransport>(address, client));
  return address;
#endif
}

}  // namespace ff
