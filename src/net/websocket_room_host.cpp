// The WebSocket listener over libwebsockets: every lws callback comes from lws_service within the ENet
// server's tick, so the rooms are only ever touched from that one thread.

#include "net/websocket_room_host.h"

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/log.h"
#include "net/websocket_link.h"

namespace ff {

namespace {

/// Connections one tick accepts at most.
constexpr int MAX_ACCEPTS_PER_TICK = 256;
/// Bytes lws reads from a connection at once; a message comes in parts of at most this.
constexpr std::size_t RX_BUFFER_BYTES = 4096;
/// Seconds of silence before TCP asks whether the peer is still there, the probes, and seconds between:
/// a peer gone without a word is let go after about ten seconds, as an ENet one is.
constexpr int KEEPALIVE_SECONDS = 5;
constexpr int KEEPALIVE_PROBES = 3;
constexpr int KEEPALIVE_INTERVAL = 2;

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
  return WebSocketRoomHost::onEvent(wsi, static_cast<int>(reason), user, in, len);
}

const lws_protocols PROTOCOLS[] = {
    {"flopfight-room", callback, 0, RX_BUFFER_BYTES, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

/// The peer's address of an accepted socket, as text.
std::string addressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

/// A non-blocking TCP socket listening on `host`:`port` (IPv4; empty for every interface); -1 with
/// `error` set when it cannot.
int listenOn(const std::string& host, std::uint16_t port, std::string& error) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!host.empty() && inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "cannot listen on \"" + host.substr(0, 64) + "\": not an IPv4 address";
    return -1;
  }
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
    if (fd >= 0) ::close(fd);
    error = "cannot listen on TCP port " + std::to_string(port) + " for WebSocket clients (in use, or not allowed)";
    return -1;
  }
  return fd;
}

/// Has TCP ask after a silent peer, and give up on one that takes nothing it is sent, so that a
/// connection whose other end vanished is noticed.
void keepAlive(int fd) {
  const int on = 1, idle = KEEPALIVE_SECONDS, probes = KEEPALIVE_PROBES, interval = KEEPALIVE_INTERVAL;
  const unsigned unanswered = 1000u * (KEEPALIVE_SECONDS + KEEPALIVE_PROBES * KEEPALIVE_INTERVAL);
  setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unanswered, sizeof unanswered);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void logFromLws(int level, const char* line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (level & LLL_ERR)
    eng::log::warning("websocket: " + text);
  else
    eng::log::info("websocket: " + text);
}

}  // namespace

WebSocketRoomHost::WebSocketRoomHost(EnetRoomHost& server, const WebSocketRoomHostConfig& config)
    : server_(server), config_(config) {}

std::unique_ptr<WebSocketRoomHost> WebSocketRoomHost::open(EnetRoomHost& server, const WebSocketRoomHostConfig& config,
                                                           std::string& error) {
  if (config.maxClients < 1 || config.maxClients > EnetRoomHost::MAX_CLIENTS) {
    error = "WebSocket client limit " + std::to_string(config.maxClients) + " is not within 1 to " +
            std::to_string(EnetRoomHost::MAX_CLIENTS);
    return nullptr;
  }
  std::unique_ptr<WebSocketRoomHost> host(new WebSocketRoomHost(server, config));
  lws_set_log_level(LLL_ERR, logFromLws);
  host->listenFd_ = listenOn(config.bindHost, config.port, error);
  if (host->listenFd_ < 0) return nullptr;
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  host->port_ = getsockname(host->listenFd_, reinterpret_cast<sockaddr*>(&bound), &size) == 0 ? ntohs(bound.sin_port)
                                                                                              : config.port;
  lws_context_creation_info info{};
  // A server that listens on no port of its own: it is given each accepted connection.
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = PROTOCOLS;
  info.user = host.get();
  info.gid = -1;
  info.uid = -1;
  info.timeout_secs = WEBSOCKET_HANDSHAKE_SECONDS;
  // Each handshake reads its request into a header buffer of its own: as many as are held at once.
  info.max_http_header_pool = static_cast<unsigned short>(MAX_WEBSOCKET_HANDSHAKES);
  info.max_http_header_data = 4096;
  info.fd_limit_per_thread = static_cast<unsigned>(config.maxClients + MAX_WEBSOCKET_HANDSHAKES + 16);
  host->context_ = lws_create_context(&info);
  if (!host->context_) {
    error = "the WebSocket library did not start";
    return nullptr;
  }
  server.attach(host.get());
  return host;
}

WebSocketRoomHost::~WebSocketRoomHost() {
  server_.attach(nullptr);
  for (auto& [wsi, c] : connections_) {
    if (!c.upgraded) continue;
    const unsigned char why[] = "shutdown";
    lws_close_reason(wsi, static_cast<lws_close_status>(webSocketCloseCode(enet_link::CloseCode::Shutdown)),
                     const_cast<unsigned char*>(why), sizeof why - 1);
  }
  // Its clients leave the rooms as their connections go.
  if (context_) lws_context_destroy(context_);
  if (listenFd_ >= 0) ::close(listenFd_);
}

