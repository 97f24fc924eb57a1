#pragma once
// The room protocol's bytes: every request and delivery of room_transport.h as one message, a type byte
// (the message's place in its variant, plus one: alternatives are only ever appended, so ids stay) and
// its fields in a fixed order, little-endian. Each message's fields are listed once (room_codec.cpp,
// `fields`), with the bound of every length, count and number; the encoder and the checked decoder both
// walk that list. A decoder never trusts a byte: a message that runs short, runs long, or holds a value
// out of its bounds (a non-finite float, an unknown tag, bad UTF-8) is refused whole, naming the field.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/room_transport.h"

namespace ff {

/// The room protocol's version, which every connection names (with an ENet connect, in a WebSocket's
/// path); a server that speaks another one refuses the connection. 2: a room's states arrive in packs.
/// 3: every state carries its owner's send time.
inline constexpr std::uint32_t PROTOCOL_VERSION = 3;

/// Longest message either way. A room's whole participant list fits (JoinedRoom), with room to spare;
/// the network transport lowers its packet limit to this.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 16 * 1024;
/// Longest request the service relays (a level load, spawn, call or stream): what it delivers carries
/// the sender's number as well, and has to fit in a message.
inline constexpr std::size_t MAX_RELAYED_REQUEST_BYTES = MAX_MESSAGE_BYTES - sizeof(std::int32_t);
/// Participants a room holds at most (a room created with a player limit of 0 or above this gets this).
inline constexpr std::int32_t MAX_ROOM_PLAYERS = 32;
/// Nicknames, room names and game versions, in bytes of UTF-8.
inline constexpr std::size_t MAX_NAME_BYTES = 32;
/// Property keys ("pwdth_4"), in bytes.
inline constexpr std::size_t MAX_PROPERTY_KEY_BYTES = 16;
/// Properties one participant holds (the game uses ten keys).
inline constexpr std::size_t MAX_PROPERTIES = 16;
/// Template resource paths, scene names and handler names, in bytes.
inline constexpr std::size_t MAX_PATH_BYTES = 96;
/// Arguments of one call, values of one stream state, data of one spawn (a synced body's state is ten).
inline constexpr std::size_t MAX_ARGS = 64;
/// One string argument, in bytes.
inline constexpr std::size_t MAX_STRING_ARG_BYTES = 256;
/// Free-text failure messages from the service, in bytes.
inline constexpr std::size_t MAX_MESSAGE_TEXT_BYTES = 128;
/// A rejoin token, in bytes (the service's are 48 hex digits).
inline constexpr std::size_t MAX_REJOIN_TOKEN_BYTES = 64;
/// The host a redirect names, in bytes: a DNS name's limit (the client checks it as a server address).
inline constexpr std::size_t MAX_REDIRECT_HOST_BYTES = 253;

/// Encodes a request. Refused (nothing, and `error` names the field and its bound) when a value is out of
/// bounds: the game's own data is checked before it leaves, as a receiver would check it.
std::optional<std::vector<std::uint8_t>> encodeRequest(const RoomRequest& request, std::string& error);
std::optional<std::vector<std::uint8_t>> encodeDelivery(const RoomDelivery& delivery, std::string& error);

/// Decodes one whole message; nothing (and `error` says which field and why) for anything malformed.
std::optional<RoomRequest> decodeRequest(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<RoomDelivery> decodeDelivery(std::span<const std::uint8_t> bytes, std::string& error);

/// A server sends a room's held states to a member as packs: the type byte 0 (no message's), then each
/// encoded Stream delivery as a 16-bit length and its bytes, so that one network packet carries a batch
/// instead of one packet a state. A pack is kept below this, under one datagram of the network's MTU.
inline constexpr std::size_t MAX_STATE_PACK_BYTES = 1100;
/// Adds one encoded Stream delivery to `pack` (started when empty). False, and nothing added, when the
/// pack would grow past MAX_STATE_PACK_BYTES: send it and start the next with this one.
bool addToStatePack(std::vector<std::uint8_t>& pack, std::span<const std::uint8_t> encodedStream);
/// Decodes what arrives from a server: one message, or a pack of states, appended to `out` in order.
/// False (and `out` as it was) for anything malformed, a pack that holds anything but states included.
bool decodeDeliveries(std::span<const std::uint8_t> bytes, std::vector<RoomDelivery>& out, std::string& error);

/// The encoded Stream deliveries of what a server sends unreliably (one of them, or a pack of them),
/// appended to `out` in order; false for anything else. The view of each is streamView's.
bool splitStates(std::span<const std::uint8_t> bytes, std::vector<std::span<const std::uint8_t>>& out);
/// The view an encoded Stream delivery is a state of; 0 when the bytes are not one.
std::int32_t streamView(std::span<const std::uint8_t> encodedStream);

/// The message's name, for log lines ("Call", "JoinedRoom").
const char* requestName(const RoomRequest& request);
const char* deliveryName(const RoomDelivery& delivery);

/// True for the messages that travel unreliably (state streams).
bool isUnreliable(const RoomRequest& request);
bool isUnreliable(const RoomDelivery& delivery);

}  // namespace ff
