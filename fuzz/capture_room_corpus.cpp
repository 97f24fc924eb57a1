// Writes the room protocol fuzzers' starting corpus from real traffic: two worlds meet in a room of the
// in-memory service, the host loads the shipped online match and both play it for a few seconds (the room
// hook's spawns, the fighters, their weapon calls and body streams), and every message either side sends
// or receives is encoded as it would cross the wire. Each target gets the messages in its own input
// format, in files no longer than the fuzzers read.
//   capture_room_corpus CORPUS_DIR   (tools/fuzz.sh runs it before fuzzing)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "net/in_memory_room_service.h"
#include "net/room_codec.h"
#include "platform/multiplayer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

/// Longest corpus file: the fuzzers read at most this much (tools/fuzz.sh's -max_len).
constexpr std::size_t MAX_FILE_BYTES = 16384;
/// Seconds of the match that are captured, and the frame time.
constexpr float MATCH_SECONDS = 3.0f;
constexpr float FRAME = 0.02f;

/// What crossed one participant's connection, in order.
struct Traffic {
  std::vector<Bytes> sent;                         // requests, as the service reads them
  std::vector<Bytes> received;                     // deliveries, as the participant reads them
  std::vector<std::pair<std::size_t, int>> order;  // (index into sent, frame) for the host's records
};

/// Passes everything on, keeping the encoded bytes.
class Recording : public ff::RoomTransport {
 public:
  Recording(std::unique_ptr<ff::RoomTransport> inner, Traffic& traffic, const int& frame)
      : inner_(std::move(inner)), traffic_(traffic), frame_(frame) {}
  bool send(ff::RoomRequest request) override {
    std::string error;
    if (auto bytes = ff::encodeRequest(request, error)) {
      traffic_.order.emplace_back(traffic_.sent.size(), frame_);
      traffic_.sent.push_back(std::move(*bytes));
    }
    return inner_->send(std::move(request));
  }
  void receive(std::vector<ff::RoomDelivery>& out) override {
    const std::size_t from = out.size();
    inner_->receive(out);
    std::string error;
    for (std::size_t i = from; i < out.size(); ++i)
      if (auto bytes = ff::encodeDelivery(out[i], error)) traffic_.received.push_back(std::move(*bytes));
  }

 private:
  std::unique_ptr<ff::RoomTransport> inner_;
  Traffic& traffic_;
  const int& frame_;
};

