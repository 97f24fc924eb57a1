#pragma once
// What the ENet server and client agree on besides the room protocol's bytes: the channels, the number
// sent with a connect, and the codes a server gives when it closes a connection.

#include <cstddef>
#include <cstdint>

#include "net/room_codec.h"

namespace ff::enet_link {

/// Everything reliable and ordered travels on one channel, the streams on another, so that a lost
/// stream state never holds back a call.
inline constexpr std::uint8_t RELIABLE_CHANNEL = 0;
inline constexpr std::uint8_t STREAM_CHANNEL = 1;
inline constexpr std::size_t CHANNELS = 2;

/// Sent with every connect (room_codec.h has the number).
using ff::PROTOCOL_VERSION;

/// Why a server closed a connection (the number ENet carries with a disconnect).
enum class CloseCode : std::uint32_t {
  None = 0,
  Abuse = 1,     ///< bad packets, too many messages, or a client that could not keep up
  Full = 2,      ///< the server holds as many clients as it may
  Version = 3,   ///< the client speaks another protocol version
  Shutdown = 4,  ///< the server is going away
  Leaving = 5,   ///< (from a client) the game closes on purpose: its place in a room ends at once
};

/// Brings ENet up once for the process (harmless to call again); false when it cannot start.
bool ensureStarted();

}  // namespace ff::enet_link
