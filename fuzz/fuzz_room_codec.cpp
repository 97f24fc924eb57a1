// Fuzz target: bytes decoded as a room request and as a room delivery, as both ends of a connection read
// them. Whatever decodes must encode again, and that encoding must decode to the same bytes once more.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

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
  return 0;
}
