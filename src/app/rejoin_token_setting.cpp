// The rejoin token in the stored settings, bound to its server.

#include "app/rejoin_token_setting.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/store/settings.h"
#include "net/room_codec.h"
#include "platform/multiplayer.h"

namespace ff {

namespace {

bool hexDigits(std::string_view text) {
  return !text.empty() && text.size() <= MAX_REJOIN_TOKEN_BYTES &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool serverName(std::string_view text) {
  return !text.empty() && text.size() <= MAX_REJOIN_SERVER_BYTES &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

std::string storedRejoinToken(std::string_view stored, std::string_view server) {
  const std::size_t space = stored.find(' ');
  if (space == std::string_view::npos) return {};
  const std::string_view name = stored.substr(0, space), token = stored.substr(space + 1);
  if (!serverName(name) || !hexDigits(token) || name != server) return {};
  return std::string(token);
}

void keepRejoinToken(eng::World& world, const std::string& server) {
  eng::Settings& settings = world.settings();
  Multiplayer& mp = Multiplayer::of(world);
  const std::string stored = settings.getString(REJOIN_TOKEN_KEY);
  if (!stored.empty()) {
    mp.rejoinToken = storedRejoinToken(stored, server);
    // A token of another server stays for that one; only a value this never writes is a fault.
    const std::size_t space = stored.find(' ');
    if (mp.rejoinToken.empty() && (space == std::string::npos || !serverName(stored.substr(0, space)) ||
                                   !hexDigits(std::string_view(stored).substr(space + 1))))
      eng::log::warning(std::string("stored setting ") + REJOIN_TOKEN_KEY + " is not a server and a token; left out");
  }
  if (!serverName(server)) return;
  mp.rejoinTokenChanged.addListener([&settings, server](const std::string& token) {
    // A failed write is logged by the store; the token then lasts this run only.
    if (token.empty())
      (void)settings.remove(REJOIN_TOKEN_KEY).ok;
    else
      (void)settings.setString(REJOIN_TOKEN_KEY, server + " " + token).ok;
  });
}

void forgetRejoinTokenAtExit(eng::World& world) {
  Multiplayer& mp = Multiplayer::of(world);
  if (!mp.isConnected() || mp.rejoinToken.empty()) return;
  mp.rejoinToken.clear();
  (void)world.settings().remove(REJOIN_TOKEN_KEY).ok;
}

}  // namespace ff
