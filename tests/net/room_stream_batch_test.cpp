// A server that holds a room's streams to send them together: they leave once every participant
// streaming there has sent a state, at the latest the hold time after the first, at once when they fill
// the byte bound; calls wait for the next batch and leave with it, every other reliable message goes at
// once and after them, and a message that ends views or a place in the room lets the held states go first.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/wire_bytes.h"

namespace fftest {
namespace {

constexpr double HOLD = ff::STREAM_HOLD_SECONDS;

/// Four members of one room (actors 1..4) on a host that holds streams; what each gets, decoded, in
/// the order it was sent.
struct HeldRoom {
  HeldRoom()
      : host(
            {},
            [this](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId) {
              std::string error;
              std::vector<ff::RoomDelivery> ds;
              ASSERT_TRUE(ff::decodeDeliveries(bytes, ds, error)) << error;
              for (ff::RoomDelivery& d : ds) got.push_back({to, std::move(d)});
              packetsTo.push_back(to);
            },
            HOLD) {
    for (int i = 0; i < 4; ++i) {
      ids.push_back(host.addClient(0.0));
      send(i + 1, ff::request::Connect{"1"}, 0.0);
      if (i == 0)
        send(1, ff::request::CreateRoom{{8, true, true, true}, "a", {}}, 0.0);
      else
        send(i + 1, ff::request::JoinRandom{"b", {}}, 0.0);
    }
    got.clear();
    packetsTo.clear();
  }
  void send(int actor, const ff::RoomRequest& request, double now) {
    EXPECT_EQ(host.handlePacket(ids[actor - 1], wireBytes(request), now), ff::RoomHost::Verdict::Handled);
  }
  /// A state of actor's own first view.
  void stream(int actor, double now, float value = 1.0f) {
    send(actor, ff::request::Stream{actor * ff::VIEW_IDS_PER_ACTOR + 1, {value}}, now);
  }
  /// Streams of each of `actors` at `now`, then a flush then: a round of the room, delivered and forgotten.
  void round(const std::vector<int>& actors, double now) {
    for (int a : actors) stream(a, now);
    host.flushStreams(now + HOLD);
    got.clear();
    packetsTo.clear();
  }
  int streamsTo(int actor) const {
    int n = 0;
    for (const auto& [to, d] : got) n += to == ids[actor - 1] && std::holds_alternative<ff::delivery::Stream>(d);
    return n;
  }
  /// What `actor` got, by message name, in order.
  std::vector<std::string> namesTo(int actor) const {
    std::vector<std::string> out;
    for (const auto& [to, d] : got)
      if (to == ids[actor - 1]) out.push_back(ff::deliveryName(d));
    return out;
  }

