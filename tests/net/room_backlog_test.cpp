// What waits for each client, as a transport that holds bytes reports it to the room host: a flood into a
// receiver that takes its messages slowly cuts off the flooder and the receiver keeps its place; a
// receiver that takes nothing, or whose backlog is its own or spread over the whole room, is cut off.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/wire_bytes.h"
#include "support/test_calls.h"

namespace fftest {
namespace {

/// A link per client that holds what the host sends until the test lets it through, reporting both.
struct HeldLinks {
  struct Packet {
    ff::RoomHost::ClientId charge;
    std::size_t bytes;
    std::vector<ff::RoomDelivery> deliveries;
  };

  explicit HeldLinks(ff::RoomHostLimits limits)
      : host(
            limits,
            [this](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId charge) {
              Packet p{charge, bytes.size(), {}};
              std::string error;
              EXPECT_TRUE(ff::decodeDeliveries(bytes, p.deliveries, error)) << error;
              host.queued(to, charge, bytes.size());
              links[to].push_back(std::move(p));
            },
            0.0, TEST_CALL_TABLE) {}

  /// Lets up to `bytes` through to `client` (whole packets, oldest first; -1: all of them).
  void take(ff::RoomHost::ClientId client, long bytes) {
    auto& link = links[client];
    while (!link.empty() && (bytes < 0 || static_cast<long>(link.front().bytes) <= bytes)) {
      Packet p = std::move(link.front());
      link.pop_front();
      if (bytes >= 0) bytes -= static_cast<long>(p.bytes);
      for (ff::RoomDelivery& d : p.deliveries) got[client].push_back(std::move(d));
      host.released(client, p.charge, p.bytes);
    }
  }
  bool sawLeave(ff::RoomHost::ClientId client, std::int32_t actor) const {
    auto it = got.find(client);
    if (it == got.end()) return false;
    for (const ff::RoomDelivery& d : it->second)
      if (const auto* left = std::get_if<ff::delivery::ParticipantLeft>(&d); left && left->actor == actor) return true;
    return false;
  }

  ff::RoomHost host;
  std::map<ff::RoomHost::ClientId, std::deque<Packet>> links;
  std::map<ff::RoomHost::ClientId, std::vector<ff::RoomDelivery>> got;
};

/// One member of the room: what it sends and takes each round.
struct Member {
  /// Calls of about 270 bytes to its own view, relayed to everyone else.
  int calls = 0;
  /// Full property sets of about 350 bytes, which come back to itself as well as to the others.
  int propertySets = 0;
  /// Bytes it takes each round; -1: everything.
  long takes = -1;
};

TEST(RoomBacklog, TheSenderWhoseMessagesBuryAReceiverThatTakesThemIsCutElseTheReceiver) {
  // Member 0 is the receiver under test; the rest of the room takes everything. The rates are far
  // inside every send budget: only what waits decides.
  struct Case {
    const char* name;
    std::vector<Member> members;
    /// Who is cut off (by index), and by which rule.
    int cut;
    bool forFlooding;
  };
  const Member honest{.calls = 0, .propertySets = 0, .takes = -1};
  const Member flooder{.calls = 4, .propertySets = 0, .takes = -1};
  const Case cases[] = {
      {"a flooder into a receiver that takes a little of it each round",
       {{.takes = 300}, honest, flooder, honest},
       2,
       true},
      {"two flooders into it: the larger goes",
       {{.takes = 300}, flooder, {.calls = 3, .takes = -1}},
       1,
       true},
      {"a receiver that takes nothing at all", {{.takes = 0}, honest, flooder}, 0, false},
      {"a receiver buried in its own answers", {{.propertySets = 4, .takes = 300}, honest, honest}, 0, false},
      {"a room of five whose calls together outrun it, none above a quarter",
       {{.takes = 300},
        {.calls = 1, .takes = -1},
        {.calls = 1, .takes = -1},
        {.calls = 1, .takes = -1},
        {.calls = 1, .takes = -1},
        {.calls = 1, .takes = -1}},
       0,
       false},
  };
  ff::PlayerProperties full;
  for (int k = 0; k < static_cast<int>(ff::MAX_PROPERTIES); ++k)
    full["k" + std::string(ff::MAX_PROPERTY_KEY_BYTES - 3, 'x') + std::to_string(10 + k)] = 200;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    constexpr std::size_t LIMIT = 32 * 1024;
    HeldLinks net({.messagesPerSecond = 1e6,
                   .burst = 1e6,
                   .bytesPerSecond = 1e9,
                   .byteBurst = 1e9,
                   .relayedBytesPerSecond = 1e9,
                   .relayedBurst = 1e9,
                   .maxPendingBytes = LIMIT});
    std::vector<ff::RoomHost::ClientId> ids;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      ids.push_back(net.host.addClient(0.0));
      net.host.handlePacket(ids.back(), wireBytes(ff::request::Connect{"1"}), 0.0);
      net.host.handlePacket(ids.back(),
                            i == 0 ? wireBytes(ff::request::CreateRoom{{8, true, true, true}, "r", {}})
                                   : wireBytes(ff::request::JoinRandom{"m", {}}),
                            0.0);
      ASSERT_EQ(net.host.rooms().actorOf(ids.back()), static_cast<std::int32_t>(i + 1));
    }
    for (auto id : ids) net.take(id, -1);

