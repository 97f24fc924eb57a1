#pragma once
// A WebSocket client in bytes on a plain TCP socket, to send what the game's never would: any frame
// (text, unmasked, oversized, in pieces), a handshake that stops half-way, or none at all. Non-blocking;
// pump() reads what has come and notes a close with its code.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace fftest {

class RawWebSocket {
 public:
  /// Opens a TCP connection to 127.0.0.1:`port` (from `from`, a loopback address, when given), with a
  /// receive buffer of `receiveBytes` when given (a reader that takes little).
  explicit RawWebSocket(std::uint16_t port, const char* from = nullptr, int receiveBytes = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (receiveBytes > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof receiveBytes);
    if (from) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    opened = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~RawWebSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawWebSocket(const RawWebSocket&) = delete;
  RawWebSocket& operator=(const RawWebSocket&) = delete;

  /// The request that upgrades the connection to a WebSocket at `path`.
  std::string upgradeRequest(const std::string& path) const {
    return "GET " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  }
  void sendText(const std::string& text) { sendRaw(std::vector<std::uint8_t>(text.begin(), text.end())); }
  void sendRaw(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        return;
      }
      at += static_cast<std::size_t>(n);
    }
  }
  /// One frame as a client sends it (masked): opcode 1 text, 2 binary, 0 continuation.
  void sendFrame(std::uint8_t opcode, const std::vector<std::uint8_t>& payload, bool fin = true) {
    std::vector<std::uint8_t> frame{static_cast<std::uint8_t>((fin ? 0x80 : 0) | opcode)};
    const std::size_t n = payload.size();
    if (n < 126) {
      frame.push_back(static_cast<std::uint8_t>(0x80 | n));
    } else if (n < 65536) {
      frame.push_back(0x80 | 126);
      frame.push_back(static_cast<std::uint8_t>(n >> 8));
      frame.push_back(static_cast<std::uint8_t>(n));
    } else {
      frame.push_back(0x80 | 127);
      for (int k = 7; k >= 0; --k) frame.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * k)));
    }
    const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.insert(frame.end(), mask, mask + 4);
    for (std::size_t i = 0; i < n; ++i) frame.push_back(payload[i] ^ mask[i % 4]);
    sendRaw(frame);
  }

  /// Reads what has come: the handshake's answer, then the server's frames.
  void pump() {
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n == 0) {
        closed = true;
        break;
      }
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
        break;
      }
      in_.insert(in_.end(), buffer, buffer + n);
    }
    if (!upgraded) {
      const std::string text(in_.begin(), in_.end());
      const std::size_t end = text.find("\r\n\r\n");
      if (end == std::string::npos) return;
      upgraded = text.rfind("HTTP/1.1 101", 0) == 0;
      in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(end + 4));
    }
    readFrames();
  }

  bool opened = false;
  bool upgraded = false;
  /// The server closed the TCP connection.
  bool closed = false;
  /// The code of the server's close frame, 0 before one.
  int closeCode = 0;
  /// The binary messages that came, whole.
  std::vector<std::vector<std::uint8_t>> messages;

 private:
  void readFrames() {
    for (;;) {
      if (in_.size() < 2) return;
      const std::uint8_t opcode = in_[0] & 0x0f;
      std::size_t length = in_[1] & 0x7f;
      std::size_t at = 2;
      if (length == 126) {
        if (in_.size() < 4) return;
        length = (static_cast<std::size_t>(in_[2]) << 8) | in_[3];
        at = 4;
      } else if (length == 127) {
        if (in_.size() < 10) return;
        length = 0;
        for (int k = 0; k < 8; ++k) length = (length << 8) | in_[2 + static_cast<std::size_t>(k)];
        at = 10;
      }
      if (in_.size() < at + length) return;
      std::vector<std::uint8_t> payload(in_.begin() + static_cast<std::ptrdiff_t>(at),
                                        in_.begin() + static_cast<std::ptrdiff_t>(at + length));
      in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(at + length));
      if (opcode == 8 && payload.size() >= 2) closeCode = (payload[0] << 8) | payload[1];
      if (opcode == 2) messages.push_back(std::move(payload));
    }
  }

  int fd_ = -1;
  std::vector<std::uint8_t> in_;
};

}  // namespace fftest
