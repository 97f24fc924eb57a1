// A WebSocket connection's messages without its socket: the server's outbox keeps only the newest state
// of each view, lets reliable messages go after the states before them and tells the room host what it
// holds, by whose it is; its inbox puts a message's
// parts together and refuses text and overlong messages; the client transport does the same for what it
// sends, reads a server's close codes as the ENet client reads its disconnects, and reads ws:// addresses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/websocket_room_transport.h"
#include "net/websocket_session.h"
#include "net/wire_bytes.h"

namespace fftest {
namespace {

ff::delivery::Stream state(std::int32_t view, float value) { return {view / ff::VIEW_IDS_PER_ACTOR, view, {value}}; }

/// The host's charges: states are nobody's, a relayed message its sender's.
constexpr ff::RoomHost::ClientId STATES = 0, SENDER = 7;

/// What leaves an outbox, decoded: one line a frame, "pack view=value ..." or the delivery's name.
std::vector<std::string> drain(ff::WebSocketOutbox& box) {
  std::vector<std::string> frames;
  std::vector<std::uint8_t> frame;
  while (box.take(frame)) {
    if (frame[0] == 0) {
      EXPECT_LE(frame.size(), ff::MAX_STATE_PACK_BYTES);
    }
    std::vector<ff::RoomDelivery> got;
    std::string error;
    EXPECT_TRUE(ff::decodeDeliveries(frame, got, error)) << error;
    std::string line = frame[0] == 0 ? "pack" : "";
    for (const auto& d : got) {
      if (const auto* s = std::get_if<ff::delivery::Stream>(&d))
      {
        const float* v = std::get_if<float>(&s->values[0]);
        line += " " + std::to_string(s->viewId) + "=" + std::to_string(v ? static_cast<int>(*v) : -1);
      }
      else
        line += ff::deliveryName(d);
    }
    frames.push_back(line);
  }
  EXPECT_EQ(box.bytes(), 0u);
  return frames;
}

TEST(WebSocketOutbox, OnlyTheNewestStateOfEachViewWaitsAndStatesLeaveBeforeTheReliableMessageAfterThem) {
  ff::WebSocketOutbox box;
  box.put(wireBytes(state(1001, 1)), true, STATES);
  box.put(wireBytes(state(2001, 1)), true, STATES);
  box.put(wireBytes(state(1001, 2)), true, STATES);
  // A pack of states from the room's batch: each replaces its view's, or waits after the others.
  std::vector<std::uint8_t> pack;
  ASSERT_TRUE(ff::addToStatePack(pack, wireBytes(state(1001, 3))));
  ASSERT_TRUE(ff::addToStatePack(pack, wireBytes(state(3001, 1))));
  box.put(pack, true, STATES);
  EXPECT_EQ(drain(box), (std::vector<std::string>{"pack 1001=3 2001=1 3001=1"}));
  EXPECT_EQ(box.replaced(), 2);

  // A reliable message goes after the states that came before it, and before those that come after.
  box.put(wireBytes(state(1001, 4)), true, STATES);
  box.put(wireBytes(ff::RoomDelivery(ff::delivery::Destroy{1, 1001})), false, SENDER);
  box.put(wireBytes(state(1001, 5)), true, STATES);
  box.put(wireBytes(state(1001, 6)), true, STATES);
  EXPECT_EQ(drain(box), (std::vector<std::string>{"pack 1001=4", "Destroy", "pack 1001=6"}));

  // Many views fill several packs, each under a datagram's size, every state in one of them.
  for (int v = 0; v < 200; ++v) box.put(wireBytes(state(1001 + v, 7)), true, STATES);
  std::size_t states = 0;
  const auto frames = drain(box);
  EXPECT_GT(frames.size(), 1u);
  for (const auto& f : frames) states += static_cast<std::size_t>(std::count(f.begin(), f.end(), '='));
  EXPECT_EQ(states, 200u);
  // A state too long for a pack goes as it came, in its place.
  box.put(wireBytes(ff::RoomDelivery(ff::delivery::Stream{1, 1001, ff::RpcArgs(8, std::string(200, 'x'))})), true,
          STATES);
  box.put(wireBytes(state(2001, 8)), true, STATES);
  EXPECT_EQ(drain(box), (std::vector<std::string>{" 1001=-1", "pack 2001=8"}));
  // What is not a state from the server's own codec is never sent as one.
  box.put(std::vector<std::uint8_t>{0, 5, 0, 1, 2}, true, STATES);
  EXPECT_TRUE(box.empty());
}

TEST(WebSocketOutbox, TellsTheHostWhatItHoldsByWhoseItIsAndWhatLeaves) {
  ff::RoomHostLimits limits;
  limits.maxPendingBytes = 64 * 1024;
  ff::RoomHost host(limits, [](ff::RoomHost::ClientId, std::span<const std::uint8_t>, bool, ff::RoomHost::ClientId) {});
  const auto to = host.addClient(0.0), sender = host.addClient(0.0);
  {
    ff::WebSocketOutbox box(&host, to);
    box.put(wireBytes(state(1001, 1)), true, STATES);
    box.put(wireBytes(state(1001, 2)), true, STATES);
    box.put(wireBytes(state(2001, 1)), true, STATES);
    EXPECT_EQ(host.pendingBytes(to), box.bytes()) << "a replaced state is let go";
    box.put(wireBytes(ff::RoomDelivery(ff::delivery::Call{2, 2001, "RPC_Set", {std::int32_t{1}}})), false, sender);
    EXPECT_EQ(host.pendingBytes(to), box.bytes()) << "the states became a pack";
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(box.take(frame));
    EXPECT_EQ(host.pendingBytes(to), box.bytes());
    box.put(wireBytes(state(1001, 3)), true, STATES);
    EXPECT_GT(host.pendingBytes(to), 0u);
  }
  EXPECT_EQ(host.pendingBytes(to), 0u) << "what waits when the connection goes is let go with it";
}

TEST(WebSocketInbox, PartsMakeOneMessageTextIsABadPacketAndAnOverlongMessageCutsAtOnce) {
  std::vector<std::vector<std::uint8_t>> sent;
  ff::RoomHostLimits limits;
  limits.badPacketLimit = 2;
  ff::RoomHost host(limits, [&](ff::RoomHost::ClientId, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId) {
    sent.emplace_back(bytes.begin(), bytes.end());
  });
  const auto id = host.addClient(0.0);
  ff::WebSocketInbox inbox;
  const std::vector<std::uint8_t> connect = wireBytes(ff::RoomRequest(ff::request::Connect{"1"}));
  const std::span<const std::uint8_t> all(connect);
  using V = ff::RoomHost::Verdict;
  EXPECT_EQ(inbox.receive(host, id, all.first(1), true, false, true, 0.0), V::Handled);
  EXPECT_TRUE(sent.empty()) << "half a message is not one";
  EXPECT_EQ(inbox.receive(host, id, all.subspan(1), false, true, true, 0.0), V::Handled);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(host.counters().badPackets, 0);

  // The same bytes as text are refused and counted, as bytes that do not decode would be.
  EXPECT_EQ(inbox.receive(host, id, all, true, true, false, 0.0), V::Dropped);
  EXPECT_EQ(host.counters().badPackets, 1);
  EXPECT_EQ(sent.size(), 1u);

  // A message past the longest is not waited for: the client is cut off while it is still coming.
  const std::vector<std::uint8_t> part(ff::MAX_WEBSOCKET_MESSAGE_BYTES / 2, 7);
  EXPECT_EQ(inbox.receive(host, id, part, true, false, true, 0.0), V::Handled);
  EXPECT_EQ(inbox.receive(host, id, part, false, false, true, 0.0), V::Handled);
  EXPECT_FALSE(inbox.tooLong());
  EXPECT_EQ(inbox.receive(host, id, std::vector<std::uint8_t>{7}, false, false, true, 0.0), V::CutOff);
  EXPECT_TRUE(inbox.tooLong());
  EXPECT_EQ(inbox.receive(host, id, all, true, true, true, 0.0), V::Dropped) << "cut off, it is heard no more";
}

/// A socket whose bytes not yet sent the test sets, recording what the transport hands it.
class HeldSocket final : public ff::WebSocketLink {
 public:
  Status status() const override { return status_; }
  int closeCode() const override { return code_; }
  bool send(std::span<const std::uint8_t> bytes) override {
    std::string error;
    auto request = ff::decodeRequest(bytes, error);
    EXPECT_TRUE(request) << error;
    if (!request) return false;
    if (const auto* s = std::get_if<ff::request::Stream>(&*request))
      sent.push_back("Stream " + std::to_string(s->viewId) + "=" +
                     std::to_string(static_cast<int>(std::get<float>(s->values[0]))));
    else
      sent.push_back(ff::requestName(*request));
    return true;
  }
  std::size_t bufferedBytes() const override { return buffered; }
  void poll(std::vector<std::vector<std::uint8_t>>& out) override {
    for (auto& m : incoming) out.push_back(std::move(m));
    incoming.clear();
  }
  void close() override { status_ = Status::Closed; }

