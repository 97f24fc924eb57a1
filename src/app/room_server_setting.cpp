// The room server from the command line or the stored setting, wired to the world's Multiplayer.

#include "app/room_server_setting.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "platform/multiplayer.h"

namespace ff {

std::optional<ServerAddress> useConfiguredServer(eng::World& world, const std::string& commandLine,
                                                 const EnetRoomTransportConfig& client) {
  eng::Settings& settings = world.settings();
  const bool given = !commandLine.empty();
  const std::string text = given ? commandLine : settings.getString(SERVER_ADDRESS_KEY);
  if (text.empty()) return std::nullopt;
  ServerAddress address;
  if (eng::Result parsed = parseServerAddress(text, address); !parsed) {
    eng::log::warning((given ? std::string("--server: ") : std::string("stored setting ") + SERVER_ADDRESS_KEY + ": ") +
                      parsed.error + "; playing without a room server");
    return std::nullopt;
  }
  // A failed write is logged by the store; this run still goes to the server it was given.
  if (given && settings.getString(SERVER_ADDRESS_KEY) != text) (void)settings.setString(SERVER_ADDRESS_KEY, text).ok;
  eng::log::info("multiplayer: room server " + address.host + ":" + std::to_string(address.port));
  Multiplayer::of(world).useTransport(std::make_unique<EnetRoomTransport>(address, client));
  return address;
}

}  // namespace ff