/// Writes `records` (each already framed) into as few files as fit, named `stem`-N.
void writeChunks(const std::filesystem::path& dir, const std::string& stem, const std::vector<Bytes>& records) {
  std::filesystem::create_directories(dir);
  Bytes file;
  int n = 0;
  auto flush = [&] {
    if (file.empty()) return;
    std::ofstream(dir / (stem + "-" + std::to_string(n++)), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    file.clear();
  };
  for (const Bytes& r : records) {
    if (file.size() + r.size() > MAX_FILE_BYTES) flush();
    if (r.size() <= MAX_FILE_BYTES) file.insert(file.end(), r.begin(), r.end());
  }
  flush();
}

Bytes framed(std::uint8_t head, const Bytes& message, bool withHead) {
  Bytes out;
  if (withHead) out.push_back(head);
  out.push_back(static_cast<std::uint8_t>(message.size() & 0xff));
  out.push_back(static_cast<std::uint8_t>(message.size() >> 8));
  out.insert(out.end(), message.begin(), message.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: capture_room_corpus CORPUS_DIR\n");
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  eng::log::setConsoleQuiet(true);

  ff::InMemoryRoomService service({.delay = 0.04});
  Traffic traffic[2];
  int frame = 0;
  std::unique_ptr<eng::World> worlds[2];
  for (int i = 0; i < 2; ++i) {
    worlds[i] = std::make_unique<eng::World>();
    ff::Multiplayer& mp = ff::Multiplayer::of(*worlds[i]);
    mp.automaticallySyncScene = true;
    mp.useTransport(std::make_unique<Recording>(service.open(), traffic[i], frame));
  }
  auto step = [&](float seconds) {
    for (float t = 0.0f; t < seconds; t += FRAME, ++frame) {
      service.advance(FRAME);
      for (auto& w : worlds) w->frame(FRAME);
    }
  };
  ff::Multiplayer& host = ff::Multiplayer::of(*worlds[0]);
  ff::Multiplayer& guest = ff::Multiplayer::of(*worlds[1]);
  host.setNickname("Host");
  guest.setNickname("Guest");
  host.connect("1");
  guest.connect("1");
  step(0.2f);
  host.createRoom({8, true, true, true});
  step(0.2f);
  host.loadLevel("MainGame");
  guest.joinRandomRoom();
  step(MATCH_SECONDS);
  guest.leaveRoom();
  step(0.2f);
  if (host.playerCount() != 1) {
    std::fprintf(stderr, "capture_room_corpus: the two worlds did not meet in the match\n");
    return 1;
  }

  // One message per file for the codec, each distinct message once.
  std::set<Bytes> distinct;
  for (const Traffic& t : traffic) {
    distinct.insert(t.sent.begin(), t.sent.end());
    distinct.insert(t.received.begin(), t.received.end());
  }
  std::filesystem::create_directories(corpus / "fuzz_room_codec");
  int n = 0;
  for (const Bytes& m : distinct)
    std::ofstream(corpus / "fuzz_room_codec" / ("captured-" + std::to_string(n++)), std::ios::binary)
        .write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));

  // The service's and the network host's view: both participants' requests in the order sent, the host's
  // records with the frames' pauses between them.
  std::vector<std::pair<int, std::pair<int, const Bytes*>>> all;  // (frame, (client, message))
  for (int c = 0; c < 2; ++c)
    for (auto [index, at] : traffic[c].order) all.push_back({at, {c, &traffic[c].sent[index]}});
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Bytes> serverRecords, hostRecords;
  int lastFrame = 0;
  for (const auto& [at, entry] : all) {
    const auto [client, message] = entry;
    serverRecords.push_back(framed(static_cast<std::uint8_t>(client), *message, true));
    if (at != lastFrame) {
      const auto pause = static_cast<std::size_t>(static_cast<float>(at - lastFrame) * FRAME * 262144.0f);
      hostRecords.push_back(framed(static_cast<std::uint8_t>(1 << 2), Bytes{}, true));
      hostRecords.back()[1] = static_cast<std::uint8_t>(std::min<std::size_t>(pause, 0xffff) & 0xff);
      hostRecords.back()[2] = static_cast<std::uint8_t>(std::min<std::size_t>(pause, 0xffff) >> 8);
      lastFrame = at;
    }
    hostRecords.push_back(framed(static_cast<std::uint8_t>(client), *message, true));
  }
  writeChunks(corpus / "fuzz_room_server", "captured", serverRecords);
  writeChunks(corpus / "fuzz_room_host", "captured", hostRecords);
  // Its records are whole binary messages to the WebSocket entry.
  writeChunks(corpus / "fuzz_websocket_host", "captured", hostRecords);

  // A participant's view: what the guest received, in order.
  std::vector<Bytes> clientRecords;
  for (const Bytes& m : traffic[1].received) clientRecords.push_back(framed(0, m, false));
  writeChunks(corpus / "fuzz_room_client", "captured", clientRecords);

  // The same as a server that holds states sends them: runs of states in packs of a few.
  constexpr int STATES_PER_PACK = 4;
  constexpr std::size_t MAX_PACK_FILES = 32;
  std::vector<Bytes> packedRecords, packs;
  Bytes pack;
  int inPack = 0;
  auto endPack = [&] {
    if (!pack.empty()) {
      packedRecords.push_back(framed(0, pack, false));
      packs.push_back(pack);
    }
    pack.clear();
    inPack = 0;
  };
  for (const Bytes& m : traffic[1].received) {
    std::string error;
    auto d = ff::decodeDelivery(m, error);
    if (!d || !std::holds_alternative<ff::delivery::Stream>(*d)) {
      endPack();
      packedRecords.push_back(framed(0, m, false));
      continue;
    }
    if (inPack == STATES_PER_PACK || !ff::addToStatePack(pack, m)) {
      endPack();
      ff::addToStatePack(pack, m);
    }
    ++inPack;
  }
  endPack();
  writeChunks(corpus / "fuzz_room_client", "packed", packedRecords);
  for (std::size_t i = 0; i < packs.size() && i < MAX_PACK_FILES; ++i)
    std::ofstream(corpus / "fuzz_room_codec" / ("packed-" + std::to_string(i)), std::ios::binary)
        .write(reinterpret_cast<const char*>(packs[i].data()), static_cast<std::streamsize>(packs[i].size()));

  std::printf("capture_room_corpus: %zu distinct messages, %zu requests, %zu deliveries to the guest\n",
              distinct.size(), serverRecords.size(), clientRecords.size());
  return 0;
}
