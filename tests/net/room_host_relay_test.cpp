// What the server relays reaches every other member of the room byte for byte as if encoded for it alone,
// however close the message before it came: the host encodes a message handed to a whole room once.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/room_codec.h"
#include "net/room_host.h"
#include "net/wire_bytes.h"

namespace fftest {
namespace {

/// Three members of one room (actors 1, 2, 3), every delivery's bytes kept with its receiver.
struct ThreeInARoom {
  // The callback copies the bytes out of the span into `got`, so a test can compare them after
  // `handlePacket` has returned.
  ThreeInARoom()
      : host({}, [this](ff::RoomHost::ClientId to, std::span<const std::uint8_t> bytes, bool, ff::RoomHost::ClientId) {
          got.push_back({to, {bytes.begin(), bytes.end()}});
        }) {
    // Join order gives the actor numbers: the first client creates the room and becomes actor 1,
    // and the next two join it as 2 and 3. `ids[actor - 1]` is therefore the client of that actor.
    for (int i = 0; i < 3; ++i) {
      ids.push_back(host.addClient(0.0));
      host.handlePacket(ids.back(), wireBytes(ff::request::Connect{"1"}), 0.0);
      if (i == 0)
        host.handlePacket(ids.back(), wireBytes(ff::request::CreateRoom{{8, true, true, true}, "a", {}}), 0.0);
      else
        host.handlePacket(ids.back(), wireBytes(ff::request::JoinRandom{"b", {}}), 0.0);
    }
    // Connecting and joining caused deliveries of their own, and these must not be counted as
    // relayed messages.
    got.clear();
  }
  /// View `slot` of actor `actor`'s own range (owned without a spawn).
  static std::int32_t view(int actor, int slot) { return actor * ff::VIEW_IDS_PER_ACTOR + slot; }

  ff::RoomHost host;
  std::vector<ff::RoomHost::ClientId> ids;
  std::vector<std::pair<ff::RoomHost::ClientId, std::vector<std::uint8_t>>> got;
};

struct Sent {
  int actor;  // 1..3, who sends
  ff::RoomRequest request;
};

/// The delivery every other member should get for `s`.
ff::RoomDelivery relayed(const Sent& s) {
  // A request that is neither a Stream nor a Call makes the `std::get` below throw, so a new case
  // may hold just these two kinds.
  if (const auto* stream = std::get_if<ff::request::Stream>(&s.request))
    return ff::delivery::Stream{s.actor, stream->viewId, stream->values, stream->sentMs};
  const auto& call = std::get<ff::request::Call>(s.request);
  return ff::delivery::Call{s.actor, call.viewId, call.method, call.args};
}

// Each case sends messages that differ in one detail from the one before. If the host took the
// second for a repeat and reused the earlier encoding, the receivers would get stale bytes. The
// expected bytes are encoded afresh for every message, so they cannot share such a mistake.
TEST(RoomHostRelay, EachMessageReachesTheOthersAsSentWhenTheOneBeforeItNearlyMatches) {
  using ff::request::Call;
  using ff::request::Stream;
  // 0.0f == -0.0f is true although their bits differ, so a comparison by value would miss the
  // change while one by bytes sees it.
  const float negativeZero = -0.0f;
  struct Case {
    const char* name;
    std::vector<Sent> sent;
  };
  const auto v = &ThreeInARoom::view;
  const Case cases[] = {
      {"the same state twice", {{1, Stream{v(1, 1), {1.0f, 2.0f}}}, {1, Stream{v(1, 1), {1.0f, 2.0f}}}}},
      {"a zero that changes sign", {{1, Stream{v(1, 1), {0.0f, 2.0f}}}, {1, Stream{v(1, 1), {negativeZero, 2.0f}}}}},
      {"the same state sent later", {{1, Stream{v(1, 1), {1.0f}, 500}}, {1, Stream{v(1, 1), {1.0f}, 550}}}},
      {"one value more", {{1, Stream{v(1, 1), {1.0f}}}, {1, Stream{v(1, 1), {1.0f, 0.0f}}}}},
      {"the same state on the next view", {{1, Stream{v(1, 1), {1.0f}}}, {1, Stream{v(1, 2), {1.0f}}}}},
      {"the same state from another member", {{1, Stream{v(1, 1), {1.0f}}}, {2, Stream{v(2, 1), {1.0f}}}}},
      {"an int where a float was", {{1, Stream{v(1, 1), {1.0f}}}, {1, Stream{v(1, 1), {std::int32_t{1}}}}}},
      {"a call after a state of its view", {{1, Stream{v(1, 1), {100}}}, {1, Call{v(1, 1), "RPC_SetHealth", {100}}}}},
      {"the same arguments to another handler",
       {{1, Call{v(1, 1), "RPC_SetHealth", {100}}},
        {1, Call{v(1, 1), "RPC_OnAttack", {eng::Vec2{1.0f, 0.0f}}}},
        {1, Call{v(1, 1), "RPC_SetHealth", {100}}}}},
      {"the same call to a view anyone may call, from another member",
       {{1, Call{v(3, 1), "RPC_GetBoneBonus", {std::int32_t{5}}}},
        {2, Call{v(3, 1), "RPC_GetBoneBonus", {std::int32_t{5}}}}}},
      {"a direction that changes only the sign of a zero",
       {{1, Call{v(1, 1), "RPC_OnAttack", {eng::Vec2{1.0f, 0.0f}}}},
        {1, Call{v(1, 1), "RPC_OnAttack", {eng::Vec2{1.0f, negativeZero}}}}}},
  };
  // A new room for each case keeps the last message of one case from being the "message before" of
  // the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeInARoom room;
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i + 1));
      const Sent& s = c.sent[i];
      // Cleared for every message, so the two deliveries counted below belong to this message
      // alone.
      room.got.clear();
      ASSERT_EQ(room.host.handlePacket(room.ids[static_cast<std::size_t>(s.actor - 1)], wireBytes(s.request), 1.0),
                ff::RoomHost::Verdict::Handled);
      const std::vector<std::uint8_t> expected = wireBytes(relayed(s));
      // Three members less the sender leave two receivers; the loop below also checks that the
      // sender gets no echo.
      ASSERT_EQ(room.got.size(), 2u);
      for (const auto& [to, bytes] : room.got) {
        EXPECT_NE(to, room.ids[static_cast<std::size_t>(s.actor - 1)]);
        EXPECT_EQ(bytes, expected);
      }
    }
  }
}

}  // namespace
}  // namespace fftest
