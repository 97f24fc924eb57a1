#pragma once
// A message as it crosses the wire, for tests that feed the room host bytes: a message the codec
// refuses fails the test and yields no bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "net/room_codec.h"

namespace fftest {

inline std::vector<std::uint8_t> wireBytes(const ff::RoomRequest& request) {
  std::string error;
  auto bytes = ff::encodeRequest(request, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

inline std::vector<std::uint8_t> wireBytes(const ff::RoomDelivery& delivery) {
  std::string error;
  auto bytes = ff::encodeDelivery(delivery, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

}  // namespace fftest
