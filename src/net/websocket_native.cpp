// A native WebSocket client over libwebsockets, with a context of its own, serviced only when polled.

#ifndef __EMSCRIPTEN__

#include <libwebsockets.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "net/websocket_link.h"

namespace ff {

namespace {

// Runs one client connection on a private libwebsockets context that advances only inside the
// calls made on it. start creates the context and begins connecting; each poll services it, and
// lws then calls back through onEvent into handle, which updates the status and assembles
// messages. Sending is deferred: send queues a copy and asks for a writable callback, and write
// empties the queue when that comes. The context keeps a raw pointer to the object, so start must
// run on the object at its final address.
class NativeWebSocket final : public WebSocketLink {
 public:
  NativeWebSocket(const WebSocketAddress& address, const std::string& path) : address_(address), path_(path) {}
  ~NativeWebSocket() override {
    // Destroying the context can still run callbacks into this object; its members are intact
    // until this body ends.
    if (context_) lws_context_destroy(context_);
  }
  NativeWebSocket(const NativeWebSocket&) = delete;
  NativeWebSocket& operator=(const NativeWebSocket&) = delete;

  bool start();
  Status status() const override { return status_; }
  int closeCode() const override { return closeCode_; }
  bool send(std::span<const std::uint8_t> bytes) override {
    if (status_ != Status::Open || closing_) return false;
    outgoing_.emplace_back(bytes.begin(), bytes.end());
    buffered_ += bytes.size();
    // wsi_ is set whenever the status is Open: handle clears it only as it marks the link closed.
    // Nothing is written until a later service.
    lws_callback_on_writable(wsi_);
    return true;
  }
  std::size_t bufferedBytes() const override { return buffered_; }
  void poll(std::vector<std::vector<std::uint8_t>>& out) override {
    // A negative timeout handles what is ready without waiting. A closed link is no longer
    // serviced, but messages already gathered are still handed over.
    if (context_ && status_ != Status::Closed) lws_service(context_, -1);
    for (auto& m : arrived_) out.push_back(std::move(m));
    arrived_.clear();
  }
  void close() override {
    // With no open WebSocket there is no close frame to send; the destructor frees the context.
    if (status_ != Status::Open || closing_) {
      status_ = Status::Closed;
      return;
    }
    closing_ = true;
    lws_callback_on_writable(wsi_);
    // One service gives write the chance to send the close frame, since poll stops servicing once
    // the status is Closed.
    lws_service(context_, -1);
    status_ = Status::Closed;
  }

  static int onEvent(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);

 private:
  int handle(lws_callback_reasons reason, void* in, std::size_t len);
  int write();

