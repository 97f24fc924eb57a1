// A WebSocket connection's messages in and out, with the newest state of each view kept.

#include "net/websocket_session.h"

#include <algorithm>
#include <string>
#include <utility>

#include "net/room_codec.h"

namespace ff {

WebSocketOutbox::~WebSocketOutbox() {
  for (const Frame& f : ordered_) released(f.charge, f.bytes.size());
  for (const State& s : states_) released(s.frame.charge, s.frame.bytes.size());
}

void WebSocketOutbox::queued(RoomHost::ClientId charge, std::size_t bytes) {
  bytes_ += bytes;
  if (host_) host_->queued(to_, charge, bytes);
}

void WebSocketOutbox::released(RoomHost::ClientId charge, std::size_t bytes) {
  bytes_ -= std::min(bytes_, bytes);
  if (host_) host_->released(to_, charge, bytes);
}

void WebSocketOutbox::put(std::span<const std::uint8_t> bytes, bool unreliable, RoomHost::ClientId charge) {
  if (!unreliable) {
    commitStates();
    ordered_.push_back({{bytes.begin(), bytes.end()}, charge});
    queued(charge, bytes.size());
    return;
  }
  split_.clear();
  // The server's own bytes: anything else is no state and is not sent.
  if (!splitStates(bytes, split_)) return;
  for (std::span<const std::uint8_t> state : split_) {
    const std::int32_t view = streamView(state);
    if (auto it = stateOf_.find(view); it != stateOf_.end()) {
      Frame& kept = states_[it->second].frame;
      released(kept.charge, kept.bytes.size());
      kept = {{state.begin(), state.end()}, charge};
      queued(charge, state.size());
      ++replaced_;
      continue;
    }
    stateOf_.emplace(view, states_.size());
    states_.push_back({view, {{state.begin(), state.end()}, charge}});
    queued(charge, state.size());
  }
}

void WebSocketOutbox::commitStates() {
  // States are all charged alike (to nobody's account), so a pack takes the charge of its first.
  Frame pack;
  auto send = [&] {
    queued(pack.charge, pack.bytes.size());
    ordered_.push_back(std::move(pack));
    pack = {};
  };
  for (State& state : states_) {
    released(state.frame.charge, state.frame.bytes.size());
    if (pack.bytes.empty()) pack.charge = state.frame.charge;
    if (addToStatePack(pack.bytes, state.frame.bytes)) continue;
    if (!pack.bytes.empty()) send();
    pack.charge = state.frame.charge;
    if (addToStatePack(pack.bytes, state.frame.bytes)) continue;
    // Too long for a pack: it goes as it came.
    queued(state.frame.charge, state.frame.bytes.size());
    ordered_.push_back(std::move(state.frame));
  }
  if (!pack.bytes.empty()) send();
  states_.clear();
  stateOf_.clear();
}

bool WebSocketOutbox::take(std::vector<std::uint8_t>& frame) {
  if (ordered_.empty()) commitStates();
  if (ordered_.empty()) return false;
  Frame next = std::move(ordered_.front());
  ordered_.pop_front();
  released(next.charge, next.bytes.size());
  frame = std::move(next.bytes);
  return true;
}

RoomHost::Verdict WebSocketInbox::receive(RoomHost& host, RoomHost::ClientId client, std::span<const std::uint8_t> part,
                                          bool first, bool last, bool binary, double now) {
  if (first) {
    message_.clear();
    length_ = 0;
    binary_ = binary;
  }
  length_ += part.size();
  if (length_ > MAX_WEBSOCKET_MESSAGE_BYTES) {
    host.refusePacket(client, "message longer than " + std::to_string(MAX_WEBSOCKET_MESSAGE_BYTES) + " bytes");
    host.cutOff(client);
    return RoomHost::Verdict::CutOff;
  }
  // Past one byte beyond a message's limit the rest is only counted: the host refuses it by its length.
  const std::size_t keep =
      std::min(part.size(), MAX_MESSAGE_BYTES + 1 - std::min(message_.size(), MAX_MESSAGE_BYTES + 1));
  message_.insert(message_.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(keep));
  if (!last) return RoomHost::Verdict::Handled;
  const RoomHost::Verdict verdict =
      binary_ ? host.handlePacket(client, message_, now)
              : host.refusePacket(client, "a text message (the room protocol's messages are binary)");
  // A part that claims to continue no message starts an empty one.
  message_.clear();
  length_ = 0;
  return verdict;
}

}  // namespace ff
