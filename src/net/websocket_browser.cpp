// The browser's WebSocket, through emscripten's API: its events arrive between frames on the main thread,
// and are only collected here until the transport polls.

#ifdef __EMSCRIPTEN__

#include <emscripten/websocket.h>

#include <string>
#include <utility>

#include "net/websocket_link.h"

namespace ff {

namespace {

// Gathers what the browser's socket events deliver and hands it to the game when asked. The
// constructor registers four static callbacks with the object's own address, and through it they
// change the status, the close code and the list of arrived messages, which poll then empties. The
// opening function creates the socket handle and passes it on; from then on the object owns it and
// deletes it when destroyed. The object must stay at one address while callbacks are registered,
// so it cannot be copied.
class BrowserWebSocket final : public WebSocketLink {
 public:
  explicit BrowserWebSocket(EMSCRIPTEN_WEBSOCKET_T socket) : socket_(socket) {
    emscripten_websocket_set_onopen_callback(socket_, this, &BrowserWebSocket::onOpen);
    emscripten_websocket_set_onmessage_callback(socket_, this, &BrowserWebSocket::onMessage);
    emscripten_websocket_set_onclose_callback(socket_, this, &BrowserWebSocket::onClose);
    emscripten_websocket_set_onerror_callback(socket_, this, &BrowserWebSocket::onError);
  }
  ~BrowserWebSocket() override {
    if (status_ != Status::Closed) emscripten_websocket_close(socket_, 1000, "");
    // No callback may reach this object once it is gone.
    emscripten_websocket_delete(socket_);
  }
  BrowserWebSocket(const BrowserWebSocket&) = delete;
  BrowserWebSocket& operator=(const BrowserWebSocket&) = delete;

  Status status() const override { return status_; }
  int closeCode() const override { return closeCode_; }
  bool send(std::span<const std::uint8_t> bytes) override {
    if (status_ != Status::Open) return false;
    // The C call takes a non-const pointer, hence the cast.
    return emscripten_websocket_send_binary(socket_, const_cast<std::uint8_t*>(bytes.data()),
                                            static_cast<std::uint32_t>(bytes.size())) == EMSCRIPTEN_RESULT_SUCCESS;
  }
  std::size_t bufferedBytes() const override {
    unsigned long long amount = 0;
    // A failed query counts as nothing waiting.
    if (emscripten_websocket_get_buffered_amount(socket_, &amount) != EMSCRIPTEN_RESULT_SUCCESS) return 0;
    return static_cast<std::size_t>(amount);
  }
  void poll(std::vector<std::vector<std::uint8_t>>& out) override {
    for (auto& m : arrived_) out.push_back(std::move(m));
    arrived_.clear();
  }
  void close() override {
    if (status_ != Status::Closed) emscripten_websocket_close(socket_, 1000, "");
    // Set here without waiting for the close event, so send refuses from now on and the destructor
    // does not close the socket a second time.
    status_ = Status::Closed;
  }

 private:
  static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user) {
    auto* self = static_cast<BrowserWebSocket*>(user);
    // Only a link still connecting may open: an open event that comes after close() must not
    // revive it.
    if (self->status_ == Status::Connecting) self->status_ = Status::Open;
    return EM_TRUE;
  }
  static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user) {
    auto* self = static_cast<BrowserWebSocket*>(user);
    // The bytes are copied because the event's data lasts only as long as this callback.
    if (event->isText)
      ++self->textMessages;
    else if (event->numBytes <= MAX_WEBSOCKET_MESSAGE_BYTES)
      self->arrived_.emplace_back(event->data, event->data + event->numBytes);
    return EM_TRUE;
  }
  static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* event, void* user) {
    auto* self = static_cast<BrowserWebSocket*>(user);
    self->status_ = Status::Closed;
    // Recorded even if close() or an error has already marked the link closed.
    self->closeCode_ = event->code;
    return EM_TRUE;
  }
  static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void* user) {
    // An error event carries no code; browsers follow it with a close event, which fills in
    // closeCode_.
    static_cast<BrowserWebSocket*>(user)->status_ = Status::Closed;
    return EM_TRUE;
  }

  EMSCRIPTEN_WEBSOCKET_T socket_;
  Status status_ = Status::Connecting;
  int closeCode_ = 0;
  std::vector<std::vector<std::uint8_t>> arrived_;
};

}  // namespace

std::unique_ptr<WebSocketLink> openBrowserWebSocket(const WebSocketAddress& address, const std::string& path) {
  if (!emscripten_websocket_is_supported()) return nullptr;
  const std::string url =
      std::string(address.secure ? "wss://" : "ws://") + address.host + ":" + std::to_string(address.port) + path;
  EmscriptenWebSocketCreateAttributes attributes;
  emscripten_websocket_init_create_attributes(&attributes);
  attributes.url = url.c_str();
  attributes.protocols = nullptr;
  const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
  // Valid handles are positive; zero or a negative result means that no socket was made.
  if (socket <= 0) return nullptr;
  return std::make_unique<BrowserWebSocket>(socket);
}

}  // namespace ff

#endif
