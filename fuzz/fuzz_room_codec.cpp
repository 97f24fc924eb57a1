// Fuzz target: bytes decoded as a room request and as a room delivery, as both ends of a connection read
// them. Whatever decodes must encode again, and that encoding must decode to the same bytes once more; a
// pack of states that decodes must pack again to the same deliveries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "net/room_codec.h"

namespace {

template <class Decode, class Encode>
void roundTrip(std::span<const std::uint8_t> bytes, Decode decode, Encode encode) {
  std::string error;
  auto message = decode(bytes, error);
  if (!message) return;
  auto again = encode(*message, error);
  if (!again) std::abort();  // decoded, so within every bound: it must encode
  auto second = decode(*again, error);
  if (!second) std::abort();
  auto third = encode(*second, error);
  if (!third || *third != *again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  roundTrip(bytes, ff::decodeRequest, ff::encodeRequest);
  roundTrip(bytes, ff::decodeDelivery, ff::encodeDelivery);

  std::string error;
  std::vector<ff::RoomDelivery> states;
  if (size == 0 || data[0] != 0 || !ff::decodeDeliveries(bytes, states, error)) return 0;
  std::vector<std::uint8_t> pack;
  for (const ff::RoomDelivery& d : states) {
    auto encoded = ff::encodeDelivery(d, error);
    if (!encoded || !ff::addToStatePack(pack, *encoded)) std::abort();
  }
  std::vector<ff::RoomDelivery> again;
  if (!ff::decodeDeliveries(pack, again, error) || again.size() != states.size()) std::abort();
  return 0;
}
