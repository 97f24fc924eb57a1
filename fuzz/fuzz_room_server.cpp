// Fuzz target: a sequence of requests from four clients of one room service, as the service reads them
// off the wire. Each record is one byte naming the client (its low two bits) and what happens (the next
// two), a 16-bit length and that many bytes of message; bytes that do not decode are dropped as the
// service drops them. Besides a message, a record may drop the client's connection (a fresh one takes
// its slot), move the clock by its length in 1/16 s (held places run out), or connect the client with
// the token of the last connection dropped (a rejoin). Whatever the order, the service must neither
// crash nor hold more than its bounds allow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <variant>

#include "engine/core/log.h"
#include "net/room_codec.h"
#include "net/room_server.h"

namespace {

constexpr int CLIENTS = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t delivered = 0;
  std::map<ff::RoomServer::ClientId, std::string> tokens;
  ff::RoomServer server([&](ff::RoomServer::ClientId to, const ff::RoomDelivery& d) {
    std::string error;
    // Everything the service says must be a message its clients can read.
    if (!ff::encodeDelivery(d, error)) std::abort();
    if (const auto* c = std::get_if<ff::delivery::Connected>(&d)) tokens[to] = c->token;
    ++delivered;
  });
  std::string droppedToken;
  double now = 0.0;
  ff::RoomServer::ClientId ids[CLIENTS];
  for (auto& id : ids) id = server.addClient();

  std::span<const std::uint8_t> in(data, size);
  while (in.size() >= 3) {
    const int client = in[0] & 3, action = (in[0] >> 2) & 3;
    std::size_t length = in[1] | (static_cast<std::size_t>(in[2]) << 8);
    in = in.subspan(3);
    if (action == 1) {
      droppedToken = tokens[ids[client]];
      server.removeClient(ids[client], ff::Departure::Dropped);
      ids[client] = server.addClient();
      continue;
    }
    if (action == 2) {
      now += static_cast<double>(length) / 16.0;
      server.tick(now);
      continue;
    }
    if (action == 3) {
      server.handle(ids[client], ff::request::Connect{"1", droppedToken});
      continue;
    }
    if (length > in.size()) length = in.size();
    std::string error;
    if (auto request = ff::decodeRequest(in.first(length), error)) server.handle(ids[client], *request);
    in = in.subspan(length);
  }
  if (server.roomCount() > CLIENTS) std::abort();
  for (auto id : ids) server.removeClient(id);
  if (server.roomCount() != 0) std::abort();
  return 0;
}
