// Fuzz target: what a room service could send a participant, decoded as the participant decodes it and
// handed to a world's multiplayer front end, which then runs a few frames. Each record is a 16-bit length
// and that many bytes of message. Whatever arrives, the world must neither crash nor hang.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/room_codec.h"
#include "platform/multiplayer.h"

namespace {

/// Frames run after the deliveries: spawned copies wake, start and stream once.
constexpr int FRAMES = 3;

/// Hands over what the fuzzer made, once; requests go nowhere.
class ScriptedService : public ff::RoomTransport {
 public:
  bool send(ff::RoomRequest) override { return true; }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    for (auto& d : pending) out.push_back(std::move(d));
    pending.clear();
  }
  std::vector<ff::RoomDelivery> pending;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eng::log::setConsoleQuiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eng::log::Capture capture;
  auto service = std::make_unique<ScriptedService>();
  std::span<const std::uint8_t> in(data, size);
  while (in.size() >= 2) {
    std::size_t length = in[0] | (static_cast<std::size_t>(in[1]) << 8);
    in = in.subspan(2);
    if (length > in.size()) length = in.size();
    std::string error;
    ff::decodeDeliveries(in.first(length), service->pending, error);
    in = in.subspan(length);
  }
  if (service->pending.empty()) return 0;
  eng::World world;
  ff::Multiplayer& mp = ff::Multiplayer::of(world);
  mp.automaticallySyncScene = true;
  mp.useTransport(std::move(service));
  for (int i = 0; i < FRAMES; ++i) world.frame(1.0f / 60.0f);
  return 0;
}
