// The rooms' logic on its own, fed requests as a transport would: what it refuses of spawns, destroys and
// level loads, and its per-participant and per-room limits, each filled exactly and then once past.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "net/room_codec.h"
#include "net/room_server.h"

namespace fftest {
namespace {

// Feeds requests to a room server and records each delivery in `got` under its receiver's id, so a
// test sees what was let through by counting what a client received. Refusals are read from
// server.dropped(): notOwner counts acts on what is another's to decide, malformed those whose ids
// or names don't hold up. participant() gives out actors 1, 2 and so on in call order, and each
// actor spawns in its own range of view ids, 1001 to 1999 for the first and 2001 to 2999 for the
// second, which is where the literal ids come from.
class NetRoomServer : public ::testing::Test {
 protected:
  NetRoomServer() : server([this](ff::RoomServer::ClientId to, const ff::RoomDelivery& d) { got[to].push_back(d); }) {}

  /// A connected client in the room (the first one creates it, with `limit` places).
  ff::RoomServer::ClientId participant(std::uint8_t limit = 8) {
    ff::RoomServer::ClientId id = server.addClient();
    server.handle(id, ff::request::Connect{"1"});
    // Only the call that finds no room makes one, so `limit` has no effect on later calls; a room
    // that a test made itself is joined like any other.
    if (server.roomCount() == 0)
      server.handle(id, ff::request::CreateRoom{{limit, true, true, true}, "", {}});
    else
      server.handle(id, ff::request::JoinRandom{"", {}});
    return id;
  }
  /// How many deliveries of type T client `id` has had.
  template <class T>
  int count(ff::RoomServer::ClientId id) {
    int n = 0;
    for (const auto& d : got[id]) n += std::holds_alternative<T>(d) ? 1 : 0;
    return n;
  }
  static ff::request::Spawn spawn(std::int32_t first, std::int32_t views = 1) {
    return {"Net/Probe", {}, {}, first, views};
  }

