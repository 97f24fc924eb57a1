#pragma once
// A room server's address as a user types or stores it, apart from any one transport: the ENet client,
// the directory of shared rooms and a browser's client all read it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace ff {

/// Where a room server listens.
struct ServerAddress {
  std::string host;
  std::uint16_t port = 0;
};

/// Longest host name taken (a DNS name's limit).
inline constexpr std::size_t MAX_HOST_NAME_BYTES = 253;

/// Reads "HOST:PORT": a host name or dotted IPv4 address of letters, digits, '-' and '.', and a port from
/// 1 to 65535. Anything else is refused, the failure saying what is wrong.
eng::Result parseServerAddress(std::string_view text, ServerAddress& out);

}  // namespace ff
