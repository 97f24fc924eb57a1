/*
 * Splits HOST:PORT text into a host and a port number, checking syntax only, without looking the
 * name up, and stops at the first check that does not hold.
 */
#include "net/server_address.h"

#include <algorithm>
#include <charconv>

namespace ff {
namespace {

bool hostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Cuts quoted input to 64 bytes so that an overlong argument cannot swamp the error message.
std::string shown(std::string_view text) {
  constexpr std::size_t LONGEST = 64;
  return "\"" + std::string(text.substr(0, LONGEST)) + (text.size() > LONGEST ? "...\"" : "\"");
}

}  // namespace

eng::Result parseServerAddress(std::string_view text, ServerAddress& out) {
  // Splitting at the last colon leaves any earlier one in the host, where hostCharacter refuses
  // it: "::1:80" gives host "::1" and fails.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos)
    return eng::Result::failure("server address " + shown(text) + " is not HOST:PORT");
  const std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty()) return eng::Result::failure("server address " + shown(text) + " has no host");
  if (host.size() > MAX_HOST_NAME_BYTES)
    return eng::Result::failure("server host is longer than " + std::to_string(MAX_HOST_NAME_BYTES) + " bytes");
  if (!std::all_of(host.begin(), host.end(), hostCharacter) || host.front() == '-' || host.front() == '.')
    return eng::Result::failure("server host " + shown(host) + " is not a host name or IPv4 address");
  unsigned value = 0;
  // Five digits at most keep the value within unsigned, so from_chars cannot overflow; "00080"
  // passes as 80, "000080" fails.
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) std::from_chars(port.data(), port.data() + port.size(), value);
  if (!digits || value < 1 || value > 65535)
    return eng::Result::failure("server port " + shown(port) + " is not a number from 1 to 65535");
  // Written only after every check, so a failure leaves `out` as it was.
  out.host = std::string(host);
  out.port = static_cast<std::uint16_t>(value);
  return eng::Result::success();
}

}  // namespace ff
