// What a server puts before its rooms, without sockets: packets that are too long or do not decode are
// dropped and counted, repeated ones and floods cut the client off (and the others see it leave at once);
// and the readers of the server's options and of a client's HOST:PORT.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/log.h"
#include "net/enet_room_host.h"
#include "net/enet_room_transport.h"
#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/wire_bytes.h"

namespace fftest {
namespace {

/// A host whose deliveries are decoded back and kept per client.
struct HostProbe {
  // One packet may decode to several deliveries, and each is kept as its own entry with the same
  // receiver. A failed ASSERT in here leaves the callback but not the test, which runs on with
  // that packet missing from `got`.
  explicit HostProbe(ff::RoomHostLimits limits)
      : host(limits, [this](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId) {
          std::string error;
          std::vector<ff::RoomDelivery> ds;
          ASSERT_TRUE(ff::decodeDeliveries(bytes, ds, error)) << error;
          for (ff::RoomDelivery& d : ds) got.push_back({to, std::move(d)});
        }) {}
  // Counts the deliveries of type T made to one client since `got` was last cleared; each
  // comparison adds 0 or 1.
  template <class T>
  int count(ff::RoomHost::ClientId to) const {
    int n = 0;
    for (const auto& [client, d] : got) n += client == to && std::holds_alternative<T>(d);
    return n;
  }
  // Declared before `host` because members are built in order and destroyed in reverse: the list
  // the callback writes to then exists for the host's whole life.
  std::vector<std::pair<ff::RoomHost::ClientId, ff::RoomDelivery>> got;
  ff::RoomHost host;
};

using Verdict = ff::RoomHost::Verdict;

// With a limit of 3, the first two bad packets are dropped and the third cuts the client off. The
// message budget of 1000 is far above the handful sent here, so the rate limit cannot be what
// cuts.
TEST(RoomHost, PacketsThatAreTooLongOrDoNotDecodeAreDroppedAndCountedUntilTheLimitCutsTheClientOff) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> packet;
  };
  const Case cases[] = {
      {"empty", {}},
      {"an unknown message type", {0xEE, 1, 2, 3}},
      {"a message cut short",
       [] {
         // A valid Connect less its last byte: the type is known, but decoding runs out of input.
         auto b = wireBytes(ff::request::Connect{"1"});
         b.pop_back();
         return b;
       }()},
      {"longer than a message may be", std::vector<std::uint8_t>(ff::MAX_MESSAGE_BYTES + 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    HostProbe probe({.messagesPerSecond = 1000, .burst = 1000, .badPacketLimit = 3});
    auto bad = probe.host.addClient(0.0);
    auto other = probe.host.addClient(0.0);
    for (auto id : {bad, other})
      ASSERT_EQ(probe.host.handlePacket(id, wireBytes(ff::request::Connect{"1"}), 0.0), Verdict::Handled);
    ASSERT_EQ(probe.host.handlePacket(bad, wireBytes(ff::request::CreateRoom{{8, true, true, true}, "b", {}}), 0.0),
              Verdict::Handled);
    ASSERT_EQ(probe.host.handlePacket(other, wireBytes(ff::request::JoinRandom{"o", {}}), 0.0), Verdict::Handled);
    // Both must be in one room, or `other` would have no departure to be told of and the checks on
    // ParticipantLeft would prove nothing.
    ASSERT_EQ(probe.host.rooms().actorOf(other), 2);

    EXPECT_EQ(probe.host.handlePacket(bad, c.packet, 0.0), Verdict::Dropped);
    EXPECT_EQ(probe.host.handlePacket(bad, c.packet, 0.0), Verdict::Dropped);
    EXPECT_EQ(probe.host.counters().badPackets, 2);
    // Bad packets below the limit are invisible to the rest of the room.
    EXPECT_EQ(probe.count<ff::delivery::ParticipantLeft>(other), 0);
    EXPECT_EQ(probe.host.handlePacket(bad, c.packet, 0.0), Verdict::CutOff);
    EXPECT_EQ(probe.host.counters().cutForBadPackets, 1);
    EXPECT_TRUE(log.contains("cut off after 3 bad packets"));
    // The others see it leave now; nothing more of it is read, good or bad, and nothing more is counted.
    EXPECT_EQ(probe.count<ff::delivery::ParticipantLeft>(other), 1);
    // A well-formed request is dropped as well: the cut depends on the client and no longer on
    // what it sends.
    EXPECT_EQ(probe.host.handlePacket(bad, wireBytes(ff::request::LeaveRoom{}), 0.0), Verdict::Dropped);
    EXPECT_EQ(probe.host.handlePacket(bad, c.packet, 0.0), Verdict::Dropped);
    EXPECT_EQ(probe.host.counters().badPackets, 3);
    // Being cut off does not replace removal: the client is still handed to `removeClient`, and
    // once both are gone the room must be gone too.
    probe.host.removeClient(bad);
    probe.host.removeClient(other);
    EXPECT_EQ(probe.host.rooms().roomCount(), 0u);
  }
}

// Each packet spends one from a budget that starts at the burst and refills with the time passed,
// up to the burst.
TEST(RoomHost, AClientSendingAboveItsRateIsCutOffWhileOneKeepingToItGoesOn) {
  // Budget: a burst of 3, one more per second. Each case is the times of one client's packets, and the
  // packet (by index) that cuts it off, or -1.
  struct Case {
    const char* name;
    std::vector<double> times;
    int cutAt;
  };
  // In the pause case three packets at t = 0 empty the budget. Ten seconds would refill 10, but
  // the cap leaves 3, so indexes 3, 4 and 5 pass and index 6 is cut. In the last case the step
  // from 5 back to 1 must add nothing, so index 3 is cut.
  const Case cases[] = {
      {"the burst, then one a second", {0, 0, 0, 1, 2, 3, 4}, -1},
      {"one beyond the burst", {0, 0, 0, 0}, 3},
      {"a pause refills the burst, never beyond it", {0, 0, 0, 10, 10, 10, 10}, 6},
      {"a clock that goes back refills nothing", {5, 5, 5, 1, 1}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    HostProbe probe({.messagesPerSecond = 1, .burst = 3, .badPacketLimit = 100});
    // The client is added at the time of its first packet, so the budget has no earlier stretch to
    // refill over and the last case begins at 5.
    auto id = probe.host.addClient(c.times.front());
    int cut = -1;
    for (std::size_t i = 0; i < c.times.size(); ++i)
      if (probe.host.handlePacket(id, wireBytes(ff::request::SetNickname{"n"}), c.times[i]) == Verdict::CutOff) {
        cut = static_cast<int>(i);
        // Packets after a cut are merely dropped, so the index kept is that of the packet which
        // caused it.
        break;
      }
    EXPECT_EQ(cut, c.cutAt);
    EXPECT_EQ(probe.host.counters().cutForRate, c.cutAt < 0 ? 0 : 1);
  }
}

// The deadline runs from the moment of `addClient`, and just a Connect lifts it; other traffic,
// valid or not, does not.
TEST(RoomHost, AConnectionThatSendsNoConnectMessageInTimeIsCutOffAndOneThatDoesStays) {
  // Each case: what the client sends at t = 1 (nothing, a connect, another request, garbage), and
  // whether the deadline of 5 s cuts it off.
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> sends;
    bool cut;
  };
  const Case cases[] = {
      {"silent", {}, true},
      {"connects", {wireBytes(ff::request::Connect{"1"})}, false},
      {"asks for a room without connecting", {wireBytes(ff::request::JoinRandom{"n", {}})}, true},
      {"sends garbage", {{0xEE}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    HostProbe probe({.connectSeconds = 5});
    auto id = probe.host.addClient(0.0);
    // The verdicts are ignored on purpose, since some of these packets are meant to be refused.
    // Had a packet at t = 1 restarted the clock, the deadline would fall at 6 and the check at 5.0
    // would find nobody.
    for (const auto& bytes : c.sends) probe.host.handlePacket(id, bytes, 1.0);
    EXPECT_TRUE(probe.host.cutSilent(4.9).empty()) << "cut before its time";
    // The deadline itself counts as late: 4.9 cuts nobody, while exactly 5.0 does.
    const std::vector<ff::RoomHost::ClientId> cut = probe.host.cutSilent(5.0);
    EXPECT_EQ(cut, c.cut ? std::vector<ff::RoomHost::ClientId>{id} : std::vector<ff::RoomHost::ClientId>{});
    EXPECT_EQ(probe.host.counters().cutForSilence, c.cut ? 1 : 0);
    // A client is reported a single time, so a caller polling `cutSilent` does not get the same id
    // again.
    EXPECT_TRUE(probe.host.cutSilent(100.0).empty()) << "cut once";
    if (c.cut) {
      // A Connect that arrives after the cut does not bring the client back.
      EXPECT_EQ(probe.host.handlePacket(id, wireBytes(ff::request::Connect{"1"}), 6.0), Verdict::Dropped);
    }
  }
}

TEST(RoomHost, BytesAreBudgetedBesideMessagesAndWhatReachesTheOthersReliablyHasABudgetOfItsOwn) {
  // Each case: one member of a room of two sends `count` copies of a message, `gap` seconds apart, under
  // budgets of a burst of one message's length at most; the copy that cuts it off (or -1), and which cut.
  const ff::RpcArgs longValues(40, std::string(200, 'x'));
  // View 1001 has to be one that the room's first member may send for, or its messages would not
  // be relayed.
  const ff::request::Stream longState{1001, longValues};
  const ff::request::Call call{1001, "RPC_SetHealth", {std::int32_t{5}}};
  const std::size_t stateBytes = wireBytes(longState).size(), callBytes = wireBytes(call).size();
  // 40 strings of 200 characters make 8000 bytes before any framing, so a few states are enough to
  // use up a burst.
  ASSERT_GT(stateBytes, 8000u);
  struct Case {
    const char* name;
    ff::RoomRequest message;
    int count;
    double gap;
    int cutAt;
    // Tells which of the two byte budgets makes the cut; it has no effect when `cutAt` is -1, as
    // both counters must then stay at 0.
    bool forRelayed;
    // The default of 1 is less than one message needs. The expected indexes rest on the host
    // treating so small a burst as MAX_MESSAGE_BYTES.
    double byteBurst = 1;
  };
  // The division rounds down to the number of calls that fit in the burst. As indexes start at 0,
  // that number is also the index of the first call that does not fit.
  const int relayedBurstCalls = static_cast<int>(ff::MAX_MESSAGE_BYTES / callBytes);
  // The refill cases send more than the burst could hold by itself, so they pass just because of
  // the gaps. Calls 0.01 s apart get back 8192 * 0.01 = 81.92 relayed bytes each time, and states
  // 1 s apart get back 16384 bytes. The call cases raise the byte burst to 1e6 to keep that budget
  // out of the way.
  const Case cases[] = {
      {"long states beyond the byte burst", longState, 3, 0.0, static_cast<int>(ff::MAX_MESSAGE_BYTES / stateBytes),
       false},
      {"long states as the bytes refill", longState, 6, 1.0, -1, false},
      // Short calls stay far within the bytes, and reach everyone reliably: their own budget cuts.
      {"calls beyond the relayed burst", call, relayedBurstCalls + 5, 0.0, relayedBurstCalls, true, 1e6},
      {"calls as the relayed budget refills", call, relayedBurstCalls + 5, 0.01, -1, true, 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::log::Capture log;
    // The message budget of 1e6 is out of reach here, so a cut has to come from one of the byte
    // budgets.
    HostProbe probe({.messagesPerSecond = 1e6,
                     .burst = 1e6,
                     .badPacketLimit = 100,
                     .bytesPerSecond = 16 * 1024,
                     .byteBurst = c.byteBurst,
                     .relayedBytesPerSecond = 8 * 1024,
                     .relayedBurst = 1});
    auto sender = probe.host.addClient(0.0), other = probe.host.addClient(0.0);
    for (auto id : {sender, other})
      ASSERT_EQ(probe.host.handlePacket(id, wireBytes(ff::request::Connect{"1"}), 0.0), Verdict::Handled);
    probe.host.handlePacket(sender, wireBytes(ff::request::CreateRoom{{8, true, true, true}, "s", {}}), 0.0);
    probe.host.handlePacket(other, wireBytes(ff::request::JoinRandom{"o", {}}), 0.0);
    int cut = -1;
    // The loop ends at the first cut, and the time of copy i is i * gap, so a gap of 0 sends them
    // all at one instant.
    for (int i = 0; i < c.count && cut < 0; ++i)
      if (probe.host.handlePacket(sender, wireBytes(c.message), i * c.gap) == Verdict::CutOff) cut = i;
    EXPECT_EQ(cut, c.cutAt);
    // Exactly one of the two counters may move, which shows that the right budget made the cut and
    // that it was counted once.
    EXPECT_EQ(probe.host.counters().cutForBytes, c.cutAt >= 0 && !c.forRelayed ? 1 : 0);
    EXPECT_EQ(probe.host.counters().cutForRelayed, c.cutAt >= 0 && c.forRelayed ? 1 : 0);
    if (c.cutAt >= 0) {
      // The shorter text is also part of the longer one, so it is the counters above that tell the
      // two kinds of cut apart.
      EXPECT_TRUE(log.contains(c.forRelayed ? "bytes per second of reliable messages" : "bytes per second"));
      EXPECT_EQ(probe.count<ff::delivery::ParticipantLeft>(other), 1) << "the others see it leave";
    }
  }
}

// The greeted client sits in the middle of the idle ones, so passing over it must neither end the
// search nor skip a neighbour.
TEST(RoomHost, ManyIdleConnectionsAreAllCutAtTheirDeadlineWhileAGreetedOneAmongThemStays) {
  eng::log::Capture log;
  HostProbe probe({.connectSeconds = 1});
  std::vector<ff::RoomHost::ClientId> idle;
  ff::RoomHost::ClientId honest = 0;
  for (int i = 0; i < 256; ++i) {
    // Arrivals are 1 ms apart, so the last idle client comes at 0.255 s and its deadline is 1.255
    // s. By 2.0 s every idle client is overdue.
    idle.push_back(probe.host.addClient(i * 0.001));
    if (i == 128) honest = probe.host.addClient(i * 0.001);
  }
  ASSERT_EQ(probe.host.handlePacket(honest, wireBytes(ff::request::Connect{"1"}), 0.5), Verdict::Handled);
  // Comparing with `idle` also fixes the order: the cut clients come back in the order they were
  // added.
  EXPECT_EQ(probe.host.cutSilent(2.0), idle);
  // The transport closes them and the host forgets them: only the greeted one is left.
  for (auto id : idle) probe.host.removeClient(id);
  EXPECT_EQ(probe.host.clientCount(), 1u);
  EXPECT_EQ(probe.count<ff::delivery::Connected>(honest), 1);
}

// Spawns have a budget separate from messages. A spawn beyond it is dropped while the client stays
// connected, unlike the message and byte limits, which cut it off.
TEST(RoomHost, SpawnAndDestroyChurnReachesTheOthersOnlyAsFastAsTheSpawnBudgetRefills) {
  eng::log::Capture log;
  // A round sends 600 messages, well under the burst of 2000, so the message rate never
  // interferes.
  HostProbe probe({.messagesPerSecond = 2000, .burst = 2000, .spawnsPerSecond = 2, .spawnBurst = 16});
  const auto hostile = probe.host.addClient(0.0);
  const auto victim = probe.host.addClient(0.0);
  probe.host.handlePacket(hostile, wireBytes(ff::request::Connect{"1"}), 0.0);
  probe.host.handlePacket(victim, wireBytes(ff::request::Connect{"1"}), 0.0);
  probe.host.handlePacket(hostile, wireBytes(ff::request::CreateRoom{{8, true, true, true}, "h", {}}), 0.0);
  probe.host.handlePacket(victim, wireBytes(ff::request::JoinRandom{"v", {}}), 0.0);
  ASSERT_EQ(probe.host.rooms().actorOf(victim), 2);
  // A view in actor 1's own range. The same id serves every pair, which works because each spawn
  // that goes through is destroyed before the next.
  const std::int32_t view = ff::VIEW_IDS_PER_ACTOR + 1;
  // Each round is a burst of spawn and destroy pairs at one time: the first takes the whole burst, the
  // second finds what five seconds refilled.
  struct Round {
    double at;
    int pairs;
    int spawnsThrough;
  };
  // Summed over both rounds, because the host's counter is not reset between them.
  int refused = 0;
  // The first round gets the full burst of 16. It leaves nothing, so five seconds at 2 per second
  // give the second round 10.
  for (const Round& r : {Round{0.0, 300, 16}, Round{5.0, 300, 10}}) {
    SCOPED_TRACE(r.at);
    probe.got.clear();
    for (int i = 0; i < r.pairs; ++i) {
      const Verdict v =
          probe.host.handlePacket(hostile, wireBytes(ff::request::Spawn{"Net/Probe", {0.0f, 0.0f}, {}, view, 2}), r.at);
      ASSERT_NE(v, Verdict::CutOff) << "spawning too fast is refused, not punished";
      refused += v == Verdict::Dropped;
      // Sent even after a refused spawn. There is then no such object to destroy, so the victim
      // must see exactly as many destroys as spawns.
      probe.host.handlePacket(hostile, wireBytes(ff::request::Destroy{view}), r.at);
    }
    EXPECT_EQ(probe.count<ff::delivery::Spawn>(victim), r.spawnsThrough);
    EXPECT_EQ(probe.count<ff::delivery::Destroy>(victim), r.spawnsThrough);
  }
  EXPECT_EQ(probe.host.counters().spawnsOverBudget, refused);
  // Of 2 * 300 spawns 16 + 10 went through, which leaves 574 refused.
  EXPECT_EQ(refused, 600 - 26);
  // The budget is the spawner's own: the victim's first spawn goes through.
  probe.got.clear();
  // Sent at the time of the second round, when the other client's budget has just been used up; a
  // budget shared by the room would refuse this one. The view lies in actor 2's range.
  probe.host.handlePacket(victim, wireBytes(ff::request::Spawn{"Net/Probe", {}, {}, 2 * ff::VIEW_IDS_PER_ACTOR + 1, 2}),
                          5.0);
  EXPECT_EQ(probe.count<ff::delivery::Spawn>(hostile), 1);
}

TEST(RoomHost, PacketsTooLongForAMessageOrTooLongToRelayAreRefusedAndCountedAndReachNoOne) {
  // A relayed request's delivery carries the sender's number too: one that fits a message only without
  // it could be delivered to no one.
  // A state of long strings, the last one's length bringing the request to `bytes` exactly.
  auto stateOf = [](std::size_t bytes) {
    ff::request::Stream state{1001, {std::string()}};
    // Each pass empties the last string and measures the rest. If the missing bytes fit in one
    // string, it is padded by exactly that many; otherwise it is filled to the maximum and an
    // empty one is added. The subtraction is unsigned, so `base` must not exceed `bytes`.
    for (;;) {
      std::get<std::string>(state.values.back()) = std::string();
      const std::size_t base = wireBytes(state).size();
      if (bytes - base <= ff::MAX_STRING_ARG_BYTES) {
        state.values.back() = std::string(bytes - base, 'x');
        return state;
      }
      state.values.back() = std::string(ff::MAX_STRING_ARG_BYTES, 'x');
      state.values.push_back(std::string());
    }
  };
  const auto tooLongToRelay = wireBytes(stateOf(ff::MAX_RELAYED_REQUEST_BYTES + 1));
  // Checks the builder itself: the padding is exact just as long as one more character adds one
  // more encoded byte.
  ASSERT_EQ(tooLongToRelay.size(), ff::MAX_RELAYED_REQUEST_BYTES + 1);
  const std::vector<std::uint8_t> tooLong(ff::MAX_MESSAGE_BYTES + 1, 1);

  HostProbe probe({});
  auto sender = probe.host.addClient(0.0), other = probe.host.addClient(0.0);
  for (auto id : {sender, other}) probe.host.handlePacket(id, wireBytes(ff::request::Connect{"1"}), 0.0);
  probe.host.handlePacket(sender, wireBytes(ff::request::CreateRoom{{8, true, true, true}, "s", {}}), 0.0);
  probe.host.handlePacket(other, wireBytes(ff::request::JoinRandom{"o", {}}), 0.0);
  probe.got.clear();
  EXPECT_EQ(probe.host.handlePacket(sender, tooLongToRelay, 0.0), Verdict::Dropped);
  EXPECT_EQ(probe.host.handlePacket(sender, tooLong, 0.0), Verdict::Dropped);
  // An oversized packet raises both counters, so it also brings the client closer to the bad
  // packet limit.
  EXPECT_EQ(probe.host.counters().oversized, 2);
  EXPECT_EQ(probe.host.counters().badPackets, 2);
  // Neither the other member nor the sender is sent anything about a refused packet.
  EXPECT_TRUE(probe.got.empty());
  // One byte shorter is relayed.
  EXPECT_EQ(probe.host.handlePacket(sender, wireBytes(stateOf(ff::MAX_RELAYED_REQUEST_BYTES)), 0.0), Verdict::Handled);
  EXPECT_EQ(probe.count<ff::delivery::Stream>(other), 1);
}

TEST(RoomHost, LimitsThatAreNoUsableNumbersFallBackToTheDefaults) {
  // NaN needs care because every ordered comparison with it is false: a check such as `burst <= 0`
  // would let it pass.
  HostProbe probe({.messagesPerSecond = -1, .burst = std::numeric_limits<double>::quiet_NaN(), .badPacketLimit = 0});
  auto id = probe.host.addClient(0.0);
  // The default burst takes far more than a handful at once; a limit of 0 bad packets means 1.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(probe.host.handlePacket(id, wireBytes(ff::request::SetNickname{"n"}), 0.0), Verdict::Handled);
  EXPECT_EQ(probe.host.handlePacket(id, std::vector<std::uint8_t>{0xEE}, 0.0), Verdict::CutOff);
}

TEST(ServerAddress, HostAndPortAreReadOrRefusedWithAReason) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    std::uint16_t port;
    const char* says;
  };
  // Leading zeros in a port are accepted, so 00080 reads as 80. The name with a zero byte is built
  // with its length, 6, because a plain literal would end at that byte. The last two cases stand
  // on either side of the longest host name.
  const Case cases[] = {
      {"127.0.0.1:5055", true, "127.0.0.1", 5055, ""},
      {"rooms.example-host.net:1", true, "rooms.example-host.net", 1, ""},
      {"localhost:65535", true, "localhost", 65535, ""},
      {"localhost:00080", true, "localhost", 80, ""},
      {"localhost", false, "", 0, "not HOST:PORT"},
      {":5055", false, "", 0, "has no host"},
      {"localhost:", false, "", 0, "not a number from 1 to 65535"},
      {"localhost:0", false, "", 0, "not a number from 1 to 65535"},
      {"localhost:65536", false, "", 0, "not a number from 1 to 65535"},
      {"localhost:123456", false, "", 0, "not a number from 1 to 65535"},
      {"localhost:-1", false, "", 0, "not a number from 1 to 65535"},
      {"localhost:80x", false, "", 0, "not a number from 1 to 65535"},
      {"local host:80", false, "", 0, "not a host name"},
      {"-flag:80", false, "", 0, "not a host name"},
      {"[::1]:80", false, "", 0, "not a host name"},
      {std::string("a\0b:80", 6), false, "", 0, "not a host name"},
      {std::string(ff::MAX_HOST_NAME_BYTES, 'a') + ":80", true, std::string(ff::MAX_HOST_NAME_BYTES, 'a'), 80, ""},
      {std::string(ff::MAX_HOST_NAME_BYTES + 1, 'a') + ":80", false, "", 0, "longer than 253 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    // Filled beforehand to show that a refused address leaves the caller's host as it was.
    ff::ServerAddress out{"unchanged", 9};
    eng::Result r = ff::parseServerAddress(c.text, out);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(out.host, c.host);
      EXPECT_EQ(out.port, c.port);
    } else {
      EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
      EXPECT_EQ(out.host, "unchanged");
      // The longest input here is a name of 254 bytes plus ":80", so an error that quoted it whole
      // would break this bound.
      EXPECT_LT(r.error.size(), 200u) << "a long input is not echoed whole";
    }
  }
}

TEST(ServerOptions, PortAndClientLimitAreReadOrRefusedWithAReason) {
  // The fields with defaults come last, so a case names them just when it expects something else.
  // For a refused case the port and client count are not compared, and their zeros mean nothing.
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::uint16_t port;
    std::size_t maxClients;
    const char* says;
    const char* directoryHost = "";
    std::uint16_t directoryPort = 0;
    const char* publicHost = "127.0.0.1";
    double rejoinSeconds = ff::DEFAULT_REJOIN_SECONDS;
  };
  // Options may come in either order, and 256 clients is what applies when no limit is given. The
  // twenty nines do not fit in 64 bits, and must be refused as out of range instead of wrapping to
  // some accepted value. Rejoin seconds are whole numbers, with both 0 and 3600 allowed.
  const Case cases[] = {
      {{"--port", "5055"}, true, 5055, 256, ""},
      {{"--max-clients", "8", "--port", "1"}, true, 1, 8, ""},
      {{"--port", "65535", "--max-clients", "4000"}, true, 65535, 4000, ""},
      {{}, false, 0, 0, "--port is required"},
      {{"--max-clients", "8"}, false, 0, 0, "--port is required"},
      {{"--port"}, false, 0, 0, "needs a number"},
      {{"--port", "0"}, false, 0, 0, "from 1 to 65535"},
      {{"--port", "65536"}, false, 0, 0, "from 1 to 65535"},
      {{"--port", "http"}, false, 0, 0, "from 1 to 65535"},
      {{"--port", "-5"}, false, 0, 0, "from 1 to 65535"},
      {{"--port", "5055", "--max-clients", "0"}, false, 0, 0, "from 1 to 4000"},
      {{"--port", "5055", "--max-clients", "4001"}, false, 0, 0, "from 1 to 4000"},
      {{"--port", "5055", "--max-clients", "99999999999999999999"}, false, 0, 0, "from 1 to 4000"},
      {{"--port", "1", "--port", "2"}, false, 0, 0, "given twice"},
      {{"--port", "5055", "--verbose"}, false, 0, 0, "unknown option \"--verbose\""},
      {{"5055"}, false, 0, 0, "unknown option"},
      {{"--port", "5055", "--directory", "redis://10.0.0.7:6379"}, true, 5055, 256, "", "10.0.0.7", 6379},
      {{"--directory", "redis://cache.lan:1", "--public-host", "rooms-2.lan", "--port", "2"},
       true,
       2,
       256,
       "",
       "cache.lan",
       1,
       "rooms-2.lan"},
      {{"--port", "5055", "--public-host", "192.168.1.20"}, true, 5055, 256, "", "", 0, "192.168.1.20"},
      {{"--port", "5055", "--directory"}, false, 0, 0, "--directory needs redis://HOST:PORT"},
      {{"--port", "5055", "--directory", "10.0.0.7:6379"}, false, 0, 0, "is not redis://HOST:PORT"},
      {{"--port", "5055", "--directory", "http://10.0.0.7:6379"}, false, 0, 0, "is not redis://HOST:PORT"},
      {{"--port", "5055", "--directory", "redis://10.0.0.7"}, false, 0, 0, "is not HOST:PORT"},
      {{"--port", "5055", "--directory", "redis://10.0.0.7:0"}, false, 0, 0, "from 1 to 65535"},
      {{"--port", "5055", "--directory", "redis://:6379"}, false, 0, 0, "has no host"},
      {{"--port", "5055", "--directory", "redis://a b:6379"}, false, 0, 0, "not a host name"},
      {{"--port", "5055", "--directory", "redis://a:1", "--directory", "redis://b:1"}, false, 0, 0, "given twice"},
      {{"--port", "5055", "--public-host"}, false, 0, 0, "--public-host needs a host name"},
      {{"--port", "5055", "--public-host", "rooms:5055"}, false, 0, 0, "not a host name or IPv4 address"},
      {{"--port", "5055", "--public-host", ""}, false, 0, 0, "not a host name or IPv4 address"},
      {{"--port", "5055", "--public-host", "-rooms"}, false, 0, 0, "not a host name or IPv4 address"},
      {{"--port", "5055", "--ws-port", "0"}, false, 0, 0, "--ws-port \"0\" is not a port number from 1 to 65535"},
      {{"--port", "5055", "--ws-port"}, false, 0, 0, "--ws-port needs a number"},
      {{"--port", "5055", "--ws-port", "80", "--ws-port", "81"}, false, 0, 0, "given twice"},
      {{"--port", "5055", "--rejoin-seconds", "0"}, true, 5055, 256, "", "", 0, "127.0.0.1", 0.0},
      {{"--rejoin-seconds", "3600", "--port", "5055"}, true, 5055, 256, "", "", 0, "127.0.0.1", 3600.0},
      {{"--port", "5055", "--rejoin-seconds", "3601"}, false, 0, 0, "from 0 to 3600"},
      {{"--port", "5055", "--rejoin-seconds", "1.5"}, false, 0, 0, "from 0 to 3600"},
      {{"--port", "5055", "--rejoin-seconds"}, false, 0, 0, "--rejoin-seconds needs a number"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // The joined arguments name the failing case, since these cases have no name of their own.
    SCOPED_TRACE(joined);
    ff::RoomHostOptions out;
    eng::Result r = ff::parseRoomHostOptions(c.args, out);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    if (c.ok) {
      EXPECT_EQ(out.port, c.port);
      EXPECT_EQ(out.maxClients, c.maxClients);
      EXPECT_EQ(out.directoryHost, c.directoryHost);
      EXPECT_EQ(out.directoryPort, c.directoryPort);
      EXPECT_EQ(out.publicHost, c.publicHost);
      EXPECT_EQ(out.rejoinSeconds, c.rejoinSeconds);
    } else {
      EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
  }
  // The WebSocket listener is there only when asked for.
  ff::RoomHostOptions plain, web;
  ASSERT_TRUE(ff::parseRoomHostOptions({"--port", "5055"}, plain));
  // Port 0 stands for no WebSocket listener, which is why `--ws-port 0` is refused above instead
  // of being read as a port.
  EXPECT_EQ(plain.webSocketPort, 0);
  ASSERT_TRUE(ff::parseRoomHostOptions({"--port", "5055", "--ws-port", "8080"}, web));
  EXPECT_EQ(web.webSocketPort, 8080);
  // The two ports are kept apart: setting the WebSocket one must leave the main one unchanged.
  EXPECT_EQ(web.port, 5055);
}

}  // namespace
}  // namespace fftest