    double now = 0.0;
    for (int round = 0; round < 2000 && net.host.counters().cutForBacklog + net.host.counters().cutForFlooding == 0;
         ++round) {
      now += 0.01;
      for (std::size_t i = 0; i < c.members.size(); ++i) {
        const auto actor = static_cast<std::int32_t>(i + 1);
        for (int k = 0; k < c.members[i].calls; ++k)
          net.host.handlePacket(ids[i],
                                wireBytes(ff::request::Call{actor * ff::VIEW_IDS_PER_ACTOR + 1, "RPC_Label",
                                                            {std::string(250, 'a' + static_cast<char>(i)), true}}),
                                now);
        for (int k = 0; k < c.members[i].propertySets; ++k)
          net.host.handlePacket(ids[i], wireBytes(ff::request::SetProperties{full, false}), now);
      }
      for (std::size_t i = 0; i < c.members.size(); ++i) net.take(ids[i], c.members[i].takes);
    }

    EXPECT_EQ(net.host.counters().cutForFlooding, c.forFlooding ? 1 : 0);
    EXPECT_EQ(net.host.counters().cutForBacklog, c.forFlooding ? 0 : 1);
    EXPECT_TRUE(log.contains(c.forFlooding ? "its messages fill the backlog of client" : "bytes waiting for it"));
    const std::vector<ff::RoomHost::ClientId> cut = net.host.takeCutOff();
    ASSERT_EQ(cut, std::vector<ff::RoomHost::ClientId>{ids[static_cast<std::size_t>(c.cut)]});
    EXPECT_TRUE(net.host.takeCutOff().empty()) << "each is told once";
    // The rest stay in the room and see the cut one leave, the slow receiver once it catches up.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (static_cast<int>(i) == c.cut) {
        EXPECT_EQ(net.host.rooms().actorOf(ids[i]), 0);
        continue;
      }
      EXPECT_EQ(net.host.rooms().actorOf(ids[i]), static_cast<std::int32_t>(i + 1));
      net.take(ids[i], -1);
      EXPECT_TRUE(net.sawLeave(ids[i], c.cut + 1)) << "member " << i;
      EXPECT_EQ(net.host.pendingBytes(ids[i]), 0u) << "member " << i;
    }
    for (auto id : ids) net.host.removeClient(id);
    EXPECT_EQ(net.host.rooms().roomCount(), 0u);
  }
}

TEST(RoomBacklog, StatesPastHalfTheLimitAreDroppedWhileReliableMessagesStillGo) {
  HeldLinks net({.maxPendingBytes = 8 * 1024});
  std::vector<ff::RoomHost::ClientId> ids;
  for (int i = 0; i < 2; ++i) {
    ids.push_back(net.host.addClient(0.0));
    net.host.handlePacket(ids.back(), wireBytes(ff::request::Connect{"1"}), 0.0);
    net.host.handlePacket(ids.back(),
                          i == 0 ? wireBytes(ff::request::CreateRoom{{8, true, true, true}, "a", {}})
                                 : wireBytes(ff::request::JoinRandom{"b", {}}),
                          0.0);
  }
  net.take(ids[0], -1);
  net.take(ids[1], -1);
  const std::int32_t view = 1 * ff::VIEW_IDS_PER_ACTOR + 1;
  const std::vector<std::uint8_t> state = wireBytes(ff::request::Stream{view, ff::RpcArgs(60, 1.0f)});
  // Member 2 takes nothing: states pile up to half the limit, then stop.
  for (int i = 0; i < 100; ++i) net.host.handlePacket(ids[0], state, 0.01 * i);
  EXPECT_GT(net.host.counters().statesShed, 0);
  EXPECT_LE(net.host.pendingBytes(ids[1]), 4u * 1024);
  const std::size_t before = net.host.pendingBytes(ids[1]);
  net.host.handlePacket(ids[0], wireBytes(ff::request::Call{view, "RPC_Set", {std::int32_t{1}}}), 1.0);
  EXPECT_GT(net.host.pendingBytes(ids[1]), before) << "a call still goes";
  // Taken, the states flow again.
  net.take(ids[1], -1);
  const std::int64_t shed = net.host.counters().statesShed;
  net.host.handlePacket(ids[0], state, 2.0);
  EXPECT_EQ(net.host.counters().statesShed, shed);
  EXPECT_EQ(net.host.counters().cutForBacklog + net.host.counters().cutForFlooding, 0);
}

}  // namespace
}  // namespace fftest