std::size_t WebSocketRoomHost::clientCount() const {
  return static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), [](const auto& c) {
    return c.second.upgraded && c.second.client != 0 && c.second.closeCode == 0;
  }));
}

int WebSocketRoomHost::onEvent(lws* wsi, int reason, void*, void* in, std::size_t len) {
  auto* self = static_cast<WebSocketRoomHost*>(lws_context_user(lws_get_context(wsi)));
  return self ? self->handle(wsi, reason, in, len) : 0;
}

bool WebSocketRoomHost::admit(const std::string& address) {
  if (handshakeCount() >= MAX_WEBSOCKET_HANDSHAKES) {
    ++stats_.refused;
    ++stats_.refusedHandshakes;
    return false;
  }
  // Twice an address's share, handshakes included: within it, one beyond the share is told it is full.
  if (config_.maxClientsPerAddress > 0 && perAddress_[address].connections >= 2 * config_.maxClientsPerAddress) {
    ++stats_.refused;
    ++stats_.refusedForAddress;
    return false;
  }
  return true;
}

void WebSocketRoomHost::accept() {
  // The rest wait in the kernel's queue for the next tick, so that a burst of connections cannot stall one.
  for (int budget = MAX_ACCEPTS_PER_TICK; budget > 0; --budget) {
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    std::string address = addressText(from);
    if (!admit(address)) {
      ::close(fd);
      continue;
    }
    keepAlive(fd);
    lws* wsi = lws_adopt_socket_vhost(lws_get_vhost_by_name(context_, "default"), fd);
    // Refused by lws, which has closed it.
    if (!wsi) continue;
    Connection& c = connections_[wsi];
    c.fd = fd;
    c.serial = ++accepted_;
    ++perAddress_[address].connections;
    ++handshakes_;
    c.address = std::move(address);
    handshakesDue_.push_back({server_.now() + WEBSOCKET_HANDSHAKE_SECONDS, wsi, c.serial});
  }
}

void WebSocketRoomHost::expireHandshakes() {
  const double now = server_.now();
  while (!handshakesDue_.empty() && handshakesDue_.front().due <= now) {
    const HandshakeDue due = handshakesDue_.front();
    handshakesDue_.pop_front();
    auto it = connections_.find(due.wsi);
    if (it == connections_.end() || it->second.serial != due.serial || it->second.upgraded) continue;
    ++stats_.handshakesExpired;
    // Closed by lws at its next service, with nothing sent: there is no WebSocket to close yet.
    lws_set_timeout(due.wsi, PENDING_TIMEOUT_USER_OK, LWS_TO_KILL_ASYNC);
  }
}

int WebSocketRoomHost::handle(lws* wsi, int reason, void* in, std::size_t len) {
  switch (reason) {
    case LWS_CALLBACK_HTTP:
      // Only the upgrade to a WebSocket is served.
      lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
      return -1;
    case LWS_CALLBACK_ESTABLISHED: {
      auto it = connections_.find(wsi);
      if (it == connections_.end()) return -1;
      onUpgraded(wsi, it->second);
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      auto it = connections_.find(wsi);
      if (it == connections_.end() || it->second.client == 0 || it->second.closeCode != 0) return 0;
      Connection& c = it->second;
      const RoomHost::Verdict verdict = c.inbox.receive(
          server_.host(), c.client, {static_cast<const std::uint8_t*>(in), len}, lws_is_first_fragment(wsi) != 0,
          lws_is_final_fragment(wsi) != 0, lws_frame_is_binary(wsi) != 0, server_.now());
      if (verdict == RoomHost::Verdict::CutOff) {
        if (c.inbox.tooLong()) ++stats_.cutForLength;
        closeLater(wsi, c, enet_link::CloseCode::Abuse);
      }
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      auto it = connections_.find(wsi);
      return it == connections_.end() ? -1 : onWritable(wsi, it->second);
    }
    case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE:
      if (auto it = connections_.find(wsi); it != connections_.end()) it->second.closedByPeer = true;
      return 0;
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_WSI_DESTROY:
      onGone(wsi);
      return 0;
    default:
      return 0;
  }
}

void WebSocketRoomHost::onUpgraded(lws* wsi, Connection& c) {
  c.upgraded = true;
  --handshakes_;
  char path[128] = {};
  const bool havePath = lws_hdr_copy(wsi, path, sizeof path, WSI_TOKEN_GET_URI) > 0;
  if (!havePath || webSocketRoomPath() != path) {
    ++stats_.refused;
    ++stats_.refusedForVersion;
    eng::log::info("room host: refused WebSocket " + c.address + ": path \"" + std::string(path).substr(0, 64) +
                   "\", not " + webSocketRoomPath());
    return closeLater(wsi, c, enet_link::CloseCode::Version);
  }
  if (clientCount() + server_.clientCount() >= config_.maxClients) {
    ++stats_.refused;
    eng::log::info("room host: refused WebSocket " + c.address + ": full");
    return closeLater(wsi, c, enet_link::CloseCode::Full);
  }
  PerAddress& from = perAddress_[c.address];
  if (config_.maxClientsPerAddress > 0 && from.clients >= config_.maxClientsPerAddress) {
    ++stats_.refused;
    ++stats_.refusedForAddress;
    eng::log::info("room host: refused WebSocket " + c.address + ": " + std::to_string(config_.maxClientsPerAddress) +
                   " connections from that address already");
    return closeLater(wsi, c, enet_link::CloseCode::Full);
  }
  c.client = server_.host().addClient(server_.now());
  c.outbox = std::make_unique<WebSocketOutbox>(&server_.host(), c.client);
  ++from.clients;
  clients_[c.client] = wsi;
  ++stats_.connects;
  eng::log::info("room host: client " + std::to_string(c.client) + " connected by WebSocket from " + c.address);
}