  std::map<ff::RoomServer::ClientId, std::vector<ff::RoomDelivery>> got;
  ff::RoomServer server;
};

TEST_F(NetRoomServer, SpawnsOnlyInTheSendersOwnRangeOfFreeIds) {
  auto a = participant(), b = participant();
  struct Case {
    const char* name;
    ff::request::Spawn spawn;
    bool relayed;
  };
  // The cases build on each other: the first takes 2001 to 2003, so 2003 with 2 views collides
  // with it. 2999 with 2 views would need 3000, outside the range; refused whole, it leaves 2999
  // free for the last case.
  const Case cases[] = {
      {"in its range", spawn(2001, 3), true},
      {"in another participant's range", spawn(1001), false},
      {"overlapping its earlier spawn", spawn(2003, 2), false},
      {"running past the end of its range", spawn(2999, 2), false},
      {"the last id of its range", spawn(2999, 1), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int before = count<ff::delivery::Spawn>(a);
    server.handle(b, c.spawn);
    EXPECT_EQ(count<ff::delivery::Spawn>(a) - before, c.relayed ? 1 : 0);
  }
  EXPECT_EQ(server.dropped().notOwner, 1);
  EXPECT_EQ(server.dropped().malformed, 2);
  EXPECT_EQ(count<ff::delivery::Spawn>(b), 0);  // the sender built its own copy
}

TEST_F(NetRoomServer, AParticipantKeepsAtMostItsShareOfObjects) {
  auto a = participant(), b = participant();
  for (std::size_t k = 0; k < ff::MAX_SPAWNS_PER_PARTICIPANT; ++k)
    server.handle(b, spawn(2001 + static_cast<std::int32_t>(k)));
  EXPECT_EQ(count<ff::delivery::Spawn>(a), static_cast<int>(ff::MAX_SPAWNS_PER_PARTICIPANT));
  // 2900 is free and in b's range, so only the full share stands in its way. The same id goes
  // through once 2001 is destroyed.
  server.handle(b, spawn(2900));
  EXPECT_EQ(count<ff::delivery::Spawn>(a), static_cast<int>(ff::MAX_SPAWNS_PER_PARTICIPANT));
  // A destroy makes room again.
  server.handle(b, ff::request::Destroy{2001});
  server.handle(b, spawn(2900));
  EXPECT_EQ(count<ff::delivery::Spawn>(a), static_cast<int>(ff::MAX_SPAWNS_PER_PARTICIPANT) + 1);
}

TEST_F(NetRoomServer, WhatARoomKeepsForJoinersIsBoundedInBytesAndAStuffedRoomStillTakesThem) {
  auto honest = participant(), stuffer = participant();
  // Spawns as large as a message may be: every argument a long string.
  ff::request::Spawn big = spawn(2001);
  // Nearly the longest strings, in as many arguments as are allowed, so that the limit in bytes is
  // put to the test and not just the number of spawns.
  big.data.assign(ff::MAX_ARGS, ff::RpcArg(std::string(ff::MAX_STRING_ARG_BYTES - 8, 'x')));
  for (std::int32_t k = 0; k < static_cast<std::int32_t>(ff::MAX_SPAWNS_PER_PARTICIPANT); ++k) {
    big.firstViewId = 2001 + k;
    server.handle(stuffer, big);
  }
  // Small ones fill its share up to the bytes.
  for (std::int32_t k = 100; k < 100 + static_cast<std::int32_t>(ff::MAX_SPAWNS_PER_PARTICIPANT); ++k)
    server.handle(stuffer, spawn(2000 + k));
  // The honest one's fighter still has its place.
  server.handle(honest, spawn(1001, 12));
  // The stuffer isn't sent its own spawns, so this one is the honest participant's: the stuffer's
  // load did not use up the other's share.
  EXPECT_EQ(count<ff::delivery::Spawn>(stuffer), 1);

  auto joiner = participant();
  std::size_t replay = 0;
  for (const auto& d : got[joiner]) {
    if (!std::holds_alternative<ff::delivery::Spawn>(d)) continue;
    std::string error;
    auto bytes = ff::encodeDelivery(d, error);
    ASSERT_TRUE(bytes) << error;
    replay += bytes->size();
  }
  // Two participants spawned, so the replay may weigh at most two shares, measured as encoded
  // bytes.
  EXPECT_LE(replay, 2 * ff::MAX_SPAWN_BYTES_PER_PARTICIPANT) << "the joiner pays for what the room kept";
  EXPECT_GT(count<ff::delivery::Spawn>(joiner), 1) << "the honest fighter and the stuffer's share";
  EXPECT_LT(ff::MAX_SPAWN_BYTES_PER_ROOM, 1024u * 1024u / 2) << "a full room's replay is well within a backlog";
}

TEST_F(NetRoomServer, ALeaversObjectsGoWithItEvenInARoomAskedToKeepThemSoComingBackFillsNothing) {
  // Its creator asks to keep leavers' objects; every return is a new participant with a fresh share, so
  // kept objects would grow the room with each visit.
  auto anchor = server.addClient();
  server.handle(anchor, ff::request::Connect{"1"});
  server.handle(anchor, ff::request::CreateRoom{{8, true, true, false}, "", {}});
  auto visitor = server.addClient();
  server.handle(visitor, ff::request::Connect{"1"});
  // More visits than a room has places, so a place or share that was not given back would show
  // before the end.
  const int visits = ff::MAX_ROOM_PLAYERS + 2;
  for (int visit = 0; visit < visits; ++visit) {
    server.handle(visitor, ff::request::JoinRandom{"", {}});
    // Read again on each visit, as each join gives a new actor number and with it a new range of
    // ids.
    std::int32_t base = server.actorOf(visitor) * ff::VIEW_IDS_PER_ACTOR;
    for (std::size_t k = 0; k < ff::MAX_SPAWNS_PER_PARTICIPANT; ++k)
      server.handle(visitor, spawn(base + 1 + static_cast<std::int32_t>(k)));
    server.handle(visitor, ff::request::LeaveRoom{});
  }
  const int made = visits * static_cast<int>(ff::MAX_SPAWNS_PER_PARTICIPANT);
  EXPECT_EQ(count<ff::delivery::Spawn>(anchor), made) << "no visit found the room full";
  EXPECT_EQ(count<ff::delivery::Destroy>(anchor), made) << "each left with its visitor";
  EXPECT_EQ(server.dropped().malformed, 0);
  // A later joiner is sent none of them, and the anchor's own views are still its own.
  auto joiner = participant();
  EXPECT_EQ(count<ff::delivery::Spawn>(joiner), 0);
  server.handle(anchor, spawn(1001));
  EXPECT_EQ(count<ff::delivery::Spawn>(joiner), 1);
}

TEST_F(NetRoomServer, ANicknameWithAControlCharacterIsRefusedWhereverItIsGiven) {
  auto a = participant();
  auto b = server.addClient();
  server.handle(b, ff::request::Connect{"1"});
  // Newline, escape, carriage return, NUL and DEL. The NUL one needs its length, 4, spelled out,
  // or the string would end after the first letter.
  const std::string forged[] = {"eve\n[error] forged", "\x1b[2Jeve", "eve\r", std::string("e\0ve", 4), "eve\x7f"};
  for (const std::string& name : forged) {
    SCOPED_TRACE(name);
    const auto before = server.dropped().malformed;
    server.handle(b, ff::request::JoinRandom{name, {}});
    server.handle(b, ff::request::CreateRoom{{8, true, true, true}, name, {}});
    server.handle(a, ff::request::SetNickname{name});
    // One refusal for each of the three requests. b is still outside a room after the refused
    // join, so CreateRoom is judged on its name alone.
    EXPECT_EQ(server.dropped().malformed, before + 3);
  }
  EXPECT_EQ(server.roomIdOf(b), 0u) << "neither joined nor created";
  EXPECT_EQ(server.roomCount(), 1u);
  EXPECT_EQ(count<ff::delivery::ParticipantUpdated>(a), 0) << "nobody saw a forged name";
  // Any other text is a name, spaces and letters beyond ASCII included.
  server.handle(a, ff::request::SetNickname{"Zoë the 2nd"});
  server.handle(b, ff::request::JoinRandom{"Björn", {}});
  EXPECT_EQ(count<ff::delivery::ParticipantUpdated>(a), 1);
  EXPECT_EQ(server.roomIdOf(b), server.roomIdOf(a));
}

TEST_F(NetRoomServer, OnlyTheOwnerDestroysAndOnlyTheHostLoadsLevels) {
  auto a = participant(), b = participant();
  server.handle(a, spawn(1001));
  server.handle(b, ff::request::Destroy{1001});
  server.handle(b, ff::request::Destroy{1500});  // no such object
  server.handle(b, ff::request::LoadLevel{"Arena"});
  EXPECT_EQ(count<ff::delivery::Destroy>(a), 0);
  EXPECT_EQ(count<ff::delivery::LevelLoad>(a), 0);
  EXPECT_EQ(server.dropped().notOwner, 2);
  EXPECT_EQ(server.dropped().malformed, 1);

  server.handle(a, ff::request::LoadLevel{"Arena"});
  // Comes after the level load: the object outlives the load, so its destroy still reaches b.
  server.handle(a, ff::request::Destroy{1001});
  EXPECT_EQ(count<ff::delivery::LevelLoad>(b), 1);
  EXPECT_EQ(count<ff::delivery::Destroy>(b), 1);
}

TEST_F(NetRoomServer, ARoomHoldsItsLimitAndTheServicesLimitCapsAnyOther) {
  // 0 and 255 both end up as MAX_ROOM_PLAYERS: neither is taken as it stands.
  for (std::uint8_t asked : {std::uint8_t{0}, std::uint8_t{255}}) {
    SCOPED_TRACE(int(asked));
    ff::RoomServer fresh([](ff::RoomServer::ClientId, const ff::RoomDelivery&) {});
    std::vector<ff::RoomServer::ClientId> ids;
    // Runs one past the limit, for MAX_ROOM_PLAYERS + 1 clients: the one at index MAX_ROOM_PLAYERS
    // - 1 takes the last place, and the next is left with actor 0, which means it is in no room.
    for (int k = 0; k <= ff::MAX_ROOM_PLAYERS; ++k) {
      ids.push_back(fresh.addClient());
      fresh.handle(ids.back(), ff::request::Connect{"1"});
      if (k == 0)
        fresh.handle(ids.back(), ff::request::CreateRoom{{asked, true, true, true}, "", {}});
      else
        fresh.handle(ids.back(), ff::request::JoinRandom{"", {}});
    }
    EXPECT_NE(fresh.actorOf(ids[ff::MAX_ROOM_PLAYERS - 1]), 0);
    EXPECT_EQ(fresh.actorOf(ids[ff::MAX_ROOM_PLAYERS]), 0);
  }
}

TEST_F(NetRoomServer, EverythingItDeliversIsAMessageItsClientsCanRead) {
  auto a = participant(), b = participant();
  server.handle(a, ff::request::SetNickname{"Bolt"});
  server.handle(b, spawn(2001));
  server.handle(b, ff::request::Call{2001, "RPC_SetHealth", {std::int32_t{1}}});
  // Makes b the host, which adds a HostChanged to the deliveries encoded below; the last check
  // confirms that it was among them.
  server.handle(a, ff::request::LeaveRoom{});
  for (auto& [client, deliveries] : got)
    for (const auto& d : deliveries) {
      std::string error;
      EXPECT_TRUE(ff::encodeDelivery(d, error)) << ff::deliveryName(d) << ": " << error;
    }
  EXPECT_EQ(count<ff::delivery::HostChanged>(b), 1);
}

}  // namespace
}  // namespace fftest
