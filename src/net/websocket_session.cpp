// A WebSocket connection's messages in and out, with the newest state of each view kept.

#include "net/websocket_session.h"

#include <algorithm>
#include <string>
#include <utility>

#include "net/room_codec.h"

namespace ff {

void WebSocketOutbox::put(std::span<const std::uint8_t> bytes, bool unreliable) {
  if (slow_) return;
  if (!unreliable) {
    if (bytes_ + bytes.size() > maxBytes_) {
      slow_ = true;
      return;
    }
    commitStates();
    ordered_.emplace_back(bytes.begin(), bytes.end());
    bytes_ += bytes.size();
    return;
  }
  split_.clear();
  // The server's own bytes: anything else is no state and is not sent.
  if (!splitStates(bytes, split_)) return;
  for (std::span<const std::uint8_t> state : split_) {
    const std::int32_t view = streamView(state);
    if (auto it = stateOf_.find(view); it != stateOf_.end()) {
      std::vector<std::uint8_t>& kept = states_[it->second].bytes;
      bytes_ = bytes_ - kept.size() + state.size();
      kept.assign(state.begin(), state.end());
      ++replaced_;
      continue;
    }
    // One behind on what it must get reliably gets no more states until it has caught up.
    if (bytes_ + state.size() > maxBytes_ / 2) {
      ++shed_;
      continue;
    }
    stateOf_.emplace(view, states_.size());
    states_.push_back({view, {state.begin(), state.end()}});
    bytes_ += state.size();
  }
}

void WebSocketOutbox::commitStates() {
  std::vector<std::uint8_t> pack;
  for (State& state : states_) {
    bytes_ -= state.bytes.size();
    if (!addToStatePack(pack, state.bytes)) {
      bytes_ += pack.size();
      ordered_.push_back(std::move(pack));
      pack.clear();
      addToStatePack(pack, state.bytes);
    }
  }
  if (!pack.empty()) {
    bytes_ += pack.size();
    ordered_.push_back(std::move(pack));
  }
  states_.clear();
  stateOf_.clear();
}

bool WebSocketOutbox::take(std::vector<std::uint8_t>& frame) {
  if (ordered_.empty()) commitStates();
  if (ordered_.empty()) return false;
  frame = std::move(ordered_.front());
  ordered_.pop_front();
  bytes_ -= std::min(bytes_, frame.size());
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