void WebSocketRoomHost::closeLater(lws* wsi, Connection& c, enet_link::CloseCode code) {
  if (c.closeCode != 0) return;
  c.closeCode = webSocketCloseCode(code);
  if (c.client != 0) server_.host().cutOff(c.client);
  lws_callback_on_writable(wsi);
}

int WebSocketRoomHost::onWritable(lws* wsi, Connection& c) {
  if (c.closeCode != 0) {
    const unsigned char why[] = "closed by the server";
    lws_close_reason(wsi, static_cast<lws_close_status>(c.closeCode), const_cast<unsigned char*>(why), sizeof why - 1);
    return -1;
  }
  // As much as the socket takes whole; lws keeps the rest of a message it could not write, and asks for
  // no more before that has gone.
  while (c.outbox && !lws_send_pipe_choked(wsi) && c.outbox->take(frame_)) {
    // lws writes its frame header into the bytes before the message.
    buffer_.resize(LWS_PRE + frame_.size());
    std::memcpy(buffer_.data() + LWS_PRE, frame_.data(), frame_.size());
    if (lws_write(wsi, buffer_.data() + LWS_PRE, frame_.size(), LWS_WRITE_BINARY) < static_cast<int>(frame_.size()))
      return -1;
  }
  if (c.outbox && !c.outbox->empty()) lws_callback_on_writable(wsi);
  return 0;
}

void WebSocketRoomHost::onGone(lws* wsi) {
  auto it = connections_.find(wsi);
  if (it == connections_.end()) return;
  Connection& c = it->second;
  if (!c.upgraded) --handshakes_;
  if (auto from = perAddress_.find(c.address); from != perAddress_.end()) {
    --from->second.connections;
    if (c.client != 0) --from->second.clients;
    if (from->second.connections == 0) perAddress_.erase(from);
  }
  if (c.client != 0) {
    server_.host().removeClient(c.client, c.closedByPeer ? Departure::Left : Departure::Dropped);
    clients_.erase(c.client);
    ++stats_.disconnects;
    eng::log::info("room host: WebSocket client " + std::to_string(c.client) + " disconnected");
  }
  connections_.erase(it);
}

void WebSocketRoomHost::send(RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool unreliable,
                             RoomHost::ClientId charge) {
  auto it = clients_.find(to);
  if (it == clients_.end()) return;
  Connection& c = connections_.at(it->second);
  if (c.closeCode != 0 || !c.outbox) return;
  const bool wasEmpty = c.outbox->empty();
  const std::int64_t replaced = c.outbox->replaced();
  c.outbox->put(bytes, unreliable, charge);
  stats_.statesReplaced += c.outbox->replaced() - replaced;
  if (wasEmpty && !c.outbox->empty()) writing_.push_back(to);
}

void WebSocketRoomHost::closeCut(RoomHost::ClientId client) {
  auto it = clients_.find(client);
  if (it == clients_.end()) return;
  Connection& c = connections_.at(it->second);
  if (c.closeCode != 0) return;
  eng::log::info("room host: WebSocket client " + std::to_string(client) + " closed: cut off by the host");
  closeLater(it->second, c, enet_link::CloseCode::Abuse);
}

int WebSocketRoomHost::addPollFds(std::vector<pollfd>& fds) {
  fds.push_back({listenFd_, POLLIN, 0});
  for (const auto& [wsi, c] : connections_)
    fds.push_back({c.fd, static_cast<short>(POLLIN | (c.outbox && !c.outbox->empty() ? POLLOUT : 0)), 0});
  // What lws has read but not yet handed over needs no wait.
  return lws_service_adjust_timeout(context_, 1000, 0) == 0 ? 0 : -1;
}

void WebSocketRoomHost::service() {
  // A negative timeout: handle what is ready, never wait (the server has waited on the sockets).
  accept();
  expireHandshakes();
  lws_service(context_, -1);
}

void WebSocketRoomHost::afterSend() {
  if (writing_.empty()) return;
  std::vector<RoomHost::ClientId> writing;
  writing.swap(writing_);
  for (RoomHost::ClientId id : writing)
    if (auto it = clients_.find(id); it != clients_.end()) lws_callback_on_writable(it->second);
  // What the tick produced is written now, not at the next tick; what this service reads is answered
  // at the next.
  lws_service(context_, -1);
}

}  // namespace ff