  WebSocketAddress address_;
  std::string path_;
  std::string hostHeader_;
  lws_context* context_ = nullptr;
  lws* wsi_ = nullptr;
  Status status_ = Status::Connecting;
  int closeCode_ = 0;
  bool closing_ = false;
  std::deque<std::vector<std::uint8_t>> outgoing_;
  // Scratch space for write, kept between messages to reuse its memory.
  std::vector<std::uint8_t> buffer_;
  // Sum of the sizes in outgoing_: send adds to it, write subtracts.
  std::size_t buffered_ = 0;
  std::vector<std::vector<std::uint8_t>> arrived_;
  std::vector<std::uint8_t> message_;
  bool binary_ = true;
  bool tooLong_ = false;
};

// No per-session data is asked of lws, as the state lives in the object; the null entry ends the
// table.
const lws_protocols CLIENT_PROTOCOLS[] = {
    {"flopfight-room", NativeWebSocket::onEvent, 0, 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

bool NativeWebSocket::start() {
  lws_set_log_level(LLL_ERR, nullptr);
  lws_context_creation_info info{};
  info.port = CONTEXT_PORT_NO_LISTEN;
  info.protocols = CLIENT_PROTOCOLS;
  info.gid = -1;
  info.uid = -1;
  // onEvent gets the object back from this pointer.
  info.user = this;
  if (address_.secure) info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
  context_ = lws_create_context(&info);
  if (!context_) return false;
  hostHeader_ = address_.host + ":" + std::to_string(address_.port);
  lws_client_connect_info connect{};
  connect.context = context_;
  connect.address = address_.host.c_str();
  connect.port = address_.port;
  connect.path = path_.c_str();
  connect.host = hostHeader_.c_str();
  connect.origin = hostHeader_.c_str();
  connect.protocol = nullptr;
  connect.ssl_connection = address_.secure ? LCCSCF_USE_SSL : 0;
  // lws stores the connection here itself, so callbacks that run before the connect call returns
  // can already use wsi_.
  connect.pwsi = &wsi_;
  // A connect that fails at once may already have reported its error through handle. That counts
  // as started, and the caller gets a link whose status is Closed instead of null.
  return lws_client_connect_via_info(&connect) != nullptr || status_ == Status::Closed;
}

int NativeWebSocket::onEvent(lws* wsi, lws_callback_reasons reason, void*, void* in, std::size_t len) {
  auto* self = static_cast<NativeWebSocket*>(lws_context_user(lws_get_context(wsi)));
  return self ? self->handle(reason, in, len) : 0;
}

int NativeWebSocket::handle(lws_callback_reasons reason, void* in, std::size_t len) {
  switch (reason) {
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
      status_ = Status::Open;
      return 0;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_CLOSED:
      status_ = Status::Closed;
      wsi_ = nullptr;
      return 0;
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      // The close frame's payload starts with its code, most significant byte first.
      if (len >= 2) {
        const auto* code = static_cast<const std::uint8_t*>(in);
        // Bytes 0x0F 0xA1 give 15 * 256 + 161 = 4001. The status changes only with the closed
        // event that follows.
        closeCode_ = (code[0] << 8) | code[1];
      }
      return 0;
    case LWS_CALLBACK_CLIENT_RECEIVE: {
      // A message may come in several parts, so its kind and length flag are reset only at the
      // first.
      if (lws_is_first_fragment(wsi_)) {
        message_.clear();
        binary_ = lws_frame_is_binary(wsi_) != 0;
        tooLong_ = false;
      }
      const auto* bytes = static_cast<const std::uint8_t*>(in);
      // The flag holds until the next message begins; otherwise a small later part could be
      // appended after a larger one was skipped, leaving a gap.
      if (message_.size() + len > MAX_WEBSOCKET_MESSAGE_BYTES) tooLong_ = true;
      if (!tooLong_) message_.insert(message_.end(), bytes, bytes + len);
      if (!lws_is_final_fragment(wsi_)) return 0;
      // Judged at the last part, so a text message counts once however many parts it came in.
      if (!binary_)
        ++textMessages;
      else if (!tooLong_)
        arrived_.push_back(std::move(message_));
      message_.clear();
      return 0;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE:
      return write();
    default:
      return 0;
  }
}

int NativeWebSocket::write() {
  // Closing goes before the queue: messages still waiting are not sent. Returning -1 makes lws
  // close the connection with the reason just set.
  if (closing_) {
    lws_close_reason(wsi_, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
    return -1;
  }
  // As much as the socket takes whole; lws keeps the rest of a message it could not write.
  while (!outgoing_.empty() && !lws_send_pipe_choked(wsi_)) {
    std::vector<std::uint8_t>& next = outgoing_.front();
    // lws writes its frame header into the LWS_PRE bytes before the payload, so the message is
    // copied in behind that room.
    buffer_.resize(LWS_PRE + next.size());
    std::memcpy(buffer_.data() + LWS_PRE, next.data(), next.size());
    const int wrote = lws_write(wsi_, buffer_.data() + LWS_PRE, next.size(), LWS_WRITE_BINARY);
    // next refers to the front of the queue, so its size is taken before pop_front destroys it.
    buffered_ -= next.size();
    outgoing_.pop_front();
    if (wrote < 0) return -1;
  }
  // A writable request is good for one callback, so it is renewed while messages remain.
  if (!outgoing_.empty()) lws_callback_on_writable(wsi_);
  return 0;
}

}  // namespace

std::unique_ptr<WebSocketLink> openNativeWebSocket(const WebSocketAddress& address, const std::string& path) {
  auto link = std::make_unique<NativeWebSocket>(address, path);
  // On failure the link's destructor frees any context start made.
  if (!link->start()) return nullptr;
  return link;
}

}  // namespace ff

#endif