  void open() { status_ = Status::Open; }
  void closeWith(int code) {
    status_ = Status::Closed;
    code_ = code;
  }

  std::vector<std::string> sent;
  std::size_t buffered = 0;
  std::vector<std::vector<std::uint8_t>> incoming;

 private:
  Status status_ = Status::Connecting;
  int code_ = 0;
};

/// A transport over one HeldSocket, which the test keeps a hand on.
struct HeldTransport {
  HeldTransport()
      : transport({"127.0.0.1", 1}, [this](const ff::WebSocketAddress&, const std::string& path) {
          EXPECT_EQ(path, ff::webSocketRoomPath());
          auto s = std::make_unique<HeldSocket>();
          socket = s.get();
          return s;
        }) {}
  std::vector<ff::RoomDelivery> receive() {
    std::vector<ff::RoomDelivery> got;
    transport.receive(got);
    return got;
  }
  ff::WebSocketRoomTransport transport;
  HeldSocket* socket = nullptr;
};

ff::RoomRequest stream(std::int32_t view, float value) { return ff::request::Stream{view, {value}}; }

TEST(WebSocketRoomTransport, WhileTheSocketHoldsBytesOnlyTheNewestStateOfEachViewWaitsAndReliableOnesLeaveAfterIt) {
  HeldTransport t;
  EXPECT_TRUE(t.transport.send(ff::request::Connect{"1"}));
  ASSERT_TRUE(t.socket);
  EXPECT_FALSE(t.transport.send(stream(1001, 1))) << "a state before the connection is up is lost";
  EXPECT_TRUE(t.transport.send(ff::request::JoinRandom{"a", {}}));
  t.receive();
  EXPECT_TRUE(t.socket->sent.empty());
  t.socket->open();
  t.receive();
  EXPECT_EQ(t.socket->sent, (std::vector<std::string>{"Connect", "JoinRandom"}));
  t.socket->sent.clear();

  // A socket that has sent what it was given takes each state at once.
  EXPECT_TRUE(t.transport.send(stream(1001, 1)));
  EXPECT_EQ(t.socket->sent, (std::vector<std::string>{"Stream 1001=1"}));
  // One that still holds bytes: the states wait, the newest of each view.
  t.socket->buffered = 64 * 1024;
  for (float v : {2.0f, 3.0f, 4.0f}) t.transport.send(stream(1001, v));
  t.transport.send(stream(1002, 1));
  t.receive();
  EXPECT_EQ(t.socket->sent.size(), 1u);
  EXPECT_EQ(t.transport.statesReplaced(), 2);
  t.socket->buffered = 0;
  t.receive();
  EXPECT_EQ(t.socket->sent, (std::vector<std::string>{"Stream 1001=1", "Stream 1001=4", "Stream 1002=1"}));

  // A reliable request never waits, and the states before it leave first.
  t.socket->sent.clear();
  t.socket->buffered = 64 * 1024;
  t.transport.send(stream(1001, 5));
  t.transport.send(ff::request::Call{1001, "RPC_Set", {std::int32_t{1}}});
  EXPECT_EQ(t.socket->sent, (std::vector<std::string>{"Stream 1001=5", "Call"}));
}

TEST(WebSocketRoomTransport, ServersCloseCodesReachTheGameAsTheEnetClientsDisconnectsDo) {
  struct Case {
    const char* name;
    bool opened;
    int code;
    ff::DisconnectCause cause;
  };
  using C = ff::enet_link::CloseCode;
  const Case cases[] = {
      {"never opened", false, 0, ff::DisconnectCause::ServerUnreachable},
      {"refused as full before it opened", false, ff::webSocketCloseCode(C::Full),
       ff::DisconnectCause::ServerUnreachable},
      {"cut off for abuse", true, ff::webSocketCloseCode(C::Abuse), ff::DisconnectCause::Kicked},
      {"full", true, ff::webSocketCloseCode(C::Full), ff::DisconnectCause::Kicked},
      {"another version", true, ff::webSocketCloseCode(C::Version), ff::DisconnectCause::VersionRefused},
      {"the server going away", true, ff::webSocketCloseCode(C::Shutdown), ff::DisconnectCause::ConnectionLost},
      {"dropped without a word", true, 1006, ff::DisconnectCause::ConnectionLost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldTransport t;
    t.transport.send(ff::request::Connect{"1"});
    if (c.opened) {
      t.socket->open();
      t.receive();
      ASSERT_TRUE(t.transport.isUp());
    }
    t.socket->closeWith(c.code);
    const auto got = t.receive();
    ASSERT_EQ(got.size(), 1u);
    const auto* ended = std::get_if<ff::delivery::Disconnected>(&got[0]);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->cause, c.cause);
    EXPECT_FALSE(t.transport.send(ff::request::LeaveRoom{})) << "no link, nothing taken";
  }
}

TEST(WebSocketRoomTransport, WhatDoesNotDecodeIsCountedAndARedirectFailsTheJoinRandomHere) {
  HeldTransport t;
  t.transport.send(ff::request::Connect{"1"});
  t.socket->open();
  t.receive();
  t.socket->incoming.push_back({0xEE, 1, 2});
  t.socket->incoming.push_back(wireBytes(ff::RoomDelivery(ff::delivery::Redirect{"other.example", 5055})));
  t.socket->incoming.push_back(wireBytes(ff::RoomDelivery(ff::delivery::Connected{})));
  t.socket->textMessages = 2;
  const auto got = t.receive();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<ff::delivery::JoinRandomFailed>(got[0]));
  EXPECT_TRUE(std::holds_alternative<ff::delivery::Connected>(got[1]));
  EXPECT_EQ(t.transport.undecodable(), 3);
}

TEST(WebSocketRoomTransport, ReadsWsAndWssAddressesAndRefusesAnythingElseSayingWhy) {
  struct Case {
    const char* text;
    bool ok;
    const char* hostOrError;
    std::uint16_t port;
    bool secure;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:8080", true, "127.0.0.1", 8080, false},
      {"wss://rooms.example:443/", true, "rooms.example", 443, true},
      {"http://rooms.example:80", false, "is not ws://HOST:PORT or wss://HOST:PORT", 0, false},
      {"ws://rooms.example", false, "is not HOST:PORT", 0, false},
      {"ws://rooms.example:80/room", false, "server port", 0, false},
      {"ws://:80", false, "has no host", 0, false},
      {"ws://a b:80", false, "is not a host name", 0, false},
      {"WS://rooms.example:80", false, "is not ws://", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ff::WebSocketAddress out;
    const eng::Result r = ff::parseWebSocketAddress(c.text, out);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(out.host, c.hostOrError);
      EXPECT_EQ(out.port, c.port);
      EXPECT_EQ(out.secure, c.secure);
    } else {
      EXPECT_NE(r.error.find(c.hostOrError), std::string::npos) << r.error;
    }
  }
}

}  // namespace
}  // namespace fftest