  std::vector<std::pair<ff::RoomHost::ClientId, ff::RoomDelivery>> got;
  /// Who each packet handed over went to, whatever it held.
  std::vector<ff::RoomHost::ClientId> packetsTo;
  long packetsFor(int actor) const { return std::count(packetsTo.begin(), packetsTo.end(), ids[actor - 1]); }
  ff::RoomHost host;
  std::vector<ff::RoomHost::ClientId> ids;
};

TEST(RoomStreamBatch, ARoomsStreamsLeaveWhenEveryStreamerHasSentOrAtTheHoldTime) {
  struct Case {
    const char* name;
    std::vector<int> streamed;  // who streams in the round measured, after a round of actors 1..3
    double after;               // seconds after the first round the measured one starts
    double leavesAfter;         // seconds into the measured round its streams leave
  };
  const Case cases[] = {
      // Actor 4 never streams, so it holds nobody.
      {"every streamer sent", {1, 2, 3}, 0.05, 0.0},
      {"one streamer fell silent", {1, 2}, 0.05, HOLD},
      {"one silent for longer than a streamer is remembered", {1, 2}, ff::STREAMER_MEMORY_SECONDS + 0.05, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldRoom room;
    room.round({1, 2, 3}, 0.0);
    const double t = c.after;
    for (std::size_t i = 0; i < c.streamed.size(); ++i) {
      room.stream(c.streamed[i], t);
      // Held while others are still to send.
      if (i + 1 < c.streamed.size() && c.after < ff::STREAMER_MEMORY_SECONDS) {
        room.host.flushStreams(t);
        EXPECT_TRUE(room.got.empty());
      }
    }
    EXPECT_LE(room.host.nextStreamFlush(), t + HOLD);
    if (c.leavesAfter > 0.0) {
      room.host.flushStreams(t + c.leavesAfter * 0.99);
      EXPECT_TRUE(room.got.empty());
      EXPECT_DOUBLE_EQ(room.host.nextStreamFlush(), t + HOLD);
    }
    const std::int64_t atHoldTime = room.host.counters().batchesAtHoldTime;
    room.host.flushStreams(t + c.leavesAfter);
    EXPECT_EQ(room.host.counters().batchesAtHoldTime - atHoldTime, c.leavesAfter > 0.0 ? 1 : 0);
    // Each member gets every state but its own, all in the one batch.
    const int n = static_cast<int>(c.streamed.size());
    for (int actor = 1; actor <= 4; ++actor) {
      const bool streamed = actor <= 3 && std::count(c.streamed.begin(), c.streamed.end(), actor);
      EXPECT_EQ(room.streamsTo(actor), streamed ? n - 1 : n) << "actor " << actor;
    }
    EXPECT_TRUE(std::isinf(room.host.nextStreamFlush()));
  }
}

TEST(RoomStreamBatch, AStreamsBytesPastTheBoundLeaveAtOnce) {
  HeldRoom room;
  room.round({1, 2}, 0.0);
  const ff::RpcArgs values(ff::MAX_ARGS, 0.5f);
  std::string error;
  const auto one = ff::encodeDelivery(ff::delivery::Stream{1, ff::VIEW_IDS_PER_ACTOR + 1, values}, error);
  ASSERT_TRUE(one) << error;
  const std::size_t fill = (ff::MAX_HELD_STREAM_BYTES + one->size() - 1) / one->size();
  // Actor 1 sends again and again before actor 2 does: nothing leaves until the bound is reached.
  for (std::size_t i = 0; i + 1 < fill; ++i)
    room.send(1, ff::request::Stream{ff::VIEW_IDS_PER_ACTOR + 1, values}, 0.05);
  EXPECT_TRUE(room.got.empty());
  room.send(1, ff::request::Stream{ff::VIEW_IDS_PER_ACTOR + 1, values}, 0.05);
  EXPECT_EQ(room.streamsTo(2), static_cast<int>(fill));
  EXPECT_EQ(room.host.counters().batchesFull, 1);
}

/// Actor 2's calls on its own view, each carrying its number as hit points.
void call(HeldRoom& room, int n, double now) {
  room.send(2, ff::request::Call{2 * ff::VIEW_IDS_PER_ACTOR + 1, "RPC_SetHealth", {std::int32_t{n}}}, now);
}

/// The hit points of the calls actor `to` got, in order.
std::vector<std::int32_t> callsTo(const HeldRoom& room, int to) {
  std::vector<std::int32_t> out;
  for (const auto& [id, d] : room.got)
    if (const auto* c = std::get_if<ff::delivery::Call>(&d); c && id == room.ids[to - 1])
      out.push_back(std::get<std::int32_t>(c->args.at(0)));
  return out;
}

TEST(RoomStreamBatch, CallsWaitForTheirRoomsBatchAndLeaveWithItInOrder) {
  HeldRoom room;
  room.round({1, 2}, 0.0);
  room.stream(1, 0.05);
  call(room, 1, 0.05);
  call(room, 2, 0.05);
  room.host.flushStreams(0.05);
  EXPECT_TRUE(room.got.empty());
  // Actor 2's state completes the batch: each member gets the calls first, queued with the states, so
  // that they share a datagram.
  room.stream(2, 0.051);
  room.host.flushStreams(0.051);
  EXPECT_EQ(room.namesTo(3), (std::vector<std::string>{"Call", "Call", "Stream", "Stream"}));
  // The two states in one pack.
  EXPECT_EQ(room.packetsFor(3), 3);
  EXPECT_EQ(callsTo(room, 1), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(callsTo(room, 4), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(room.host.counters().callsAtHoldTime, 0);
  EXPECT_TRUE(std::isinf(room.host.nextStreamFlush()));
}

TEST(RoomStreamBatch, CallsWithoutABatchLeaveAtTheirHoldTimeOrBeforeTheNextMessage) {
  struct Case {
    const char* name;
    int calls;                     // made by actor 2 at 0.05, in a room that does not stream
    std::optional<int> spawnFrom;  // then a spawn by this actor, a message that is not held
    double leaveAt;                // when actor 3 gets the calls
  };
  const std::size_t callBytes =
      wireBytes(ff::delivery::Call{2, 2 * ff::VIEW_IDS_PER_ACTOR + 1, "RPC_SetHealth", {std::int32_t{1}}}).size();
  const int filling = static_cast<int>((ff::MAX_HELD_CALL_BYTES + callBytes - 1) / callBytes);
  const Case cases[] = {
      {"the hold time runs out", 2, std::nullopt, 0.05 + ff::CALL_HOLD_SECONDS},
      {"another message to the member, from the caller", 2, 2, 0.05},
      {"another message to the member, from someone else", 2, 1, 0.05},
      {"the byte bound is reached", filling, std::nullopt, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldRoom room;
    for (int n = 1; n <= c.calls; ++n) call(room, n, 0.05);
    if (c.spawnFrom)
      room.send(*c.spawnFrom,
                ff::request::Spawn{"Quellforms/Sword", {0.0f, 0.0f}, {}, *c.spawnFrom * ff::VIEW_IDS_PER_ACTOR + 7, 1},
                0.05);
    if (c.leaveAt > 0.05) {
      room.host.flushStreams(c.leaveAt - 0.001);
      EXPECT_TRUE(room.got.empty());
      EXPECT_DOUBLE_EQ(room.host.nextStreamFlush(), c.leaveAt);
      room.host.flushStreams(c.leaveAt);
      EXPECT_EQ(room.host.counters().callsAtHoldTime, 3 * c.calls);
    }
    std::vector<std::int32_t> expected;
    for (int n = 1; n <= c.calls; ++n) expected.push_back(n);
    EXPECT_EQ(callsTo(room, 3), expected);
    // The spawn keeps its place after the calls made before it.
    if (c.spawnFrom) {
      EXPECT_EQ(room.namesTo(3).back(), "Spawn");
    }
    // Every member but the caller gets each call once, whatever let it go.
    room.host.flushStreams(1.0);
    for (int actor : {1, 3, 4}) EXPECT_EQ(callsTo(room, actor), expected) << "actor " << actor;
  }
}

TEST(RoomStreamBatch, WhatEndsViewsOrAPlaceInTheRoomLetsTheHeldStatesGoFirst) {
  struct Case {
    const char* name;
    int from;  // who sends `request`, once actor 1's state of its spawned view is held
    ff::RoomRequest request;
    int to;  // who is watched
    std::vector<std::string> expected;
  };
  const std::int32_t spawned = ff::VIEW_IDS_PER_ACTOR + 5;
  const Case cases[] = {
      {"a destroy", 1, ff::request::Destroy{spawned}, 2, {"Stream", "Destroy"}},
      {"a leave, seen by the others", 4, ff::request::LeaveRoom{}, 2, {"Stream", "ParticipantLeft"}},
      {"a leave, seen by the leaver", 4, ff::request::LeaveRoom{}, 4, {"Stream", "LeftRoom"}},
      {"a level", 1, ff::request::LoadLevel{"Arena"}, 3, {"Stream", "LevelLoad"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldRoom room;
    room.send(1, ff::request::Spawn{"Quellforms/PlayerController", {0.0f, 0.0f}, {}, spawned, 1}, 0.0);
    room.round({1, 2}, 0.0);
    room.send(1, ff::request::Stream{spawned, {1.0f}}, 0.05);
    ASSERT_TRUE(room.got.empty());
    room.send(c.from, c.request, 0.05);
    EXPECT_EQ(room.namesTo(c.to), c.expected);
    // Nothing of the room reaches a leaver after it has left.
    room.got.clear();
    room.stream(3, 0.06);
    room.host.flushStreams(1.0);
    EXPECT_EQ(room.streamsTo(4), std::holds_alternative<ff::request::LeaveRoom>(c.request) ? 0 : 1);
  }
}

}  // namespace
}  // namespace fftest
