// The WebSocket room client: idle, connecting, up and down again, moved only when the front end sends
// or polls.

#include "net/websocket_room_transport.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/log.h"
#include "net/enet_room_transport.h"
#include "net/room_codec.h"

namespace ff {

namespace {

/// Undecodable deliveries that get a log line of their own; later ones are only counted.
constexpr std::int64_t LOGGED_UNDECODABLE = 8;

// Whether the link ever came up is tested first, so for a link that never did the close code is
// ignored and the cause is ServerUnreachable.
DisconnectCause causeOf(int closeCode, bool wasUp) {
  if (!wasUp) return DisconnectCause::ServerUnreachable;
  if (closeCode == webSocketCloseCode(enet_link::CloseCode::Abuse) ||
      closeCode == webSocketCloseCode(enet_link::CloseCode::Full))
    return DisconnectCause::Kicked;
  if (closeCode == webSocketCloseCode(enet_link::CloseCode::Version)) return DisconnectCause::VersionRefused;
  return DisconnectCause::ConnectionLost;
}

}  // namespace

eng::Result parseWebSocketAddress(std::string_view text, WebSocketAddress& out) {
  WebSocketAddress parsed;
  std::string_view rest;
  if (text.starts_with("ws://")) {
    rest = text.substr(5);
  } else if (text.starts_with("wss://")) {
    rest = text.substr(6);
    parsed.secure = true;
  } else {
    return eng::Result::failure("room address \"" + std::string(text.substr(0, 64)) +
                                "\" is not ws://HOST:PORT or wss://HOST:PORT");
  }
  // Only one slash is dropped; a second one stays in the text that parseServerAddress judges.
  if (rest.ends_with('/')) rest.remove_suffix(1);
  ServerAddress server;
  if (eng::Result r = parseServerAddress(rest, server); !r) return r;
  parsed.host = std::move(server.host);
  parsed.port = server.port;
  out = std::move(parsed);
  return eng::Result::success();
}

WebSocketRoomTransport::WebSocketRoomTransport(WebSocketAddress server, OpenWebSocket open,
                                               WebSocketRoomTransportConfig config)
    : server_(std::move(server)), open_(std::move(open)), config_(config) {}

WebSocketRoomTransport::~WebSocketRoomTransport() {
  if (link_) link_->close();
}

// The steady clock keeps the connect deadline unaffected by changes to the system time.
double WebSocketRoomTransport::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool WebSocketRoomTransport::send(RoomRequest request) {
  // start() runs before the switch, which then acts on the state it left. After Connecting, the
  // Connect itself is queued and goes out first; after a failed open the state is Down, so it
  // counts as unsent and send() returns false.
  if (std::holds_alternative<request::Connect>(request) && (state_ == State::Idle || state_ == State::Down)) start();
  switch (state_) {
    case State::Up:
      return transmit(request);
    case State::Connecting:
      if (isUnreliable(request) || queued_.size() >= config_.maxQueued) {
        ++unsent_;
        return false;
      }
      // Refused now if it could never leave, rather than when the link is up.
      if (!encodeToSend(request)) return false;
      // The request is kept, not the bytes just encoded as a test; transmit() encodes it again
      // once the link is up.
      queued_.push_back(std::move(request));
      return true;
    case State::Idle:
    case State::Down:
      ++unsent_;
      return false;
  }
  return false;
}

// Clears what waited to be sent but leaves `arrived_` alone, so deliveries of an earlier
// connection still reach the next receive().
void WebSocketRoomTransport::start() {
  queued_.clear();
  states_.clear();
  stateOf_.clear();
  // A configured timeout is held to 0 to 60 seconds: 3.0 stays 3.0, 120 becomes 60.
  deadline_ = now() + std::clamp(config_.connectTimeout, 0.0, 60.0);
  link_ = open_ ? open_(server_, webSocketRoomPath()) : nullptr;
  if (!link_) {
    eng::log::error("multiplayer: cannot open a WebSocket to " + server_.host);
    return fail(DisconnectCause::ServerUnreachable);
  }
  state_ = State::Connecting;
}

// Resets `link_`, so a caller must not use the link afterwards. It queues no delivery; fail() is
// the variant that tells the front end.
void WebSocketRoomTransport::close() {
  if (link_) link_->close();
  link_.reset();
  queued_.clear();
  states_.clear();
  stateOf_.clear();
  state_ = State::Down;
}

void WebSocketRoomTransport::fail(DisconnectCause cause) {
  close();
  arrived_.push_back(delivery::Disconnected{cause});
}

// Gives nothing when the codec refuses the request or one of the four kinds below is too long;
// both cases are counted and logged here, so callers only return.
std::optional<std::vector<std::uint8_t>> WebSocketRoomTransport::encodeToSend(const RoomRequest& request) {
  std::string error;
  auto bytes = encodeRequest(request, error);
  if (bytes && bytes->size() > MAX_RELAYED_REQUEST_BYTES &&
      (std::holds_alternative<request::LoadLevel>(request) || std::holds_alternative<request::Spawn>(request) ||
       std::holds_alternative<request::Call>(request) || std::holds_alternative<request::Stream>(request))) {
    error = std::to_string(bytes->size()) + " bytes, above the " + std::to_string(MAX_RELAYED_REQUEST_BYTES) +
            " the server relays";
    bytes.reset();
  }
  if (!bytes) {
    ++unsent_;
    eng::log::warning("multiplayer: " + std::string(requestName(request)) + " not sent: " + error);
  }
  return bytes;
}

// Needs a live `link_` and state Up, as it sends without checking either. For a Stream, true means
// accepted: the state may still be waiting, or be replaced later.
bool WebSocketRoomTransport::transmit(const RoomRequest& request) {
  auto bytes = encodeToSend(request);
  if (!bytes) return false;
  if (const auto* state = std::get_if<request::Stream>(&request)) {
    // `stateOf_` holds indexes into `states_`, valid because the two are always cleared together.
    // States for views 7, 9, 7 leave two entries, the newer 7 still ahead of 9, and one
    // replacement counted.
    if (auto it = stateOf_.find(state->viewId); it != stateOf_.end()) {
      states_[it->second].second = std::move(*bytes);
      ++statesReplaced_;
    } else {
      stateOf_.emplace(state->viewId, states_.size());
      states_.emplace_back(state->viewId, std::move(*bytes));
    }
    sendStates(false);
    return true;
  }
  // What is reliable leaves after the states sent before it.
  sendStates(true);
  if (!link_->send(*bytes)) {
    ++unsent_;
    return false;
  }
  return true;
}

void WebSocketRoomTransport::sendStates(bool all) {
  if (states_.empty() || !link_ || state_ != State::Up) return;
  // Checked once before the loop, so all waiting states go together. With the default limit, 1024
  // buffered bytes still let them leave and 1025 hold them.
  if (!all && link_->bufferedBytes() > config_.maxBufferedBytes) return;
  for (auto& [view, bytes] : states_)
    if (!link_->send(bytes)) ++unsent_;
  states_.clear();
  stateOf_.clear();
}

void WebSocketRoomTransport::receive(std::vector<RoomDelivery>& out) {
  pump();
  for (auto& d : arrived_) out.push_back(std::move(d));
  arrived_.clear();
}

void WebSocketRoomTransport::pump() {
  if (!link_) return;
  messages_.clear();
  link_->poll(messages_);
  if (state_ == State::Connecting && link_->status() == WebSocketLink::Status::Open) {
    // Must be set before the queue drains, because sendStates() does nothing unless the state is
    // Up.
    state_ = State::Up;
    while (!queued_.empty()) {
      transmit(queued_.front());
      queued_.pop_front();
    }
  }
  std::vector<RoomDelivery> decoded;
  for (const auto& message : messages_) {
    if (state_ != State::Up) break;
    std::string error;
    decoded.clear();
    if (!decodeDeliveries(message, decoded, error)) {
      if (++undecodable_ <= LOGGED_UNDECODABLE) eng::log::warning("multiplayer: delivery dropped: " + error);
      continue;
    }
    for (RoomDelivery& d : decoded) {
      if (std::holds_alternative<delivery::Redirect>(d)) {
        eng::log::info("multiplayer: a room on another server is not joined over WebSocket; making one here");
        arrived_.push_back(delivery::JoinRandomFailed{RoomError::NoMatchFound, "no open room with a free place"});
        continue;
      }
      const auto* ended = std::get_if<delivery::Disconnected>(&d);
      // Read before the move below, since `ended` points into `d`.
      const bool asked = ended && ended->cause == DisconnectCause::ClientDisconnect;
      arrived_.push_back(std::move(d));
      // The server has let this participant go: the link goes too, and the next connect starts afresh.
      if (asked) return close();
    }
  }
  if (!link_) return;
  // Looked at after the messages, so deliveries that came before the close are handed over ahead
  // of Disconnected.
  if (link_->status() == WebSocketLink::Status::Closed) {
    // State and close code are read before fail(), which resets both the state and the link.
    const bool wasUp = state_ == State::Up;
    const int code = link_->closeCode();
    if (!wasUp) eng::log::error("multiplayer: no WebSocket to " + server_.host + ":" + std::to_string(server_.port));
    return fail(causeOf(code, wasUp));
  }
  if (state_ == State::Connecting && now() > deadline_) {
    eng::log::error("multiplayer: no answer from " + server_.host + ":" + std::to_string(server_.port));
    return fail(DisconnectCause::ServerUnreachable);
  }
  // Taking the count and zeroing it keeps a text message from being counted again at the next
  // pump.
  undecodable_ += std::exchange(link_->textMessages, 0);
  // Gives states held back by a full socket another chance, even when the front end sends nothing
  // more.
  sendStates(false);
}

}  // namespace ff
